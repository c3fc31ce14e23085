/*
 * Builds a small dialog with OK and Cancela on the shared tool bar and an empty Client area below
 * it. Keys seen by Preview go through FormKeyPress to enterAsTab in Filter mode, and the two
 * buttons end the dialog with accept() or reject().
 */
#include "C_Filter5.h"
#include "C_Global_Form5.h"

#include "platform/ui/FocusRouter.h"
#include "platform/ui/KeyPreview.h"

#include <QToolButton>
#include <QVBoxLayout>

TFilter5::TFilter5(QWidget *parent) : ui::Guarded<QDialog>(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // barra can be a local: it holds only pointers, and the widgets live on as children of the
    // form.
    TBarraFerramentas5 barra;
    barra.Monta(this, layout);
    ToolBar1 = barra.ToolBar1;
    SpeedButton2 = barra.AdicionaBotao(QStringLiteral("SpeedButton2"), QStringLiteral("&OK"), QString());
    SpeedButton1 = barra.AdicionaBotao(QStringLiteral("SpeedButton1"), QStringLiteral("&Cancela"), QString());
    Client = new QWidget(this);
    layout->addWidget(Client, 1);
    Foco = ui::FocusRouter::of(this);
    Preview = new ui::KeyPreview(this, [this](QKeyEvent *e) { return FormKeyPress(e); });
    ui::connectGuarded(SpeedButton2, &QToolButton::clicked, this, &TFilter5::SpeedButton2Click);
    ui::connectGuarded(SpeedButton1, &QToolButton::clicked, this, &TFilter5::SpeedButton1Click);
}

void TFilter5::SpeedButton2Click()
{
    // Focus is dropped before accept(), so work tied to leaving a field comes ahead of the
    // dialog's result.
    Foco->removeFocus();
    accept();
}

void TFilter5::SpeedButton1Click()
{
    Foco->removeFocus();
    reject();
}

bool TFilter5::FormKeyPress(QKeyEvent *e) { return ui::enterAsTab(this, e, ui::EnterMode::Filter); }
