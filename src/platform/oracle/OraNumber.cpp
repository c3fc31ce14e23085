/*
 * Keeps decimal numbers as strings of digits, does rounding, comparison and remainder on them, and
 * turns them into text and back under number models. A Decimal is a sign, digits and a point
 * position, read as 0.DIGITS times ten to the power of point: 12.5 is digits 125 with point 2, and
 * 0.05 is digit 5 with point -1. Values built or changed here pass through normalise, and
 * comparison and text output rely on that form. formatNumber reads the model, rounds a copy, lays
 * out the digits and adds currency and sign; parseNumber strips what the model announces and hands
 * the rest to Decimal::parse.
 */
#include "OraNumber.h"
#include "Oracle.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace oracle::detail {

namespace {

[[noreturn]] void badNumberModel(const QString &model)
{
    throw OracleError(QStringLiteral("ORA-01481: modelo de formato de número inválido (%1)")
                          .arg(model).toStdString());
}

} // namespace

// Brings a value to its one canonical form: no zeros at either end, and zero as empty digits,
// point 0 and no minus sign. Leading zeros shift the point, trailing ones do not: 00120 with point
// 3 becomes 12 with point 1, still 1.2.
void Decimal::normalise()
{
    std::size_t lead = 0;
    while (lead < digits.size() && digits[lead] == '0')
        ++lead;
    if (lead) {
        digits.erase(0, lead);
        point -= int(lead);
    }
    while (!digits.empty() && digits.back() == '0')
        digits.pop_back();
    if (digits.empty()) {
        negative = false;
        point = 0;
    }
}

// Takes the digits from scientific notation, where one digit stands before the mark. NaN and the
// infinities become zero, just as 0 does.
Decimal Decimal::fromDouble(double v)
{
    Decimal d;
    if (v == 0 || !std::isfinite(v))
        return d;
    char buf[64];
    // 15 significant digits: the decimal value the double stands for.
    auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, 14);
    const char *p = buf;
    if (*p == '-') {
        d.negative = true;
        ++p;
    }
    for (; p < res.ptr && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9')
            d.digits.push_back(*p);
    int exp = 0;
    if (p < res.ptr && *p == 'e') {
        ++p;
        // std::from_chars does not accept a plus sign, so it has to be skipped; a minus sign is
        // accepted.
        if (*p == '+')
            ++p;
        std::from_chars(p, res.ptr, exp);
    }
    // The notation is D.DDD while the stored form is 0.DDDD, hence one more: 12.5 is 1.25e+01 and
    // gets point 2.
    d.point = exp + 1;
    d.normalise();
    return d;
}

// The point is the number of digits before trailing zeros are dropped: 1200 is stored as 12 with
// point 4.
Decimal Decimal::fromInt(qint64 v)
{
    Decimal d;
    if (v == 0)
        return d;
    d.negative = v < 0;
    // magnitude without overflow for INT64_MIN
    const quint64 m = d.negative ? quint64(0) - quint64(v) : quint64(v);
    d.digits = std::to_string(m);
    d.point = int(d.digits.size());
    d.normalise();
    return d;
}

