/*
 * Turns messages, confirmations and input prompts into a DialogRequest and brings back an Answer.
 * The convenience functions only fill in a request; request() moves it to the application's thread
 * when needed, and answerHere() then picks the installed answerer, the log file or a real Qt
 * dialog. The answerer slot is the one piece of state they share, and ScriptedAnswerer occupies it
 * for its lifetime, serving queued answers and recording requests under a mutex.
 */
#include "Dialogs.h"
#include "LibraryRoot.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFile>
#include <QInputDialog>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QThread>
#include <QTimer>

namespace ui {

namespace {

Q_LOGGING_CATEGORY(lcDialogs, "dravo.ui.dialogs")

constexpr Button AllButtons[] = {Button::OK,    Button::Cancel, Button::Yes,     Button::No,
                                 Button::Abort, Button::Retry,  Button::Ignore,  Button::All,
                                 Button::NoToAll, Button::YesToAll, Button::Close};

// Built on the first call and empty until setAnswerer() fills it; the reference lets that function
// move the old answerer out and the new one in.
Dialogs::Answerer &answererSlot()
{
    static Dialogs::Answerer answerer;
    return answerer;
}

// Keeps one request on one line of the log with exactly two separating tabs: a text of "a", line
// feed, "b" comes out as the four characters a\nb.
QString escapeForLog(const QString &s)
{
    QString out;
    out.reserve(s.size());
    for (const QChar c : s) {
        if (c == u'\n')
            out += QLatin1String("\\n");
        else if (c == u'\r')
            out += QLatin1String("\\r");
        else if (c == u'\t')
            out += QLatin1String("\\t");
        else
            out += c;
    }
    return out;
}

void appendToLog(const QString &path, const DialogRequest &r)
{
    // An input request is named by its kind, because its type field stays at the default and would
    // be logged as "plain".
    const QString type = r.kind == DialogRequest::Kind::Input ? QStringLiteral("input") : dialogTypeName(r.type);
    const QString line = type + u'\t' + escapeForLog(r.caption) + u'\t' + escapeForLog(r.text) + u'\n';
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append) || f.write(line.toUtf8()) < 0)
        qCWarning(lcDialogs).noquote() << "dialog log" << path << "not written:" << f.errorString();
}

// Button::All has no QMessageBox counterpart and gives NoButton, so showDialog() must add that
// button itself.
QMessageBox::StandardButton standardButton(Button b)
{
    switch (b) {
    case Button::OK: return QMessageBox::Ok;
    case Button::Cancel: return QMessageBox::Cancel;
    case Button::Yes: return QMessageBox::Yes;
    case Button::No: return QMessageBox::No;
    case Button::Abort: return QMessageBox::Abort;
    case Button::Retry: return QMessageBox::Retry;
    case Button::Ignore: return QMessageBox::Ignore;
    case Button::NoToAll: return QMessageBox::NoToAll;
    case Button::YesToAll: return QMessageBox::YesToAll;
    case Button::Close: return QMessageBox::Close;
    case Button::All:
    case Button::None: break;
    }
    return QMessageBox::NoButton;
}

QMessageBox::Icon icon(DialogType type)
{
    switch (type) {
    case DialogType::Information: return QMessageBox::Information;
    case DialogType::Warning: return QMessageBox::Warning;
    case DialogType::Error: return QMessageBox::Critical;
    case DialogType::Confirmation: return QMessageBox::Question;
    case DialogType::Plain: break;
    }
    return QMessageBox::NoIcon;
}

// The system's texts break lines with a carriage return.
QString displayText(QString text)
{
    // The pair has to be replaced before the lone carriage return: "a\r\nb" becomes "a\nb",
    // whereas the other order would leave two line breaks.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(u'\r', u'\n');
    return text;
}

// A modal dialog already open comes first, so that a new box is stacked on it instead of on a
// window it blocks. The result may be null, which gives a dialog without a parent.
QWidget *dialogParent()
{
    if (QWidget *w = QApplication::activeModalWidget())
        return w;
    return QApplication::activeWindow();
}

