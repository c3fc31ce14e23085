// Numbers of the original run time: one table of cases per function.
#include "platform/rtl/Numbers.h"

#include <QTest>
#include <cmath>
#include <limits>

using rtl::FormatSettings;

namespace {

// The separators the weighing form sets while it reads the scale.
FormatSettings pointDecimal()
{
    // Starts from the defaults, ',' for decimals and '.' for thousands, and swaps the two. Both
    // have to change together, or one character would serve both purposes.
    FormatSettings fs;
    fs.DecimalSeparator = u'.';
    fs.ThousandSeparator = u',';
    return fs;
}

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double Inf = std::numeric_limits<double>::infinity();

} // namespace

// Checks number formatting, parsing and rounding, where the functions differ on purpose in how
// they treat a half. FormatFloat rounds the decimal value away from zero, Round and RoundTo send
// exact ties to the even neighbour, and SimpleRoundTo sends them away from zero. Most tests pass
// FormatSettings explicitly; formatFloatFollowsLibrarySettings() changes the shared settings and
// puts them back.
class TestNumbers : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void formatFloat_data();
    void formatFloat();
    void formatFloatPointDecimal_data();
    void formatFloatPointDecimal();
    void formatFloatFollowsLibrarySettings();
    void floatToStr_data();
    void floatToStr();
    void strToFloat_data();
    void strToFloat();
    void strToFloatErrorText();
    void strToInt_data();
    void strToInt();
    void round_data();
    void round();
    void trunc_data();
    void trunc();
    void roundTo_data();
    void roundTo();
    void simpleRoundTo_data();
    void simpleRoundTo();
};

