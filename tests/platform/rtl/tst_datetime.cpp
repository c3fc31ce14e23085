// Date-times of the original run time: days since 1899-12-30, FormatDateTime, StrToDate.
#include "platform/rtl/ConvertError.h"
#include "platform/rtl/DateTime.h"

#include <QTest>

using rtl::FormatSettings;

namespace {

// Goes through rtl::toDays, so the formatting tables depend on the conversion that toDays() checks
// against literal numbers. Time parts left out mean midnight.
double at(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0)
{
    return rtl::toDays(QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms)));
}

} // namespace

// Works on day numbers held in a double: whole days from the epoch, with the time of day as the
// fraction. toDays and fromDays are first checked against literal values and then against each
// other to the millisecond. The formatting and parsing tests build on them, passing their own
// FormatSettings so that the expected texts do not hang on the library's current settings.
class TestDateTime : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void toDays_data();
    void toDays();
    void fromDays_data();
    void fromDays();
    void millisecondRoundTrip();
    void nowAndDate();
    void formatDateTime_data();
    void formatDateTime();
    void formatDateTimeSeparators();
    void dateToStrAndDateTimeToStr_data();
    void dateToStrAndDateTimeToStr();
    void strToDate_data();
    void strToDate();
};

void TestDateTime::toDays_data()
{
    QTest::addColumn<QDateTime>("dt");
    QTest::addColumn<double>("days");
    QTest::newRow("epoch") << QDateTime(QDate(1899, 12, 30), QTime(0, 0)) << 0.0;
    QTest::newRow("1900-01-01") << QDateTime(QDate(1900, 1, 1), QTime(0, 0)) << 2.0;
    // 2024-03-15 is day 45366 and noon is half a day, hence 45366.5.
    QTest::newRow("noon") << QDateTime(QDate(2024, 3, 15), QTime(12, 0)) << 45366.5;
    QTest::newRow("six in the morning") << QDateTime(QDate(2024, 3, 15), QTime(6, 0)) << 45366.25;
    // Before the epoch the whole part counts days backwards, but the fraction still counts the
    // time forwards from midnight. Day -1 at 06:00 is therefore -1 with .25 appended, -1.25, and
    // not the arithmetic sum -0.75.
    QTest::newRow("before the epoch") << QDateTime(QDate(1899, 12, 29), QTime(6, 0)) << -1.25;
    // An invalid date-time yields 0, the same number as the epoch, so the result alone cannot tell
    // the two apart.
    QTest::newRow("invalid") << QDateTime() << 0.0;
}

void TestDateTime::toDays()
{
    QFETCH(QDateTime, dt);
    QFETCH(double, days);
    QCOMPARE(rtl::toDays(dt), days);
    // The QDate overload carries no time, so it can match the expected number only in rows that
    // fall on midnight.
    if (dt.isValid() && dt.time() == QTime(0, 0))
        QCOMPARE(rtl::toDays(dt.date()), days);
}

void TestDateTime::fromDays_data()
{
    QTest::addColumn<double>("days");
    QTest::addColumn<QDateTime>("dt");
    QTest::newRow("epoch") << 0.0 << QDateTime(QDate(1899, 12, 30), QTime(0, 0));
    QTest::newRow("noon") << 45366.5 << QDateTime(QDate(2024, 3, 15), QTime(12, 0));
    QTest::newRow("before the epoch") << -1.25 << QDateTime(QDate(1899, 12, 29), QTime(6, 0));
    // The whole part is 0, so the day is the epoch itself and the size of the fraction gives
    // 06:00. Both -0.25 and 0.25 thus name the same moment.
    QTest::newRow("negative fraction") << -0.25 << QDateTime(QDate(1899, 12, 30), QTime(6, 0));
    // A day has 86400000 milliseconds, so this adds 0.4 ms, which rounds away; the 0.6 ms of the
    // next row rounds up to a full millisecond.
    QTest::newRow("nearest millisecond") << 45366.5 + 0.4 / 86400000 << QDateTime(QDate(2024, 3, 15), QTime(12, 0));
    QTest::newRow("nearest millisecond up") << 45366.5 + 0.6 / 86400000 << QDateTime(QDate(2024, 3, 15), QTime(12, 0, 0, 1));
    // This is about 0.0009 ms short of midnight. Rounding gives a full 24 hours, which must move
    // the date on to the 16th instead of producing an invalid time.
    QTest::newRow("carry into next day") << 45366.99999999999 << QDateTime(QDate(2024, 3, 16), QTime(0, 0));
    // NaN gives an invalid QDateTime rather than some arbitrary date.
    QTest::newRow("nan") << std::numeric_limits<double>::quiet_NaN() << QDateTime();
}

void TestDateTime::fromDays()
{
    QFETCH(double, days);
    QFETCH(QDateTime, dt);
    QCOMPARE(rtl::fromDays(days), dt);
}

