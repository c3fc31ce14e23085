/*
 * Builds the parts the ordinary forms share: the exit button, a context menu with shortcuts, and
 * the wiring that closes the window. The button and the menu item end in the same B_SairClick.
 */
#include "C_Single_Form7.h"

#include <QAction>
#include <QMenu>
#include <QToolButton>

TCF_Single_Form7::TCF_Single_Form7(QWidget *parent) : TCF_Global_Form7(parent)
{
    setWindowTitle(QStringLiteral("<coloque um título aqui>"));
    // The base version is named explicitly because this class's AdicionaBotao inserts before
    // B_Sair, which does not exist yet.
    B_Sair = TF_Global_Form5::AdicionaBotao(QStringLiteral("B_Sair"), QStringLiteral("&Sair"),
                                            QStringLiteral("Fechar a janela"));
    Main_PopupMenu = new QMenu(this);
    Main_PopupMenu->setObjectName(QStringLiteral("Main_PopupMenu"));
    auto item = [this](const char *nome, const QString &texto, const QKeySequence &tecla) {
        auto *a = new QAction(texto, this);
        a->setObjectName(QLatin1String(nome));
        a->setShortcut(tecla);
        a->setShortcutContext(Qt::WindowShortcut);
        Main_PopupMenu->addAction(a);
        // Added to the form as well as the menu, so the shortcut works while the menu is closed.
        addAction(a);
        return a;
    };
    Localizar = item("Localizar", QStringLiteral("Localizar"), QKeySequence(Qt::Key_F9));
    LimparFiltro = item("LimparFiltro", QStringLiteral("Limpar Filtro"), QKeySequence(Qt::Key_F10));
    Main_PopupMenu->addSeparator();
    Sair1 = item("Sair1", QStringLiteral("&Sair"), QKeySequence(Qt::CTRL | Qt::Key_F4));
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { Main_PopupMenu->popup(mapToGlobal(p)); });
    ui::connectGuarded(B_Sair, &QToolButton::clicked, this, &TCF_Single_Form7::B_SairClick);
    ui::connectGuarded(Sair1, &QAction::triggered, this, &TCF_Single_Form7::Sair1Click);
    // Runs this class's FormCreate, before the body of a derived constructor.
    FormCreate();
}

void TCF_Single_Form7::FormCreate()
{
    // No form of this library has anything for them to search or filter.
    Localizar->setVisible(false);
    LimparFiltro->setVisible(false);
}

// Goes through the button, so a disabled B_Sair also stops the menu item and its shortcut.
void TCF_Single_Form7::Sair1Click() { B_Sair->click(); }

void TCF_Single_Form7::B_SairClick() { close(); }

QToolButton *TCF_Single_Form7::AdicionaBotao(const QString &nome, const QString &texto, const QString &dica)
{
    return TF_Global_Form5::AdicionaBotao(nome, texto, dica, B_Sair);
}
