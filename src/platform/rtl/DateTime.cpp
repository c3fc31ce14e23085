/*
 * Converts between Qt dates and day counts held in a double, and writes and reads those counts as
 * text. Formatting runs from FormatDateTime through split, which uses decode, to append, which
 * calls itself for specifiers that stand for a whole format. fromDays uses the same decode, so
 * both agree on the millisecond. Parsing takes the order of day, month and year from the
 * ShortDateFormat of the settings passed in.
 */
#include "DateTime.h"
#include "ConvertError.h"

#include <QTime>
#include <cmath>
#include <limits>

namespace rtl {

namespace {

constexpr qint64 MSecsPerDay = 86400000;

QDate baseDate() { return QDate(1899, 12, 30); }

// For negative days the fraction is subtracted, so it still reads as time of day: day -1 at 06:00
// is -1 - 0.25 = -1.25.
double combine(qint64 wholeDays, qint64 msOfDay)
{
    const double fraction = double(msOfDay) / double(MSecsPerDay);
    return wholeDays >= 0 ? double(wholeDays) + fraction : double(wholeDays) - fraction;
}

// Splits a day count as the original does: the whole value rounded to the millisecond, the
// date part truncated toward zero, the time of day from the absolute remainder.
bool decode(double days, QDate &d, int &msOfDay)
{
    // Must come before llround, which has no defined result for NaN or infinity; the size limit
    // also keeps the millisecond total well inside qint64.
    if (!std::isfinite(days) || std::fabs(days) > 3.0e6)
        return false;
    // Rounding the whole value before splitting lets a time that rounds up to midnight carry into
    // the day: 1.9999999999 becomes day 2 at 00:00, not day 1 at 24:00.
    const qint64 total = std::llround(days * double(MSecsPerDay));
    d = baseDate().addDays(total / MSecsPerDay);
    // For -1.25 the total is -108000000 ms: the division gives day -1, and the absolute remainder
    // 21600000 ms is 06:00.
    msOfDay = int((total < 0 ? -total : total) % MSecsPerDay);
    return d.isValid();
}

// The defaults are day zero at midnight, which is what split returns for a value decode refuses.
struct Parts {
    int year = 1899, month = 12, day = 30, dayOfWeek = 0; // dayOfWeek: 0 = Sunday
    int hour = 0, minute = 0, second = 0, msec = 0;
};

Parts split(double days)
{
    Parts p;
    QDate d;
    int ms = 0;
    if (!decode(days, d, ms))
        return p;
    p.year = d.year();
    p.month = d.month();
    p.day = d.day();
    // Qt numbers Monday 1 to Sunday 7; the remainder turns Sunday into 0, the index the day name
    // lists use.
    p.dayOfWeek = d.dayOfWeek() % 7;
    p.hour = ms / 3600000;
    p.minute = ms / 60000 % 60;
    p.second = ms / 1000 % 60;
    p.msec = ms % 1000;
    return p;
}

QString number(int n, int digits) { return QStringLiteral("%1").arg(n, digits, 10, QLatin1Char('0')); }

// Expands one pattern into out. The level grows with each nested format, so a ShortDateFormat that
// itself contains "ddddd" stops at level 2 instead of recursing without end.
void append(QString &out, const QString &pattern, const Parts &p, const FormatSettings &fs, int level)
{
    if (level >= 2) // the original stops expanding nested formats here as well
        return;
    QChar lastToken = u' ';
    const qsizetype n = pattern.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar starter = pattern[i];
        QChar token = starter.toUpper();
        qsizetype count = 1;
        // A run needs identical characters, case included: "dd" is one specifier, "dD" is two.
        while (i + count < n && pattern[i + count] == starter)
            ++count;
        if (token.unicode() >= 'A' && token.unicode() <= 'Z') {
            // Separators and quoted text leave lastToken alone, so in "hh:mm" the m still follows
            // h and means minutes. In "hh:ss mm" the last letter seen is s, so mm is the month.
            if (token == u'M' && lastToken == u'H')
                token = u'N';
            lastToken = token;
        }
        switch (token.unicode()) {
        case 'Y':
            out += count <= 2 ? number(p.year % 100, 2) : number(p.year, 4);
            break;
        case 'M':
            if (count <= 2)
                out += number(p.month, int(count));
            else
                out += (count == 3 ? fs.ShortMonthNames : fs.LongMonthNames).value(p.month - 1);
            break;
        case 'D':
            if (count <= 2)
                out += number(p.day, int(count));
            else if (count == 3)
                out += fs.ShortDayNames.value(p.dayOfWeek);
            else if (count == 4)
                out += fs.LongDayNames.value(p.dayOfWeek);
            else
                append(out, count == 5 ? fs.ShortDateFormat : fs.LongDateFormat, p, fs, level + 1);
            break;
        case 'H':
            // Extra letters add no width: "hhh" writes the same as "hh".
            out += number(p.hour, int(qMin<qsizetype>(count, 2)));
            break;
        case 'N':
            out += number(p.minute, int(qMin<qsizetype>(count, 2)));
            break;
        case 'S':
            out += number(p.second, int(qMin<qsizetype>(count, 2)));
            break;
        case 'Z':
            out += number(p.msec, int(qMin<qsizetype>(count, 3)));
            break;
        case 'T':
            append(out, count == 1 ? fs.ShortTimeFormat : fs.LongTimeFormat, p, fs, level + 1);
            break;
        case 'C':
            append(out, fs.ShortDateFormat, p, fs, level + 1);
            if (p.hour || p.minute || p.second || p.msec) {
                out += u' ';
                append(out, fs.LongTimeFormat, p, fs, level + 1);
            }
            break;
        case '/':
            out += QString(count, fs.DateSeparator);
            break;
        case ':':
            out += QString(count, fs.TimeSeparator);
            break;
        case '\'':
        case '"': {
            // Literal text up to the matching quote; quotes are never part of a run.
            qsizetype j = i + 1;
            while (j < n && pattern[j] != starter)
                ++j;
            out += pattern.mid(i + 1, j - i - 1);
            // An unclosed quote takes the rest of the pattern as text. The continue skips the i +=
            // count below, since i already stands past the literal.
            i = j < n ? j + 1 : n;
            continue;
        }
        default:
            out += QString(count, starter);
            break;
        }
        i += count;
    }
}

// The first d, m or y outside quotes decides, so "dd/mm/yyyy" gives 0. Quoted text is skipped
// because its letters are not specifiers; a format without these letters counts as MDY.
int dateOrder(const QString &shortDateFormat) // 0 = DMY, 1 = MDY, 2 = YMD
{
    bool quoted = false;
    QChar quote;
    for (const QChar c : shortDateFormat) {
        if (quoted) {
            if (c == quote)
                quoted = false;
            continue;
        }
        if (c == u'\'' || c == u'"') {
            quoted = true;
            quote = c;
            continue;
        }
        switch (c.toUpper().unicode()) {
        case 'D': return 0;
        case 'M': return 1;
        case 'Y': return 2;
        default: break;
        }
    }
    return 1;
}

} // namespace