// The window that asked gets the keyboard back once its box is answered: the operator goes on
// where the station puts the focus (the box closing activates no window by itself everywhere).
class DevolveFoco {
public:
    DevolveFoco() : m_janela(QApplication::activeWindow()) {}
    ~DevolveFoco()
    {
        if (m_janela && m_janela->isVisible() && QApplication::activeWindow() != m_janela)
            m_janela->activateWindow();
    }

private:
    // Becomes null if the window is destroyed while its box is open, and the destructor then
    // leaves the focus alone.
    QPointer<QWidget> m_janela;
};

// Runs the modal dialog and returns once it is closed. It must be called on the application's
// thread, which request() sees to.
Answer showDialog(const DialogRequest &r)
{
    // Widgets cannot be created under a plain QCoreApplication or with no application object, so
    // the request is answered instead of shown.
    if (!qobject_cast<QApplication *>(QCoreApplication::instance())) {
        qCWarning(lcDialogs).noquote() << "no QApplication; answered with the default button:" << r.text;
        return Answer{r.effectiveDefault(), std::nullopt};
    }
    // Declared before the dialogs so that it is destroyed after them: the window is reactivated
    // only when the box is already gone.
    const DevolveFoco devolve;
    if (r.kind == DialogRequest::Kind::Input) {
        QInputDialog dlg(dialogParent());
        dlg.setWindowTitle(r.caption);
        dlg.setLabelText(r.text);
        dlg.setInputMode(QInputDialog::TextInput);
        dlg.setTextValue(r.value);
        dlg.setOkButtonText(buttonText(Button::OK));
        dlg.setCancelButtonText(buttonText(Button::Cancel));
        if (dlg.exec() == QDialog::Accepted)
            return Answer{Button::OK, dlg.textValue()};
        return Answer{Button::Cancel, std::nullopt};
    }
    QMessageBox box(icon(r.type), r.caption, displayText(r.text), QMessageBox::NoButton, dialogParent());
    // Qt would otherwise detect rich text by itself and render a message containing markup instead
    // of showing it literally.
    box.setTextFormat(Qt::PlainText);
    // Pairs each Qt button with ours, so that the click can be translated back even for All, which
    // has no standard button code.
    QList<QPair<QAbstractButton *, Button>> buttons;
    const Button def = r.effectiveDefault();
    for (const Button b : AllButtons) {
        if (!r.buttons.testFlag(b))
            continue;
        QPushButton *pb = b == Button::All ? box.addButton(buttonText(b), QMessageBox::AcceptRole)
                                           : box.addButton(standardButton(b));
        // Replaces Qt's own label with the Portuguese one.
        pb->setText(buttonText(b));
        buttons.append({pb, b});
        if (b == def)
            box.setDefaultButton(pb);
    }
    // With the box as context object, the timer's call is dropped if the box is answered and
    // destroyed first. Closing through done(0) clicks no button, so the loop below finds no match
    // and the answer is Button::None.
    if (r.autoCloseMs > 0)
        QTimer::singleShot(r.autoCloseMs, &box, [&box] { box.done(0); });
    box.exec();
    for (const auto &[pb, b] : std::as_const(buttons))
        if (box.clickedButton() == pb)
            return Answer{b, std::nullopt};
    return Answer{Button::None, std::nullopt};
}

// Chooses who answers on the current thread. Only the answerer's None is replaced by the default
// button; a None from showDialog() is passed on, so callers can tell a box closed without a
// choice.
Answer answerHere(const DialogRequest &r)
{
    qCDebug(lcDialogs).noquote() << (r.kind == DialogRequest::Kind::Input ? QStringLiteral("input") : dialogTypeName(r.type))
                                 << r.caption << r.text;
    // Works on a copy, so an answerer that calls setAnswerer() while it runs does not destroy
    // itself.
    if (const Dialogs::Answerer answerer = answererSlot()) {
        Answer a = answerer(r);
        if (a.button == Button::None)
            a.button = r.effectiveDefault();
        return a;
    }
    const QString log = qEnvironmentVariable("DRAVO_DIALOG_LOG");
    if (!log.isEmpty()) {
        appendToLog(log, r);
        return Answer{r.effectiveDefault(), std::nullopt};
    }
    return showDialog(r);
}

} // namespace