void TestNumbers::formatFloat_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("expected");
    // Brazilian defaults: ',' decimal, '.' thousands.
    QTest::newRow("one decimal") << "0.0" << 123.45 << "123,5";
    // The double nearest to 2.675 lies slightly below it, so rounding the binary value would give
    // 2,67. FormatFloat rounds the decimal number as written and gives 2,68. The same holds for
    // 1.005, which RoundTo below takes to 1.0.
    QTest::newRow("decimal value 2.675") << "0.00" << 2.675 << "2,68";
    QTest::newRow("decimal value 1.005") << "0.00" << 1.005 << "1,01";
    QTest::newRow("negative half away") << "0.00" << -2.675 << "-2,68";
    // In decimal the difference is 250.25, a half at one decimal. A tiny binary error in the
    // subtraction must not pull it down to 250,2.
    QTest::newRow("binary noise absorbed") << "0.0" << (250.35 - 0.1) << "250,3";
    QTest::newRow("integer half away") << "0" << 2.5 << "3";
    QTest::newRow("integer half away negative") << "0" << -2.5 << "-3";
    // Rounding 999.95 carries through all the digits and adds a fourth integer digit that the
    // pattern has no placeholder for.
    QTest::newRow("carry") << "0.0" << 999.95 << "1000,0";
    QTest::newRow("thousands") << "#,##0.00" << 1234567.891 << "1.234.567,89";
    QTest::newRow("thousands zero") << "#,##0.00" << 0.0 << "0,00";
    QTest::newRow("thousands below one") << "#,##0.00" << 0.5 << "0,50";
    QTest::newRow("thousands negative") << "#,##0.00" << -1234.5 << "-1.234,50";
    // Grouping follows the value and not the '#' signs: unused ones leave neither digits nor
    // separators behind.
    QTest::newRow("report total") << "##,###,##0.0" << 1234567.25 << "1.234.567,3";
    QTest::newRow("grid total") << "#######0.0" << 1234567.25 << "1234567,3";
    // Zeros forced by the pattern count as digits for grouping, so 5 becomes 000005 and then
    // 000.005.
    QTest::newRow("forced zeros grouped") << "000,000" << 5.0 << "000.005";
    QTest::newRow("carcass number") << "0000" << 12.0 << "0012";
    // Placeholders set a minimum width only. Extra integer digits are kept, never cut off.
    QTest::newRow("carcass number overflow") << "0000" << 12345.0 << "12345";
    QTest::newRow("lot") << "00000000" << 4711.0 << "00004711";
    QTest::newRow("scale display") << "0000.0" << 12.34 << "0012,3";
    QTest::newRow("weight three decimals") << "0.000" << 0.0005 << "0,001";
    QTest::newRow("hash zero") << "#0.0" << 0.05 << "0,1";
    // With no 0 before the separator, a value below one prints no integer digit at all.
    QTest::newRow("no integer digit") << "#.##" << 0.5 << ",5";
    QTest::newRow("optional decimals absent") << "0.##" << 1.0 << "1";
    QTest::newRow("optional decimals present") << "0.##" << 1.5 << "1,5";
    // The 0 forces the first decimal and the '#' shows the second only if it is not zero: 1.2
    // gives 1,2, 1.234 gives 1,23 and 1.0 gives 1,0.
    QTest::newRow("mixed decimals short") << "0.0#" << 1.2 << "1,2";
    QTest::newRow("mixed decimals full") << "0.0#" << 1.234 << "1,23";
    QTest::newRow("mixed decimals whole") << "0.0#" << 1.0 << "1,0";
    // A pattern of '#' alone has no forced digit, so zero formats as an empty string.
    QTest::newRow("hash only zero") << "#" << 0.0 << "";
    QTest::newRow("only fraction placeholders") << ".00" << 12.5 << "12,50";
    // The minus sign is dropped once rounding leaves no non-zero digit, so "-0,0" does not appear.
    QTest::newRow("negative rounds to zero") << "0.0" << -0.04 << "0,0";
    // Sections are split by ';' into positive, negative and zero. The negative section supplies
    // its own marking, here the brackets, so no minus sign is added.
    QTest::newRow("negative section") << "0.00;(0.00)" << -5.0 << "(5,00)";
    // An empty negative section falls back to the first one, and then the minus sign is needed
    // again.
    QTest::newRow("empty negative section") << "0.00;;'zero'" << -5.0 << "-5,00";
    QTest::newRow("zero section") << "0.00;;'zero'" << 0.0 << "zero";
    // The rounded value decides the section: -0.001 is zero at two decimals, so the third section
    // is used and not the brackets.
    QTest::newRow("rounded zero section") << "0.00;(0.00);'nada'" << -0.001 << "nada";
    QTest::newRow("quoted prefix") << "'R$ '#,##0.00" << 1234.5 << "R$ 1.234,50";
    QTest::newRow("double-quoted suffix") << "0.0\" kg\"" << 12.34 << "12,3 kg";
    // Inside quotes a ';' is plain text and does not end the section. The digits of 12 fill the
    // placeholders on either side of it.
    QTest::newRow("quoted semicolon") << "0';'0" << 12.0 << "1;2";
    // The automatic minus goes in front of the whole text, before the leading literal and not next
    // to the digits.
    QTest::newRow("sign before literals") << "R$ 0.00" << -5.0 << "-R$ 5,00";
    // Digits are placed counting from the right and literals stay where they are, so 1234 is split
    // as 12 and 34.
    QTest::newRow("literal between digits") << "00-00" << 1234.0 << "12-34";
    // E+ writes the sign of the exponent in every case, while E- writes it only when negative, as
    // the next two rows show. The zeros after it set the minimum number of exponent digits.
    QTest::newRow("scientific") << "0.00E+00" << 1234.5 << "1,23E+03";
    QTest::newRow("scientific negative exponent") << "0.0E-0" << 0.00012 << "1,2E-4";
    QTest::newRow("scientific E- positive") << "0.0E-0" << 1200.0 << "1,2E3";
    // Two integer placeholders shift the mantissa: 1234.5 is shown as 12.345 times 10 to the 2nd,
    // hence 12,3E+2.
    QTest::newRow("scientific two integer digits") << "00.0E+0" << 1234.5 << "12,3E+2";
    QTest::newRow("scientific zero") << "0.00E+00" << 0.0 << "0,00E+00";
    QTest::newRow("E without sign is text") << "0E" << 5.0 << "5E";
    QTest::newRow("empty pattern") << "" << 1.5 << "1,5";
    // A value this large ignores the pattern and comes out in the same form FloatToStr gives it.
    QTest::newRow("huge value") << "0" << 1e20 << "1E20";
    QTest::newRow("nan") << "0.00" << NaN << "NAN";
    // NaN and the infinities also bypass the pattern; only the sign of the infinity is kept.
    QTest::newRow("infinity") << "0.00" << -Inf << "-INF";
}

