// The library's root object: the plug-in's own "application object", distinct from the
// host's QApplication. It owns the forms and data module the library creates, so that
// destroying it at unload frees them all.
//
// Qt lets a widget have only a widget as its parent, so ownership is kept two ways:
// plain QObjects (data modules, helpers) become children of the root; widgets (forms,
// dialogs) stay top-level windows and are tracked by the root, which deletes the ones still
// alive, newest first, when it is destroyed. Create and destroy it on the user-interface thread.
#pragma once

#include <QList>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QWaitCondition>
#include <QWidget>

#include <functional>
#include <memory>

class QThread;

namespace ui {

class LibraryRoot : public QObject {
    Q_OBJECT
public:
    explicit LibraryRoot(QObject *parent = nullptr);
    ~LibraryRoot() override;

    // Takes ownership of `object` (see above) and returns it. A widget that has a parent is
    // left to its parent; adopting an object twice is harmless.
    template <class T>
    T *adopt(T *object)
    {
        adoptObject(object);
        return object;
    }
    void adoptObject(QObject *object);

    // The hidden main window, created on first use: the parent of the library's modal forms.
    // It is never shown. A QDialog parented to it is still a window of its own; any other
    // widget parented to it needs the Qt::Window flag, or it would be an invisible child.
    QWidget *mainWindow();

    // A worker thread the library started (on the user-interface thread). stopThreads() waits
    // for each one still running, then deletes it if it is still there (a thread that deletes
    // itself may have its deletion still queued): no code of the library may run after it is
    // unloaded. A thread finishes its work (a label the operator confirmed is printed); while
    // it is waited for, its pauses end at once and its calls for the user-interface thread are
    // refused (see runOnUiThread, pauseThread), so it cannot wait for the thread waiting for it.
    void adoptThread(QThread *thread);
    // LibExit, and the root's destruction.
    void stopThreads();

private:
    friend bool runOnUiThread(const std::function<void()> &fn);
    friend bool pauseThread(int ms);
    struct UiCall;
    bool callOnUi(const std::function<void()> &fn);
    bool pause(int ms);

    QList<QPointer<QWidget>> m_widgets;
    QPointer<QWidget> m_mainWindow;
    QList<QPointer<QThread>> m_threads;
    QMutex m_mutex; // guards what follows: threads read it
    QWaitCondition m_changed;
    bool m_stopping = false;
    QList<std::shared_ptr<UiCall>> m_calls;
};

// From a worker thread: runs `fn` on the user-interface thread and waits for it. While the
// library's threads are being stopped the user-interface thread is waiting for them, so
// nothing runs and false is returned at once: the caller reports another way. On the
// user-interface thread `fn` simply runs.
bool runOnUiThread(const std::function<void()> &fn);
// From a worker thread: waits `ms` milliseconds, or less when the library's threads are being
// stopped (then false).
bool pauseThread(int ms);

// The root of this library, created on first use.
LibraryRoot *libraryRoot();
// Deletes the root and everything it owns (called at unload). A later libraryRoot() makes a
// new one.
void destroyLibraryRoot();
// libraryRoot()->mainWindow().
QWidget *libraryMainWindow();

} // namespace ui
