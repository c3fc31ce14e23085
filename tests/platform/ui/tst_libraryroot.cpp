// The library root owns what the library creates; destroying it frees everything.
#include "platform/ui/LibraryRoot.h"

#include <QDialog>
#include <QTest>

class TestLibraryRoot : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void destroyLibraryRootDeletesOwnedObjects()
    {
        // QPointer turns null when its object dies, so the checks after destroyLibraryRoot can see
        // each deletion without touching freed memory.
        QPointer<ui::LibraryRoot> root = ui::libraryRoot();
        QCOMPARE(ui::libraryRoot(), root.data());
        QPointer<QObject> dataModule = root->adopt(new QObject);
        QPointer<QObject> child = new QObject(root);
        // Qt accepts only a widget as a widget's parent, so an adopted form stays a parentless
        // window and cannot rely on the root's child deletion.
        QPointer<QWidget> form = root->adopt(new QWidget);
        QPointer<QWidget> alreadyGone = root->adopt(new QWidget);
        QPointer<QWidget> mainWindow = ui::libraryMainWindow();
        QPointer<QDialog> modal = new QDialog(mainWindow);
        root->adopt(modal.data()); // left to its parent
        QCOMPARE(dataModule->parent(), root.data());
        QVERIFY(form->isWindow());
        QVERIFY(modal->isWindow());
        QVERIFY(!mainWindow->isVisible());
        QCOMPARE(ui::libraryMainWindow(), mainWindow.data());
        // Deleting an adopted widget early must leave the root nothing stale to delete again in
        // destroyLibraryRoot.
        delete alreadyGone.data();

        ui::destroyLibraryRoot();
        QVERIFY(root.isNull());
        QVERIFY(dataModule.isNull());
        QVERIFY(child.isNull());
        QVERIFY(form.isNull());
        QVERIFY(mainWindow.isNull());
        QVERIFY(modal.isNull());

        // Loaded again: a fresh root with a fresh main window.
        QPointer<ui::LibraryRoot> again = ui::libraryRoot();
        QVERIFY(!again.isNull());
        QVERIFY(ui::libraryMainWindow() != nullptr);
        ui::destroyLibraryRoot();
        QVERIFY(again.isNull());
        ui::destroyLibraryRoot(); // nothing left: harmless
    }
};

// QTEST_MAIN creates the application object before the test runs; Qt widgets cannot be built
// without one.
QTEST_MAIN(TestLibraryRoot)
#include "tst_libraryroot.moc"