void TestNumbers::formatFloat()
{
    QFETCH(QString, pattern);
    QFETCH(double, value);
    QFETCH(QString, expected);
    QCOMPARE(rtl::FormatFloat(pattern, value, FormatSettings()), expected);
}

void TestNumbers::formatFloatPointDecimal_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("expected");
    QTest::newRow("weight") << "0.0" << 123.45 << "123.5";
    QTest::newRow("thousands") << "#,##0.0" << 1234.56 << "1,234.6";
    QTest::newRow("ticket") << "000.0" << 7.25 << "007.3";
}

void TestNumbers::formatFloatPointDecimal()
{
    QFETCH(QString, pattern);
    QFETCH(double, value);
    QFETCH(QString, expected);
    QCOMPARE(rtl::FormatFloat(pattern, value, pointDecimal()), expected);
}

void TestNumbers::formatFloatFollowsLibrarySettings()
{
    // The weighing form changes the library's separators at run time.
    const FormatSettings saved = rtl::formatSettings();
    QCOMPARE(rtl::FormatFloat(QStringLiteral("#,##0.0"), 1234.5), QStringLiteral("1.234,5"));
    // formatSettings() hands out the library's own object, so these assignments affect every later
    // call made without explicit settings. That is why a copy was taken before the first change.
    rtl::formatSettings().DecimalSeparator = u'.';
    rtl::formatSettings().ThousandSeparator = u',';
    QCOMPARE(rtl::FormatFloat(QStringLiteral("#,##0.0"), 1234.5), QStringLiteral("1,234.5"));
    QCOMPARE(rtl::FloatToStr(1.5), QStringLiteral("1.5"));
    QCOMPARE(rtl::StrToFloat(QStringLiteral("1.5")), 1.5);
    // Restores the separators for whatever runs next, and the check after it confirms that the
    // defaults are back in force.
    rtl::formatSettings() = saved;
    QCOMPARE(rtl::FloatToStr(1.5), QStringLiteral("1,5"));
}

void TestNumbers::floatToStr_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("expected");
    QTest::newRow("zero") << 0.0 << "0";
    // Negative zero prints without its sign.
    QTest::newRow("negative zero") << -0.0 << "0";
    QTest::newRow("integer") << 100.0 << "100";
    QTest::newRow("fraction") << 1.5 << "1,5";
    QTest::newRow("negative") << -1.5 << "-1,5";
    // At most 15 significant digits are written. The sum is really 0.30000000000000004, and its
    // error lies beyond the 15th digit, so 0,3 remains.
    QTest::newRow("binary noise") << (0.1 + 0.2) << "0,3";
    QTest::newRow("one third") << (1.0 / 3) << "0,333333333333333";
    QTest::newRow("two thirds") << (2.0 / 3) << "0,666666666666667";
    QTest::newRow("15 integer digits") << 123456789012345.0 << "123456789012345";
    // With 16 integer digits the text switches to an exponent and is rounded to 15 digits, so
    // ...3456 ends in ...346. The switch depends on size and not on digits needed: 1e15 changes
    // form as well.
    QTest::newRow("16 integer digits") << 1234567890123456.0 << "1,23456789012346E15";
    QTest::newRow("1e15") << 1e15 << "1E15";
    QTest::newRow("1e20") << 1e20 << "1E20";
    QTest::newRow("0.0001") << 0.0001 << "0,0001";
    // Small values change form between 0.0001, still written out, and 0.00001, written with an
    // exponent.
    QTest::newRow("0.00001") << 0.00001 << "1E-5";
    QTest::newRow("small") << 1.5e-7 << "1,5E-7";
    QTest::newRow("weight") << 251.4 << "251,4";
    QTest::newRow("nan") << NaN << "NAN";
    QTest::newRow("inf") << Inf << "INF";
    QTest::newRow("-inf") << -Inf << "-INF";
}

