// The printer-port line of ".\PORT.INI" and the chooser that writes it.
#include "FixtureEtiqueta.h"
#include "labels/U_PortaImpressao.h"

#include <QComboBox>
#include <QToolButton>
#include <QtTest>

using namespace Qt::StringLiterals;

// Checks that a port name survives the trip through PORT.INI in both directions. The table-driven
// test writes raw bytes and compares what LePortaImpressao returns, with an empty string standing
// for no port. The dialog test goes the other way: it confirms a choice, reads the bytes left on
// disk, then opens a second dialog to see the choice come back.
class TstPortaImpressao : public QObject {
    Q_OBJECT
    std::unique_ptr<FixtureEtiqueta> fx;

    QString arquivo() const { return fx->caminho(u"work/PORT.INI"_s); }
    void grava(const QByteArray &conteudo)
    {
        QFile f(arquivo());
        f.open(QIODevice::WriteOnly);
        // The QFile destructor closes the file on return, which flushes the bytes before the
        // caller reads them through another handle.
        f.write(conteudo);
    }

private Q_SLOTS:
    // Qt Test runs this before each data row as well, so every row starts with a newly built
    // fixture.
    void init() { fx = std::make_unique<FixtureEtiqueta>(); }
    void cleanup() { fx.reset(); }

    void leitura_data()
    {
        QTest::addColumn<QByteArray>("conteudo");
        QTest::addColumn<QString>("porta");
        // The blanks on both sides of the name are dropped and the lines after the first do not
        // count.
        QTest::newRow("porta") << QByteArray("[PORTA]   LPT1  \r\n[COM4]\r\nBaudRate=9600\r\n") << u"LPT1"_s;
        QTest::newRow("sem fim de linha") << QByteArray("[PORTA] \\\\SRV\\ZEBRA") << u"\\\\SRV\\ZEBRA"_s;
        QTest::newRow("linha curta") << QByteArray("[PORTA]\r\n") << QString();
        // The reader's serial settings stored in the same file are not a port.
        QTest::newRow("ajustes do leitor") << QByteArray("[COM4]\r\nBaudRate=9600\r\n") << QString();
        QTest::newRow("ausente") << QByteArray() << QString();
    }
    void leitura()
    {
        QFETCH(QByteArray, conteudo);
        QFETCH(QString, porta);
        // Empty content writes nothing, so the "ausente" row tests a missing file, not an empty
        // one.
        if (!conteudo.isEmpty())
            grava(conteudo);
        QCOMPARE(LePortaImpressao(), porta);
    }

    void escolha()
    {
        grava("[COM4]\r\nBaudRate=9600\r\n");
        TF_PortaImpressao f;
        f.show();
        QCOMPARE(f.cbPorta->currentText(), QString());
        f.cbPorta->setEditText(QString());
        f.b_OK->click(); // nothing chosen: refused, the dialog stays
        QCOMPARE(fx->mensagens(), QStringList{u"A porta de impressão não foi selecionada!"_s});
        QVERIFY(f.isVisible());
        f.cbPorta->setCurrentText(u"COM1"_s);
        f.b_OK->click();
        QVERIFY(!f.isVisible());
        QFile p(arquivo());
        QVERIFY(p.open(QIODevice::ReadOnly));
        QCOMPARE(p.readAll(), QByteArray("[PORTA] COM1")); // twelve bytes, no line end, serial settings gone

        TF_PortaImpressao outra;
        outra.show();
        QCOMPARE(outra.cbPorta->currentText(), u"COM1"_s);
    }
};

QTEST_MAIN(TstPortaImpressao)
#include "tst_portaimpressao.moc"
