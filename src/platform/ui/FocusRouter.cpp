/*
 * Runs enter and exit handlers as the keyboard focus moves between the controls of one form. Each
 * application focus change is mapped to a registered control and compared with m_active, the
 * control last entered; the exit handler runs first and can hold the focus back by failing.
 * m_active is updated before handlers run, because they may move the focus and re-enter this code.
 */
#include "FocusRouter.h"
#include "Guard.h"

#include <QApplication>

namespace ui {

// Gives one router per form, created on first use and owned by the form as its child.
FocusRouter *FocusRouter::of(QWidget *form)
{
    if (auto *r = form->findChild<FocusRouter *>(QString(), Qt::FindDirectChildrenOnly))
        return r;
    return new FocusRouter(form);
}

FocusRouter::FocusRouter(QWidget *form) : QObject(form), m_form(form)
{
    connect(qApp, &QApplication::focusChanged, this, &FocusRouter::focusChanged);
    if (QWidget *w = form->focusWidget(); w && w != form)
        m_active = controlOf(w);
}

void FocusRouter::setEnter(QWidget *control, Handler handler)
{
    m_enter.insert(control, std::move(handler));
    // A control may have both handlers; the unique connection keeps forget() from being connected
    // twice.
    connect(control, &QObject::destroyed, this, &FocusRouter::forget, Qt::UniqueConnection);
}

void FocusRouter::setExit(QWidget *control, Handler handler)
{
    m_exit.insert(control, std::move(handler));
    connect(control, &QObject::destroyed, this, &FocusRouter::forget, Qt::UniqueConnection);
}

// The widget part is already destroyed here, so the pointer serves only as a key and must not be
// dereferenced.
void FocusRouter::forget(QObject *control)
{
    m_enter.remove(static_cast<QWidget *>(control));
    m_exit.remove(static_cast<QWidget *>(control));
}

FocusRouter::Handler FocusRouter::exitHandler(QWidget *control) const { return m_exit.value(control); }

FocusRouter::Handler FocusRouter::takeExit(QWidget *control) { return m_exit.take(control); }

// A handler belongs to the control the operator sees; inner widgets (a spin box's line edit)
// count as that control.
QWidget *FocusRouter::controlOf(QWidget *w) const
{
    for (QWidget *p = w; p && p != m_form; p = p->parentWidget())
        if (m_enter.contains(p) || m_exit.contains(p))
            return p;
    return w;
}

void FocusRouter::focusChanged(QWidget *, QWidget *now)
{
    if (!now || !m_form || now->window() != m_form)
        return; // another window (a message box) or another application: not an exit
    QWidget *control = now == m_form ? nullptr : controlOf(now);
    if (control == m_active)
        return;
    QPointer<QWidget> previous = m_active;
    m_active = control;
    if (previous) {
        if (Handler h = m_exit.value(previous)) {
            if (!guard([&] { h(previous); })) {
                // Restored before setFocus(), so the nested focus change finds the control
                // unchanged and runs no handler again.
                m_active = previous;
                if (previous)
                    previous->setFocus(Qt::OtherFocusReason);
                return;
            }
        }
    }
    // Skipped when the exit handler has itself moved the focus elsewhere.
    if (control && m_active == control) {
        if (Handler h = m_enter.value(control))
            guard([&] { h(control); });
    }
}

void FocusRouter::removeFocus()
{
    QPointer<QWidget> previous = m_active;
    if (!previous)
        return;
    // Cleared first so that focusing the form does not run the exit handler through
    // focusChanged(); it runs once below, unguarded, and its exception reaches the caller after
    // the focus is restored.
    m_active = nullptr;
    if (m_form)
        m_form->setFocus(Qt::OtherFocusReason);
    try {
        if (Handler h = m_exit.value(previous))
            h(previous);
    } catch (...) {
        m_active = previous;
        if (previous)
            previous->setFocus(Qt::OtherFocusReason);
        throw;
    }
}

} // namespace ui
