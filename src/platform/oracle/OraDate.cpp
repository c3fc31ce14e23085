/*
 * Converts between a date held as a double day count and its calendar parts, its text and its
 * truncated or rounded forms. The calendar functions split the value with splitDays, work on a
 * QDate plus milliseconds, and put the result together with joinDays. formatDate and parseDate
 * first have parseModel cut the format model into a list of elements, then walk that list once,
 * the one writing text and the other consuming it. Bad models, text or units end in an OracleError
 * with an ORA- message. parseDate also depends on sysdateDays, because date fields missing from
 * the input come from the current date.
 */
#include "OraDate.h"
#include "Oracle.h"

#include "platform/rtl/DateTime.h"

#include <QVector>

#include <cmath>
#include <cstdlib>

namespace oracle::detail {

namespace {

const qint64 MsPerDay = 86400000;

// Day 0 of the day count, as a Julian day number. Both splitDays and joinDays use it, so the two
// stay inverse to each other only while they share this base.
qint64 baseJulian()
{
    static const qint64 b = QDate(1899, 12, 30).toJulianDay();
    return b;
}

[[noreturn]] void fail(const char *msg)
{
    throw OracleError(msg);
}

// Indexed by month - 1. The accented names are UTF-8 bytes and must go through QString::fromUtf8;
// formatDate prints from these tables and matchMonth reads with them.
const char *const MonthsPt[12] = {"JANEIRO", "FEVEREIRO", "MARÇO", "ABRIL", "MAIO", "JUNHO",
                                  "JULHO", "AGOSTO", "SETEMBRO", "OUTUBRO", "NOVEMBRO", "DEZEMBRO"};
const char *const MonAbbrPt[12] = {"JAN", "FEV", "MAR", "ABR", "MAI", "JUN",
                                   "JUL", "AGO", "SET", "OUT", "NOV", "DEZ"};
// English names serve input only: matchMonth tries them after the Portuguese ones, while
// formatDate never prints them.
const char *const MonthsEn[12] = {"JANUARY", "FEBRUARY", "MARCH", "APRIL", "MAY", "JUNE",
                                  "JULY", "AUGUST", "SEPTEMBER", "OCTOBER", "NOVEMBER", "DECEMBER"};
const char *const MonAbbrEn[12] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                   "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
// index 0 = Sunday
const char *const DaysPt[7] = {"DOMINGO", "SEGUNDA-FEIRA", "TERÇA-FEIRA", "QUARTA-FEIRA",
                               "QUINTA-FEIRA", "SEXTA-FEIRA", "SÁBADO"};
const char *const DyPt[7] = {"DOM", "SEG", "TER", "QUA", "QUI", "SEX", "SÁB"};
// Widths of the longest names, FEVEREIRO with 9 letters and SEGUNDA-FEIRA with 13. formatDate pads
// MONTH and DAY to them unless FM is on, so columns line up.
const int MonthPad = 9, DayPad = 13;

// One value per model element. AM stands for both AM and PM in a model, and AMDOT for both dotted
// forms, since the hour and not the model decides which half is printed.
enum class E {
    Literal, YYYY, YYY, YY, Y, RRRR, RR, MONTH, MON, MM, DDD, DD, D, DAY, DY,
    HH24, HH12, HH, MI, SSSSS, SS, AM, AMDOT, Q, WW, W, J, FM, FX
};

struct Elem {
    E type;
    QString text; // literal text, or the element as written (its letter case)
};

// One row of the lookup table for parseModel: the upper-case spelling and the element it yields.
// Several spellings may share an element, as AM and PM do.
struct Pattern {
    const char *name;
    E type;
};
// Longest first where prefixes collide.
const Pattern Patterns[] = {
    {"YYYY", E::YYYY}, {"YYY", E::YYY}, {"YY", E::YY}, {"Y", E::Y},
    {"RRRR", E::RRRR}, {"RR", E::RR},
    {"MONTH", E::MONTH}, {"MON", E::MON}, {"MM", E::MM}, {"MI", E::MI},
    {"DDD", E::DDD}, {"DD", E::DD}, {"DAY", E::DAY}, {"DY", E::DY}, {"D", E::D},
    {"HH24", E::HH24}, {"HH12", E::HH12}, {"HH", E::HH},
    {"SSSSS", E::SSSSS}, {"SS", E::SS},
    {"A.M.", E::AMDOT}, {"P.M.", E::AMDOT}, {"AM", E::AM}, {"PM", E::AM},
    {"Q", E::Q}, {"WW", E::WW}, {"W", E::W}, {"J", E::J}, {"FM", E::FM}, {"FX", E::FX},
};

// Cuts a model into elements from left to right, matching against an upper-case copy but storing
// the text as written, because applyCase needs its letter case. "DD/MM" gives DD, the literal "/",
// MM. Quoted text becomes one literal without its quotes; other characters that are neither letter
// nor digit become literals of one character.
QVector<Elem> parseModel(const QString &model)
{
    QVector<Elem> out;
    const QString up = model.toUpper();
    int p = 0;
    const int n = int(model.size());
    while (p < n) {
        const QChar c = model[p];
        if (c == QLatin1Char('"')) {
            // An opening quote without a partner makes the whole model invalid. An empty pair of
            // quotes is accepted and yields an empty literal.
            const int close = int(model.indexOf(QLatin1Char('"'), p + 1));
            if (close < 0)
                fail("ORA-01821: formato de data não reconhecido");
            out.push_back({E::Literal, model.mid(p + 1, close - p - 1)});
            p = close + 1;
            continue;
        }
        if (!c.isLetterOrNumber()) {
            out.push_back({E::Literal, QString(c)});
            ++p;
            continue;
        }
        bool matched = false;
        // The first hit wins, so the table order decides: with Y ahead of YYYY, a four-letter year
        // would be read as four separate one-digit years.
        for (const Pattern &pt : Patterns) {
            const int len = int(qstrlen(pt.name));
            if (QStringView(up).mid(p, len) == QLatin1String(pt.name)) {
                out.push_back({pt.type, model.mid(p, len)});
                p += len;
                matched = true;
                break;
            }
        }
        // Letters and digits must belong to a known element; plain words are accepted only inside
        // quotes.
        if (!matched)
            throw OracleError(QStringLiteral("ORA-01821: formato de data não reconhecido (%1)").arg(model).toStdString());
    }
    return out;
}

// Letter case of a name element follows the element as written: MON, Mon, mon.
QString applyCase(const QString &name, const QString &elemText)
{
    // The first letter alone settles the all-lower case: "mon" gives "jan".
    if (elemText.isEmpty() || elemText[0].isLower())
        return name.toLower();
    // An upper-case first and lower-case second letter gives a capitalised name: "Month" turns
    // MARÇO into "Março". A one-letter element cannot show this and keeps upper case.
    if (elemText.size() > 1 && elemText[1].isLower())
        return name.left(1) + name.mid(1).toLower();
    return name;
}

// Pads with zeros to at least the given width, or not at all under FM: 7 with width 2 gives "07",
// and "7" with fm. The width never cuts a longer number.
QString num(qint64 v, int width, bool fm)
{
    return fm ? QString::number(v) : QStringLiteral("%1").arg(v, width, 10, QLatin1Char('0'));
}

int sundayBasedDow(const QDate &d)
{
    return d.dayOfWeek() % 7; // Qt: Monday=1 .. Sunday=7 -> Sunday=0
}

// Reads up to maxWidth ASCII digits, moves pos past them and reports how many there were. The
// width limit lets models without separators work: for YYYYMMDD, "20240131" splits into 2024, 01
// and 31. Callers pass at most 7, which keeps v within int. At least one digit is required,
// otherwise it throws.
int readDigits(const QString &t, int &pos, int maxWidth, int &count)
{
    int v = 0;
    count = 0;
    while (pos < t.size() && count < maxWidth && t[pos].unicode() >= '0' && t[pos].unicode() <= '9') {
        v = v * 10 + (t[pos].unicode() - '0');
        ++pos;
        ++count;
    }
    if (count == 0)
        fail("ORA-01858: foi encontrado um caractere não-numérico onde se esperava um numérico");
    return v;
}

// Decomposes each accented letter into base letter plus mark, drops the marks and upper-cases the
// rest, so "março", "MARÇO" and "marco" compare equal.
QString stripAccents(const QString &s)
{
    QString d = s.normalized(QString::NormalizationForm_D);
    QString out;
    for (QChar c : d)
        if (c.category() != QChar::Mark_NonSpacing)
            out.append(c);
    return out.toUpper();
}

// Matches the longest month name at pos (Portuguese or English, full or abbreviated).
int matchMonth(const QString &t, int &pos)
{
    // A precomposed accented letter strips to one letter, so a length measured on the stripped
    // text can also be used to advance pos in the original.
    const QString rest = stripAccents(t.mid(pos));
    int best = -1, bestLen = 0;
    auto tryList = [&](const char *const *names) {
        for (int i = 0; i < 12; ++i) {
            const QString nm = stripAccents(QString::fromUtf8(names[i]));
            // Keeping the longest hit matters because abbreviations are prefixes of full names:
            // for "JANEIRO" a stop at "JAN" would leave "EIRO" to break the next element. On equal
            // length the earlier list stays.
            if (rest.startsWith(nm) && nm.size() > bestLen) {
                best = i;
                bestLen = int(nm.size());
            }
        }
    };
    tryList(MonthsPt);
    tryList(MonAbbrPt);
    tryList(MonthsEn);
    tryList(MonAbbrEn);
    if (best < 0)
        fail("ORA-01843: não é um mês válido");
    pos += bestLen;
    return best + 1;
}

// Moves pos past a weekday name, taking the longest match among the Portuguese and English full
// and short forms. The weekday itself is not returned, so it has no influence on the parsed date.
void skipDayName(const QString &t, int &pos)
{
    const QString rest = stripAccents(t.mid(pos));
    int bestLen = 0;
    static const char *const DaysEn[7] = {"SUNDAY", "MONDAY", "TUESDAY", "WEDNESDAY", "THURSDAY", "FRIDAY", "SATURDAY"};
    for (int i = 0; i < 7; ++i) {
        for (const char *nm : {DaysPt[i], DyPt[i], DaysEn[i]}) {
            const QString s = stripAccents(QString::fromUtf8(nm));
            if (rest.startsWith(s) && s.size() > bestLen)
                bestLen = int(s.size());
        }
        // English short names are the first three letters of the full ones: MONDAY gives MON.
        const QString en3 = QString::fromLatin1(DaysEn[i]).left(3);
        if (rest.startsWith(en3) && 3 > bestLen)
            bestLen = 3;
    }
    if (bestLen == 0)
        fail("ORA-01846: não é um dia da semana válido");
    pos += bestLen;
}

} // namespace

// Splits a day count into calendar date and milliseconds since midnight. Rounding down, not toward
// zero, keeps the time positive before the base date: -0.25 becomes day -1 plus 0.75, which is
// 1899-12-29 18:00.
DateParts splitDays(double days)
{
    const double whole = std::floor(days);
    // Rounding to the nearest millisecond absorbs the error of the binary fraction. Cutting off
    // instead could turn 08:00:00 into 07:59:59.999, and formatDate would then print the wrong
    // second.
    qint64 ms = std::llround((days - whole) * double(MsPerDay));
    qint64 d = qint64(whole);
    // A fraction just below 1 can round up to 86400000 ms, which is no time of day; it is carried
    // into the next date, so msecs stays between 0 and 86399999.
    if (ms >= MsPerDay) {
        ms -= MsPerDay;
        ++d;
    }
    return {QDate::fromJulianDay(baseJulian() + d), ms};
}

// Inverse of splitDays. The milliseconds are simply added as a fraction, so noon on day 10 gives
// 10.5. The date must be valid, since its Julian day number is used unchecked.
double joinDays(const QDate &date, qint64 msecs)
{
    return double(date.toJulianDay() - baseJulian()) + double(msecs) / double(MsPerDay);
}

double daysFromDateTime(const QDateTime &dt)
{
    return rtl::toDays(dt);
}

double daysFromDate(const QDate &d)
{
    return joinDays(d, 0);
}

QDateTime dateTimeFromDays(double days)
{
    return rtl::fromDays(days);
}

// Current local time as a day count, shifted by the configured offset. The variable is read on
// each call, so a change within the process takes effect at once.
double sysdateDays()
{
    QDateTime now = QDateTime::currentDateTime();
    // An unset or empty variable, or text that is not a number, leaves the clock unshifted.
    // Fractions count: "-1.5" moves it back by 1500 ms.
    if (const char *off = std::getenv("DRAVO_DB_CLOCK_OFFSET"); off && *off) {
        bool ok = false;
        const double secs = QString::fromLatin1(off).trimmed().toDouble(&ok);
        if (ok)
            now = now.addMSecs(qint64(std::llround(secs * 1000.0)));
    }
    // Oracle DATE has whole seconds.
    const QDateTime local = now.toLocalTime();
    // The integer division cuts the milliseconds only after the offset has been added, so a
    // fractional offset can still move the result into another second.
    const qint64 ms = local.time().msecsSinceStartOfDay() / 1000 * 1000;
    return joinDays(local.date(), ms);
}

// Guesses from the letters whether a model is meant for a date or for a number. Quoted text goes
// first, because its letters say nothing about the kind of model.
bool looksLikeDateModel(const QString &model)
{
    QString m = model.toUpper();
    // drop quoted text
    for (int a = int(m.indexOf(QLatin1Char('"'))); a >= 0; a = int(m.indexOf(QLatin1Char('"')))) {
        const int b = int(m.indexOf(QLatin1Char('"'), a + 1));
        // With no closing quote, everything from the opening quote on is removed, which also
        // ensures that the loop ends.
        m.remove(a, b < 0 ? m.size() - a : b - a + 1);
    }
    // MI and a single D or S are not listed, because number models use them too: "9G999D99MI" must
    // not count as a date. "HH24:MI" is still recognised by its H.
    static const char *const Marks[] = {"Y", "H", "SS", "DD", "MM", "MON", "DAY", "DY", "RR",
                                        "AM", "PM", "J", "Q", "W", "/", ":", "-"};
    for (const char *k : Marks)
        if (m.contains(QLatin1String(k)))
            return true;
    // A model that is nothing but D is taken as the day of the week, although D inside a longer
    // model may be a decimal mark.
    return m == QLatin1String("D");
}

// Writes the date by walking the model's elements. The value is split once up front, so all
// elements describe the same instant.
QString formatDate(double days, const QString &model)
{
    const QVector<Elem> elems = parseModel(model);
    const DateParts p = splitDays(days);
    const QDate d = p.date;
    // Milliseconds are dropped, not rounded, so 23:59:59.900 prints as 23:59:59 and cannot spill
    // into the next day.
    const qint64 secsOfDay = p.msecs / 1000;
    const int hh = int(secsOfDay / 3600), mi = int(secsOfDay / 60 % 60), ss = int(secsOfDay % 60);
    bool fm = false;
    QString out;
    for (const Elem &e : elems) {
        switch (e.type) {
        case E::Literal: out += e.text; break;
        case E::YYYY:
        case E::RRRR: out += num(d.year(), 4, fm); break;
        case E::YYY: out += num(d.year() % 1000, 3, fm); break;
        case E::YY:
        case E::RR: out += num(d.year() % 100, 2, fm); break;
        case E::Y: out += num(d.year() % 10, 1, fm); break;
        case E::MM: out += num(d.month(), 2, fm); break;
        case E::MON: out += applyCase(QString::fromUtf8(MonAbbrPt[d.month() - 1]), e.text); break;
        case E::MONTH: {
            QString s = applyCase(QString::fromUtf8(MonthsPt[d.month() - 1]), e.text);
            // Padding comes after the case change and is left out under FM: MAIO is followed by
            // five blanks, with FM by none.
            out += fm ? s : s.leftJustified(MonthPad, QLatin1Char(' '));
            break;
        }
        case E::DD: out += num(d.day(), 2, fm); break;
        case E::DDD: out += num(d.dayOfYear(), 3, fm); break;
        case E::D: out += QString::number(sundayBasedDow(d) + 1); break;
        case E::DAY: {
            QString s = applyCase(QString::fromUtf8(DaysPt[sundayBasedDow(d)]), e.text);
            out += fm ? s : s.leftJustified(DayPad, QLatin1Char(' '));
            break;
        }
        case E::DY: out += applyCase(QString::fromUtf8(DyPt[sundayBasedDow(d)]), e.text); break;
        case E::HH24: out += num(hh, 2, fm); break;
        case E::HH:
        // Hours 0 and 12 both print as 12 and hour 13 as 01; the AM or PM element tells the halves
        // apart.
        case E::HH12: out += num(hh % 12 == 0 ? 12 : hh % 12, 2, fm); break;
        case E::MI: out += num(mi, 2, fm); break;
        case E::SS: out += num(ss, 2, fm); break;
        case E::SSSSS: out += num(secsOfDay, 5, fm); break;
        case E::AM: out += applyCase(hh < 12 ? QStringLiteral("AM") : QStringLiteral("PM"), e.text); break;
        case E::AMDOT: out += applyCase(hh < 12 ? QStringLiteral("A.M.") : QStringLiteral("P.M."), e.text); break;
        case E::Q: out += QString::number((d.month() - 1) / 3 + 1); break;
        // Week 1 is days 1 to 7 of the year whatever their weekday: day 8 gives 7 / 7 + 1 = 2. W
        // counts the same way within the month.
        case E::WW: out += num((d.dayOfYear() - 1) / 7 + 1, 2, fm); break;
        case E::W: out += QString::number((d.day() - 1) / 7 + 1); break;
        case E::J: out += num(d.toJulianDay(), 7, fm); break;
        // FM is a switch, not a prefix: it affects the elements after it until the next FM turns
        // it off again.
        case E::FM: fm = !fm; break;
        case E::FX: break;
        }
    }
    return out;
}

// Reads text under a model and returns the day count. Fields start from defaults, the elements
// overwrite them in model order, and range checks follow once everything is read, because AM or PM
// may come after the hour it changes.
double parseDate(const QString &textIn, const QString &modelIn)
{
    const QString model = modelIn.isEmpty() ? QStringLiteral("DD/MM/YYYY HH24:MI:SS") : modelIn;
    const QVector<Elem> elems = parseModel(model);
    const QString t = textIn;
    // Taken once, so that the defaults and the century rules agree even if midnight passes during
    // the call. It comes from sysdateDays and therefore includes the clock offset.
    const QDate today = splitDays(sysdateDays()).date;
    // Without date elements the result falls on the first day of the current month; "10:30" under
    // HH24:MI gives that day at 10:30.
    int year = today.year(), month = today.month(), day = 1;
    int hour = 0, minute = 0, second = 0, doy = -1;
    qint64 julian = -1;
    int meridian = 0; // 0 none, 1 AM, 2 PM
    bool h12 = false;
    int pos = 0;
    // Picks the century that puts a two-digit year near the present. With a current year of 2024,
    // 30 becomes 2030 and 75 becomes 1975; with 2060, 30 becomes 2130 and 75 becomes 2075.
    auto rrYear = [&](int yy) {
        const int cur = today.year();
        const int century = cur / 100 * 100;
        const int curYY = cur % 100;
        if (curYY < 50)
            return yy < 50 ? century + yy : century - 100 + yy;
        return yy < 50 ? century + 100 + yy : century + yy;
    };
    for (const Elem &e : elems) {
        if (e.type == E::FM || e.type == E::FX)
            continue;
        if (e.type == E::Literal) {
            // Oracle matches separators loosely: any run of punctuation and blanks.
            while (pos < t.size() && !t[pos].isLetterOrNumber())
                ++pos;
            continue;
        }
        // Blanks are allowed before any element, which lets the padding that formatDate puts after
        // month and day names be read back.
        while (pos < t.size() && t[pos] == QLatin1Char(' '))
            ++pos;
        if (pos >= t.size())
            break; // the input ended early: the rest takes its defaults
        int cnt = 0;
        switch (e.type) {
        case E::YYYY: year = readDigits(t, pos, 4, cnt); break;
        // The number of digits typed decides, not the value: "24" goes through rrYear, while
        // "0024" is taken as the year 24.
        case E::RRRR: year = readDigits(t, pos, 4, cnt); if (cnt <= 2) year = rrYear(year); break;
        // Short years without the RR rule borrow the missing leading digits from the current year:
        // in 2024, YYY with "023" gives 2023 and Y with "7" gives 2027.
        case E::YYY: year = today.year() / 1000 * 1000 + readDigits(t, pos, 3, cnt); break;
        case E::YY: year = today.year() / 100 * 100 + readDigits(t, pos, 2, cnt); break;
        case E::Y: year = today.year() / 10 * 10 + readDigits(t, pos, 1, cnt); break;
        case E::RR: year = readDigits(t, pos, 4, cnt); if (cnt <= 2) year = rrYear(year); break;
        case E::MM: month = readDigits(t, pos, 2, cnt); break;
        case E::MON:
        case E::MONTH: month = matchMonth(t, pos); break;
        case E::DD: day = readDigits(t, pos, 2, cnt); break;
        case E::DDD: doy = readDigits(t, pos, 3, cnt); break;
        // The digits have to be consumed so that later elements line up, but the value is not
        // used. Q, WW and W are treated the same way.
        case E::D: readDigits(t, pos, 1, cnt); break;
        case E::DAY:
        case E::DY: skipDayName(t, pos); break;
        case E::HH24: hour = readDigits(t, pos, 2, cnt); break;
        case E::HH:
        case E::HH12: hour = readDigits(t, pos, 2, cnt); h12 = true; break;
        case E::MI: minute = readDigits(t, pos, 2, cnt); break;
        case E::SS: second = readDigits(t, pos, 2, cnt); break;
        // Seconds since midnight replace hour, minute and second together: 45296 gives 12:34:56.
        case E::SSSSS: {
            const int s = readDigits(t, pos, 5, cnt);
            if (s >= 86400)
                fail("ORA-01853: os segundos no dia devem estar entre 0 e 86399");
            hour = s / 3600; minute = s / 60 % 60; second = s % 60;
            break;
        }
        case E::AM:
        case E::AMDOT: {
            const QString rest = t.mid(pos).toUpper();
            // The text decides between morning and afternoon, whichever form the model names: a
            // model with AM also accepts "p.m.".
            for (const char *k : {"A.M.", "P.M.", "AM", "PM"}) {
                if (rest.startsWith(QLatin1String(k))) {
                    meridian = k[0] == 'A' ? 1 : 2;
                    pos += int(qstrlen(k));
                    break;
                }
            }
            if (!meridian)
                fail("ORA-01855: AM/A.M. ou PM/P.M. obrigatório");
            break;
        }
        case E::Q: readDigits(t, pos, 1, cnt); break;
        case E::WW: readDigits(t, pos, 2, cnt); break;
        case E::W: readDigits(t, pos, 1, cnt); break;
        case E::J: julian = readDigits(t, pos, 7, cnt); break;
        default: break;
        }
    }
    while (pos < t.size() && t[pos].isSpace())
        ++pos;
    // Anything but white space left over means the text is longer than the model, which is an
    // error; text that is too short is accepted.
    if (pos < t.size())
        fail("ORA-01830: a imagem do formato de data termina antes de converter toda a string de entrada");
    // h12 is set only when a 12-hour element was really read, so input that stops after the date
    // keeps hour 0 and passes.
    if (h12 || meridian) {
        if (hour < 1 || hour > 12)
            fail("ORA-01849: a hora deve estar entre 1 e 12");
        // 12 is the special case at both ends: 7 PM becomes 19, 12 PM stays 12, and 12 AM, or 12
        // without a marker, becomes 0.
        if (meridian == 2 && hour != 12)
            hour += 12;
        else if (meridian != 2 && hour == 12)
            hour = 0;
    }
    if (hour > 23)
        fail("ORA-01850: a hora deve estar entre 0 e 23");
    if (minute > 59)
        fail("ORA-01851: os minutos devem estar entre 0 e 59");
    if (second > 59)
        fail("ORA-01852: os segundos devem estar entre 0 e 59");
    QDate date;
    // A Julian day overrides every other date field, and a day of the year overrides month and
    // day. The time fields are added in either case.
    if (julian >= 0) {
        date = QDate::fromJulianDay(julian);
    } else if (doy > 0) {
        if (doy > QDate(year, 1, 1).daysInYear())
            fail("ORA-01848: o dia do ano deve estar entre 1 e 365 (366 para ano bissexto)");
        date = QDate(year, 1, 1).addDays(doy - 1);
    } else {
        if (month < 1 || month > 12)
            fail("ORA-01843: não é um mês válido");
        if (year == 0)
            fail("ORA-01841: o ano (completo) deve estar entre -4713 e +9999, e não ser 0");
        // The month must have been checked before this point, since the length of the month is
        // taken from it: 29 February passes only in a leap year.
        if (day < 1 || day > QDate(year, month, 1).daysInMonth())
            fail("ORA-01847: o dia do mês deve estar entre 1 e o último dia do mês");
        date = QDate(year, month, day);
    }
    // The hour is widened to 64 bits first, so the sum of seconds and the step to milliseconds are
    // also computed in 64 bits.
    return joinDays(date, (qint64(hour) * 3600 + minute * 60 + second) * 1000);
}

// Cuts a date down to the start of the unit named by fmtIn, ignoring case and outer blanks. The
// format is a single unit, not a model: it is compared as a whole and parseModel is not involved.
// An empty format means the day.
double truncDate(double days, const QString &fmtIn)
{
    const QString f = fmtIn.trimmed().toUpper();
    const DateParts p = splitDays(days);
    const QDate d = p.date;
    if (f.isEmpty() || f == QLatin1String("DD") || f == QLatin1String("DDD") || f == QLatin1String("J"))
        return joinDays(d, 0);
    if (f == QLatin1String("MM") || f == QLatin1String("MON") || f == QLatin1String("MONTH") || f == QLatin1String("RM"))
        return joinDays(QDate(d.year(), d.month(), 1), 0);
    if (f == QLatin1String("YYYY") || f == QLatin1String("YYY") || f == QLatin1String("YY") || f == QLatin1String("Y") ||
        f == QLatin1String("YEAR") || f == QLatin1String("SYYYY") || f == QLatin1String("SYEAR") ||
        f == QLatin1String("RRRR") || f == QLatin1String("RR"))
        return joinDays(QDate(d.year(), 1, 1), 0);
    // First month of the quarter: August gives 7 / 3 * 3 + 1 = 7, so 1 July.
    if (f == QLatin1String("Q"))
        return joinDays(QDate(d.year(), (d.month() - 1) / 3 * 3 + 1, 1), 0);
    if (f == QLatin1String("HH") || f == QLatin1String("HH12") || f == QLatin1String("HH24"))
        return joinDays(d, p.msecs / 3600000 * 3600000);
    if (f == QLatin1String("MI"))
        return joinDays(d, p.msecs / 60000 * 60000);
    // Goes back to Sunday, which is 0 in sundayBasedDow; a Sunday stays where it is.
    if (f == QLatin1String("D") || f == QLatin1String("DY") || f == QLatin1String("DAY"))
        return joinDays(d.addDays(-sundayBasedDow(d)), 0);
    // Goes back to Monday: a Wednesday is day 3 in Qt, so 1 - 3 moves two days back.
    if (f == QLatin1String("IW"))
        return joinDays(d.addDays(1 - d.dayOfWeek()), 0);
    // Goes back to the weekday on which the year began: day 20 gives 19 / 7 * 7 = 14, so 15
    // January. W below does the same from the first of the month.
    if (f == QLatin1String("WW"))
        return joinDays(QDate(d.year(), 1, 1).addDays((d.dayOfYear() - 1) / 7 * 7), 0);
    if (f == QLatin1String("W"))
        return joinDays(QDate(d.year(), d.month(), 1).addDays((d.day() - 1) / 7 * 7), 0);
    throw OracleError(QStringLiteral("ORA-01898: muitos especificadores de precisão (%1)").arg(fmtIn).toStdString());
}

// Moves to the nearer start of a unit, with the halfway point going up: noon for days, the 16th
// for months, July for years. Formats not handled here are passed to truncDate, which also raises
// the error for an unknown one.
double roundDate(double days, const QString &fmtIn)
{
    const QString f = fmtIn.trimmed().toUpper();
    const DateParts p = splitDays(days);
    const QDate d = p.date;
    if (f.isEmpty() || f == QLatin1String("DD") || f == QLatin1String("DDD") || f == QLatin1String("J"))
        return joinDays(p.msecs >= MsPerDay / 2 ? d.addDays(1) : d, 0);
    if (f == QLatin1String("MM") || f == QLatin1String("MON") || f == QLatin1String("MONTH")) {
        const QDate first(d.year(), d.month(), 1);
        return joinDays(d.day() >= 16 ? first.addMonths(1) : first, 0);
    }
    if (f == QLatin1String("YYYY") || f == QLatin1String("YYY") || f == QLatin1String("YY") || f == QLatin1String("Y") ||
        f == QLatin1String("YEAR") || f == QLatin1String("RRRR") || f == QLatin1String("RR")) {
        const QDate first(d.year(), 1, 1);
        return joinDays(d.month() >= 7 ? first.addYears(1) : first, 0);
    }
    // Adding half an hour before the integer division rounds to the nearest hour. 23:30 gives 24,
    // and 24 / 24.0 adds a full day, so the result is midnight of the next date.
    if (f == QLatin1String("HH") || f == QLatin1String("HH12") || f == QLatin1String("HH24"))
        return joinDays(d, 0) + double((p.msecs + 1800000) / 3600000) / 24.0;
    if (f == QLatin1String("MI"))
        return joinDays(d, 0) + double((p.msecs + 30000) / 60000) / 1440.0;
    return truncDate(days, fmtIn);
}

// Shifts by calendar months, backwards if months is negative, and keeps the time of day. The last
// day of a month maps to the last day of the target month: 28 February 2023 plus 1 gives 31 March.
// Other days are only capped, so 30 January 2023 plus 1 gives 28 February.
double addMonths(double days, qint64 months)
{
    const DateParts p = splitDays(days);
    const QDate d = p.date;
    // Months counted from year 0 with January as 0, so that adding needs no carry between month
    // and year.
    const qint64 total = qint64(d.year()) * 12 + (d.month() - 1) + months;
    // Integer division in C++ rounds toward zero, so negative totals are shifted by 11 to round
    // down. For -1 this gives year -1 and month 12, and m always stays within 1 to 12.
    const int y = int(total >= 0 ? total / 12 : (total - 11) / 12);
    const int m = int(total - qint64(y) * 12) + 1;
    const int dim = QDate(y, m, 1).daysInMonth();
    const bool lastOfSource = d.day() == d.daysInMonth();
    const int day = lastOfSource ? dim : std::min(d.day(), dim);
    return joinDays(QDate(y, m, day), p.msecs);
}

// Difference a - b in months, negative when a is earlier. Equal day numbers, or two month ends
// such as 31 March and 28 February 2023, give a whole number and the time of day is ignored.
double monthsBetween(double a, double b)
{
    const DateParts pa = splitDays(a), pb = splitDays(b);
    const QDate da = pa.date, db = pb.date;
    const double months = double((da.year() - db.year()) * 12 + (da.month() - db.month()));
    const bool bothLast = da.day() == da.daysInMonth() && db.day() == db.daysInMonth();
    if (da.day() == db.day() || bothLast)
        return months;
    // The remainder is counted against a fixed month of 31 days: 15 March against 1 February gives
    // 1 + 14 / 31, about 1.45. A negative day difference reduces the whole months.
    return months + (double(da.day() - db.day()) + double(pa.msecs - pb.msecs) / double(MsPerDay)) / 31.0;
}

// Moves to the last day of the same month and leaves the time of day as it was.
double lastDay(double days)
{
    const DateParts p = splitDays(days);
    return joinDays(QDate(p.date.year(), p.date.month(), p.date.daysInMonth()), p.msecs);
}

// Returns one field of the date as a number. Case does not matter, but outer blanks are not
// trimmed, so the caller has to pass the bare field name.
double extractPart(const QString &part, double days)
{
    const DateParts p = splitDays(days);
    const QString f = part.toUpper();
    if (f == QLatin1String("YEAR")) return p.date.year();
    if (f == QLatin1String("MONTH")) return p.date.month();
    if (f == QLatin1String("DAY")) return p.date.day();
    if (f == QLatin1String("HOUR")) return double(p.msecs / 3600000);
    if (f == QLatin1String("MINUTE")) return double(p.msecs / 60000 % 60);
    // Seconds keep their milliseconds, unlike hour and minute, which are cut to whole numbers:
    // 01:02:03.5 gives 3.5.
    if (f == QLatin1String("SECOND")) return double(p.msecs % 60000) / 1000.0;
    throw OracleError(QStringLiteral("ORA-30076: campo de extração inválido: %1").arg(part).toStdString());
}

} // namespace oracle::detail
