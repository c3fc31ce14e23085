#pragma once
// The library's pick-a-row dialog: a caller hands it any SELECT, the operator narrows the
// rows with a word search on any column and re-sorts them by clicking a title, and the
// dialog returns one column of the chosen row.

#include "platform/ui/Guard.h"

#include <QDialog>
#include <QVariant>

class QAction;
class QComboBox;
class QFrame;
class QLineEdit;
class QMenu;
class QRadioButton;
class QToolButton;

namespace db {
class Query;
}
namespace ui {
class DBGrid;
}

enum pgStyle { pgSingle, pgWordSearch };

// Bind of the operator's search value.
extern const QString ParametroPesquisa; // "PESQUISA_VALOR"

class TF_PesquisaGlobal5 : public ui::Guarded<QDialog> {
    Q_OBJECT
public:
    explicit TF_PesquisaGlobal5(QWidget *parent = nullptr);

    QToolButton *B_OK;
    QToolButton *B_Cancela;
    QToolButton *B_Localiza;
    QToolButton *B_Tabela;
    QFrame *Panel1;
    QLineEdit *Word_Search;
    QComboBox *ComboBox1;
    QComboBox *ComboBox2;
    QRadioButton *RadioMaiuscula;
    QRadioButton *RadioMinuscula;
    QRadioButton *RadioIdentico;
    ui::DBGrid *DBGrid1;
    db::Query *Query;
    QMenu *PopupMenu1;
    QAction *Pesquisar1, *OK1, *Cancela1;
    QMenu *PopupMenu2;
    QAction *Localizar1;
    int Tag = 0;

    // Shows the rows of `SQL` modally; the value of column ResultField (1-based) of the chosen
    // row, or a null QVariant when the operator cancels.
    QVariant Open(const QString &SQL, int ResultField, int DefaultField, int DefaultOperator, pgStyle Style,
                  const QString &OrderField = QString());

    // The predicate of an operator; the value to bind as ParametroPesquisa goes to `valor`
    // (trimmed, with the LIKE wildcards of the operator).
    static QString Predicado(const QString &Operador, const QString &Valor, QString &valorParametro);

    void B_LocalizaClick();
    void B_OKClick();
    void B_CancelaClick();
    void DBGrid1TitleClick(int column);
    void Word_SearchChange();
    void Localizar1Click();

protected:
    void showEvent(QShowEvent *e) override;
    void AposAbrir();
    // What the sibling dialog does differently.
    bool m_escolhaAutomatica = true; // one matching row is chosen at once
    bool m_trataRowid = true;        // ROWID hidden and left out of the column list
    bool m_focaPalavra = false;      // the search word takes the focus on show in any style
};

extern TF_PesquisaGlobal5 *F_PesquisaGlobal5;
