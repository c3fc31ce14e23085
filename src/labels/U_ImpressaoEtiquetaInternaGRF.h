// Unit U_ImpressaoEtiquetaInternaGRF: loading the GRF graphics that label layouts print into
// the label printer's memory. The package dialog marks the packages of the station's label
// layouts; the send dialog writes the files of the marked packages to the chosen port, one by
// one, and logs each file sent.
#pragma once

#include "framework/C_Global_Form5.h"

#include <QString>
#include <QVariant>

class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QToolButton;
namespace db {
class Query;
}
namespace ui {
class DBGrid;
}

class TF_ImpressaoEtiquetaInternaGRF_Enviar;

class TF_ImpressaoEtiquetaInternaGRF : public TF_Global_Form5 {
    Q_OBJECT
public:
    explicit TF_ImpressaoEtiquetaInternaGRF(QWidget *parent = nullptr);
    ~TF_ImpressaoEtiquetaInternaGRF() override;

    // The connection every query, scratch list and log row of the dialogs runs on.
    QString conexao() const { return m_conexao; }

    db::Query *Q_Grf;
    db::Query *Q_Layout;
    db::Query *Q_ExpGRF;
    db::Query *Q_GrfItem; // the file list the send dialog works on
    QTabWidget *pgcPacotes;
    ui::DBGrid *grdPacotes;
    ui::DBGrid *grdLayouts;
    QToolButton *btnConfirmar; // "&Arquivos"
    QToolButton *btnPorta;
    QToolButton *B_Sair;
    QPushButton *b_SelecionarTodos;
    QPushButton *b_DesmarcarTodos;
    QPushButton *b_InverterSelecao;

    void FormShow();
    virtual void btnPortaClick();
    void btnConfirmarClick();
    void B_SairClick();
    void MarcarTodos(int valor);
    void InverterSelecao();

protected:
    // The classification library's dialogs: the same dialog on its own connection.
    TF_ImpressaoEtiquetaInternaGRF(const QString &conexao, QWidget *parent);
    void showEvent(QShowEvent *e) override;
    // The send dialog of "&Arquivos", owned by this dialog.
    virtual TF_ImpressaoEtiquetaInternaGRF_Enviar *NovoEnvio();

private:
    QString m_conexao;
};

// The package dialog whose file list the send dialog uses.
extern TF_ImpressaoEtiquetaInternaGRF *F_ImpressaoEtiquetaInternaGRF;

class TF_ImpressaoEtiquetaInternaGRF_Enviar : public TF_Global_Form5 {
    Q_OBJECT
public:
    explicit TF_ImpressaoEtiquetaInternaGRF_Enviar(QWidget *parent = nullptr);

    QString sPorta;
    ui::DBGrid *grdArquivos;
    QPlainTextEdit *Memo;
    db::Query *Q_ArqGRF;
    QToolButton *btnConfirmar; // "&Enviar"

    void btnConfirmarClick();

protected:
    TF_ImpressaoEtiquetaInternaGRF_Enviar(const QString &conexao, QWidget *parent);

private:
    QString m_conexao;
};

// The weighing form's "&Carregar GRF": the package dialog for the packages of its carcass and
// classification label layouts, shown modally.
void CarregarGRF(const QVariant &idLayoutEtqAbate, const QVariant &idLayoutClassificacao);
