// What a badge code says: the record's badge, the carcass half and the day printed on it,
// judged against the station's slaughter day; and the code kept from a serial reader's packet.

#include "classification/U_LeituraCracha.h"

#include <QtTest>

using classificacao::ErroCracha;

// The data tables keep their cells as metatypes, so the enum has to be one for
// addColumn<ErroCracha> and QFETCH.
Q_DECLARE_METATYPE(classificacao::ErroCracha)

class TstClassificacaoCracha : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void leitura_data()
    {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<bool>("metodoC");
        QTest::addColumn<QString>("codigo");
        QTest::addColumn<QString>("banda");
        QTest::addColumn<QString>("dataTexto");
        QTest::addColumn<ErroCracha>("erro");
        // The station's day is 02/03/2026 in every row.
        QTest::newRow("animal inteiro") << "000102032026" << false << "0001" << "AB" << "02/03/2026" << ErroCracha::Nenhum;
        QTest::newRow("banda A") << "000102032026A" << false << "0001" << "A" << "02/03/2026" << ErroCracha::Nenhum;
        QTest::newRow("banda B") << "012302032026B" << false << "0123" << "B" << "02/03/2026" << ErroCracha::Nenhum;
        QTest::newRow("posição 13 sem banda") << "000102032026C" << false << "0001" << "AB" << "02/03/2026"
                                              << ErroCracha::Nenhum;
        // A real date of another day is an error but not a loss: badge, half and date still come
        // back, so the caller can name the day it refuses.
        QTest::newRow("outro dia") << "000103032026A" << false << "0001" << "A" << "03/03/2026" << ErroCracha::DataDeOutroDia;
        QTest::newRow("outro ano") << "000102032025" << false << "0001" << "AB" << "02/03/2025" << ErroCracha::DataDeOutroDia;
        // The code is cut by position: 0001, 02, 13, 2026. The text keeps the impossible month as
        // read, and the error alone tells that no date came of it.
        QTest::newRow("mês 13") << "000102132026" << false << "0001" << "AB" << "02/13/2026" << ErroCracha::DataInvalida;
        QTest::newRow("29 de fevereiro sem bissexto")
            << "000129022026" << false << "0001" << "AB" << "29/02/2026" << ErroCracha::DataInvalida;
        // With four characters the three date parts are empty and just their separators remain.
        QTest::newRow("só o crachá") << "0001" << false << "0001" << "AB" << "//" << ErroCracha::DataInvalida;
        QTest::newRow("vazio") << "" << false << "" << "AB" << "//" << ErroCracha::DataInvalida;
        // Method "C": the whole code is the badge, no half, the day is the station's.
        QTest::newRow("método C") << "998877665544A" << true << "998877665544A" << "AB" << "02/03/2026" << ErroCracha::Nenhum;
    }
    void leitura()
    {
        QFETCH(QString, texto);
        QFETCH(bool, metodoC);
        QFETCH(QString, codigo);
        QFETCH(QString, banda);
        QFETCH(QString, dataTexto);
        QFETCH(ErroCracha, erro);
        const QDate dia(2026, 3, 2);
        const classificacao::Cracha c = classificacao::LeCracha({texto, metodoC, dia, QStringLiteral("02/03/2026")});
        QCOMPARE(c.codigo, codigo);
        QCOMPARE(c.banda, banda);
        QCOMPARE(c.dataTexto, dataTexto);
        QCOMPARE(c.erro, erro);
        // DataInvalida is the one error that leaves a null date. A code of another day carries a
        // valid one, so equality with the station's day is checked below for Nenhum alone.
        QCOMPARE(c.data.isValid(), erro != ErroCracha::DataInvalida);
        if (erro == ErroCracha::Nenhum)
            QCOMPARE(c.data, dia);
    }

    void pacoteSerial_data()
    {
        QTest::addColumn<QString>("pacote");
        QTest::addColumn<QString>("codigo");
        // The blank after \x02 also ends the hex escape, which would otherwise swallow the digits
        // that follow.
        QTest::newRow("moldura e quebras") << "\x02 0001-0203.2026A\r\n" << "000102032026A";
        QTest::newRow("minúsculas não contam") << "xf9ab" << "9";
        // X and F are dropped in upper case too, so a command does not pass the filter as a
        // command.
        QTest::newRow("comando") << "XF9" << "9";
        QTest::newRow("nada") << "\x02\x03" << "";
    }
    void pacoteSerial()
    {
        QFETCH(QString, pacote);
        QFETCH(QString, codigo);
        QCOMPARE(classificacao::FiltraCodigoSerial(pacote), codigo);
    }
};

QTEST_GUILESS_MAIN(TstClassificacaoCracha)
#include "tst_classificacao_cracha.moc"
