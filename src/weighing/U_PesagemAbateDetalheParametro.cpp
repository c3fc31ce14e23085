/*
 * Wraps one numeric field in a dialog and hands its value to the weighing form at closing time.
 * The button and Enter both go through accept, which Qt routes to done; exec without a window
 * fills the field from the service's answer and calls done itself. The field is the shared state,
 * so it must hold the final number before done runs.
 */
#include "U_PesagemAbateDetalheParametro.h"

#include "U_PesagemAbateDetalhe.h"

#include "framework/numedit/NumEdit.h"
#include "platform/rtl/Numbers.h"
#include "platform/ui/Dialogs.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

TF_PesagemAbateDetalheParametro::TF_PesagemAbateDetalheParametro(TF_PesagemAbateDetalhe *pesagem, QWidget *parent)
    : ui::Guarded<QDialog>(parent), Pesagem(pesagem)
{
    setObjectName(QStringLiteral("F_PesagemAbateDetalheParametro"));
    setWindowTitle(QStringLiteral("Informe a Quantidade de Cabeças"));
    auto *raiz = new QVBoxLayout(this);
    auto *linha = new QHBoxLayout;
    linha->addWidget(new QLabel(QStringLiteral("Imprimir as"), this));
    NumEdit1 = new TNumEdit(this);
    NumEdit1->setObjectName(QStringLiteral("NumEdit1"));
    NumEdit1->SetAlignment(TNumEdit::taRightJustify);
    NumEdit1->SetDecimals(0);
    NumEdit1->SetShowSeparator(true);
    linha->addWidget(NumEdit1);
    linha->addWidget(new QLabel(QStringLiteral("últimas cabeças"), this));
    raiz->addLayout(linha);
    B_Sair = new QToolButton(this);
    B_Sair->setObjectName(QStringLiteral("B_Sair"));
    B_Sair->setText(QStringLiteral("Sair"));
    raiz->addWidget(B_Sair, 0, Qt::AlignRight);
    connect(B_Sair, &QToolButton::clicked, this, &QDialog::accept);
    connect(NumEdit1, &QLineEdit::returnPressed, this, &QDialog::accept);
}

int TF_PesagemAbateDetalheParametro::exec()
{
    if (!ui::Dialogs::answeredWithoutWindow())
        return ui::Guarded<QDialog>::exec();
    ui::DialogRequest r;
    r.kind = ui::DialogRequest::Kind::Input;
    r.caption = windowTitle();
    r.text = QStringLiteral("Imprimir as últimas cabeças");
    r.buttons = ui::Button::OK | ui::Button::Cancel;
    r.value = rtl::FloatToStr(NumEdit1->GetValue());
    const ui::Answer a = ui::Dialogs::request(r);
    double v = 0;
    // With 10 in the field, an answer of " 25 " is trimmed and stored as 25; a missing or
    // non-numeric answer leaves the 10.
    if (a.value && rtl::TryStrToFloat(a.value->trimmed(), v))
        NumEdit1->SetValue(v);
    // No event loop runs on this path, so done is called directly. Cancel changes the result code,
    // not the number sent.
    done(a.button == ui::Button::Cancel ? QDialog::Rejected : QDialog::Accepted);
    return result();
}

void TF_PesagemAbateDetalheParametro::done(int r)
{
    // Sent before the base class finishes the dialog, so the form already has the count when exec
    // returns. Pesagem is used unchecked: it must be non-null and outlive the dialog.
    Pesagem->DefinirCabecasReimpressao(NumEdit1->GetValue());
    ui::Guarded<QDialog>::done(r);
}
