/*
 * Modal dialog that takes a label layout number, a label count and, when the port list has
 * entries, a printer port. The number is typed or comes from the search, and either way
 * NumEdit1Exit looks it up and shows its description or refuses it. "&OK" runs that check once
 * more before the dialog closes as accepted, so a refused number keeps it open. Without a window,
 * exec passes each answer through the same checks.
 */
#include "U_ClassificacaoFinalLayout.h"
#include "C_PesquisaGlobal7.h"
#include "U_ClassificacaoFinalPortasImpressoras.h"
#include "U_DRAVO7.h"

#include "framework/numedit/NumEdit.h"
#include "platform/db/Field.h"
#include "platform/rtl/Numbers.h"
#include "platform/ui/Dialogs.h"

#include <QComboBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QSpinBox>
#include <QToolButton>

using ui::DialogType;
using ui::Dialogs;

TF_ClassificacaoFinalLayout::TF_ClassificacaoFinalLayout(QWidget *parent) : TCF_Single_Form7(parent)
{
    setObjectName(QStringLiteral("F_ClassificacaoFinalLayout"));
    setWindowTitle(QStringLiteral("Selecione o Layout para Impressão de Etiquetas"));
    B_Sair->setText(QStringLiteral("&OK"));
    B_Sair->setToolTip(QString());
    SpeedButton1 = TF_Global_Form5::AdicionaBotao(QStringLiteral("SpeedButton1"), QStringLiteral("&Cancela"),
                                                  QStringLiteral("Fechar a janela"));
    auto *g = new QGridLayout(Client);
    g->addWidget(new QLabel(QStringLiteral("LayOut"), Client), 0, 0);
    NumEdit1 = new TNumEdit(Client);
    NumEdit1->setObjectName(QStringLiteral("NumEdit1"));
    NumEdit1->SetDecimals(0);
    NumEdit1->SetShowSeparator(false);
    g->addWidget(NumEdit1, 0, 1);
    SpeedButton3 = new QToolButton(Client);
    SpeedButton3->setObjectName(QStringLiteral("SpeedButton3"));
    SpeedButton3->setText(QStringLiteral("..."));
    // Keeps Tab from stopping on the search button, and a click on it from taking the focus out of
    // the layout edit and starting the edit's exit check.
    SpeedButton3->setFocusPolicy(Qt::NoFocus);
    g->addWidget(SpeedButton3, 0, 2);
    Label2 = new QLabel(QStringLiteral("- "), Client);
    Label2->setObjectName(QStringLiteral("Label2"));
    g->addWidget(Label2, 0, 3);
    g->addWidget(new QLabel(QStringLiteral("Qtd. Etiquetas"), Client), 1, 0);
    SpinEdit1 = new QSpinBox(Client);
    SpinEdit1->setObjectName(QStringLiteral("SpinEdit1"));
    SpinEdit1->setRange(0, 100);
    SpinEdit1->setValue(2);
    g->addWidget(SpinEdit1, 1, 1);
    lblPorta = new QLabel(QStringLiteral("Porta"), Client);
    g->addWidget(lblPorta, 2, 0);
    cmbPortaImpressora = new QComboBox(Client);
    cmbPortaImpressora->setObjectName(QStringLiteral("cmbPortaImpressora"));
    g->addWidget(cmbPortaImpressora, 2, 1);
    g->setColumnStretch(3, 1);
    g->setRowStretch(3, 1);
    // FormCreate: the caller fills the port list.
    cmbPortaImpressora->clear();

    // The result is dropped because a refusal has already shown its message and put the focus back
    // in the edit; B_SairClick is the caller that acts on it.
    NumEdit1->OnExit = [this](QWidget *) { ui::guard([this] { NumEdit1Exit(); }); };
    // "&OK" is the base form's exit button with an action of its own.
    disconnect(B_Sair, &QToolButton::clicked, this, nullptr);
    // Must come after the disconnect, which drops the connections from this click to the form and
    // would take this one with them.
    ui::connectGuarded(B_Sair, &QToolButton::clicked, this, &TF_ClassificacaoFinalLayout::B_SairClick);
    ui::connectGuarded(SpeedButton1, &QToolButton::clicked, this, &TF_ClassificacaoFinalLayout::SpeedButton1Click);
    ui::connectGuarded(SpeedButton3, &QToolButton::clicked, this, &TF_ClassificacaoFinalLayout::SpeedButton3Click);
}

void TF_ClassificacaoFinalLayout::showEvent(QShowEvent *e)
{
    TCF_Single_Form7::showEvent(e);
    ui::guard([this] { FormShow(); });
}

// The port row shows only when the list has entries, so the ports must be filled in before the
// dialog is shown or run.
void TF_ClassificacaoFinalLayout::FormShow()
{
    const bool portas = cmbPortaImpressora->count() > 0;
    lblPorta->setVisible(portas);
    cmbPortaImpressora->setVisible(portas);
}