// Reads an optional sign, digits with at most one decimal mark, and an optional exponent. Blanks
// around the number are ignored, but everything between them must be used up, otherwise there is
// no value. ".5" and "5." are both accepted; a sign or mark without digits is not.
std::optional<Decimal> Decimal::parse(QStringView text, QChar decimalChar)
{
    text = text.trimmed();
    Decimal d;
    qsizetype i = 0;
    const qsizetype n = text.size();
    if (i < n && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-'))) {
        d.negative = text[i] == QLatin1Char('-');
        ++i;
    }
    bool anyDigit = false, seenPoint = false;
    int intDigits = 0;
    for (; i < n; ++i) {
        const QChar c = text[i];
        // QChar::isDigit also accepts digits of other scripts, which could not be stored as a
        // plain char; the second test limits it to ASCII.
        if (c.isDigit() && c.unicode() < 128) {
            d.digits.push_back(char(c.unicode()));
            anyDigit = true;
            if (!seenPoint)
                ++intDigits;
        } else if (c == decimalChar && !seenPoint) {
            seenPoint = true;
        } else {
            break;
        }
    }
    if (!anyDigit)
        return std::nullopt;
    int exp = 0;
    if (i < n && (text[i] == QLatin1Char('e') || text[i] == QLatin1Char('E'))) {
        ++i;
        bool eneg = false;
        if (i < n && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-'))) {
            eneg = text[i] == QLatin1Char('-');
            ++i;
        }
        bool expDigit = false;
        for (; i < n && text[i].unicode() >= '0' && text[i].unicode() <= '9'; ++i) {
            exp = exp * 10 + (text[i].unicode() - '0');
            expDigit = true;
            // Checked after each digit, so a long exponent is rejected well before the int could
            // overflow.
            if (exp > 100000)
                return std::nullopt;
        }
        if (!expDigit)
            return std::nullopt;
        if (eneg)
            exp = -exp;
    }
    if (i != n)
        return std::nullopt;
    // "1.5E3" has one digit before the mark and exponent 3, so the digits 15 get point 4, which is
    // 1500.
    d.point = intDigits + exp;
    d.normalise();
    return d;
}

// Rounds half away from zero, working on the digits alone so that the sign plays no part. A
// negative count rounds to the left of the point: 1250 with -2 becomes 1300.
void Decimal::roundTo(int decimals)
{
    if (digits.empty())
        return;
    // Number of leading digits that survive. At or beyond the length there is nothing to cut.
    // Below zero, the first dropped place is a zero ahead of the stored digits, so the value is
    // less than half a unit and becomes zero.
    const long keep = long(point) + decimals;
    if (keep >= long(digits.size()))
        return;
    if (keep < 0) {
        *this = Decimal();
        return;
    }
    // With keep at 0 no digit survives, but the first one still decides: 0.6 rounded to 0 decimals
    // must become 1.
    const bool up = digits[std::size_t(keep)] >= '5';
    digits.resize(std::size_t(keep));
    if (up) {
        long i = keep - 1;
        while (i >= 0 && digits[std::size_t(i)] == '9') {
            digits[std::size_t(i)] = '0';
            --i;
        }
        // The carry ran through every digit, or there was none to carry into, so a new leading 1
        // is needed and the point moves: 9.96 to one decimal goes from 99 to 100 with point 2,
        // which is 10.
        if (i < 0) {
            digits.insert(digits.begin(), '1');
            ++point;
        } else {
            ++digits[std::size_t(i)];
        }
    }
    normalise();
}

// Drops digits without looking at them, so the result moves toward zero: -1.29 to one decimal is
// -1.2. Unlike in roundTo, keeping no digits is always zero.
void Decimal::truncateTo(int decimals)
{
    if (digits.empty())
        return;
    const long keep = long(point) + decimals;
    if (keep >= long(digits.size()))
        return;
    if (keep <= 0) {
        *this = Decimal();
        return;
    }
    digits.resize(std::size_t(keep));
    normalise();
}

// Digits before the point, with the zeros that normalise removed put back: 12 with point 4 gives
// "1200". Below 1 the result is empty, not "0", and formatNumber relies on that to leave those
// positions blank.
std::string Decimal::integerDigits() const
{
    if (point <= 0 || digits.empty())
        return {};
    std::string s = digits.substr(0, std::min<std::size_t>(std::size_t(point), digits.size()));
    if (int(s.size()) < point)
        s.append(std::size_t(point) - s.size(), '0');
    return s;
}

// Exactly n digits after the point, filled with zeros on both sides as needed: 0.05 with n = 3
// gives "050". Further digits are cut off, so a caller that wants rounding must call roundTo
// first.
std::string Decimal::fractionDigits(int n) const
{
    std::string s;
    s.reserve(std::size_t(std::max(n, 0)));
    for (int i = 0; i < n; ++i) {
        const long idx = long(point) + i;
        // A negative index is a zero between the point and the first stored digit, an index past
        // the end a zero after the last one.
        s.push_back(idx >= 0 && idx < long(digits.size()) ? digits[std::size_t(idx)] : '0');
    }
    return s;
}