double toDays(const QDateTime &dt)
{
    if (!dt.isValid())
        return 0.0;
    // Converted first so that date and time are both local; the days are then counted on the
    // calendar, not from elapsed hours, and clock changes do not shift the result.
    const QDateTime local = dt.toLocalTime();
    return combine(baseDate().daysTo(local.date()), local.time().msecsSinceStartOfDay());
}

double toDays(const QDate &d)
{
    return d.isValid() ? double(baseDate().daysTo(d)) : 0.0;
}

QDateTime fromDays(double days)
{
    QDate d;
    int ms = 0;
    if (!decode(days, d, ms))
        return QDateTime();
    return QDateTime(d, QTime::fromMSecsSinceStartOfDay(ms));
}

double now() { return toDays(QDateTime::currentDateTime()); }

double date() { return toDays(QDate::currentDate()); }

QString FormatDateTime(const QString &pattern, double days, const FormatSettings &fs)
{
    QString out;
    append(out, pattern.isEmpty() ? QStringLiteral("c") : pattern, split(days), fs, 0);
    return out;
}

QString FormatDateTime(const QString &pattern, const QDateTime &dt, const FormatSettings &fs)
{
    return FormatDateTime(pattern, toDays(dt), fs);
}

QString DateToStr(double days, const FormatSettings &fs) { return FormatDateTime(QStringLiteral("ddddd"), days, fs); }

