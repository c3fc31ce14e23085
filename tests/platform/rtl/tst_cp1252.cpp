// Windows-1252 conversion.
#include "platform/rtl/Cp1252.h"

#include <QTest>

// Checks text conversion to and from Windows-1252 bytes. Rows that survive both ways go through
// conversion(), which encodes and then decodes the same pair. Rows in unmappable() are only
// encoded, since the '?' they end up as cannot lead back to the text. everyByteRoundTrips() covers
// the byte values that the tables leave out.
class TestCp1252 : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void conversion_data();
    void conversion();
    void unmappable_data();
    void unmappable();
    void everyByteRoundTrips();
};

void TestCp1252::conversion_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("ascii") << QStringLiteral("PESO 12,5") << QByteArray("PESO 12,5");
    QTest::newRow("portuguese") << QStringLiteral("Ação Câmara Ó") << QByteArray("A\xE7\xE3o C\xE2mara \xD3");
    QTest::newRow("euro") << QStringLiteral("€ 10") << QByteArray("\x80 10");
    // The byte literals are split because a hex escape swallows every hex digit after it: "\x91a"
    // would be read as one escape, not as 0x91 followed by 'a'.
    QTest::newRow("quotes and dashes") << QStringLiteral("‘a’ “b” – —") << QByteArray("\x91" "a\x92 \x93" "b\x94 \x96 \x97");
    QTest::newRow("y diaeresis") << QStringLiteral("Ÿ") << QByteArray("\x9F");
    // Byte 0x81 has no printable character, so it maps to the code point of equal value and back.
    QTest::newRow("unassigned byte") << QString(QChar(0x81)) << QByteArray("\x81");
    QTest::newRow("latin-1 top") << QStringLiteral("ÿ") << QByteArray("\xFF");
    QTest::newRow("control characters") << QStringLiteral("\r\n\x1B") << QByteArray("\r\n\x1B");
}

void TestCp1252::conversion()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QCOMPARE(rtl::toCp1252(text), bytes);
    QCOMPARE(rtl::fromCp1252(bytes), text);
}

void TestCp1252::unmappable_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("cjk") << QStringLiteral("a日b") << QByteArray("a?b");
    // U+0080 cannot become byte 0x80, because that byte decodes to the euro sign.
    QTest::newRow("C1 control taken by the euro") << QString(QChar(0x80)) << QByteArray("?");
    // QString holds this character as two UTF-16 units, yet one '?' must come out.
    QTest::newRow("outside the BMP is one character") << QString::fromUcs4(U"x\U0001F600y", 3) << QByteArray("x?y");
    QTest::newRow("latin extended") << QStringLiteral("ā") << QByteArray("?");
}

void TestCp1252::unmappable()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QCOMPARE(rtl::toCp1252(text), bytes);
}

void TestCp1252::everyByteRoundTrips()
{
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all += char(b);
    const QString text = rtl::fromCp1252(all);
    QCOMPARE(text.size(), 256);
    QCOMPARE(rtl::toCp1252(text), all);
}

QTEST_APPLESS_MAIN(TestCp1252)
#include "tst_cp1252.moc"