int Decimal::fractionLength() const
{
    return std::max(0, int(digits.size()) - point);
}

// Writes the value as 0.DIGITSePOINT, for instance 0.125e2, and lets std::from_chars convert it,
// which does not depend on the locale.
double Decimal::toDouble() const
{
    if (digits.empty())
        return 0.0;
    std::string s = "0." + digits + "e" + std::to_string(point);
    double v = 0;
    std::from_chars(s.data(), s.data() + s.size(), v);
    return negative ? -v : v;
}

// True for whole numbers of at most 18 digits, a limit under which every value fits in 64 bits. It
// is a cautious test: some 19-digit values would fit but are refused.
bool Decimal::fitsInt64() const
{
    return int(digits.size()) <= point && point <= 18;
}

// Expects fitsInt64 to hold; otherwise a fraction is lost or the product can overflow. Positions
// past the stored digits count as the zeros that normalise dropped.
qint64 Decimal::toInt64() const
{
    qint64 v = 0;
    for (int i = 0; i < point; ++i)
        v = v * 10 + (i < int(digits.size()) ? digits[std::size_t(i)] - '0' : 0);
    return negative ? -v : v;
}

// Plain notation while the point lies within 40 places, otherwise scientific. The mark is a full
// stop whatever the NLS settings, and there is no zero before it: 0.05 gives ".05".
QString Decimal::toText() const
{
    if (digits.empty())
        return QStringLiteral("0");
    // Built by appending in place: GCC 12 at -O3 reports a false -Wrestrict on
    // `"." + std::string` temporaries.
    std::string s;
    if (negative)
        s.push_back('-');
    const int len = int(digits.size());
    if (point > 40 || point < -40) {
        s.push_back(digits.front());
        if (len > 1) {
            s.push_back('.');
            s.append(digits, 1);
        }
        // Back from 0.DDD to D.DD notation, hence one less: digits 15 with point 42 print as
        // 1.5E+41.
        const int e = point - 1;
        s.append(e < 0 ? "E-" : "E+");
        s.append(std::to_string(std::abs(e)));
    } else if (point <= 0) {
        s.push_back('.');
        s.append(std::size_t(-point), '0');
        s.append(digits);
    } else if (point >= len) {
        s.append(digits);
        s.append(std::size_t(point - len), '0');
    } else {
        s.append(digits, 0, std::size_t(point));
        s.push_back('.');
        s.append(digits, std::size_t(point));
    }
    return QString::fromLatin1(s.data(), qsizetype(s.size()));
}

// Returns -1, 0 or 1. Signs decide first, then the point, then the digits. Comparing points is
// valid only for normalised values, where the first digit is not zero: 9 has point 1 and 10 has
// point 2.
int Decimal::compare(const Decimal &o) const
{
    if (isZero() && o.isZero())
        return 0;
    const int sa = isZero() ? 0 : (negative ? -1 : 1);
    const int sb = o.isZero() ? 0 : (o.negative ? -1 : 1);
    if (sa != sb)
        return sa < sb ? -1 : 1;
    int mag;
    if (point != o.point) {
        mag = point < o.point ? -1 : 1;
    } else {
        const std::size_t n = std::max(digits.size(), o.digits.size());
        mag = 0;
        for (std::size_t i = 0; i < n && !mag; ++i) {
            const char a = i < digits.size() ? digits[i] : '0';
            const char b = i < o.digits.size() ? o.digits[i] : '0';
            if (a != b)
                mag = a < b ? -1 : 1;
        }
    }
    // Between two negative numbers the larger magnitude is the smaller value, so the result is
    // turned around.
    return sa < 0 ? -mag : mag;
}

