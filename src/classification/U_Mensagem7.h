#pragma once
// Unit U_Mensagem7: the classification station's message box, a large dark-red text the
// operator sees from a distance, with an error sound, OK alone or OK and Cancelar, and the
// printer-port question. Callers create it, fill it, show it modally and free it.

#include "platform/io/Sound.h"

#include <QDialog>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QWidget;
class TNumEdit;

class TF_Mensagem7 : public QDialog {
    Q_OBJECT
public:
    explicit TF_Mensagem7(QWidget *parent = nullptr);

    QLabel *Panel1; // its text is the message
    QLabel *lblMensagem2;
    QString PlayerErro; // the error sound, as the system names it
    QComboBox *ComboBox1;
    TNumEdit *edtSeq;
    QLabel *lblMensagem;
    QWidget *pnlParametros;
    QCheckBox *chkTraserio, *chkDianteiro, *chkPontaAgulha, *chkBandaA, *chkBandaB;
    QPushButton *SpeedButton1;
    QPushButton *btnCancelar;

    bool vConfirmado = false;
    // Label-maintenance and after-weighing modes: no code of the library turns them on.
    bool p_manutencao = false;
    bool p_AposPesagem = false;

    // What the last show did about the sound.
    std::optional<io::SoundResult> SomTocado;

    void FormShow();
    void SpeedButton1Click();
    void btnCancelarClick();

    // Unattended runs and tests (see ui::Dialogs): the message goes through the dialogs service
    // and its answer presses OK or Cancelar; no window is shown.
    int exec() override;

protected:
    void showEvent(QShowEvent *e) override;
};