void TestNumbers::floatToStr()
{
    QFETCH(double, value);
    QFETCH(QString, expected);
    QCOMPARE(rtl::FloatToStr(value, FormatSettings()), expected);
}

void TestNumbers::strToFloat_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("pointDecimal");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<double>("expected");
    QTest::newRow("comma decimal") << "1,5" << false << true << 1.5;
    QTest::newRow("blanks around") << "  1,5 " << false << true << 1.5;
    QTest::newRow("negative") << "-2" << false << true << -2.0;
    QTest::newRow("plus") << "+3" << false << true << 3.0;
    QTest::newRow("leading separator") << ",5" << false << true << 0.5;
    QTest::newRow("trailing separator") << "1," << false << true << 1.0;
    QTest::newRow("exponent") << "1e3" << false << true << 1000.0;
    QTest::newRow("exponent with sign") << "1,5E-2" << false << true << 0.015;
    // Too small for a double counts as a valid zero, whereas 1e400, too large, is rejected further
    // down.
    QTest::newRow("underflow is zero") << "1e-400" << false << true << 0.0;
    QTest::newRow("point under comma settings") << "1.5" << false << false << 0.0;
    // Thousands separators are refused, so grouped output from FormatFloat cannot be read back by
    // these functions.
    QTest::newRow("thousands not accepted") << "1.234,5" << false << false << 0.0;
    QTest::newRow("point decimal") << "1.5" << true << true << 1.5;
    QTest::newRow("comma under point settings") << "1,5" << true << false << 0.0;
    QTest::newRow("empty") << "" << false << false << 0.0;
    QTest::newRow("blank") << "  " << false << false << 0.0;
    QTest::newRow("letters") << "abc" << false << false << 0.0;
    QTest::newRow("trailing text") << "1,5x" << false << false << 0.0;
    QTest::newRow("exponent without digits") << "1e" << false << false << 0.0;
    QTest::newRow("double sign") << "--1" << false << false << 0.0;
    QTest::newRow("sign only") << "-" << false << false << 0.0;
    QTest::newRow("overflow") << "1e400" << false << false << 0.0;
    // The exponent has 20 digits, more than a 64-bit integer can hold. It must still count as an
    // overflow and not wrap round to some small number; with a minus sign the result is zero
    // instead.
    QTest::newRow("exponent too long to hold") << "1E99999999999999999999" << false << false << 0.0;
    QTest::newRow("negative, exponent too long to hold") << "-1,5E+99999999999999999999" << false << false << 0.0;
    QTest::newRow("negative exponent too long is zero") << "1E-99999999999999999999" << false << true << 0.0;
    // The leading zeros of the mantissa lower the magnitude by only four powers of ten, which does
    // not bring the number back into range.
    QTest::newRow("long mantissa of zeros, exponent too long") << "0,0001E99999999999999999999" << false << false << 0.0;
    QTest::newRow("inner blank") << "1 5" << false << false << 0.0;
}

void TestNumbers::strToFloat()
{
    QFETCH(QString, text);
    QFETCH(bool, pointDecimal);
    QFETCH(bool, valid);
    QFETCH(double, expected);
    // QFETCH has just declared a local bool called pointDecimal that hides the helper function, so
    // the :: is needed to reach it.
    const FormatSettings fs = pointDecimal ? ::pointDecimal() : FormatSettings();
    double v = -99;
    QCOMPARE(rtl::TryStrToFloat(text, v, fs), valid);
    // The fallback -7 appears in no row as an expected value, so a default cannot be mistaken for
    // a parsed result.
    QCOMPARE(rtl::StrToFloatDef(text, -7, fs), valid ? expected : -7.0);
    if (valid) {
        QCOMPARE(v, expected);
        QCOMPARE(rtl::StrToFloat(text, fs), expected);
    } else {
        QVERIFY_THROWS_EXCEPTION(rtl::EConvertError, rtl::StrToFloat(text, fs));
    }
}

