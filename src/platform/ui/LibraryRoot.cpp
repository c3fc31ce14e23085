#include "LibraryRoot.h"

namespace ui {

namespace {
LibraryRoot *theRoot = nullptr;
}

LibraryRoot::LibraryRoot(QObject *parent) : QObject(parent)
{
    setObjectName(QStringLiteral("LibraryRoot"));
}

LibraryRoot::~LibraryRoot()
{
    // Windows first (newest first, as the original frees the components of an owner), while
    // the QObject children they may use still exist; the main window last, since modal forms
    // may be its children.
    while (!m_widgets.isEmpty()) {
        QPointer<QWidget> w = m_widgets.takeLast();
        if (w && w != m_mainWindow)
            delete w.data();
    }
    delete m_mainWindow.data();
    if (theRoot == this)
        theRoot = nullptr;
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

LibraryRoot *libraryRoot()
{
    if (!theRoot)
        theRoot = new LibraryRoot;
    return theRoot;
}

void destroyLibraryRoot()
{
    LibraryRoot *root = theRoot;
    theRoot = nullptr;
    delete root;
}

QWidget *libraryMainWindow() { return libraryRoot()->mainWindow(); }

} // namespace ui
