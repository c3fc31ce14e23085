/*
 * Gives a form first sight of its keys and lets Enter walk its tab order. KeyPreview filters
 * events for the whole application and passes on just the key presses that belong to its form.
 * enterAsTab decides from the focused control and the mode whether Enter moves on, and
 * focusNextControl makes the move.
 */
#include "KeyPreview.h"
#include "DBGrid.h"
#include "Guard.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace ui {

KeyPreview::KeyPreview(QWidget *form, Handler handler) : QObject(form), m_form(form), m_handler(std::move(handler))
{
    qApp->installEventFilter(this);
}

KeyPreview::~KeyPreview()
{
    if (qApp)
        qApp->removeEventFilter(this);
}

bool KeyPreview::eventFilter(QObject *watched, QEvent *e)
{
    if (e->type() != QEvent::KeyPress || !m_form || !watched->isWidgetType())
        return false;
    auto *w = static_cast<QWidget *>(watched);
    if (w->window() != m_form)
        return false;
    // A key the control ignores travels on to its parents: preview it once, at the control
    // that received it first.
    QWidget *target = QApplication::focusWidget();
    // With no focused control in this form, the form itself counts as the first receiver.
    if (!target || target->window() != m_form)
        target = m_form;
    if (w != target)
        return false;
    bool swallow = false;
    // A handler that throws has its error reported by the guard, and the key is swallowed.
    if (!guard([&] { swallow = m_handler(static_cast<QKeyEvent *>(e)); }))
        return true;
    return swallow;
}

bool focusNextControl(QWidget *form, QWidget *from)
{
    QWidget *start = from ? from : form;
    QWidget *w = start->nextInFocusChain();
    // The focus chain is a ring, so coming back to the start means nothing qualified; the count
    // bounds the walk if the start is never met again.
    for (int guardCount = 0; w && w != start && guardCount < 10000; w = w->nextInFocusChain(), ++guardCount) {
        if (w == form || w->window() != form)
            continue;
        // The mask accepts Qt::StrongFocus, which includes the tab bit, and rejects
        // Qt::ClickFocus. isVisibleTo(form) also holds before the form itself is shown.
        if ((w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && w->isVisibleTo(form) && !w->focusProxy()) {
            w->setFocus(Qt::TabFocusReason);
            return true;
        }
    }
    return false;
}

bool enterAsTab(QWidget *form, QKeyEvent *e, EnterMode mode)
{
    if (e->key() != Qt::Key_Return && e->key() != Qt::Key_Enter)
        return false;
    QWidget *active = form->focusWidget();
    if (active == form)
        active = nullptr;
    // Starts at the focused widget and climbs, because the focus may be on a child inside the
    // grid. This comes before the mode checks, so it applies to both modes.
    for (QWidget *p = active; p && p != form; p = p->parentWidget()) {
        if (auto *grid = qobject_cast<DBGrid *>(p)) {
            grid->selectNextColumn();
            return false;
        }
    }
    if (!active) {
        if (mode == EnterMode::Filter)
            return false;
        focusNextControl(form, nullptr);
        return true;
    }
    if (mode == EnterMode::Form) {
        for (QWidget *p = active; p && p != form; p = p->parentWidget())
            if (qobject_cast<QPlainTextEdit *>(p) || qobject_cast<QTextEdit *>(p) || qobject_cast<QAbstractItemView *>(p))
                return false;
    }
    if (mode == EnterMode::Filter)
        try {
            focusNextControl(form, active);
        } catch (...) { // a failed move is ignored
        }
    else
        focusNextControl(form, active);
    // Enter is swallowed even when focusNextControl found no control to move to.
    return true;
}

} // namespace ui