// Remainder with the sign of a, computed exactly on integers. Both values are scaled by the longer
// fraction: 5.5 and 2 become 55 and 20, the remainder 15 scales back to 1.5. A zero divisor
// returns a unchanged, and no value is returned when the scaled numbers get too long.
std::optional<Decimal> decimalMod(const Decimal &a, const Decimal &b)
{
    if (b.isZero())
        return a;
    if (a.isZero())
        return a;
    const int s = std::max(a.fractionLength(), b.fractionLength());
    auto scaled = [s](const Decimal &d, __int128 &out) {
        const int total = d.point + s; // digits of the scaled integer
        // 37 digits always fit in a signed 128-bit integer; longer ones are refused rather than
        // allowed to overflow.
        if (total > 37 || total <= 0)
            return total <= 0 ? (out = 0, true) : false;
        out = 0;
        for (int i = 0; i < total; ++i)
            out = out * 10 + (i < int(d.digits.size()) ? d.digits[std::size_t(i)] - '0' : 0);
        if (d.negative)
            out = -out;
        return true;
    };
    __int128 A, B;
    if (!scaled(a, A) || !scaled(b, B) || B == 0)
        return std::nullopt;
    __int128 R = A % B; // C++ truncates toward zero: Oracle's MOD
    Decimal r;
    r.negative = R < 0;
    if (R < 0)
        R = -R;
    std::string ds;
    while (R > 0) {
        ds.insert(ds.begin(), char('0' + int(R % 10)));
        R /= 10;
    }
    r.digits = ds;
    // Undoes the scaling. For a remainder of 0 the digits are empty, and normalise then resets the
    // point.
    r.point = int(ds.size()) - s;
    r.normalise();
    return r;
}

// Takes a setting such as NLS_NUMERIC_CHARACTERS = ',.' and returns the decimal mark first and the
// group mark second. The quotes are optional. The two marks must differ, as otherwise numbers
// could not be read back without doubt.
NlsNumeric parseNlsNumeric(const QString &param)
{
    NlsNumeric nls;
    const int eq = int(param.indexOf(QLatin1Char('=')));
    if (eq < 0 || !param.left(eq).trimmed().toUpper().startsWith(QLatin1String("NLS_NUMERIC_CHARACTERS")))
        throw OracleError(QStringLiteral("ORA-12702: parâmetro NLS inválido: %1").arg(param).toStdString());
    QString v = param.mid(eq + 1).trimmed();
    if (v.startsWith(QLatin1Char('\'')) && v.endsWith(QLatin1Char('\'')) && v.size() >= 2)
        v = v.mid(1, v.size() - 2);
    if (v.size() != 2 || v[0] == v[1])
        throw OracleError(QStringLiteral("ORA-12702: parâmetro NLS inválido: %1").arg(param).toStdString());
    nls.decimal = v[0];
    nls.group = v[1];
    return nls;
}

