// Enter and exit handlers of a form's controls, fired only when the focus moves from one
// control of the form to another. A message box or any other window taking the focus is not
// an exit; when the focus comes back to the same control nothing fires.
//
//   ui::FocusRouter *foco = ui::FocusRouter::of(this);
//   foco->setExit(DBEdit2, [this](QWidget *) { ValidaPeso(); });
//
// An exit handler that throws keeps the focus on its control (the error reaches the library's
// handler), the way an edit refuses to lose the focus.
#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>

namespace ui {

class FocusRouter : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<void(QWidget *sender)>;

    // The router of `form`, created on first use as a child of the form.
    static FocusRouter *of(QWidget *form);

    void setEnter(QWidget *control, Handler handler);
    void setExit(QWidget *control, Handler handler);
    Handler exitHandler(QWidget *control) const;
    // Detaches the exit handler of `control` and returns it.
    Handler takeExit(QWidget *control);

    // The control of the form that holds (or last held) the focus; null when none.
    QWidget *activeControl() const { return m_active; }

    // The form's ActiveControl := nil: the control's value is committed (it loses the keyboard
    // focus to the form itself) and its exit handler runs. When the handler throws, the focus
    // goes back to the control and the exception propagates to the caller.
    void removeFocus();

private:
    explicit FocusRouter(QWidget *form);
    void focusChanged(QWidget *old, QWidget *now);
    QWidget *controlOf(QWidget *w) const;
    void forget(QObject *control);

    QPointer<QWidget> m_form;
    QPointer<QWidget> m_active;
    QHash<QWidget *, Handler> m_enter, m_exit;
};

} // namespace ui
