/*
 * Lays out the white tool bar and the base dialog that carries it. Monta creates the panel and its
 * wrapping button layout, and must run before buttons or separators are added, since both go into
 * the ToolBar1 and botoes it sets. The layout reports its height for a given width, so the panel
 * can grow by whole rows when the form is narrow. The dialog centres itself on its first show, and
 * a form whose set-up failed is closed from the event loop.
 */
#include "C_Global_Form5.h"

#include <QTimer>

#include <QFrame>
#include <QGuiApplication>
#include <QLayout>
#include <QScreen>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

// The tool bar's buttons in rows: each as wide as it asks, wrapped to a new row when the form
// is narrower than the buttons together (every caption stays whole on a small screen).
class TLinhasBotoes : public QLayout {
public:
    explicit TLinhasBotoes(QWidget *pai) : QLayout(pai) {}
    ~TLinhasBotoes() override
    {
        // takeAt(0) gives null once the list is empty, which ends the loop. Deleting an item
        // leaves its widget alone, as that belongs to the tool bar.
        while (QLayoutItem *i = takeAt(0))
            delete i;
    }
    void insertWidget(int pos, QWidget *w)
    {
        addChildWidget(w);
        // The position is clamped: -1, which indexOf gives for a widget that is not in this
        // layout, becomes 0 and puts the new widget first.
        m_itens.insert(qBound(0, pos, int(m_itens.size())), new QWidgetItem(w));
        invalidate();
    }
    void addItem(QLayoutItem *i) override { m_itens.append(i); }
    int count() const override { return int(m_itens.size()); }
    // Qt walks a layout until itemAt returns null, so an index past the end must give null;
    // value() does that where at() would assert.
    QLayoutItem *itemAt(int i) const override { return m_itens.value(i); }
    QLayoutItem *takeAt(int i) override { return i >= 0 && i < m_itens.size() ? m_itens.takeAt(i) : nullptr; }
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override { return Dispoe(QRect(0, 0, w, 0), false); }
    // Asks for a single row: three 70 x 26 buttons with side margins of 2 give 214 x 26. Empty
    // items, such as hidden buttons, take no room.
    QSize sizeHint() const override
    {
        QSize s(0, 0);
        for (QLayoutItem *i : m_itens)
            if (!i->isEmpty())
                s = QSize(s.width() + Tamanho(i).width(), qMax(s.height(), Tamanho(i).height()));
        return s.grownBy(contentsMargins());
    }
    // Only the widest item has to fit, because the others can wrap: 74 x 26 for the same three
    // buttons.
    QSize minimumSize() const override
    {
        QSize s(0, 0);
        for (QLayoutItem *i : m_itens)
            if (!i->isEmpty())
                s = s.expandedTo(Tamanho(i));
        return s.grownBy(contentsMargins());
    }
    void setGeometry(const QRect &r) override
    {
        QLayout::setGeometry(r);
        Dispoe(r, true);
    }

private:
    static QSize Tamanho(const QLayoutItem *i) { return i->sizeHint().expandedTo(i->minimumSize()); }
    // Places the items row by row inside `r` (when `aplica`); returns the height they take.
    int Dispoe(const QRect &r, bool aplica) const
    {
        const QRect area = r.marginsRemoved(contentsMargins());
        int x = area.x(), y = area.y(), alturaLinha = 0;
        for (QLayoutItem *i : m_itens) {
            if (i->isEmpty())
                continue;
            const QSize s = Tamanho(i);
            // Wraps when the item would pass the right edge; QRect::right() is the last pixel
            // inside, hence the + 1. The first item of a row never wraps, or one wider than the
            // form would leave an empty row above it. At width 150 the usable edge is 148: buttons
            // start at 2 and 72, the third would end at 212, so it moves to y = 26 and the height
            // becomes 52.
            if (x > area.x() && x + s.width() > area.right() + 1) {
                x = area.x();
                y += alturaLinha;
                alturaLinha = 0;
            }
            if (aplica)
                i->setGeometry(QRect(QPoint(x, y), s));
            x += s.width();
            alturaLinha = qMax(alturaLinha, s.height());
        }
        return y + alturaLinha - r.y() + contentsMargins().bottom();
    }
    // Owned items in display order; the destructor deletes them.
    QList<QLayoutItem *> m_itens;
};

// The panel is appended to `layout`, so it is on top only when Monta runs before anything else is
// added there.
void TBarraFerramentas5::Monta(QWidget *form, QVBoxLayout *layout)
{
    Panel_ToolBar = new QFrame(form);
    Panel_ToolBar->setObjectName(QStringLiteral("Panel_ToolBar"));
    Panel_ToolBar->setMinimumHeight(37); // one row of buttons; more rows on a narrow form
    // A child widget does not paint its palette's Window colour by itself; without this the white
    // set below would not show.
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
    botoes = new TLinhasBotoes(ToolBar1);
    botoes->setContentsMargins(2, 0, 2, 0);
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
    // At least 70 x 26, wider when the caption needs it.
    b->setMinimumSize(70, 26);
    b->setMaximumHeight(26);
    b->setAutoRaise(true);
    b->setFocusPolicy(Qt::NoFocus); // tool buttons never take the focus from the edited field
    // The index is looked up at each call, so buttons added earlier in front of `antes` are
    // counted.
    const int pos = antes ? botoes->indexOf(antes) : botoes->count();
    botoes->insertWidget(pos, b);
    return b;
}

void TBarraFerramentas5::AdicionaSeparador(QToolButton *antes)
{
    auto *s = new QFrame(ToolBar1);
    s->setFrameShape(QFrame::VLine);
    s->setFrameShadow(QFrame::Sunken);
    s->setFixedSize(8, 26);
    const int pos = antes ? botoes->indexOf(antes) : botoes->count();
    botoes->insertWidget(pos, s);
}

TF_Global_Form5::TF_Global_Form5(QWidget *parent) : ui::Guarded<QDialog>(parent)
{
    setWindowTitle(QStringLiteral("<Inserir um Título>"));
    // Asks for a title bar, system menu and close button but no minimise or maximise, with the
    // fixed-size dialog frame on Windows.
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

void FechaMalMontado(QDialog *form)
{
    // After the message the set-up showed: the window goes, its close handler runs if it can.
    QTimer::singleShot(0, form, [form] {
        form->close();
        if (form->isVisible())
            form->reject();
    });
}

void TF_Global_Form5::showEvent(QShowEvent *e)
{
    // Centred once only, so a form shown again stays where the user moved it. The frame is
    // included and the task bar left out: a 600 x 400 frame in a free area of 1920 x 1040 at the
    // origin goes to (660, 320).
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
