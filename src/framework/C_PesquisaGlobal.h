#pragma once
// The first-generation pick-a-row dialog: the caller sets the query's SQL, which holds the
// parameter WordSearch, and the public fields ResultField and WordSearch.

#include "platform/ui/Guard.h"

#include <QDialog>
#include <QVariant>

class QComboBox;
class QLineEdit;
class QToolButton;

namespace db {
class Query;
}
namespace ui {
class DBGrid;
}

class TF_PesquisaGlobal : public ui::Guarded<QDialog> {
    Q_OBJECT
public:
    explicit TF_PesquisaGlobal(QWidget *parent = nullptr);

    QToolButton *B_OK;
    QToolButton *B_Cancela;
    QToolButton *B_Localiza;
    QLineEdit *Edit_Pesquisa;
    QComboBox *ComboBox1; // "Conteúdo", "Iniciado por", "Terminado por"
    ui::DBGrid *DBGrid1;
    db::Query *Query;
    int ResultField = 1;
    bool WordSearch = true;
    QVariantList Results;

    // Column ResultField (1-based) of the chosen row, null on cancel; every column of the row
    // is kept in Results.
    QVariant Open();
    QVariant GetResults(int i) const; // 1-based

    void B_LocalizaClick();
    void DBGrid1TitleClick(int column);
};

extern TF_PesquisaGlobal *F_PesquisaGlobal;