void TestDateTime::millisecondRoundTrip()
{
    // The cases include the last millisecond of a year and a day before the epoch, where the
    // fraction runs against the sign of the number.
    const QDateTime cases[] = {
        QDateTime(QDate(2024, 3, 15), QTime(8, 30, 5, 123)), QDateTime(QDate(2024, 12, 31), QTime(23, 59, 59, 999)),
        QDateTime(QDate(1999, 1, 1), QTime(0, 0, 0, 1)),     QDateTime(QDate(2050, 6, 30), QTime(13, 14, 15, 500)),
        QDateTime(QDate(1899, 12, 29), QTime(6, 0, 0, 7)),
    };
    for (const QDateTime &dt : cases)
        QCOMPARE(rtl::fromDays(rtl::toDays(dt)), dt);
    // Every millisecond of a second, on a day far from the epoch.
    const QDateTime base(QDate(2031, 7, 9), QTime(17, 45, 12));
    // Most millisecond fractions have no exact binary form, so a conversion that cut off instead
    // of rounding would come out one millisecond low for some of these values.
    for (int ms = 0; ms < 1000; ++ms)
        QCOMPARE(rtl::fromDays(rtl::toDays(base.addMSecs(ms))), base.addMSecs(ms));
}

void TestDateTime::nowAndDate()
{
    const double before = rtl::toDays(QDateTime::currentDateTime());
    const double n = rtl::now();
    const double after = rtl::toDays(QDateTime::currentDateTime());
    // The clock moves between calls, so now() is held between two readings instead of being
    // compared with one.
    QVERIFY(before <= n && n <= after);
    QCOMPARE(rtl::date(), rtl::toDays(QDate::currentDate()));
    QCOMPARE(rtl::fromDays(rtl::date()).time(), QTime(0, 0));
}

void TestDateTime::formatDateTime_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<double>("days");
    QTest::addColumn<QString>("expected");
    const double t = at(2024, 3, 15, 8, 30, 5, 123); // a Friday
    const double midnight = at(2024, 3, 15);
    QTest::newRow("short date") << "dd/mm/yyyy" << t << "15/03/2024";
    QTest::newRow("unpadded") << "d/m/yy" << at(2024, 3, 5) << "5/3/24";
    QTest::newRow("long time") << "hh:nn:ss" << t << "08:30:05";
    // The same letter means month or minutes depending on the code before it: after hh it is
    // minutes, 30, while in the next row the dd in between makes it the month, 03.
    QTest::newRow("m after h is minutes") << "hh:mm" << t << "08:30";
    QTest::newRow("m after d is month") << "hh:nn dd/mm" << t << "08:30 15/03";
    QTest::newRow("unpadded time") << "h:n:s" << t << "8:30:5";
    QTest::newRow("milliseconds") << "ss.zzz" << at(2024, 3, 15, 8, 30, 5, 7) << "05.007";
    // The T needs its quotes, because a bare t is a code of its own that prints the short time.
    QTest::newRow("json date-time") << "yyyy-mm-dd\"T\"hh:nn:ss.zzz" << t << "2024-03-15T08:30:05.123";
    // Codes work in upper case too, and the underscores are copied as they stand.
    QTest::newRow("label file stamp") << "DDMMYY_HH_NN_SS" << t << "150324_08_30_05";
    QTest::newRow("compact") << "yyyymmdd" << t << "20240315";
    QTest::newRow("quoted literal") << "'Data: 'dd/mm" << t << "Data: 15/03";
    QTest::newRow("day names") << "ddd dddd" << t << "sex sexta-feira";
    QTest::newRow("month names") << "mmm mmmm" << t << "mar março";
    // The length of the run picks the meaning: five d's give the short date and six the long one,
    // not a day number or name.
    QTest::newRow("ddddd") << "ddddd" << t << "15/03/2024";
    QTest::newRow("dddddd") << "dddddd" << t << "sexta-feira, 15 de março de 2024";
    QTest::newRow("t") << "t" << t << "08:30";
    QTest::newRow("tt") << "tt" << t << "08:30:05";
    QTest::newRow("c") << "c" << t << "15/03/2024 08:30:05";
    // At exactly midnight c drops the time part; an empty pattern acts like c.
    QTest::newRow("c at midnight") << "c" << midnight << "15/03/2024";
    QTest::newRow("empty pattern") << "" << t << "15/03/2024 08:30:05";
    QTest::newRow("other characters copied") << "[dd] - x" << t << "[15] - x";
    QTest::newRow("before the epoch") << "dd/mm/yyyy hh:nn" << -1.25 << "29/12/1899 06:00";
}

void TestDateTime::formatDateTime()
{
    QFETCH(QString, pattern);
    QFETCH(double, days);
    QFETCH(QString, expected);
    QCOMPARE(rtl::FormatDateTime(pattern, days, FormatSettings()), expected);
}

