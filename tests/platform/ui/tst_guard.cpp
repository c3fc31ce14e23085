// The guard: exceptions in slots and event handlers reach the library's handler and never
// cross Qt's event loop.
#include "platform/ui/Dialogs.h"
#include "platform/ui/Guard.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <stdexcept>

namespace {

// Its setter is an ordinary member function. Connecting by function pointer needs neither a slot
// declaration nor Q_OBJECT.
class Receiver : public QObject {
public:
    int last = 0;
    void setValue(int v)
    {
        // The throw comes before the assignment, so a refused value leaves last as it was.
        if (v < 0)
            throw std::runtime_error("valor negativo");
        last = v;
    }
};

// Every event handler guarded, two of them throwing.
class Form : public ui::Guarded<QWidget> {
protected:
    // Neither handler catches anything itself. The exceptions leave these methods, and ui::Guarded
    // has to stop them before they reach Qt.
    void keyPressEvent(QKeyEvent *) override { throw std::runtime_error("tecla recusada"); }
    void closeEvent(QCloseEvent *) override { throw std::runtime_error("não pode fechar"); }
};

} // namespace

// Throws from slots, event handlers, filters and plain functions, and checks where the exception
// ends up. With recordHandler the texts are collected in handled. Without it the default handler
// shows an error dialog, which a ScriptedAnswerer answers and counts, since a real box would wait
// for a click.
class TestGuard : public QObject {
    Q_OBJECT
private:
    QStringList handled;
    // Replaces the dialog by a list. The handler keeps a pointer to this object, and cleanup
    // removes it after each test.
    void recordHandler()
    {
        ui::setExceptionHandler([this](const std::exception &e) { handled << QString::fromUtf8(e.what()); });
    }

private Q_SLOTS:
    void init()
    {
        handled.clear();
        // An empty function brings back the default handler, so a test that wants the texts
        // recorded must call recordHandler itself.
        ui::setExceptionHandler({});
    }
    void cleanup() { ui::setExceptionHandler({}); }

    void guardedSlotReachesHandler()
    {
        recordHandler();
        QPushButton button;
        QObject context;
        // Starts as true because a button that is not checkable sends false. The change shows that
        // the argument was passed on.
        bool checkedSeen = true;
        ui::connectGuarded(&button, &QPushButton::clicked, &context, [&](bool checked) {
            checkedSeen = checked;
            throw std::runtime_error("falha no clique");
        });
        button.click();
        QCOMPARE(handled, QStringList{QStringLiteral("falha no clique")});
        QCOMPARE(checkedSeen, false);
    }

    void guardedMemberSlotWithFewerArguments()
    {
        recordHandler();
        QSpinBox spin;
        spin.setRange(-10, 10);
        Receiver receiver;
        ui::connectGuarded(&spin, &QSpinBox::valueChanged, &receiver, &Receiver::setValue);
        int calls = 0;
        ui::connectGuarded(&spin, &QSpinBox::valueChanged, &receiver, [&] { ++calls; }); // no arguments
        spin.setValue(5);
        QCOMPARE(receiver.last, 5);
        // The first slot throws on -3, so last stays 5. The second slot still runs and brings
        // calls to 2: an exception in one slot does not keep the signal from the next.
        spin.setValue(-3);
        QCOMPARE(receiver.last, 5);
        QCOMPARE(calls, 2);
        QCOMPARE(handled, QStringList{QStringLiteral("valor negativo")});
    }

    void exceptionInQueuedSlotStaysInsideTheLoop()
    {
        recordHandler();
        QTimer timer;
        timer.setSingleShot(true);
        ui::connectGuarded(&timer, &QTimer::timeout, this, [] { throw std::logic_error("no laço"); });
        // The slot runs from the event loop and not from a call in this method, so no try block
        // here could catch what it throws.
        timer.start(0);
        QTRY_COMPARE(handled, QStringList{QStringLiteral("no laço")});
    }

    void guardedReturnsWhetherItCompleted()
    {
        recordHandler();
        QVERIFY(ui::guard([] {}));
        QVERIFY(!ui::guard([] { throw std::runtime_error("x"); }));
        // An abort counts as not completed, although nothing is reported for it. Callers can
        // therefore rely on the result to tell whether to go on.
        QVERIFY(!ui::guard([] { ui::Abort(); }));
    }

    void silentAbortShowsNothing()
    {
        ui::ScriptedAnswerer dialogs;
        // First with the default handler, where a dialog would be counted, then with the recording
        // one: the abort reaches neither.
        ui::guard([] { ui::Abort(); });
        QCOMPARE(dialogs.count(), 0);
        recordHandler();
        ui::guard([] { ui::Abort(); });
        QVERIFY(handled.isEmpty());
        QCOMPARE(QString::fromUtf8(ui::SilentAbort().what()), QStringLiteral("Operation aborted"));
    }