// Works in stages: read the model, round, fill the integer positions, build the fraction, then add
// '$' and the sign next to the number. The value is rounded before its integer digits are counted,
// because a carry can add a digit: 99.96 under '99.9' becomes 100.0 and no longer fits.
QString formatNumber(const Decimal &value, const QString &modelIn, const NlsNumeric &nls)
{
    const QString m = modelIn.toUpper();
    if (m == QLatin1String("TM") || m == QLatin1String("TM9"))
        return value.toText();

    bool fm = false, blankZero = false, dollar = false;
    // At most one sign element is accepted, since each branch below requires Default; a second one
    // falls through to the error.
    enum { Default, LeadS, TrailS, TrailMI, Pr } sign = Default;
    QString intElems, fracElems;
    bool hasDec = false;
    QChar decElem;
    int p = 0;
    const int n = int(m.size());
    bool started = false; // a digit, separator or decimal seen
    while (p < n) {
        const QChar c = m[p];
        // FM and a leading S must come before the first position, while a trailing S, MI or PR
        // must be the very end of the model.
        if (m.mid(p, 2) == QLatin1String("FM") && !started) {
            fm = true;
            p += 2;
        } else if (c == QLatin1Char('S') && !started && sign == Default) {
            sign = LeadS;
            ++p;
        } else if (c == QLatin1Char('S') && p == n - 1 && sign == Default) {
            sign = TrailS;
            ++p;
        } else if (m.mid(p, 2) == QLatin1String("MI") && p + 2 == n && sign == Default) {
            sign = TrailMI;
            p += 2;
        } else if (m.mid(p, 2) == QLatin1String("PR") && p + 2 == n && sign == Default) {
            sign = Pr;
            p += 2;
        } else if (c == QLatin1Char('$')) {
            dollar = true;
            ++p;
        } else if (c == QLatin1Char('B')) {
            blankZero = true;
            ++p;
        } else if (c == QLatin1Char('9') || c == QLatin1Char('0')) {
            (hasDec ? fracElems : intElems).append(c);
            started = true;
            ++p;
        } else if (c == QLatin1Char(',') || c == QLatin1Char('G')) {
            // Group marks belong to the integer part only, so one after the decimal mark is an
            // error.
            if (hasDec)
                badNumberModel(modelIn);
            intElems.append(c);
            started = true;
            ++p;
        } else if (c == QLatin1Char('.') || c == QLatin1Char('D')) {
            if (hasDec)
                badNumberModel(modelIn);
            hasDec = true;
            decElem = c;
            started = true;
            ++p;
        } else {
            badNumberModel(modelIn);
        }
    }

    const int nFrac = int(fracElems.size());
    Decimal v = value;
    v.roundTo(nFrac);
    // roundTo clears the sign when nothing remains, so -0.4 under '99' prints without a minus.
    const bool neg = v.negative && !v.isZero();
    const std::string id = v.integerDigits();
    int nIntPos = 0, firstZero = -1, lastDigitPos = -1;
    for (int k = 0; k < intElems.size(); ++k) {
        if (intElems[k] == QLatin1Char('9') || intElems[k] == QLatin1Char('0')) {
            ++nIntPos;
            lastDigitPos = k;
            if (firstZero < 0 && intElems[k] == QLatin1Char('0'))
                firstZero = k;
        }
    }
    // Width of the result: the digits, separators and decimal of the model, '$', and the
    // sign (a leading blank or '-', or the trailing S / MI / PR).
    const int width = int(intElems.size()) + (hasDec ? 1 + nFrac : 0) + (dollar ? 1 : 0) + (sign == Pr ? 2 : 1);
    // Digits are never cut silently: 123 under '99' gives '###', as wide as a number that fits
    // would have been.
    if (int(id.size()) > nIntPos)
        return QString(width, QLatin1Char('#'));

    // Filled from the right, so the lowest digit lands in the last position. Once the digits run
    // out, positions from the first 0 of the model onward get zeros and the others stay blank: 12
    // gives '0012' under '0999', but '  12' under '9999'.
    QString intStr(intElems.size(), QLatin1Char(' '));
    int di = int(id.size()) - 1;
    for (int k = int(intElems.size()) - 1; k >= 0; --k) {
        const QChar e = intElems[k];
        if (e == QLatin1Char('9') || e == QLatin1Char('0')) {
            if (di >= 0)
                intStr[k] = QLatin1Char(id[std::size_t(di--)]);
            else if (firstZero >= 0 && k >= firstZero)
                intStr[k] = QLatin1Char('0');
        } else {
            // A separator appears only if something is printed to its left, either remaining
            // digits or a forced zero. Under '9,999' the value 12 therefore shows no comma.
            const bool printed = di >= 0 || (firstZero >= 0 && firstZero < k);
            if (printed)
                intStr[k] = e == QLatin1Char('G') ? nls.group : QLatin1Char(',');
        }
    }
    // A zero value shows a zero for an integer model ('9999' -> '    0'; '99.99' -> '   .00').
    if (!hasDec && v.isZero() && lastDigitPos >= 0 && intStr[lastDigitPos] == QLatin1Char(' '))
        intStr[lastDigitPos] = QLatin1Char('0');

    QString fracStr;
    if (hasDec) {
        QString fd = QString::fromLatin1(v.fractionDigits(nFrac).c_str());
        // FM removes trailing zeros only where the model has 9: 1.5 gives "1.5" under 'FM90.99'
        // and "1.50" under 'FM90.00'. The decimal mark itself stays.
        if (fm) {
            int k = nFrac - 1;
            while (k >= 0 && fracElems[k] == QLatin1Char('9') && fd[k] == QLatin1Char('0'))
                --k;
            fd.truncate(k + 1);
        }
        fracStr = (decElem == QLatin1Char('D') ? nls.decimal : QLatin1Char('.')) + fd;
    }
    QString body = intStr + fracStr;
    // Tested on the rounded value, so a B model also blanks numbers that merely round to zero.
    if (blankZero && v.isZero())
        return fm ? QString() : QString(width, QLatin1Char(' '));

    auto firstNonBlank = [](const QString &s) {
        int k = 0;
        while (k < s.size() && s[k] == QLatin1Char(' '))
            ++k;
        return k;
    };
    // '$' goes in before the sign is placed, which puts the sign outside: -12 under '$99' gives
    // '-$12'.
    if (dollar) {
        const int k = firstNonBlank(body);
        body.insert(k, QLatin1Char('$'));
    }
    QString out;
    switch (sign) {
    case Default:
    case LeadS: {
        // Without S a positive number gets a blank in the sign's place, so positive and negative
        // results have the same width.
        const QChar sc = neg ? QLatin1Char('-') : (sign == LeadS ? QLatin1Char('+') : QLatin1Char(' '));
        const int k = firstNonBlank(body);
        out = body.left(k) + sc + body.mid(k);
        break;
    }
    case TrailS:
        out = body + (neg ? QLatin1Char('-') : QLatin1Char('+'));
        break;
    case TrailMI:
        out = body + (neg ? QLatin1Char('-') : QLatin1Char(' '));
        break;
    case Pr: {
        if (neg) {
            const int k = firstNonBlank(body);
            out = body.left(k) + QLatin1Char('<') + body.mid(k) + QLatin1Char('>');
        } else {
            // The two blanks stand in for the angle brackets and keep columns aligned with
            // negative values.
            out = QLatin1Char(' ') + body + QLatin1Char(' ');
        }
        break;
    }
    }
    // Trimming comes last because the sign stage may itself have added blanks.
    if (fm) {
        int a = 0, b = int(out.size());
        while (a < b && out[a] == QLatin1Char(' '))
            ++a;
        while (b > a && out[b - 1] == QLatin1Char(' '))
            --b;
        out = out.mid(a, b - a);
    }
    return out;
}

