/*
 * Drives a numeric edit box with key presses and focus changes, then checks its value, text, caret
 * and events. Before each test row, init builds a new form with two fields; the second is there to
 * take the focus away. The number format is global to the program and the last test changes it, so
 * init also restores it. Focus must be on the numeric field before a test starts, since the range
 * check runs when the focus leaves.
 */
#include "framework/numedit/NumEdit.h"
#include "platform/rtl/FormatSettings.h"

#include <QLineEdit>
#include <QVBoxLayout>
#include <QtTest>

class TstNumEdit : public QObject {
    Q_OBJECT
    std::unique_ptr<QWidget> form;
    // Both fields are children of the form and are deleted with it; the pointers are valid only
    // between init and cleanup.
    TNumEdit *edit = nullptr;
    QLineEdit *outro = nullptr;

private Q_SLOTS:
    void init()
    {
        rtl::formatSettings() = rtl::FormatSettings{}; // "," decimals, "." thousands
        form = std::make_unique<QWidget>();
        auto *l = new QVBoxLayout(form.get());
        edit = new TNumEdit(form.get());
        outro = new QLineEdit(form.get());
        l->addWidget(edit);
        l->addWidget(outro);
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        form->activateWindow();
        edit->setFocus();
        // Focus arrives through the event loop after the window is active, so it is polled for
        // instead of checked at once.
        QTRY_VERIFY(edit->hasFocus());
    }
    void cleanup() { form.reset(); }

    void valor_data()
    {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<double>("valor");
        QTest::newRow("milhar e virgula") << "1.234,56" << 1234.56;
        QTest::newRow("menos zero") << "-0,00" << 0.0;
        QTest::newRow("negativo") << "-12,5" << -12.5;
        // Only the repeated separator is dropped, not the digits behind it: "1,2,3" reads as 1,23.
        QTest::newRow("segunda virgula ignorada") << "1,2,3" << 1.23;
    }
    void valor()
    {
        QFETCH(QString, texto);
        edit->setText(texto);
        QTEST(edit->GetValue(), "valor");
    }

    // Keys typed into a control holding `texto`, caret at `cursor` (-1: whole text selected).
    void teclas_data()
    {
        QTest::addColumn<int>("decimais");
        QTest::addColumn<QString>("texto");
        QTest::addColumn<int>("cursor");
        QTest::addColumn<QString>("teclas");
        QTest::addColumn<QString>("esperado");
        QTest::addColumn<int>("cursorFinal");
        QTest::newRow("decimais completos no fim") << 2 << "12,34" << 5 << "5" << "12,34" << 5;
        // The new digit goes in at the caret and the last decimal falls off: "12,34" becomes
        // "12,534", then "12,53".
        QTest::newRow("decimais completos no meio") << 2 << "12,34" << 3 << "5" << "12,53" << 4;
        QTest::newRow("sinal liga") << 2 << "12,34" << 2 << "-" << "-12,34" << 3;
        QTest::newRow("sinal desliga") << 2 << "-12,34" << 3 << "-" << "12,34" << 2;
        // Zero takes no sign, so both the text and the caret stay put.
        QTest::newRow("sinal no zero") << 2 << "0,00" << 1 << "-" << "0,00" << 1;
        // With everything selected the minus replaces the text instead of toggling its sign,
        // leaving a lone "-" to start a new number.
        QTest::newRow("sinal com tudo selecionado") << 2 << "12,34" << -1 << "-" << "-" << 1;
        QTest::newRow("nada antes do sinal") << 2 << "-12,34" << 0 << "7" << "-12,34" << 0;
        // A separator already exists further on, so none is inserted; the caret jumps from 1 to 3,
        // just behind the comma.
        QTest::newRow("ponto vira separador e salta") << 2 << "12,34" << 1 << "." << "12,34" << 3;
        // The digits behind the new comma are cut to the two decimals allowed: "1,2345" becomes
        // "1,23".
        QTest::newRow("separador corta decimais") << 2 << "12345" << 1 << "," << "1,23" << 2;
        QTest::newRow("separador com 0 decimais") << 0 << "12" << 2 << "," << "12" << 2;
        QTest::newRow("letra recusada") << 2 << "12" << 2 << "a" << "12" << 2;
        QTest::newRow("digitos") << 2 << "" << 0 << "7,5" << "7,5" << 3;
        QTest::newRow("substitui selecao") << 2 << "12,34" << -1 << "8" << "8" << 1;
    }
    void teclas()
    {
        QFETCH(int, decimais);
        QFETCH(QString, texto);
        QFETCH(int, cursor);
        QFETCH(QString, teclas);
        edit->SetDecimals(decimais);
        edit->setText(texto);
        if (cursor < 0)
            edit->selectAll();
        else {
            // Clears the selection first, so that the typed keys insert at the caret instead of
            // replacing text.
            edit->deselect();
            edit->setCursorPosition(cursor);
        }
        QTest::keyClicks(edit, teclas);
        QTEST(edit->text(), "esperado");
        QTEST(edit->cursorPosition(), "cursorFinal");
    }

    void faixaMantemFoco()
    {
        int foraDaFaixa = 0;
        int saidas = 0;
        edit->SetMinValue(10);
        edit->SetMaxValue(100);
        edit->OnOutOfRange = [&](QObject *s) { QCOMPARE(s, edit); ++foraDaFaixa; };
        edit->OnExit = [&](QWidget *) { ++saidas; };
        edit->SetValue(5);
        outro->setFocus();
        // 5 is below the minimum of 10, so the field takes the focus back; OnExit must stay silent
        // because the exit did not happen.
        QTRY_VERIFY(edit->hasFocus());
        QCOMPARE(foraDaFaixa, 1);
        QCOMPARE(saidas, 0);
        QCOMPARE(edit->selectedText(), edit->text());

        edit->SetValue(50);
        outro->setFocus();
        QTRY_VERIFY(outro->hasFocus());
        // 50 is within 10 to 100: the count stays at the 1 from the first attempt, and the exit is
        // now reported.
        QCOMPARE(foraDaFaixa, 1);
        QCOMPARE(saidas, 1);
    }

    void textoSemFoco()
    {
        edit->SetValue(1234567.5);
        // The stored text never carries thousand separators here; they appear only in the
        // displayed form, and only while they are switched on.
        QCOMPARE(edit->text(), QStringLiteral("1234567,50"));
        QCOMPARE(edit->TextoExibido(), QStringLiteral("1.234.567,50"));
        edit->SetShowSeparator(false);
        QCOMPARE(edit->TextoExibido(), QStringLiteral("1234567,50"));
        rtl::formatSettings().DecimalSeparator = u'.';
        rtl::formatSettings().ThousandSeparator = u',';
        edit->SetShowSeparator(true);
        edit->SetValue(1234567.5); // the text holds the separator it was written with
        QCOMPARE(edit->text(), QStringLiteral("1234567.50"));
        QCOMPARE(edit->TextoExibido(), QStringLiteral("1,234,567.50"));
        edit->SetDecimals(0);
        // Dropping the decimals rounds the value, it does not truncate: 1234567.5 becomes 1234568.
        QCOMPARE(edit->text(), QStringLiteral("1234568"));
    }
};

QTEST_MAIN(TstNumEdit)
#include "tst_numedit.moc"
