/*
 * Builds a fixed-size modal message box whose optional parts start hidden, so a caller shows the
 * ones it needs and fills in the text before calling exec. In a normal run exec opens the window,
 * the show event plays the sound and places the buttons, and a click ends the dialog. In an
 * unattended run exec plays the sound, puts the question to the dialogs service and then calls the
 * same click handlers. An OK or Cancelar answer therefore sets the confirmation flag and the
 * result code alike on both paths.
 */
#include "U_Mensagem7.h"
#include "U_ClassificacaoFinal.h"
#include "U_EtiquetasClassificacao.h"

#include "framework/numedit/NumEdit.h"
#include "platform/ui/Dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

TF_Mensagem7::TF_Mensagem7(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("F_Mensagem7"));
    setWindowTitle(QStringLiteral("Mensagem"));
    setFixedSize(667, 300);
    PlayerErro = QStringLiteral("C:\\Work\\Erro.wav");

    lblMensagem = new QLabel(this);
    lblMensagem->setObjectName(QStringLiteral("lblMensagem"));
    lblMensagem->setAlignment(Qt::AlignCenter);
    lblMensagem->setGeometry(0, 0, width(), 20);
    lblMensagem->hide();

    Panel1 = new QLabel(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setGeometry(0, 20, width(), 200);
    Panel1->setAlignment(Qt::AlignCenter);
    Panel1->setWordWrap(true);
    QFont fonte = Panel1->font();
    fonte.setPointSize(16);
    fonte.setBold(true);
    Panel1->setFont(fonte);
    QPalette pal = Panel1->palette();
    pal.setColor(QPalette::WindowText, QColor(191, 0, 0)); // colour value 191: dark red
    Panel1->setPalette(pal);

    // As a child of Panel1 it inherits the large bold font and the dark red text, and its
    // coordinates count from the panel's corner.
    lblMensagem2 = new QLabel(Panel1);
    lblMensagem2->setObjectName(QStringLiteral("lblMensagem2"));
    lblMensagem2->setAlignment(Qt::AlignCenter);
    lblMensagem2->setWordWrap(true);
    lblMensagem2->setGeometry(8, 8, width() - 16, 184);
    lblMensagem2->hide();

    ComboBox1 = new QComboBox(Panel1);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->addItems({QStringLiteral("PRN"), QStringLiteral("TSPRN"), QStringLiteral("LPT1"), QStringLiteral("LPT2"),
                         QStringLiteral("LPT3"), QStringLiteral("COM1"), QStringLiteral("COM2"), QStringLiteral("COM3")});
    ComboBox1->hide();

    edtSeq = new TNumEdit(Panel1);
    edtSeq->setObjectName(QStringLiteral("edtSeq"));
    edtSeq->SetDecimals(0);
    edtSeq->hide();

    pnlParametros = new QWidget(this);
    pnlParametros->setObjectName(QStringLiteral("pnlParametros"));
    pnlParametros->setGeometry(0, 220, width(), 30);
    auto *parametros = new QHBoxLayout(pnlParametros);
    parametros->addWidget(new QLabel(QStringLiteral("Peça:"), pnlParametros));
    chkTraserio = new QCheckBox(QStringLiteral("Traseiro"), pnlParametros);
    chkDianteiro = new QCheckBox(QStringLiteral("Dianteiro"), pnlParametros);
    chkPontaAgulha = new QCheckBox(QStringLiteral("Ponta De Agulha"), pnlParametros);
    parametros->addWidget(chkTraserio);
    parametros->addWidget(chkDianteiro);
    parametros->addWidget(chkPontaAgulha);
    parametros->addWidget(new QLabel(QStringLiteral("Banda:"), pnlParametros));
    chkBandaA = new QCheckBox(QStringLiteral("A"), pnlParametros);
    chkBandaB = new QCheckBox(QStringLiteral("B"), pnlParametros);
    parametros->addWidget(chkBandaA);
    parametros->addWidget(chkBandaB);
    // The three pieces and both bands start ticked, so a caller that leaves the panel hidden reads
    // a full selection.
    for (QCheckBox *c : {chkTraserio, chkDianteiro, chkPontaAgulha, chkBandaA, chkBandaB})
        c->setChecked(true);
    pnlParametros->hide();

    SpeedButton1 = new QPushButton(QStringLiteral("&OK"), this);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setGeometry(296, 256, 75, 32);
    SpeedButton1->setDefault(true);
    btnCancelar = new QPushButton(QStringLiteral("&Cancelar"), this);
    btnCancelar->setObjectName(QStringLiteral("btnCancelar"));
    btnCancelar->setGeometry(358, 256, 75, 32);
    btnCancelar->hide();
    connect(SpeedButton1, &QPushButton::clicked, this, &TF_Mensagem7::SpeedButton1Click);
    connect(btnCancelar, &QPushButton::clicked, this, &TF_Mensagem7::btnCancelarClick);
}

void TF_Mensagem7::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // Spontaneous show events come from the window system, for instance when a minimised window is
    // restored; skipping them avoids a second sound and a reset of the chosen port.
    if (!e->spontaneous())
        FormShow();
}

void TF_Mensagem7::FormShow()
{
    SomTocado = io::playSound(PlayerErro); // a beep when there is no file; never an error
    ComboBox1->setCurrentIndex(0);
    ComboBox1->move(535, 40);
    pnlParametros->setVisible(p_manutencao);
    // OK is 75 wide: alone at 296 it is centred in the 667 pixels, and at 234 it forms a centred
    // pair with Cancelar at 358.
    SpeedButton1->move(btnCancelar->isHidden() ? 296 : 234, SpeedButton1->y());
}

void TF_Mensagem7::SpeedButton1Click()
{
    vConfirmado = true;
    // The port is stored only when the question was shown and the form exists, and before the
    // dialog ends, so it is in place when exec returns.
    if (!ComboBox1->isHidden() && F_ClassificacaoFinal)
        classificacao::EtiquetasDoFormulario(*F_ClassificacaoFinal).porta = ComboBox1->currentText();
    done(QDialog::Accepted);
}

void TF_Mensagem7::btnCancelarClick()
{
    vConfirmado = false;
    done(QDialog::Rejected);
}

int TF_Mensagem7::exec()
{
    if (!ui::Dialogs::answeredWithoutWindow())
        return QDialog::exec();
    // No show event occurs on this path, so the sound and the port reset of FormShow are repeated
    // here.
    SomTocado = io::playSound(PlayerErro);
    ComboBox1->setCurrentIndex(0);
    ui::DialogRequest r;
    r.type = ui::DialogType::Error;
    r.caption = windowTitle();
    r.text = Panel1->text();
    // isHidden tells whether the caller showed the button even though the window is not on screen;
    // isVisible would be false here.
    r.buttons = btnCancelar->isHidden() ? ui::Buttons(ui::Button::OK) : (ui::Button::OK | ui::Button::Cancel);
    const ui::Answer a = ui::Dialogs::request(r);
    const ui::Button escolhido = a.button == ui::Button::None ? r.effectiveDefault() : a.button;
    if (escolhido == ui::Button::OK)
        SpeedButton1Click();
    else
        btnCancelarClick();
    return result();
}