// The model says which marks to expect: group marks, '$' and trailing signs are taken out first,
// because Decimal::parse rejects any character it does not know. With ',' as decimal and '.' as
// group mark, "1.234,56" under '9G999D99' becomes "1234,56" and then 1234.56. No value is returned
// if the rest is not a number.
std::optional<Decimal> parseNumber(const QString &text, const QString &model, const NlsNumeric &nls)
{
    QString t = text.trimmed();
    const QString m = model.toUpper();
    QChar dec = QLatin1Char('.');
    bool neg = false;
    if (!m.isEmpty()) {
        // Only D uses the NLS decimal mark; a model with '.' or without a mark expects a full
        // stop. With an empty model the NLS mark applies as well.
        if (m.contains(QLatin1Char('D')))
            dec = nls.decimal;
        if (m.contains(QLatin1Char('G')))
            t.remove(nls.group);
        if (m.contains(QLatin1Char(',')))
            t.remove(QLatin1Char(','));
        t.remove(QLatin1Char('$'));
        // The trailing sign is noted and cut off here, as parse knows only a leading one. A sign
        // element in the model does not force a sign in the text.
        if (m.endsWith(QLatin1String("MI")) && t.endsWith(QLatin1Char('-'))) {
            neg = true;
            t.chop(1);
        } else if (m.endsWith(QLatin1String("PR")) && t.startsWith(QLatin1Char('<')) && t.endsWith(QLatin1Char('>'))) {
            neg = true;
            t = t.mid(1, t.size() - 2);
        } else if (m.endsWith(QLatin1Char('S')) && (t.endsWith(QLatin1Char('-')) || t.endsWith(QLatin1Char('+')))) {
            neg = t.endsWith(QLatin1Char('-'));
            t.chop(1);
        }
    } else {
        dec = nls.decimal;
    }
    auto d = Decimal::parse(t, dec);
    // The test for zero keeps the rule that zero carries no minus sign, so "0-" gives plain zero.
    if (d && neg)
        d->negative = !d->isZero() && !d->negative;
    return d;
}

} // namespace oracle::detail