    void defaultHandlerShowsText_data()
    {
        // The rows fix the rule for the end of the text: a letter, a digit or a question mark gets
        // a period, while a period, an exclamation mark or a closing parenthesis stays as it is.
        // An empty text stays empty.
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown");
        QTest::newRow("letter gets a period") << "Lote não encontrado" << "Lote não encontrado.";
        QTest::newRow("period kept") << "Lote não encontrado." << "Lote não encontrado.";
        QTest::newRow("exclamation kept") << "Atenção!" << "Atenção!";
        QTest::newRow("question mark gets a period") << "Continuar?" << "Continuar?.";
        QTest::newRow("digit gets a period") << "Erro 42" << "Erro 42.";
        QTest::newRow("parenthesis kept") << "Erro (ORA-00001)" << "Erro (ORA-00001)";
        QTest::newRow("empty") << "" << "";
    }
    void defaultHandlerShowsText()
    {
        QFETCH(QString, message);
        QFETCH(QString, shown);
        ui::ScriptedAnswerer dialogs;
        ui::guard([&] { throw std::runtime_error(message.toStdString()); });
        // Holds for the empty row as well: an exception without text still shows a dialog.
        QCOMPARE(dialogs.count(), 1);
        QCOMPARE(dialogs.last().type, ui::DialogType::Error);
        QCOMPARE(dialogs.last().text, shown);
        QCOMPARE(dialogs.last().buttons, ui::Buttons(ui::Button::OK));
    }

    void unknownExceptionIsReported()
    {
        recordHandler();
        // An int has no what(), so the handler gets a std::exception with a fixed text in its
        // place.
        ui::guard([] { throw 42; });
        QCOMPARE(handled, QStringList{QStringLiteral("Unknown exception")});
    }

    void throwingHandlerDoesNotEscape()
    {
        ui::ScriptedAnswerer dialogs;
        ui::setExceptionHandler([](const std::exception &) { throw std::runtime_error("o tratador falhou"); });
        QVERIFY(!ui::guard([] { throw std::runtime_error("original"); }));
        QCOMPARE(dialogs.count(), 1);
        QCOMPARE(dialogs.last().type, ui::DialogType::Error);
        // The dialog shows the handler's own failure and not "original". The text ends in a letter
        // but gets no period, unlike the messages of the default handler.
        QCOMPARE(dialogs.last().text, QStringLiteral("o tratador falhou"));

        // Also from a slot run by the event loop.
        QTimer timer;
        timer.setSingleShot(true);
        ui::connectGuarded(&timer, &QTimer::timeout, this, [] { throw std::runtime_error("no laço"); });
        timer.start(0);
        QTRY_COMPARE(dialogs.count(), 2);
        QCOMPARE(dialogs.last().text, QStringLiteral("o tratador falhou"));
    }

    void handlerAbortingShowsNothing()
    {
        ui::ScriptedAnswerer dialogs;
        // An abort raised by the handler ends the matter quietly: neither the first error nor the
        // abort is shown.
        ui::setExceptionHandler([](const std::exception &) { ui::Abort(); });
        ui::guard([] { throw std::runtime_error("x"); });
        QCOMPARE(dialogs.count(), 0);
    }

    void guardedEventHandlers()
    {
        recordHandler();
        Form form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // A key click is a press and a release. Only the press handler throws, so one text is
        // recorded.
        QTest::keyClick(&form, Qt::Key_A);
        QCOMPARE(handled, QStringList{QStringLiteral("tecla recusada")});
        // A close handler that throws refuses the close.
        QVERIFY(!form.close());
        QVERIFY(form.isVisible());
        QCOMPARE(handled.size(), 2);
        QCOMPARE(handled.last(), QStringLiteral("não pode fechar"));
    }

    void guardedEventFilter()
    {
        recordHandler();
        QLineEdit edit;
        ui::installGuardedEventFilter(&edit, [](QObject *, QEvent *e) {
            if (e->type() == QEvent::KeyPress)
                throw std::runtime_error("filtro");
            // Other events pass on to the edit, which needs them to be shown. For the key press
            // the filter throws, and the guard then treats the event as handled.
            return false;
        });
        edit.show();
        QVERIFY(QTest::qWaitForWindowExposed(&edit));
        QTest::keyClick(&edit, Qt::Key_A);
        QCOMPARE(handled, QStringList{QStringLiteral("filtro")});
        QCOMPARE(edit.text(), QString()); // the key was consumed
    }
};

QTEST_MAIN(TestGuard)
#include "tst_guard.moc"
