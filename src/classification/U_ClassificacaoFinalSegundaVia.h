#pragma once
// Unit U_ClassificacaoFinalSegundaVia: the labels of a classified carcass printed again, found
// by the badge the operator types or scans; the print is the calling form's.

#include "C_Single_Form7.h"

class QLineEdit;
class QRadioButton;
class QComboBox;
class TGrupoImprimir;
namespace db {
class Query;
}

class TF_ClassificacaoFinalSegundaVia : public TCF_Single_Form7 {
    Q_OBJECT
public:
    explicit TF_ClassificacaoFinalSegundaVia(QWidget *parent = nullptr);

    // The object name of the form that opened the dialog and prints.
    QString Form;
    QLineEdit *EditCracha;
    QWidget *pnlPortas;
    TGrupoImprimir *GroupBox1;
    QRadioButton *rdbTodas;
    QRadioButton *rdbPorta;
    QComboBox *cmbPortas;
    QToolButton *B_Imprime;
    db::Query *Q_ValidaCracha;

    void B_ImprimeClick();
    // True when the key may reach the badge field.
    static bool EditCrachaKeyPress(const QKeyEvent &e);
    bool FormKeyPress(QKeyEvent *e) override;
    // Unattended runs and tests (see ui::Dialogs): one input request per print, whose value is
    // the badge, then on a second line the port (empty: both); Cancel cancels.
    int exec() override;
};