void TestNumbers::strToFloatErrorText()
{
    try {
        // The point is not the decimal separator of the default settings, so this ordinary-looking
        // number must fail.
        rtl::StrToFloat(QStringLiteral("12.5"), FormatSettings());
        QFAIL("no exception");
    } catch (const rtl::EConvertError &e) {
        QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("'12.5' is not a valid floating point value"));
    }
    try {
        rtl::StrToInt(QStringLiteral("doze"));
        QFAIL("no exception");
    } catch (const rtl::EConvertError &e) {
        QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("'doze' is not a valid integer value"));
    }
}

void TestNumbers::strToInt_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<int>("expected");
    QTest::newRow("plain") << "12" << true << 12;
    QTest::newRow("leading blanks") << "  12" << true << 12;
    QTest::newRow("negative") << "-12" << true << -12;
    QTest::newRow("plus") << "+12" << true << 12;
    QTest::newRow("leading zeros") << "0042" << true << 42;
    QTest::newRow("hex dollar") << "$FF" << true << 255;
    QTest::newRow("hex 0x") << "0x1a" << true << 26;
    // Hex input may fill all 32 bits and is taken as a bit pattern, so $FFFFFFFF is -1. Decimal
    // input is held to the signed range, and 2147483648 fails.
    QTest::newRow("hex full pattern") << "$FFFFFFFF" << true << -1;
    QTest::newRow("minimum") << "-2147483648" << true << std::numeric_limits<int>::min();
    QTest::newRow("maximum") << "2147483647" << true << std::numeric_limits<int>::max();
    QTest::newRow("overflow") << "2147483648" << false << 0;
    // Blanks are accepted in front but not behind, unlike in StrToFloat, which takes them on both
    // sides.
    QTest::newRow("trailing blank") << "12 " << false << 0;
    QTest::newRow("empty") << "" << false << 0;
    QTest::newRow("decimal") << "1,0" << false << 0;
    QTest::newRow("hex digit in decimal") << "1A" << false << 0;
    QTest::newRow("prefix only") << "$" << false << 0;
}

void TestNumbers::strToInt()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(int, expected);
    int v = -99;
    QCOMPARE(rtl::TryStrToInt(text, v), valid);
    QCOMPARE(rtl::StrToIntDef(text, -7), valid ? expected : -7);
    if (valid)
        QCOMPARE(rtl::StrToInt(text), expected);
    else
        QVERIFY_THROWS_EXCEPTION(rtl::EConvertError, rtl::StrToInt(text));
}

void TestNumbers::round_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<qint64>("expected");
    // Ties go to the even neighbour: 0.5 gives 0, 1.5 and 2.5 both give 2, and 3.5 gives 4.
    // Anything off the exact half goes to the nearest integer.
    QTest::newRow("0.5") << 0.5 << qint64(0);
    QTest::newRow("1.5") << 1.5 << qint64(2);
    QTest::newRow("2.5") << 2.5 << qint64(2);
    QTest::newRow("3.5") << 3.5 << qint64(4);
    QTest::newRow("-0.5") << -0.5 << qint64(0);
    QTest::newRow("-1.5") << -1.5 << qint64(-2);
    QTest::newRow("-2.5") << -2.5 << qint64(-2);
    QTest::newRow("below half") << 2.4999999 << qint64(2);
    QTest::newRow("above half") << 2.5000001 << qint64(3);
    QTest::newRow("negative above half") << -2.6 << qint64(-3);
    QTest::newRow("deduction") << (2.0 / 100 * 251.4 * 100) << qint64(503); // 502.8
    // At this size a double can still hold the half exactly, so it is a true tie and goes down to
    // the even 1000000000000000.
    QTest::newRow("large half") << 1e15 + 0.5 << qint64(1000000000000000LL);
    // NaN and values beyond the qint64 range give the smallest qint64 as a marker; 1e19 is above
    // the maximum of about 9.22e18.
    QTest::newRow("nan") << NaN << std::numeric_limits<qint64>::min();
    QTest::newRow("out of range") << 1e19 << std::numeric_limits<qint64>::min();
}

void TestNumbers::round()
{
    QFETCH(double, value);
    QFETCH(qint64, expected);
    QCOMPARE(rtl::Round(value), expected);
}