// With Yes and No offered and Cancel as the default, Cancel is not among the buttons and Yes is
// returned. With No and Cancel and no default, none of the three preferred buttons is present, and
// Cancel wins because it precedes No in AllButtons. An empty set gives None.
Button DialogRequest::effectiveDefault() const
{
    if (defaultButton != Button::None && buttons.testFlag(defaultButton))
        return defaultButton;
    for (const Button b : {Button::OK, Button::Yes, Button::Retry})
        if (buttons.testFlag(b))
            return b;
    for (const Button b : AllButtons)
        if (buttons.testFlag(b))
            return b;
    return Button::None;
}

QString dialogTypeName(DialogType type)
{
    switch (type) {
    case DialogType::Information: return QStringLiteral("information");
    case DialogType::Warning: return QStringLiteral("warning");
    case DialogType::Error: return QStringLiteral("error");
    case DialogType::Confirmation: return QStringLiteral("confirmation");
    case DialogType::Plain: break;
    }
    return QStringLiteral("plain");
}

QString Dialogs::typeCaption(DialogType type)
{
    switch (type) {
    case DialogType::Information: return QStringLiteral("Informação");
    case DialogType::Warning: return QStringLiteral("Aviso");
    case DialogType::Error: return QStringLiteral("Erro");
    case DialogType::Confirmation: return QStringLiteral("Confirmação");
    case DialogType::Plain: break;
    }
    return QCoreApplication::applicationName();
}

QString buttonText(Button b)
{
    switch (b) {
    case Button::OK: return QStringLiteral("OK");
    case Button::Cancel: return QStringLiteral("Cancelar");
    case Button::Yes: return QStringLiteral("&Sim");
    case Button::No: return QStringLiteral("&Não");
    case Button::Abort: return QStringLiteral("&Abortar");
    case Button::Retry: return QStringLiteral("&Repetir");
    case Button::Ignore: return QStringLiteral("&Ignorar");
    case Button::All: return QStringLiteral("&Todos");
    case Button::NoToAll: return QStringLiteral("N&ão para Todos");
    case Button::YesToAll: return QStringLiteral("Sim para &Todos");
    case Button::Close: return QStringLiteral("&Fechar");
    case Button::None: break;
    }
    return QString();
}

// Only buttons already in the box are relabelled, since button() returns null for the others; call
// it after the box has its standard buttons.
void portugueseButtons(QDialogButtonBox *box)
{
    static const std::pair<QDialogButtonBox::StandardButton, Button> pares[] = {
        {QDialogButtonBox::Ok, Button::OK},         {QDialogButtonBox::Cancel, Button::Cancel},
        {QDialogButtonBox::Yes, Button::Yes},       {QDialogButtonBox::No, Button::No},
        {QDialogButtonBox::Abort, Button::Abort},   {QDialogButtonBox::Retry, Button::Retry},
        {QDialogButtonBox::Ignore, Button::Ignore}, {QDialogButtonBox::Close, Button::Close}};
    for (const auto &[qt, nosso] : pares)
        if (QPushButton *b = box->button(qt))
            b->setText(buttonText(nosso));
}

// Without an application object, or already on its thread, the request is answered directly. From
// another thread the lambda writes to the local result by reference, which relies on
// runOnUiThread() not returning true before the lambda has run.
Answer Dialogs::request(const DialogRequest &r)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (app && QThread::currentThread() != app->thread()) {
        Answer result;
        // The library is stopping its threads and waits for this one: nobody can answer.
        if (!runOnUiThread([&] { result = answerHere(r); })) {
            qCWarning(lcDialogs).noquote() << "sem resposta (biblioteca encerrando):" << r.text;
            result.button = r.defaultButton;
        }
        return result;
    }
    return answerHere(r);
}

Button Dialogs::message(DialogType type, const QString &caption, const QString &text, Buttons buttons,
                        Button defaultButton)
{
    DialogRequest r;
    r.type = type;
    r.caption = caption;
    r.text = text;
    r.buttons = buttons;
    r.defaultButton = defaultButton;
    return request(r).button;
}

void Dialogs::showMessage(const QString &text)
{
    message(DialogType::Plain, QCoreApplication::applicationName(), text, Button::OK);
}

Button Dialogs::messageDlg(const QString &text, DialogType type, Buttons buttons, Button defaultButton)
{
    return message(type, typeCaption(type), text, buttons, defaultButton);
}

