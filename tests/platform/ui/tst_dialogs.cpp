// The dialogs service: scripted answers, the dialog log of end-to-end tests, auto-closing
// messages, requests from worker threads.
#include "platform/ui/Dialogs.h"
#include "platform/ui/ProcessMessages.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

using ui::Button;
using ui::Buttons;
using ui::DialogType;
using ui::Dialogs;

// Drives the Dialogs functions by three routes: an answerer that replies from code, the log file
// named by DRAVO_DIALOG_LOG, and real message boxes. A call that opens a real box blocks until the
// box closes, so those tests start a timer before the call, and the timer reads or clicks the box
// from inside the box's own event loop.
class TestDialogs : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs before each test. A failed check leaves its test at once, before that test clears the
    // variable, and later tests that need a real box would then go to the log instead.
    void init() { qunsetenv("DRAVO_DIALOG_LOG"); }

    void scriptedAnswererAnswersAndRecords()
    {
        ui::ScriptedAnswerer dialogs;
        // Answers are used up in the order given: No goes to the confirmation, "123" to the first
        // input and Cancel to the second.
        dialogs.answer(Button::No).answerInput(QStringLiteral("123")).answer(Button::Cancel);

        QVERIFY(!Dialogs::confirm(QStringLiteral("Deseja liberar essa pesagem?")));
        QString sequencia;
        QVERIFY(Dialogs::inputQuery(QStringLiteral("Informe a Sequência do Abate"), QStringLiteral("Sequência"), sequencia));
        QCOMPARE(sequencia, QStringLiteral("123"));
        QVERIFY(!Dialogs::inputQuery(QStringLiteral("Informe a Sequência do Abate"), QStringLiteral("Sequência"), sequencia));
        QCOMPARE(sequencia, QStringLiteral("123")); // unchanged on cancel
        QCOMPARE(dialogs.pendingAnswers(), 0);
        // With the queue empty, the default button.
        QCOMPARE(Dialogs::message(DialogType::Warning, QStringLiteral(".:: Advertência ::."),
                                  QStringLiteral("Dispositivo desconhecido."), Button::Yes | Button::No, Button::No),
                 Button::No);

        const QList<ui::DialogRequest> r = dialogs.requests();
        QCOMPARE(r.size(), 4);
        QCOMPARE(r[0].type, DialogType::Confirmation);
        QCOMPARE(r[0].caption, QStringLiteral("Confirmação"));
        QCOMPARE(r[0].text, QStringLiteral("Deseja liberar essa pesagem?"));
        QCOMPARE(r[0].buttons, Button::Yes | Button::No);
        QCOMPARE(r[1].kind, ui::DialogRequest::Kind::Input);
        QCOMPARE(r[1].caption, QStringLiteral("Informe a Sequência do Abate"));
        QCOMPARE(r[1].text, QStringLiteral("Sequência"));
        // The recorded value is what the variable held when the question was asked: empty the
        // first time, "123" the second time, as the first answer had been stored by then.
        QCOMPARE(r[1].value, QString());
        QCOMPARE(r[2].value, QStringLiteral("123"));
        QCOMPARE(r[3].type, DialogType::Warning);
        QCOMPARE(r[3].caption, QStringLiteral(".:: Advertência ::."));
        QCOMPARE(r[3].defaultButton, Button::No);
    }

    void answererIsRestored()
    {
        // An answerer works from its construction on. The inner one takes the requests while it
        // lives, and its end puts the outer one back, so outer counts 1 and has not seen "dentro".
        ui::ScriptedAnswerer outer;
        {
            ui::ScriptedAnswerer inner;
            Dialogs::showMessage(QStringLiteral("dentro"));
            QCOMPARE(inner.count(), 1);
        }
        Dialogs::showMessage(QStringLiteral("fora"));
        QCOMPARE(outer.count(), 1);
        QCOMPARE(outer.last().text, QStringLiteral("fora"));
        QCOMPARE(outer.last().type, DialogType::Plain);
    }

    void effectiveDefault_data()
    {
        QTest::addColumn<Buttons>("buttons");
        QTest::addColumn<Button>("given");
        QTest::addColumn<Button>("expected");
        QTest::newRow("given") << (Button::Yes | Button::No) << Button::No << Button::No;
        // Cancel is not among the buttons of the box, so the given default is ignored and the
        // choice falls to Yes, as if none had been given.
        QTest::newRow("given but absent") << (Button::Yes | Button::No) << Button::Cancel << Button::Yes;
        QTest::newRow("OK first") << (Button::OK | Button::Cancel) << Button::None << Button::OK;
        QTest::newRow("Yes") << (Button::No | Button::Yes | Button::Cancel) << Button::None << Button::Yes;
        QTest::newRow("Retry") << (Button::Abort | Button::Retry | Button::Ignore) << Button::None << Button::Retry;
        // With neither OK, Yes nor Retry present, "first" follows a fixed order and not the order
        // in which the buttons are written: Cancel wins although No is named before it.
        QTest::newRow("first present") << (Button::No | Button::Cancel) << Button::None << Button::Cancel;
        // A request without buttons has no default to fall back on and gives None.
        QTest::newRow("none") << Buttons() << Button::None << Button::None;
    }
    void effectiveDefault()
    {
        QFETCH(Buttons, buttons);
        QFETCH(Button, given);
        QFETCH(Button, expected);
        ui::DialogRequest r;
        r.buttons = buttons;
        r.defaultButton = given;
        QCOMPARE(r.effectiveDefault(), expected);
    }

    // With the variable set and no answerer in place, nobody has to click: each call returns its
    // default answer and adds one line to the file.
    void dialogLogWritesLines()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("dialogs.log"));
        qputenv("DRAVO_DIALOG_LOG", path.toLocal8Bit());
        QCOMPARE(Dialogs::message(DialogType::Warning, QStringLiteral(".:: Advertência ::."),
                                  QStringLiteral("Atenção!\rEste Lote já foi liberado\nLinha\tfim")),
                 Button::OK);
        // The default of a confirmation is Yes, so it returns true. The input below counts as
        // accepted with its starting value, so "7" stays.
        QVERIFY(Dialogs::confirm(QStringLiteral("Deseja liberar essa pesagem?")));
        QString value = QStringLiteral("7");
        QVERIFY(Dialogs::inputQuery(QStringLiteral("Informe a Sequência do Abate"), QStringLiteral("Sequência"), value));
        QCOMPARE(value, QStringLiteral("7"));
        // Here the result is OK, whereas a real box that closes by its own timer returns None.
        QCOMPARE(Dialogs::autoCloseMessage(QStringLiteral("Data inválida"), DialogType::Error, 2800), Button::OK);
        qunsetenv("DRAVO_DIALOG_LOG");

        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(f.readAll()).split(u'\n');
        // A tab separates type, caption and text, and a line feed ends each dialog. Carriage
        // returns, line feeds and tabs inside a text are therefore written as backslash sequences,
        // or one message would spread over several lines or fields. The starting value "7" of the
        // input is not logged.
        const QStringList expected{
            QStringLiteral("warning\t.:: Advertência ::.\tAtenção!\\rEste Lote já foi liberado\\nLinha\\tfim"),
            QStringLiteral("confirmation\tConfirmação\tDeseja liberar essa pesagem?"),
            QStringLiteral("input\tInforme a Sequência do Abate\tSequência"),
            QStringLiteral("error\tErro\tData inválida"),
            QString(), // the last line ends with a line feed
        };
        QCOMPARE(lines, expected);
    }

    // Both routes are available here and the answerer wins: the result is the scripted No, where
    // the log would have given Yes, and the log file is not even created.
    void answererTakesPrecedenceOverLog()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("dialogs.log"));
        qputenv("DRAVO_DIALOG_LOG", path.toLocal8Bit());
        ui::ScriptedAnswerer dialogs;
        dialogs.answer(Button::No);
        QVERIFY(!Dialogs::confirm(QStringLiteral("?")));
        qunsetenv("DRAVO_DIALOG_LOG");
        QVERIFY(!QFile::exists(path));
    }

    void autoCloseMessageClosesItself()
    {
        QString shownText;
        // Fires at 100 ms, well inside the 400 ms the box stays open, and only reads the text. No
        // button is clicked, so the box has to close by itself.
        QTimer::singleShot(100, this, [&] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget()))
                shownText = box->text();
        });
        QElapsedTimer clock;
        clock.start();
        const Button b = Dialogs::autoCloseMessage(QStringLiteral("Data da Etiqueta Inválida:\r15/03/2024"),
                                                   DialogType::Information, 400);
        const qint64 elapsed = clock.elapsed();
        QCOMPARE(b, Button::None);
        // The lower limit allows for a timer that fires a little early, the wide upper one for a
        // slow machine. What matters is that the call waited and then returned without a click.
        QVERIFY2(elapsed >= 350 && elapsed < 10000, qPrintable(QString::number(elapsed)));
        // The carriage return in the message reaches the box as a line feed, so the date stands on
        // a line of its own.
        QCOMPARE(shownText, QStringLiteral("Data da Etiqueta Inválida:\n15/03/2024"));
        QCOMPARE(QApplication::activeModalWidget(), nullptr);
    }

    void realMessageReturnsClickedButton()
    {
        // Has to be scheduled before messageDlg, which does not return until a button is clicked.
        QTimer::singleShot(50, this, [] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget()))
                box->button(QMessageBox::No)->click();
        });
        QCOMPARE(Dialogs::messageDlg(QStringLiteral("Continuar?"), DialogType::Confirmation, Button::Yes | Button::No),
                 Button::No);
    }

    // What the operator reads on a real box: title and buttons in Portuguese.
    void portugueseBoxes_data()
    {
        // Type and buttons travel through the table as plain integers and are converted back where
        // messageDlg is called.
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("buttons");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("texts");
        // The ampersand marks the shortcut letter and is part of what text() returns, so the
        // expected texts carry it as well.
        QTest::newRow("question") << int(DialogType::Confirmation) << int(Button::Yes | Button::No) << "Confirmação"
                                  << QStringList{"&Sim", "&Não"};
        QTest::newRow("error") << int(DialogType::Error) << int(Button::OK) << "Erro" << QStringList{"OK"};
        QTest::newRow("warning, cancel") << int(DialogType::Warning) << int(Button::OK | Button::Cancel) << "Aviso"
                                         << QStringList{"OK", "Cancelar"};
        QTest::newRow("information, all") << int(DialogType::Information) << int(Button::Yes | Button::All | Button::Close)
                                          << "Informação" << QStringList{"&Sim", "&Todos", "&Fechar"};
    }
    void portugueseBoxes()
    {
        QFETCH(int, type);
        QFETCH(int, buttons);
        QFETCH(QString, title);
        QFETCH(QStringList, texts);
        QString shownTitle;
        QStringList shown;
        QTimer look;
        // The timer repeats every 20 ms until the box is on screen. A tick that comes too early
        // returns and leaves the timer running, so the test does not depend on how fast the box
        // opens.
        connect(&look, &QTimer::timeout, this, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            look.stop();
            shownTitle = box->windowTitle();
            for (QAbstractButton *b : box->buttons())
                shown << b->text();
            // Which button is clicked does not matter here, but one must be, or messageDlg would
            // never return.
            box->buttons().constFirst()->click();
        });
        look.start(20);
        Dialogs::messageDlg(QStringLiteral("Continuar?"), DialogType(type), Buttons::fromInt(buttons));
        QCOMPARE(shownTitle, title);
        // Both lists are sorted, so the order in which the box lists its buttons plays no part in
        // the comparison.
        shown.sort();
        texts.sort();
        QCOMPARE(shown, texts);
    }

    // After the answer the window that asked has the keyboard again, on the control it had.
    void focusReturnsAfterAnswer()
    {
        QWidget window;
        auto *edit = new QLineEdit(&window);
        // A second control that could take the focus. Without it, finding the focus on edit at the
        // end would prove little. The window owns both.
        new QLineEdit(&window);
        window.show();
        window.activateWindow();
        // QApplication reports a focus widget only for the active window, so the window must be
        // active before the question is asked.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        edit->setFocus();
        QTimer look;
        connect(&look, &QTimer::timeout, this, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (box && box->isVisible()) {
                look.stop();
                box->button(QMessageBox::No)->click();
            }
        });
        look.start(20);
        QVERIFY(!Dialogs::confirm(QStringLiteral("Deseja reimprimir o romaneio?")));
        // The window system hands activation back some time after the box has closed, so both
        // checks poll instead of looking once.
        QTRY_COMPARE(QApplication::activeWindow(), &window);
        QTRY_COMPARE(QApplication::focusWidget(), edit);
    }

    void workerThreadRequestRunsOnGuiThread()
    {
        QThread *answeredOn = nullptr;
        // Installs a function that notes the thread it runs on. setAnswerer hands back the
        // previous one, which is restored once the worker is done.
        const Dialogs::Answerer previous = Dialogs::setAnswerer([&](const ui::DialogRequest &) {
            answeredOn = QThread::currentThread();
            return ui::Answer{Button::No, std::nullopt};
        });
        // Starts as true, so that false at the end shows that the No travelled back to the worker.
        bool result = true;
        QThread *worker = QThread::create([&] { result = Dialogs::confirm(QStringLiteral("Imprimir?")); });
        worker->start();
        // The macro keeps this thread's event loop running while it waits. A plain wait() would
        // block the very thread that has to answer, and the worker would never finish.
        QTRY_VERIFY(worker->isFinished());
        delete worker;
        Dialogs::setAnswerer(previous);
        QCOMPARE(answeredOn, QThread::currentThread());
        QVERIFY(!result);
    }

    void processMessagesRunsPendingWork()
    {
        bool ran = false;
        // A zero timer fires only when events are processed, so ran turns true only if
        // processMessages really runs the loop.
        QTimer::singleShot(0, this, [&] { ran = true; });
        ui::processMessages();
        QVERIFY(ran);
    }
};

QTEST_MAIN(TestDialogs)
#include "tst_dialogs.moc"
