/*
 * Turns an exception caught at an event boundary into a message for the operator.
 * handleCurrentException sorts the exception in flight by type and passes it to handleException,
 * which calls the handler kept in handlerSlot, or the default one when that is empty. If the
 * handler itself throws, showPlainError reports the second failure, with the log as its fallback.
 */
#include "Guard.h"
#include "Dialogs.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <cxxabi.h>
#include <stdexcept>

namespace ui {

namespace {

Q_LOGGING_CATEGORY(lcGuard, "dravo.ui.guard")

ExceptionHandler &handlerSlot()
{
    // Built on the first call, so a handler can be set during static initialisation.
    static ExceptionHandler handler;
    return handler;
}

QString applicationCaption() { return QCoreApplication::applicationName(); }

// The last resort: a plain error message; if even that fails, the log.
void showPlainError(const QString &text) noexcept
{
    try {
        Dialogs::message(DialogType::Error, applicationCaption(), text, Button::OK);
    } catch (...) {
        qCCritical(lcGuard).noquote() << "error message could not be shown:" << text;
    }
}

class GuardedEventFilter : public QObject {
public:
    GuardedEventFilter(QObject *parent, std::function<bool(QObject *, QEvent *)> filter)
        : QObject(parent), m_filter(std::move(filter))
    {
    }
    bool eventFilter(QObject *watched, QEvent *e) override
    {
        // If m_filter throws, guardEvent returns true, so the watched object doesn't receive the
        // event.
        return guardEvent(e, [&] { return m_filter(watched, e); });
    }

private:
    std::function<bool(QObject *, QEvent *)> m_filter;
};

} // namespace

const char *SilentAbort::what() const noexcept { return "Operation aborted"; }

void Abort() { throw SilentAbort(); }

void setExceptionHandler(ExceptionHandler handler) { handlerSlot() = std::move(handler); }

void defaultExceptionHandler(const std::exception &e)
{
    QString text = QString::fromUtf8(e.what());
    // Compares character codes, '.' being 46: "Disk full" gains a period, while "Stop!" (33) and
    // text already ending in '.' stay as they are.
    if (!text.isEmpty() && text.back() > QLatin1Char('.'))
        text += QLatin1Char('.');
    Dialogs::message(DialogType::Error, applicationCaption(), text, Button::OK);
}

void handleException(const std::exception &e) noexcept
{
    // Needed for callers that pass a SilentAbort directly; one thrown by the handler itself ends
    // just as quietly in the first catch below.
    if (dynamic_cast<const SilentAbort *>(&e))
        return;
    try {
        qCWarning(lcGuard).noquote() << "exception handed to the handler:" << e.what();
        const ExceptionHandler handler = handlerSlot(); // a copy: the handler may replace itself
        if (handler)
            handler(e);
        else
            defaultExceptionHandler(e);
    } catch (const SilentAbort &) {
    } catch (const std::exception &inner) {
        qCWarning(lcGuard).noquote() << "the exception handler failed:" << inner.what();
        showPlainError(QString::fromUtf8(inner.what()));
    } catch (...) {
        qCWarning(lcGuard) << "the exception handler failed with an unknown exception";
        showPlainError(QStringLiteral("Unknown exception"));
    }
}

void handleCurrentException()
{
    try {
        // The bare throw raises the current exception again so that the catches can tell its type.
        // Outside a catch block it would terminate the program.
        throw;
    } catch (abi::__forced_unwind &) {
        throw; // a cancelled thread must finish unwinding
    } catch (const SilentAbort &) {
    } catch (const std::exception &e) {
        handleException(e);
    } catch (...) {
        handleException(std::runtime_error("Unknown exception"));
    }
}

QObject *installGuardedEventFilter(QObject *watched, std::function<bool(QObject *, QEvent *)> filter)
{
    // As a child of the watched object, the filter is deleted with it and needs no other owner.
    auto *f = new GuardedEventFilter(watched, std::move(filter));
    watched->installEventFilter(f);
    return f;
}

} // namespace ui
