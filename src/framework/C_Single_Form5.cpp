/*
 * Builds a form with an exit button, a context menu and an Esc shortcut that all end in a click of
 * the same button. FormCreate runs at the end of the constructor, FormShow when the program shows
 * the form, and FormDestroy in the destructor.
 */
#include "C_Single_Form5.h"

#include "platform/ui/FocusRouter.h"
#include "platform/ui/KeyPreview.h"
#include "platform/ui/ProcessMessages.h"

#include <QAction>
#include <QMenu>
#include <QShowEvent>
#include <QToolButton>

TF_Single_Form5::TF_Single_Form5(QWidget *parent) : TF_Global_Form5(parent)
{
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                   Qt::WindowMinimizeButtonHint);
    setSizeGripEnabled(true);
    B_Sair = TF_Global_Form5::AdicionaBotao(QStringLiteral("B_Sair"), QStringLiteral("&Sair"),
                                            QStringLiteral("Fechar a tela"));
    PopupMenu3 = new QMenu(this);
    PopupMenu3->setObjectName(QStringLiteral("PopupMenu3"));
    Sair1 = new QAction(QStringLiteral("&Sair"), this);
    Sair1->setObjectName(QStringLiteral("Sair1"));
    Sair1->setShortcut(QKeySequence(Qt::Key_Escape));
    Sair1->setShortcutContext(Qt::WindowShortcut);
    PopupMenu3->addAction(Sair1);
    // A shortcut works only through a widget that holds its action, and a pop-up menu that is not
    // open does not serve; hence the form holds it as well.
    addAction(Sair1);
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { PopupMenu3->popup(mapToGlobal(p)); });
    Foco = ui::FocusRouter::of(this);
    Preview = new ui::KeyPreview(this, [this](QKeyEvent *e) { return FormKeyPress(e); });
    ui::connectGuarded(B_Sair, &QToolButton::clicked, this, &TF_Single_Form5::B_SairClick);
    ui::connectGuarded(Sair1, &QAction::triggered, this, &TF_Single_Form5::Sair1Click);
    // Not virtual and called while the base is being built, so the derived part does not exist
    // yet.
    FormCreate();
}

TF_Single_Form5::~TF_Single_Form5() { FormDestroy(); }

void TF_Single_Form5::FormCreate() { ui::processMessages(); }

void TF_Single_Form5::FormShow() {}

void TF_Single_Form5::FormDestroy() {}

void TF_Single_Form5::B_SairClick() { close(); }

void TF_Single_Form5::Sair1Click() { B_Sair->click(); }

bool TF_Single_Form5::FormKeyPress(QKeyEvent *e) { return ui::enterAsTab(this, e, ui::EnterMode::Form); }

QToolButton *TF_Single_Form5::AdicionaBotao(const QString &nome, const QString &texto, const QString &dica)
{
    return TF_Global_Form5::AdicionaBotao(nome, texto, dica, B_Sair);
}

void TF_Single_Form5::showEvent(QShowEvent *e)
{
    TF_Global_Form5::showEvent(e);
    // Spontaneous events come from the window system, as when a minimised window is restored, and
    // must not run FormShow again. If the guard reports a failure, the form goes to
    // FechaMalMontado.
    if (!e->spontaneous() && !ui::guard([this] { FormShow(); }))
        FechaMalMontado(this);
}