QString TimeToStr(double days, const FormatSettings &fs) { return FormatDateTime(QStringLiteral("tt"), days, fs); }

QString DateTimeToStr(double days, const FormatSettings &fs) { return FormatDateTime(QStringLiteral("c"), days, fs); }

// Scans two or three numbers, then assigns them to day, month and year by dateOrder. On failure
// days keeps its previous value.
bool TryStrToDate(const QString &s, double &days, const FormatSettings &fs)
{
    const qsizetype n = s.size();
    qsizetype i = 0;
    auto skipBlanks = [&] {
        while (i < n && s[i] == u' ')
            ++i;
    };
    auto scanNumber = [&](int &value, int &digits) {
        skipBlanks();
        value = 0;
        digits = 0;
        // A fifth digit is left unread and fails the next check, so "01/02/20245" is refused.
        while (i < n && s[i].unicode() >= '0' && s[i].unicode() <= '9' && digits < 4) {
            value = value * 10 + (s[i].unicode() - '0');
            ++digits;
            ++i;
        }
        return digits > 0;
    };
    auto scanSeparator = [&] {
        skipBlanks();
        if (i < n && s[i] == fs.DateSeparator) {
            ++i;
            return true;
        }
        return false;
    };

    int n1 = 0, n2 = 0, n3 = 0, d1 = 0, d2 = 0, d3 = 0;
    if (!scanNumber(n1, d1) || !scanSeparator() || !scanNumber(n2, d2))
        return false;
    // Once a second separator is read, a third number is required: "05/03" passes, "05/03/" does
    // not.
    const bool threeParts = scanSeparator();
    if (threeParts && !scanNumber(n3, d3))
        return false;
    skipBlanks();
    if (i != n)
        return false;

    const int order = dateOrder(fs.ShortDateFormat);
    int y = 0, m = 0, d = 0, yearDigits = 0;
    if (threeParts) {
        switch (order) {
        case 0: d = n1; m = n2; y = n3; yearDigits = d3; break;
        case 1: m = n1; d = n2; y = n3; yearDigits = d3; break;
        default: y = n1; m = n2; d = n3; yearDigits = d1; break;
        }
    } else {
        // With two numbers the year is the current one, and a YMD format reads them as month then
        // day.
        y = QDate::currentDate().year();
        yearDigits = 4;
        if (order == 0) {
            d = n1;
            m = n2;
        } else {
            m = n1;
            d = n2;
        }
    }
    if (yearDigits <= 2) {
        // In 2024 with a window of 50 the base is 1974: "80" becomes 1980, while "30" becomes
        // 1930, lies below the base and moves to 2030. A window of 0 keeps the year in the current
        // century.
        const int centuryBase = QDate::currentDate().year() - fs.TwoDigitYearCenturyWindow;
        y += centuryBase / 100 * 100;
        if (fs.TwoDigitYearCenturyWindow > 0 && y < centuryBase)
            y += 100;
    }
    // QDate rejects days the month lacks, such as 31/02.
    const QDate result(y, m, d);
    if (y < 1 || !result.isValid())
        return false;
    days = toDays(result);
    return true;
}

double StrToDate(const QString &s, const FormatSettings &fs)
{
    double days = 0;
    if (!TryStrToDate(s, days, fs))
        throw EConvertError(QStringLiteral("'%1' is not a valid date").arg(s).toStdString());
    return days;
}

} // namespace rtl
