// Key preview and Enter as Tab.
//
// A form with key preview sees every key press aimed at one of its controls before the
// control does: KeyPreview calls the form's handler (inside the guard) and, when the handler
// returns true, the key is swallowed.
#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>

class QKeyEvent;

namespace ui {

class KeyPreview : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<bool(QKeyEvent *)>;
    // Lives as a child of `form`.
    KeyPreview(QWidget *form, Handler handler);
    ~KeyPreview() override;

protected:
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    QPointer<QWidget> m_form;
    Handler m_handler;
};

enum class EnterMode {
    Form,   // memos and other item views keep Enter; no active control: the first one is focused
    Filter, // only data grids keep Enter; nothing happens without an active control
};

// Enter moves to the next control of `form` in tab order (the key is swallowed: returns
// true). In a data grid (DBGrid) the selected column moves one to the right, wrapping to the
// first, and the key is passed on (returns false). Any other key: false.
bool enterAsTab(QWidget *form, QKeyEvent *e, EnterMode mode = EnterMode::Form);

// Focuses the control after `from` in the tab order of `form` (from null: the first one).
// Returns false when no control can take the focus.
bool focusNextControl(QWidget *form, QWidget *from);

} // namespace ui
