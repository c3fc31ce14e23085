#include "C_Global_Form5.h"

#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>

void TBarraFerramentas5::Monta(QWidget *form, QVBoxLayout *layout)
{
    Panel_ToolBar = new QFrame(form);
    Panel_ToolBar->setObjectName(QStringLiteral("Panel_ToolBar"));
    Panel_ToolBar->setFixedHeight(37);
    Panel_ToolBar->setAutoFillBackground(true);
    QPalette p = Panel_ToolBar->palette();
    p.setColor(QPalette::Window, Qt::white);
    Panel_ToolBar->setPalette(p);
    auto *v = new QVBoxLayout(Panel_ToolBar);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    Panel_TopToolBar = new QWidget(Panel_ToolBar);
    Panel_TopToolBar->setObjectName(QStringLiteral("Panel_TopToolBar"));
    Panel_TopToolBar->setFixedHeight(5);
    ToolBar1 = new QWidget(Panel_ToolBar);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    botoes = new QHBoxLayout(ToolBar1);
    botoes->setContentsMargins(2, 0, 2, 0);
    botoes->setSpacing(0);
    botoes->addStretch(1);
    Bevel_Panel = new QFrame(Panel_ToolBar);
    Bevel_Panel->setObjectName(QStringLiteral("Bevel_Panel"));
    Bevel_Panel->setFrameShape(QFrame::HLine);
    Bevel_Panel->setFrameShadow(QFrame::Sunken);
    v->addWidget(Panel_TopToolBar);
    v->addWidget(ToolBar1, 1);
    v->addWidget(Bevel_Panel);
    layout->addWidget(Panel_ToolBar);
}

QToolButton *TBarraFerramentas5::AdicionaBotao(const QString &nome, const QString &texto, const QString &dica,
                                               QToolButton *antes)
{
    auto *b = new QToolButton(ToolBar1);
    b->setObjectName(nome);
    b->setText(texto);
    b->setToolTip(dica);
    b->setFixedSize(70, 26);
    b->setAutoRaise(true);
    b->setFocusPolicy(Qt::NoFocus); // tool buttons never take the focus from the edited field
    const int pos = antes ? botoes->indexOf(antes) : botoes->count() - 1;
    botoes->insertWidget(pos, b);
    return b;
}

void TBarraFerramentas5::AdicionaSeparador(QToolButton *antes)
{
    auto *s = new QFrame(ToolBar1);
    s->setFrameShape(QFrame::VLine);
    s->setFrameShadow(QFrame::Sunken);
    s->setFixedWidth(8);
    const int pos = antes ? botoes->indexOf(antes) : botoes->count() - 1;
    botoes->insertWidget(pos, s);
}

TF_Global_Form5::TF_Global_Form5(QWidget *parent) : ui::Guarded<QDialog>(parent)
{
    setWindowTitle(QStringLiteral("<Inserir um Título>"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    m_barra.Monta(this, m_layout);
    Panel_ToolBar = m_barra.Panel_ToolBar;
    Bevel_Panel = m_barra.Bevel_Panel;
    Panel_TopToolBar = m_barra.Panel_TopToolBar;
    ToolBar1 = m_barra.ToolBar1;
    Client = new QWidget(this);
    Client->setObjectName(QStringLiteral("Client"));
    m_layout->addWidget(Client, 1);
}

QToolButton *TF_Global_Form5::AdicionaBotao(const QString &nome, const QString &texto, const QString &dica,
                                            QToolButton *antes)
{
    return m_barra.AdicionaBotao(nome, texto, dica, antes);
}

void TF_Global_Form5::showEvent(QShowEvent *e)
{
    if (!m_centralizado) {
        m_centralizado = true;
        if (QScreen *s = screen() ? screen() : QGuiApplication::primaryScreen()) {
            QRect r = frameGeometry();
            r.moveCenter(s->availableGeometry().center());
            move(r.topLeft());
        }
    }
    ui::Guarded<QDialog>::showEvent(e);
}
