#pragma once
// Unit U_ClassificacaoFinalLayout: which label layout the blank labels print, how many, and on
// which of the two printers when both print at once.

#include "C_Single_Form7.h"

class QComboBox;
class QLabel;
class QSpinBox;
class QToolButton;
class TNumEdit;

class TF_ClassificacaoFinalLayout : public TCF_Single_Form7 {
    Q_OBJECT
public:
    explicit TF_ClassificacaoFinalLayout(QWidget *parent = nullptr);

    TNumEdit *NumEdit1;
    QToolButton *SpeedButton3; // search
    QLabel *Label2;            // the layout's description
    QSpinBox *SpinEdit1;       // "Qtd. Etiquetas"
    QLabel *lblPorta;
    QComboBox *cmbPortaImpressora;
    QToolButton *SpeedButton1; // "&Cancela"

    void FormShow();
    void SpeedButton3Click();
    // The layout check; false when it refused (message shown, the edit focused).
    bool NumEdit1Exit();
    // "&OK" (the base form's exit button).
    void B_SairClick();
    void SpeedButton1Click();
    bool FormKeyPress(QKeyEvent *e) override;
    // Unattended runs and tests (see ui::Dialogs): one input request per press of "&OK", whose
    // value is the layout number, then on a second line the port; Cancel cancels.
    int exec() override;

protected:
    void showEvent(QShowEvent *e) override;
};
