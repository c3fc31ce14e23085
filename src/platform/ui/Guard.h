// The guard: exceptions never cross Qt's event loop.
//
// Every slot and event handler of a form runs inside ui::guard. An exception that escapes the
// handler is handed to the library's exception handler (one per library: each plug-in links its
// own copy of dravo_ui). The silent abort (ui::Abort(), the original's EAbort) ends the running
// operation and shows nothing. A handler that itself throws does not escape either: its text
// is shown as a plain error message through the dialogs service.
//
//   ui::connectGuarded(B_Grava, &QPushButton::clicked, this, &TF_X::B_GravaClick);
//   ui::connectGuarded(timer, &QTimer::timeout, this, [this] { ... });
//   QObject::connect(edit, &QLineEdit::editingFinished, this, ui::guarded([this] { ... }));
//   class TF_X : public ui::Guarded<QDialog> { ... };   // every event handler guarded
//   ui::installGuardedEventFilter(DBEdit2, [this](QObject *, QEvent *e) { ...; return false; });
//
// A slot may take fewer arguments than the signal has (the leading ones), as with QObject::connect.
#pragma once

#include <QEvent>
#include <QObject>
#include <exception>
#include <functional>
#include <tuple>
#include <type_traits>
#include <utility>

namespace ui {

/// The silent abort. what() is the run time's "Operation aborted", the text a block that
/// reports every error shows for it.
class SilentAbort : public std::exception {
public:
    const char *what() const noexcept override;
};

/// Throws SilentAbort, as the original's Abort procedure raises EAbort.
[[noreturn]] void Abort();

using ExceptionHandler = std::function<void(const std::exception &)>;

/// Installs this library's exception handler; an empty function restores the default.
void setExceptionHandler(ExceptionHandler handler);

/// The default handler, the run time's own: an error message (through the dialogs service)
/// whose caption is the application's name and whose text is the exception's, with a period
/// appended when its last character sorts after '.' (a letter, a digit, '?', ':' ...), as the
/// original run time does.
void defaultExceptionHandler(const std::exception &e);

/// Hands `e` to the library's handler. Never throws. SilentAbort is ignored.
void handleException(const std::exception &e) noexcept;

/// Inside a catch block: hands the exception being handled to the handler (a non-std exception
/// as "Unknown exception"); SilentAbort shows nothing. Rethrows only a thread's forced unwind.
void handleCurrentException();

/// Runs f; an exception is handed to the handler. Returns true when f returned normally.
template <class F>
bool guard(F &&f)
{
    try {
        std::invoke(std::forward<F>(f));
        return true;
    } catch (...) {
        handleCurrentException();
        return false;
    }
}

namespace detail {

template <class F, class Tuple, std::size_t N>
constexpr bool invocableWithFirst()
{
    return []<std::size_t... I>(std::index_sequence<I...>) {
        return std::is_invocable_v<F &, std::tuple_element_t<I, Tuple>...>;
    }(std::make_index_sequence<N>{});
}

// The largest N such that f can be called with the first N arguments.
template <class F, class Tuple, std::size_t N = std::tuple_size_v<Tuple>>
constexpr std::size_t leadingArity()
{
    if constexpr (invocableWithFirst<F, Tuple, N>())
        return N;
    else if constexpr (N == 0) {
        static_assert(N != 0, "ui::guarded: the handler cannot be called with the signal's arguments");
        return 0;
    } else
        return leadingArity<F, Tuple, N - 1>();
}

template <std::size_t N, class F, class... Args>
void invokeLeading(F &f, Args &&...args)
{
    auto all = std::forward_as_tuple(std::forward<Args>(args)...);
    [&]<std::size_t... I>(std::index_sequence<I...>) {
        std::invoke(f, std::get<I>(std::move(all))...);
    }(std::make_index_sequence<N>{});
}

} // namespace detail

/// A callable that runs F inside the guard, with as many of its arguments as F takes.
template <class F>
class GuardedCall {
public:
    explicit GuardedCall(F f) : m_f(std::move(f)) {}
    template <class... Args>
    void operator()(Args &&...args)
    {
        constexpr std::size_t n = detail::leadingArity<F, std::tuple<Args &&...>>();
        guard([&] { detail::invokeLeading<n>(m_f, std::forward<Args>(args)...); });
    }

private:
    F m_f;
};

template <class F>
GuardedCall<std::decay_t<F>> guarded(F &&f)
{
    return GuardedCall<std::decay_t<F>>(std::forward<F>(f));
}

/// QObject::connect with the slot inside the guard. `slot` is a callable or a member function
/// of `receiver`; `receiver` is also the connection's context.
template <class Sender, class Signal, class Receiver, class Slot>
QMetaObject::Connection connectGuarded(const Sender *sender, Signal signal, Receiver *receiver, Slot &&slot,
                                       Qt::ConnectionType type = Qt::AutoConnection)
{
    if constexpr (std::is_member_function_pointer_v<std::decay_t<Slot>>)
        return QObject::connect(sender, signal, receiver, guarded(std::bind_front(slot, receiver)), type);
    else
        return QObject::connect(sender, signal, receiver, guarded(std::forward<Slot>(slot)), type);
}

/// Runs one event handler inside the guard. When it throws, the event counts as handled and
/// accepted, except a close event, which is refused: the window stays open, as when the
/// original's close handler raises.
template <class F>
bool guardEvent(QEvent *e, F &&handler)
{
    bool result = false;
    if (guard([&] { result = handler(); }))
        return result;
    e->setAccepted(e->type() != QEvent::Close);
    return true;
}

/// A widget or object class whose every event handler (keyPressEvent, closeEvent, showEvent ...,
/// and eventFilter when it filters its children's events) runs inside the guard:
///   class TF_PesagemAbate : public ui::Guarded<QDialog> { Q_OBJECT ... };
template <class Base>
class Guarded : public Base {
public:
    using Base::Base;

protected:
    bool event(QEvent *e) override
    {
        return guardEvent(e, [&] { return Base::event(e); });
    }
    bool eventFilter(QObject *watched, QEvent *e) override
    {
        return guardEvent(e, [&] { return Base::eventFilter(watched, e); });
    }
};

/// Installs on `watched` an event filter that runs `filter` inside the guard (true: the event
/// is consumed). The filter object is a child of `watched` and is returned, so it can be
/// removed by deleting it.
QObject *installGuardedEventFilter(QObject *watched, std::function<bool(QObject *, QEvent *)> filter);

} // namespace ui