void TestNumbers::trunc_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<qint64>("expected");
    QTest::newRow("positive") << 2.9 << qint64(2);
    // Cuts towards zero, so -2.9 becomes -2 and not -3.
    QTest::newRow("negative") << -2.9 << qint64(-2);
    QTest::newRow("whole") << 7.0 << qint64(7);
    QTest::newRow("infinity") << Inf << std::numeric_limits<qint64>::min();
    QTest::newRow("out of range") << -1e300 << std::numeric_limits<qint64>::min();
}

void TestNumbers::trunc()
{
    QFETCH(double, value);
    QFETCH(qint64, expected);
    QCOMPARE(rtl::Trunc(value), expected);
}

void TestNumbers::roundTo_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("digits");
    QTest::addColumn<double>("expected");
    // The second column is a power of ten: -2 rounds to hundredths, 0 to units and 2 to hundreds.
    QTest::newRow("hundredths") << 1234.5678 << -2 << 1234.57;
    // 0.125 and 0.375 are exact in binary, so these are real ties: 12.5 hundredths go to 12 and
    // 37.5 go to 38.
    QTest::newRow("exact half to even down") << 0.125 << -2 << 0.12;
    QTest::newRow("exact half to even up") << 0.375 << -2 << 0.38;
    QTest::newRow("negative exact half") << -0.125 << -2 << -0.12;
    QTest::newRow("units half even") << 2.5 << 0 << 2.0;
    QTest::newRow("units half odd") << 3.5 << 0 << 4.0;
    QTest::newRow("hundreds half even") << 1250.0 << 2 << 1200.0;
    QTest::newRow("hundreds half odd") << 1350.0 << 2 << 1400.0;
    // Here the stored binary value counts. 1.005 is held slightly below the half and goes down,
    // while 1.245 is held slightly above and goes up to 1.25 although 1.24 would be the even
    // choice.
    QTest::newRow("binary below half") << 1.005 << -2 << 1.0;
    QTest::newRow("binary above half") << 1.245 << -2 << 1.25;
    QTest::newRow("four decimals") << 123.45678 << -4 << 123.4568;
    QTest::newRow("arroba") << (251.4 / 15) << -2 << 16.76;
}

void TestNumbers::roundTo()
{
    QFETCH(double, value);
    QFETCH(int, digits);
    QFETCH(double, expected);
    const double r = rtl::RoundTo(value, digits);
    // Compares with == because QCOMPARE allows doubles a small tolerance, which would hide an
    // error in the last bits. The 17 digits in the message are enough to tell any two different
    // doubles apart.
    QVERIFY2(r == expected, qPrintable(QStringLiteral("%1 != %2").arg(r, 0, 'g', 17).arg(expected, 0, 'g', 17)));
}

void TestNumbers::simpleRoundTo_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("digits");
    QTest::addColumn<double>("expected");
    QTest::newRow("half up") << 2.5 << 0 << 3.0;
    QTest::newRow("half away negative") << -2.5 << 0 << -3.0;
    // The same ties as in roundTo_data() go away from zero here: 0.125 gives 0.13 instead of 0.12,
    // and 1250 gives 1300 instead of 1200.
    QTest::newRow("exact half hundredths") << 0.125 << -2 << 0.13;
    QTest::newRow("negative exact half") << -0.125 << -2 << -0.13;
    QTest::newRow("hundreds") << 1250.0 << 2 << 1300.0;
    // 1.005 is stored below the half, so it is no tie and still goes down.
    QTest::newRow("binary below half") << 1.005 << -2 << 1.0;
    QTest::newRow("below half") << 1234.5649 << -2 << 1234.56;
}

void TestNumbers::simpleRoundTo()
{
    QFETCH(double, value);
    QFETCH(int, digits);
    QFETCH(double, expected);
    const double r = rtl::SimpleRoundTo(value, digits);
    QVERIFY2(r == expected, qPrintable(QStringLiteral("%1 != %2").arg(r, 0, 'g', 17).arg(expected, 0, 'g', 17)));
    if (digits == -2)
        QCOMPARE(rtl::SimpleRoundTo(value), r); // hundredths by default
}

QTEST_APPLESS_MAIN(TestNumbers)
#include "tst_numbers.moc"
