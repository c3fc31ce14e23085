#include "LibraryRoot.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QScopeGuard>
#include <QThread>

#include <atomic>

namespace ui {

namespace {
// Read by worker threads (runOnUiThread, pauseThread); set and cleared on the user-interface
// thread, the root's threads stopped before it is cleared.
std::atomic<LibraryRoot *> theRoot{nullptr};
} // namespace

struct LibraryRoot::UiCall {
    enum class State { Pending, Running, Done, Cancelled } state = State::Pending;
    std::function<void()> fn;
};

LibraryRoot::LibraryRoot(QObject *parent) : QObject(parent)
{
    setObjectName(QStringLiteral("LibraryRoot"));
}

LibraryRoot::~LibraryRoot()
{
    stopThreads();
    // Windows first (newest first, as the original frees the components of an owner), while
    // the QObject children they may use still exist; the main window last, since modal forms
    // may be its children.
    while (!m_widgets.isEmpty()) {
        QPointer<QWidget> w = m_widgets.takeLast();
        if (w && w != m_mainWindow)
            delete w.data();
    }
    delete m_mainWindow.data();
    LibraryRoot *self = this;
    theRoot.compare_exchange_strong(self, nullptr);
}

void LibraryRoot::adoptObject(QObject *object)
{
    if (!object)
        return;
    if (!object->isWidgetType()) {
        if (object->parent() != this)
            object->setParent(this);
        return;
    }
    auto *w = static_cast<QWidget *>(object);
    if (w->parentWidget())
        return;
    for (const QPointer<QWidget> &known : std::as_const(m_widgets))
        if (known == w)
            return;
    m_widgets.append(w);
}

QWidget *LibraryRoot::mainWindow()
{
    if (!m_mainWindow) {
        m_mainWindow = new QWidget;
        m_mainWindow->setObjectName(QStringLiteral("LibraryMainWindow"));
        m_widgets.append(m_mainWindow);
    }
    return m_mainWindow;
}

void LibraryRoot::adoptThread(QThread *thread)
{
    if (!thread)
        return;
    m_threads.removeAll(QPointer<QThread>());
    m_threads.append(thread);
}

void LibraryRoot::stopThreads()
{
    {
        QMutexLocker l(&m_mutex);
        m_stopping = true;
        // Calls still queued never run: their threads are told so and go on.
        for (const std::shared_ptr<UiCall> &c : std::as_const(m_calls))
            if (c->state == UiCall::State::Pending)
                c->state = UiCall::State::Cancelled;
        m_changed.wakeAll();
    }
    const QList<QPointer<QThread>> threads = std::exchange(m_threads, {});
    for (const QPointer<QThread> &t : threads)
        if (t)
            t->wait();
    for (const QPointer<QThread> &t : threads)
        delete t.data();
    QMutexLocker l(&m_mutex);
    m_stopping = false;
}

bool LibraryRoot::callOnUi(const std::function<void()> &fn)
{
    auto call = std::make_shared<UiCall>();
    call->fn = fn;
    {
        QMutexLocker l(&m_mutex);
        if (m_stopping)
            return false;
        m_calls.append(call);
    }
    // Posted to the root: if the root goes first, the call goes with it.
    QMetaObject::invokeMethod(
        this,
        [this, call] {
            {
                QMutexLocker l(&m_mutex);
                if (call->state != UiCall::State::Pending)
                    return;
                call->state = UiCall::State::Running;
            }
            const auto feito = qScopeGuard([this, call] {
                QMutexLocker l(&m_mutex);
                call->state = UiCall::State::Done;
                m_changed.wakeAll();
            });
            call->fn(); // outside the lock: it may show a modal window
        },
        Qt::QueuedConnection);
    QMutexLocker l(&m_mutex);
    while (call->state == UiCall::State::Pending || call->state == UiCall::State::Running)
        m_changed.wait(&m_mutex);
    m_calls.removeOne(call);
    return call->state == UiCall::State::Done;
}

bool LibraryRoot::pause(int ms)
{
    const QDeadlineTimer prazo(ms);
    QMutexLocker l(&m_mutex);
    while (!m_stopping && !prazo.hasExpired())
        m_changed.wait(&m_mutex, prazo);
    return !m_stopping;
}

bool runOnUiThread(const std::function<void()> &fn)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app || QThread::currentThread() == app->thread()) {
        fn();
        return true;
    }
    if (LibraryRoot *root = theRoot.load())
        return root->callOnUi(fn);
    QMetaObject::invokeMethod(app, fn, Qt::BlockingQueuedConnection);
    return true;
}

bool pauseThread(int ms)
{
    if (LibraryRoot *root = theRoot.load())
        return root->pause(ms);
    QThread::msleep(ulong(ms));
    return true;
}

LibraryRoot *libraryRoot()
{
    if (!theRoot.load())
        theRoot = new LibraryRoot;
    return theRoot.load();
}

void destroyLibraryRoot()
{
    LibraryRoot *root = theRoot.load();
    // While the threads stop they still reach this root (runOnUiThread, pauseThread).
    if (root)
        root->stopThreads();
    theRoot = nullptr;
    delete root;
}

QWidget *libraryMainWindow() { return libraryRoot()->mainWindow(); }

} // namespace ui