bool TF_ClassificacaoFinalLayout::FormKeyPress(QKeyEvent *e)
{
    if (e->key() == Qt::Key_F3 && NumEdit1->hasFocus()) {
        SpeedButton3Click();
        return true;
    }
    return TCF_Single_Form7::FormKeyPress(e);
}

void TF_ClassificacaoFinalLayout::SpeedButton3Click()
{
    NumEdit1->setFocus();
    if (!F_PesquisaGlobal7)
        return;
    // The search offers active layouts only. A null or invalid result leaves the number and its
    // description as they were.
    const QVariant v = F_PesquisaGlobal7->Open(QStringLiteral(R"SQL(SELECT ID_LAYOUT_EXP "Código", DESCRICAO "Descrição"
  FROM DRAVO_VEN.LAYOUT_EXP
 WHERE ATIVO = 1)SQL"),
                                               1, 2, 1, pgWordSearch);
    if (v.isNull() || !v.isValid())
        return;
    NumEdit1->SetValue(db::Field::variantToFloat(v));
    // Setting the value from code does not make the edit lose focus, so the check is called here
    // to refresh the description at once.
    NumEdit1Exit();
}

// An empty edit and 0 both mean "no layout" and pass with "-" as description, so "&OK" accepts
// them. Any other number must have a description and be active.
bool TF_ClassificacaoFinalLayout::NumEdit1Exit()
{
    const double valor = NumEdit1->text().trimmed().isEmpty() ? 0 : NumEdit1->GetValue();
    if (valor == 0) {
        Label2->setText(QStringLiteral("-"));
        return true;
    }
    const QString tabela = QStringLiteral("DRAVO_VEN.LAYOUT_EXP"), chave = QStringLiteral("ID_LAYOUT_EXP");
    const QVariant descricao = BuscaValor(tabela, QStringLiteral("DESCRICAO"), chave, QString(), valor);
    auto recusa = [this](const QString &mensagem) {
        Dialogs::messageDlg(mensagem, DialogType::Error, ui::Button::OK);
        Label2->setText(QStringLiteral("-"));
        NumEdit1->setFocus();
        return false;
    };
    if (descricao.isNull())
        return recusa(QStringLiteral("Layout (") + NumEdit1->text() + QStringLiteral(") inexistente! Por favor, verifique!"));
    // The search lists only active layouts, so this mainly stops a number that was typed in.
    if (db::Field::variantToFloat(BuscaValor(tabela, QStringLiteral("ATIVO"), chave, QString(), valor)) == 0)
        return recusa(QStringLiteral("O Layout (") + rtl::FloatToStr(valor) +
                      QStringLiteral(") encontra-se inativo! Por favor, verifique! "));
    Label2->setText(descricao.toString());
    return true;
}

void TF_ClassificacaoFinalLayout::B_SairClick()
{
    // isHidden is true only for a widget hidden explicitly, while isVisible would also be false
    // whenever the dialog itself is not on screen; the port is therefore still demanded in a run
    // without a window.
    if (!cmbPortaImpressora->isHidden() && cmbPortaImpressora->count() > 0 && cmbPortaImpressora->currentText().isEmpty()) {
        Dialogs::messageDlg(QStringLiteral("É necessário informar a porta onde será realizada a impressão."),
                            DialogType::Warning, ui::Button::OK);
        return;
    }
    // Leaving the layout edit runs its check, which may keep the dialog open.
    if (!NumEdit1Exit())
        return;
    done(QDialog::Accepted);
}

void TF_ClassificacaoFinalLayout::SpeedButton1Click() { done(QDialog::Rejected); }

int TF_ClassificacaoFinalLayout::exec()
{
    if (!ui::Dialogs::answeredWithoutWindow())
        return TCF_Single_Form7::exec();
    // No show event arrives in this branch, so the port row is set up by hand before B_SairClick
    // tests it.
    FormShow();
    return ExecSemJanela7(
        *this, QStringLiteral("LayOut"),
        [this] { return NumEdit1->text() + QLatin1Char('\n') + cmbPortaImpressora->currentText(); },
        [this](const QString &v) {
            // The first line is the layout and the rest the port: "12\nLPT1" gives layout 12 and
            // port LPT1. Text that is not a number becomes 0, that is, no layout.
            const QString layout = v.section(QLatin1Char('\n'), 0, 0).trimmed();
            if (layout.isEmpty())
                NumEdit1->clear();
            else
                NumEdit1->SetValue(rtl::StrToFloatDef(layout, 0));
            // An unknown port gives index -1 and so an empty current text, which B_SairClick
            // refuses when the list has entries.
            cmbPortaImpressora->setCurrentIndex(cmbPortaImpressora->findText(v.section(QLatin1Char('\n'), 1).trimmed()));
            return true;
        },
        [this] { B_SairClick(); });
}