void TestDateTime::formatDateTimeSeparators()
{
    FormatSettings fs;
    fs.DateSeparator = u'-';
    fs.TimeSeparator = u'.';
    const double t = at(2024, 3, 15, 8, 30, 5);
    QCOMPARE(rtl::FormatDateTime(QStringLiteral("dd/mm/yyyy hh:nn"), t, fs), QStringLiteral("15-03-2024 08.30"));
    // An unquoted '/' stands for DateSeparator, here '-'. Quoting it keeps a real slash whatever
    // the settings say.
    QCOMPARE(rtl::FormatDateTime(QStringLiteral("dd'/'mm"), t, fs), QStringLiteral("15/03"));
    QCOMPARE(rtl::FormatDateTime(QStringLiteral("dd/mm/yyyy"), QDateTime(QDate(2024, 3, 15), QTime(1, 2)), fs),
             QStringLiteral("15-03-2024"));
}

void TestDateTime::dateToStrAndDateTimeToStr_data()
{
    QTest::addColumn<double>("days");
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("time");
    QTest::addColumn<QString>("dateTime");
    QTest::newRow("with time") << at(2024, 3, 15, 8, 30, 5) << "15/03/2024" << "08:30:05" << "15/03/2024 08:30:05";
    QTest::newRow("midnight") << at(2024, 3, 15) << "15/03/2024" << "00:00:00" << "15/03/2024";
    // Five milliseconds are enough to make the time non-zero, so the time part is shown although
    // it reads 00:00:00.
    QTest::newRow("only milliseconds") << at(2024, 3, 15, 0, 0, 0, 5) << "15/03/2024" << "00:00:00" << "15/03/2024 00:00:00";
}

void TestDateTime::dateToStrAndDateTimeToStr()
{
    QFETCH(double, days);
    QFETCH(QString, date);
    QFETCH(QString, time);
    QFETCH(QString, dateTime);
    QCOMPARE(rtl::DateToStr(days, FormatSettings()), date);
    QCOMPARE(rtl::TimeToStr(days, FormatSettings()), time);
    QCOMPARE(rtl::DateTimeToStr(days, FormatSettings()), dateTime);
}

void TestDateTime::strToDate_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shortDateFormat");
    QTest::addColumn<QDate>("expected"); // invalid: not a date
    const int year = QDate::currentDate().year();
    const QString dmy = QStringLiteral("dd/mm/yyyy");
    QTest::newRow("full") << "15/03/2024" << dmy << QDate(2024, 3, 15);
    QTest::newRow("unpadded") << "1/2/2024" << dmy << QDate(2024, 2, 1);
    QTest::newRow("blanks") << " 15 / 03 / 2024 " << dmy << QDate(2024, 3, 15);
    // A missing year is filled in from today's date, so the expectation is computed and not
    // written out.
    QTest::newRow("no year") << "15/03" << dmy << QDate(year, 3, 15);
    QTest::newRow("two-digit year, this century") << "15/03/24" << dmy << QDate(2024, 3, 15);
    // The 50-year window: a two-digit year 50 years or more before this year is in the next century.
    const int old = (year - 40) % 100;
    // Going back 40 years stays inside the window whatever the current year. In 2025, for example,
    // 1985 is written as 85 and must come back as 1985. The padding keeps two digits when the
    // remainder is below 10.
    QTest::newRow("two-digit year, window") << QStringLiteral("15/03/%1").arg(old, 2, 10, QLatin1Char('0')) << dmy
                                           << QDate(year - 40, 3, 15);
    QTest::newRow("month first") << "03/15/2024" << "mm/dd/yyyy" << QDate(2024, 3, 15);
    QTest::newRow("year first") << "2024/03/15" << "yyyy/mm/dd" << QDate(2024, 3, 15);
    QTest::newRow("no such day") << "31/02/2024" << dmy << QDate();
    QTest::newRow("month 13") << "15/13/2024" << dmy << QDate();
    QTest::newRow("wrong separator") << "15-03-2024" << dmy << QDate();
    QTest::newRow("with time") << "15/03/2024 10:00" << dmy << QDate();
    QTest::newRow("empty") << "" << dmy << QDate();
    QTest::newRow("letters") << "abc" << dmy << QDate();
    QTest::newRow("five-digit year") << "15/03/20245" << dmy << QDate();
}

void TestDateTime::strToDate()
{
    QFETCH(QString, text);
    QFETCH(QString, shortDateFormat);
    QFETCH(QDate, expected);
    FormatSettings fs;
    fs.ShortDateFormat = shortDateFormat;
    double days = -1;
    // The validity of the expected date doubles as the expected return value, so a rejected row
    // needs just an empty QDate.
    QCOMPARE(rtl::TryStrToDate(text, days, fs), expected.isValid());
    if (expected.isValid()) {
        QCOMPARE(days, rtl::toDays(expected));
        QCOMPARE(rtl::StrToDate(text, fs), rtl::toDays(expected));
    } else {
        // The try block is written out because the message is checked as well as the type. It must
        // quote the input unchanged, blanks and all; QFAIL leaves the function if nothing is
        // thrown.
        try {
            rtl::StrToDate(text, fs);
            QFAIL("no exception");
        } catch (const rtl::EConvertError &e) {
            QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("'%1' is not a valid date").arg(text));
        }
    }
}

// Runs the tests without creating an application object. The .moc include after it is needed
// because the Q_OBJECT class is defined in this source file.
QTEST_APPLESS_MAIN(TestDateTime)
#include "tst_datetime.moc"
