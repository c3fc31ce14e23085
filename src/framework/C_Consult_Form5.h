#pragma once
// Base of the consultation forms: search, details, print and chart buttons, and title-click
// ordering of the grid's query.

#include "C_Single_Form5.h"

class QPrintDialog;

namespace ui {
class DBGrid;
}

class TF_Consult_Form5 : public TF_Single_Form5 {
    Q_OBJECT
public:
    explicit TF_Consult_Form5(QWidget *parent = nullptr);

    QToolButton *B_Localiza;
    QToolButton *b_detalhe;
    QToolButton *b_imprime;
    QToolButton *b_grafico;
    QPrintDialog *PrintDialog1();

    // Takes the focus from the active control (its exit handler runs); derived forms then
    // run their search.
    void B_LocalizaClick();
    // Orders the grid's query by the clicked column.
    void CliqueTitulo(ui::DBGrid *grid, int column);

private:
    QPrintDialog *m_printDialog = nullptr;
};
