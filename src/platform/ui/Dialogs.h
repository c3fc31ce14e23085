// The dialogs service: every message box, confirmation and input prompt of the libraries goes
// through here, so that no test ever waits on a modal window.
//
// Who answers a request, in this order:
//  1. An answerer installed with Dialogs::setAnswerer (tests; see ScriptedAnswerer). It gets
//     the whole request and returns the answer; nothing is shown.
//  2. When the environment variable DRAVO_DIALOG_LOG names a file (end-to-end tests that drive a
//     library through a real dlopen in another process): nothing is shown; the request is
//     appended to that file as one UTF-8 line
//         type <TAB> caption <TAB> text <LF>
//     type is one of information, warning, error, confirmation, plain, input (for input the
//     text is the prompt); in caption and text a line feed is written as the two characters
//     \n, a carriage return as \r and a tab as \t (a backslash is written as it is). The request
//     is answered with its default button (an input prompt: OK with the value unchanged).
//     The variable is read at every request.
//  3. Otherwise a real modal dialog (QMessageBox / QInputDialog).
// Calls from a worker thread are carried out on the user-interface thread, which the worker
// waits for (the original's Synchronize).
#pragma once

#include <QFlags>
#include <QList>
#include <QMutex>
#include <QString>
#include <functional>
#include <optional>

class QDialogButtonBox;

namespace ui {

enum class DialogType {
    Information,
    Warning,
    Error,
    Confirmation,
    Plain, // no icon (ShowMessage)
};

enum class Button : unsigned {
    None = 0,
    OK = 1u << 0,
    Cancel = 1u << 1,
    Yes = 1u << 2,
    No = 1u << 3,
    Abort = 1u << 4,
    Retry = 1u << 5,
    Ignore = 1u << 6,
    All = 1u << 7,
    NoToAll = 1u << 8,
    YesToAll = 1u << 9,
    Close = 1u << 10,
};
Q_DECLARE_FLAGS(Buttons, Button)

struct DialogRequest {
    enum class Kind { Message, Input };
    Kind kind = Kind::Message;
    DialogType type = DialogType::Plain;
    QString caption;
    QString text;                 // the message, or the prompt of an input query
    Buttons buttons = Button::OK;
    Button defaultButton = Button::None; // as passed; see effectiveDefault()
    QString value;                // input query: the value offered
    int autoCloseMs = 0;          // autoCloseMessage: the time after which it closes itself

    // The button answered when nobody chooses: the one given when it is among the buttons,
    // else OK, Yes or Retry (the first present, as the original's message dialog), else the
    // first button.
    Button effectiveDefault() const;
};

struct Answer {
    Button button = Button::None;  // None: the request's default button
    std::optional<QString> value;  // input query answered OK: the new value (none: unchanged)
};

/// Lower-case name of a type as written in the dialog log.
QString dialogTypeName(DialogType type);

/// The operator's (Portuguese) text of a standard button, with its accelerator.
QString buttonText(Button b);
/// Gives the standard buttons of a form's button box those texts.
void portugueseButtons(QDialogButtonBox *box);

class Dialogs {
public:
    using Answerer = std::function<Answer(const DialogRequest &)>;

    /// A message with the given buttons; returns the button chosen (Button::None when the
    /// window was closed without a button, or an auto-close message timed out).
    static Button message(DialogType type, const QString &caption, const QString &text,
                          Buttons buttons = Button::OK, Button defaultButton = Button::None);
    /// ShowMessage: no icon, OK; caption: the application's name.
    static void showMessage(const QString &text);
    /// MessageDlg: caption from the type (the run time's "Information", "Warning", "Error",
    /// "Confirm"; the application's name for Plain).
    static Button messageDlg(const QString &text, DialogType type, Buttons buttons,
                             Button defaultButton = Button::None);
    /// Confirmation with Yes and No (default Yes); true when Yes.
    static bool confirm(const QString &text, const QString &caption = QString());
    /// InputQuery: true and `value` set when the operator confirms; false and `value`
    /// unchanged on cancel.
    static bool inputQuery(const QString &caption, const QString &prompt, QString &value);
    /// A message with an OK button that closes itself after `ms` milliseconds.
    static Button autoCloseMessage(const QString &text, DialogType type, int ms,
                                   const QString &caption = QString());

    /// The general entry: every function above ends here.
    static Answer request(const DialogRequest &request);

    /// Installs an answerer for this library (empty: none) and returns the previous one.
    static Answerer setAnswerer(Answerer answerer);

    /// True when requests are answered without a window (an answerer is installed, or
    /// DRAVO_DIALOG_LOG is set): forms that stand in for a message (the error dialog) then go
    /// through request() too.
    static bool answeredWithoutWindow();

    /// The run time's caption of a message dialog of this type.
    static QString typeCaption(DialogType type);
};

/// An answerer for tests: installs itself on construction (restoring the previous answerer on
/// destruction), answers from a queue, and records every request. With the queue empty it
/// answers with the request's default button.
class ScriptedAnswerer {
public:
    ScriptedAnswerer();
    ~ScriptedAnswerer();
    ScriptedAnswerer(const ScriptedAnswerer &) = delete;
    ScriptedAnswerer &operator=(const ScriptedAnswerer &) = delete;

    ScriptedAnswerer &answer(Button button);
    ScriptedAnswerer &answer(const Answer &answer);
    /// An input query answered OK with `value`.
    ScriptedAnswerer &answerInput(const QString &value);

    QList<DialogRequest> requests() const;
    DialogRequest last() const;      // the last request (a default one when there is none)
    qsizetype count() const;
    qsizetype pendingAnswers() const;
    void clear();                    // forgets requests and queued answers

private:
    Answer next(const DialogRequest &request);
    mutable QMutex m_mutex;
    QList<Answer> m_queue;
    QList<DialogRequest> m_requests;
    Dialogs::Answerer m_previous;
};

} // namespace ui

Q_DECLARE_OPERATORS_FOR_FLAGS(ui::Buttons)