// Any answer but Yes counts as a refusal, including a box closed without a button. As Yes is the
// default, a request answered through the log file returns true.
bool Dialogs::confirm(const QString &text, const QString &caption)
{
    return message(DialogType::Confirmation, caption.isEmpty() ? typeCaption(DialogType::Confirmation) : caption, text,
                   Button::Yes | Button::No, Button::Yes)
           == Button::Yes;
}

bool Dialogs::inputQuery(const QString &caption, const QString &prompt, QString &value)
{
    DialogRequest r;
    r.kind = DialogRequest::Kind::Input;
    r.caption = caption;
    r.text = prompt;
    r.value = value;
    r.buttons = Button::OK | Button::Cancel;
    r.defaultButton = Button::OK;
    const Answer a = request(r);
    if (a.button != Button::OK)
        return false;
    // OK may come without a value, as it does from the log path; the caller's value then stays as
    // it was and the result is still true.
    if (a.value)
        value = *a.value;
    return true;
}

Button Dialogs::autoCloseMessage(const QString &text, DialogType type, int ms, const QString &caption)
{
    DialogRequest r;
    r.type = type;
    r.caption = caption.isEmpty() ? typeCaption(type) : caption;
    r.text = text;
    r.buttons = Button::OK;
    // Zero in autoCloseMs means no automatic closing, so a time of 0 or less is raised to 1 ms.
    r.autoCloseMs = qMax(1, ms);
    return request(r).button;
}

// Tests the same two conditions as answerHere(), in the same order; a change to one must be made
// in the other.
bool Dialogs::answeredWithoutWindow()
{
    return bool(answererSlot()) || !qEnvironmentVariable("DRAVO_DIALOG_LOG").isEmpty();
}

Dialogs::Answerer Dialogs::setAnswerer(Answerer answerer)
{
    Answerer previous = std::move(answererSlot());
    answererSlot() = std::move(answerer);
    return previous;
}

// ---- ScriptedAnswerer ----------------------------------------------------------------------

ScriptedAnswerer::ScriptedAnswerer()
{
    // The installed function holds a pointer to this object, so it must not outlive it; the
    // destructor takes it out again.
    m_previous = Dialogs::setAnswerer([this](const DialogRequest &r) { return next(r); });
}

// Puts back whatever was installed at construction, so nested instances must be destroyed in
// reverse order of creation.
ScriptedAnswerer::~ScriptedAnswerer() { Dialogs::setAnswerer(std::move(m_previous)); }

ScriptedAnswerer &ScriptedAnswerer::answer(Button button) { return answer(Answer{button, std::nullopt}); }

// Answers are used first in, first out, and returning the object allows calls to be chained. The
// lock is needed because requests may be served on a different thread from the one queuing
// answers.
ScriptedAnswerer &ScriptedAnswerer::answer(const Answer &a)
{
    QMutexLocker lock(&m_mutex);
    m_queue.append(a);
    return *this;
}

ScriptedAnswerer &ScriptedAnswerer::answerInput(const QString &value) { return answer(Answer{Button::OK, value}); }

// Returns a copy taken under the lock, which later requests do not alter.
QList<DialogRequest> ScriptedAnswerer::requests() const
{
    QMutexLocker lock(&m_mutex);
    return m_requests;
}

DialogRequest ScriptedAnswerer::last() const
{
    QMutexLocker lock(&m_mutex);
    return m_requests.isEmpty() ? DialogRequest() : m_requests.last();
}

qsizetype ScriptedAnswerer::count() const
{
    QMutexLocker lock(&m_mutex);
    return m_requests.size();
}

qsizetype ScriptedAnswerer::pendingAnswers() const
{
    QMutexLocker lock(&m_mutex);
    return m_queue.size();
}

// The answerer stays installed; later requests are recorded afresh and get default answers until
// more are queued.
void ScriptedAnswerer::clear()
{
    QMutexLocker lock(&m_mutex);
    m_queue.clear();
    m_requests.clear();
}

// Records the request even when no answer is queued. With only No queued, a first confirm()
// returns false; a second gets an empty Answer, which answerHere() turns into Yes, and returns
// true.
Answer ScriptedAnswerer::next(const DialogRequest &r)
{
    QMutexLocker lock(&m_mutex);
    m_requests.append(r);
    return m_queue.isEmpty() ? Answer() : m_queue.takeFirst();
}

} // namespace ui
