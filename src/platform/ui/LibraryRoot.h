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
#include <QObject>
#include <QPointer>
#include <QWidget>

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

private:
    QList<QPointer<QWidget>> m_widgets;
    QPointer<QWidget> m_mainWindow;
};

// The root of this library, created on first use.
LibraryRoot *libraryRoot();
// Deletes the root and everything it owns (called at unload). A later libraryRoot() makes a
// new one.
void destroyLibraryRoot();
// libraryRoot()->mainWindow().
QWidget *libraryMainWindow();

} // namespace ui
