#pragma once
// The pick-rows dialog of the reports: an optional active/inactive filter and an optional
// multiple selection; returns the chosen values as texts.

#include "C_PesquisaGlobal5.h"

#include <QSet>
#include <QStringList>

class QCheckBox;

struct TParametrosPesquisa {
    QString Sql;
    int ResultField = 1;
    int DefaultField = 1;
    int DefaultOperator = 1;
    QString nomeCampoAtivo;
    pgStyle Style = pgWordSearch;
    bool utilizaMultiplasSelecao = false;
    bool EscondeCheckAtivoInativo = false;
};

class TF_PesquisaGlobal5Report : public ui::Guarded<QDialog> {
    Q_OBJECT
public:
    explicit TF_PesquisaGlobal5Report(QWidget *parent = nullptr);

    QToolButton *B_OK;
    QToolButton *B_Cancela;
    QToolButton *B_Localiza;
    QToolButton *B_MarcarTodos;
    QToolButton *B_Limpar;
    QToolButton *B_Inverter;
    QLineEdit *Word_Search;
    QComboBox *ComboBox1;
    QComboBox *ComboBox2;
    QCheckBox *CheckAtivos;
    QCheckBox *CheckInativos;
    ui::DBGrid *DBGrid1;
    db::Query *Query;

    // The values of column ResultField of the chosen rows (empty on cancel).
    QStringList Open(const TParametrosPesquisa &Parametros);

    void B_LocalizaClick();

private:
    void Reabre();
    TParametrosPesquisa m_parametros;
    QString m_campoAtivo;
    QSet<int> m_selecionadas;
};

extern TF_PesquisaGlobal5Report *F_PesquisaGlobal5Report;
