/*
 * Writes doubles as text, reads numbers from text and rounds, following Delphi's rules. Output
 * goes through Decimal, a digit string with an exponent, so rounding happens on decimal digits and
 * not on the binary value. FormatFloat splits its pattern into sections, parses the chosen one
 * into tokens, rounds the Decimal to fit and lets applySection write it; FloatToStr writes the
 * digits directly and also serves the values FormatFloat does not lay out. The throwing, Try and
 * Def conversions share parseFloat and parseInt.
 */
#include "Numbers.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

namespace rtl {

namespace {

// A decimal number: value = 0.d1d2d3... x 10^exponent. No leading or trailing zero digits;
// zero has no digits.
struct Decimal {
    // For example, 123.45 is digits "12345" with exponent 3, and 0.05 is digits "5" with exponent
    // -1.
    bool negative = false;
    std::string digits;
    int exponent = 0;
    bool isZero() const { return digits.empty(); }
};

// Restores the Decimal rules after digits change. Clearing the sign of zero keeps -0.0, or a
// negative value rounded to nothing, from being written with a minus.
void normalise(Decimal &d)
{
    while (!d.digits.empty() && d.digits.back() == '0')
        d.digits.pop_back();
    if (d.digits.empty()) {
        d.exponent = 0;
        d.negative = false;
    }
}

// The decimal value of a finite double: its 15 correctly rounded significant digits, the
// precision of the original's FloatToStr.
Decimal toDecimal(double v)
{
    Decimal d;
    d.negative = std::signbit(v);
    char buf[64];
    // Fourteen digits after the point plus the one before it make the 15. 1234.5 comes out as
    // 1.23450000000000e+03.
    const auto r = std::to_chars(buf, buf + sizeof buf, std::fabs(v), std::chars_format::scientific, 14);
    const std::string s(buf, r.ptr);
    const auto e = s.find('e');
    for (std::size_t i = 0; i < e; ++i)
        if (s[i] != '.')
            d.digits += s[i];
    // Scientific notation has one digit before the point and Decimal has none, hence the + 1: e+03
    // becomes exponent 4.
    d.exponent = std::stoi(s.substr(e + 1)) + 1;
    normalise(d);
    return d;
}

// Keeps the first `keep` digits, rounding half away from zero on the digit text.
void roundDigits(Decimal &d, int keep)
{
    if (d.isZero() || keep >= int(d.digits.size()))
        return;
    // The value lies below a tenth of the last kept place, so it cannot round up. 0.0004 at two
    // decimals has exponent -3 and keep -1, and becomes zero.
    if (keep < 0) {
        d.digits.clear();
        normalise(d);
        return;
    }
    // The first dropped digit alone decides. With keep 0 it can still produce a digit: 0.006 at
    // two decimals drops the '6', and the carry below makes it 0.01.
    const bool up = d.digits[std::size_t(keep)] >= '5';
    d.digits.resize(std::size_t(keep));
    if (up) {
        int i = keep - 1;
        while (i >= 0 && d.digits[std::size_t(i)] == '9')
            d.digits[std::size_t(i--)] = '0';
        // The carry ran through all the kept digits: "9996" cut to three becomes "000", then
        // "1000" with the exponent one higher, so 9.996 gives 10.
        if (i < 0) {
            d.digits.insert(d.digits.begin(), '1');
            ++d.exponent;
        } else {
            ++d.digits[std::size_t(i)];
        }
    }
    normalise(d);
}

QString nonFinite(double v)
{
    // NaN has to be tested first; it fails the comparison below and would be written as INF.
    if (std::isnan(v))
        return QStringLiteral("NAN");
    return v < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
}

// ---- FormatFloat ---------------------------------------------------------------------------

struct Token {
    enum Kind { Digit, Point, Literal, Exponent };
    explicit Token(Kind k) : kind(k) {}
    Kind kind;
    bool zero = false;     // Digit: '0' (else '#')
    QString text;          // Literal
    QChar expChar;         // Exponent: 'E' or 'e' as written
    bool expPlus = false;  // Exponent: "E+" shows the sign always, "E-" only when negative
    int expDigits = 0;     // Exponent: minimum digits
};

// One parsed section of a pattern. "#,##0.0#" has 4 integer and 2 fractional placeholders,
// forcedInt 1, forcedFrac 1 and thousands set.
struct Section {
    std::vector<Token> tokens;
    int intPlaceholders = 0;
    int fracPlaceholders = 0;
    int forcedInt = 0;   // integer digits always written (from the first '0')
    int forcedFrac = 0;  // fractional digits always written (up to the last '0')
    bool thousands = false;
    bool scientific = false;
};

// Splits at semicolons outside quotes into the sections for positive, negative and zero values;
// text after a third semicolon is dropped. Quotes stay in the pieces because parseSection still
// needs them. The result has at least one entry, even if empty.
QStringList splitSections(const QString &pattern)
{
    QStringList sections;
    QString current;
    QChar quote;
    for (const QChar c : pattern) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == u'\'' || c == u'"') {
            quote = c;
        } else if (c == u';') {
            sections << current;
            current.clear();
            if (sections.size() == 3)
                return sections;
            continue;
        }
        current += c;
    }
    sections << current;
    return sections;
}

// The zero positions are counted over both sides of the point, and are turned into forced digit
// counts only at the end, when the number of integer placeholders is known.
Section parseSection(const QString &s)
{
    Section sec;
    bool seenPoint = false;
    int placeholders = 0, firstZero = -1, lastZero = -1;
    const qsizetype n = s.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = s[i];
        switch (c.unicode()) {
        case '0':
        case '#': {
            Token t(Token::Digit);
            t.zero = c == u'0';
            if (t.zero) {
                if (firstZero < 0)
                    firstZero = placeholders;
                lastZero = placeholders;
            }
            ++placeholders;
            (seenPoint ? sec.fracPlaceholders : sec.intPlaceholders)++;
            sec.tokens.push_back(t);
            break;
        }
        case '.':
            // Later points are ignored, so placeholders after them still count as fractional.
            if (!seenPoint) {
                seenPoint = true;
                sec.tokens.push_back(Token(Token::Point));
            }
            break;
        case ',':
            // The comma's position does not matter; one anywhere outside quotes groups the whole
            // integer part.
            sec.thousands = true;
            break;
        case '\'':
        case '"': {
            qsizetype j = i + 1;
            while (j < n && s[j] != c)
                ++j;
            Token t(Token::Literal);
            t.text = s.mid(i + 1, j - i - 1);
            sec.tokens.push_back(t);
            // Leaves i on the closing quote for the loop to step over. Without a closing quote j
            // equals n and the loop ends.
            i = j;
            break;
        }
        case 'E':
        case 'e':
            // An E without a sign after it is ordinary text and falls through to the literal case.
            if (i + 1 < n && (s[i + 1] == u'+' || s[i + 1] == u'-')) {
                Token t(Token::Exponent);
                t.expChar = c;
                t.expPlus = s[i + 1] == u'+';
                i += 1;
                while (i + 1 < n && s[i + 1] == u'0') {
                    ++t.expDigits;
                    ++i;
                }
                t.expDigits = qMin(t.expDigits, 4);
                sec.scientific = true;
                sec.tokens.push_back(t);
                break;
            }
            Q_FALLTHROUGH();
        default: {
            Token t(Token::Literal);
            t.text = c;
            sec.tokens.push_back(t);
            break;
        }
        }
    }
    // Everything from the first integer '0' to the point is forced: "0##" forces 3 digits and
    // writes 5 as 005. A first zero after the point forces none here.
    if (firstZero >= 0 && firstZero < sec.intPlaceholders)
        sec.forcedInt = sec.intPlaceholders - firstZero;
    if (lastZero >= sec.intPlaceholders)
        sec.forcedFrac = lastZero + 1 - sec.intPlaceholders;
    return sec;
}

// Scientific sections keep as many significant digits as there are placeholders. Fixed ones count
// from the decimal point: 123.456 with two decimals keeps 3 + 2 digits and becomes 123.46.
void roundForSection(Decimal &d, const Section &sec)
{
    if (sec.scientific)
        roundDigits(d, qMax(1, sec.intPlaceholders + sec.fracPlaceholders));
    else
        roundDigits(d, d.exponent + sec.fracPlaceholders);
}

// Expects d already rounded for this section. It first builds the integer and fractional digit
// strings, then walks the tokens and places those digits among the literals.
QString applySection(const Section &sec, const Decimal &d, bool minus, const FormatSettings &fs)
{
    // Integer digits to write, fractional digits available, and the exponent shown.
    QString intOut;
    QString fracDigits;
    int shownExponent = 0;
    int intDigitsOfValue = 0; // digits of d that fall before the decimal point
    if (sec.scientific) {
        intDigitsOfValue = d.isZero() ? 0 : sec.intPlaceholders;
        // With "0.00E+00", 1234.5 has exponent 4 and one integer placeholder, so the exponent
        // shown is 3 and the text is 1,23E+03 under a decimal comma.
        shownExponent = d.isZero() ? 0 : d.exponent - sec.intPlaceholders;
    } else {
        intDigitsOfValue = qMax(0, d.exponent);
    }
    // Digits beyond the stored ones are zeros that normalise removed: "12" with exponent 4 is
    // written 1200.
    for (int k = 0; k < intDigitsOfValue; ++k)
        intOut += k < int(d.digits.size()) ? QChar::fromLatin1(d.digits[std::size_t(k)]) : u'0';
    if (intOut.size() < sec.forcedInt)
        intOut.prepend(QString(sec.forcedInt - intOut.size(), u'0'));
    // Negative for small values, whose missing places read as '0'. For 0.05 it is -1, so the first
    // decimal is '0' and the second is '5'.
    const int fracStart = sec.scientific ? intDigitsOfValue : d.exponent; // index in d.digits of the first fractional digit
    int fracSignificant = 0;
    for (int k = 0; k < sec.fracPlaceholders; ++k) {
        const int pos = fracStart + k;
        const char digit = d.isZero() || pos < 0 || pos >= int(d.digits.size()) ? '0' : d.digits[std::size_t(pos)];
        fracDigits += QChar::fromLatin1(digit);
        if (digit != '0')
            fracSignificant = k + 1;
    }
    // Trailing zeros show only where the pattern forces them: 2.5 gives one decimal under "0.0##"
    // and two under "0.00".
    const int fracShown = qMax(fracSignificant, sec.forcedFrac);

    QString out;
    if (minus)
        out += u'-';
    const int intCount = int(intOut.size());
    auto putIntDigit = [&](int pos) {
        out += intOut[pos];
        const int place = intCount - pos; // 1 = units
        // A separator follows a digit that has a multiple of three digits to its right, so 1234567
        // gets one after the 1 and one after the 4.
        if (sec.thousands && place > 1 && (place - 1) % 3 == 0)
            out += fs.ThousandSeparator;
    };
    int intIndex = 0, fracIndex = 0;
    bool pointWritten = false;
    for (const Token &t : sec.tokens) {
        switch (t.kind) {
        case Token::Digit:
            // Digits are matched to placeholders from the right, so literals keep their place:
            // "00-00" writes 1234 as 12-34 and 12345 as 123-45.
            if (intIndex < sec.intPlaceholders) {
                const int place = sec.intPlaceholders - intIndex;
                if (intIndex == 0) {
                    // The first placeholder takes every digit the pattern has no room for.
                    for (int pos = 0; pos <= intCount - place; ++pos)
                        putIntDigit(pos);
                } else if (place <= intCount) {
                    putIntDigit(intCount - place);
                }
                ++intIndex;
            } else {
                // A pattern such as ".00" has no integer placeholder, so the integer digits are
                // written ahead of the first fractional one and 12.5 keeps its 12.
                if (sec.intPlaceholders == 0 && fracIndex == 0)
                    for (int pos = 0; pos < intCount; ++pos)
                        putIntDigit(pos);
                if (fracIndex < fracShown) {
                    // The separator is written together with the first fractional digit and not at
                    // the Point token, so "0.##" writes 5 without a dangling separator.
                    if (!pointWritten) {
                        out += fs.DecimalSeparator;
                        pointWritten = true;
                    }
                    out += fracDigits[fracIndex];
                }
                ++fracIndex;
            }
            break;
        case Token::Point:
            break;
        case Token::Literal:
            out += t.text;
            break;
        case Token::Exponent: {
            out += t.expChar;
            if (shownExponent < 0)
                out += u'-';
            else if (t.expPlus)
                out += u'+';
            out += QStringLiteral("%1").arg(std::abs(shownExponent), t.expDigits, 10, QLatin1Char('0'));
            break;
        }
        }
    }
    return out;
}

// ---- StrToFloat / StrToInt -----------------------------------------------------------------

bool parseFloat(const QString &s, double &value, const FormatSettings &fs)
{
    // Rewrites the text in C form and lets from_chars convert it. Blanks may surround the number,
    // but thousand separators are refused: with a decimal comma "1,5" is read and "1.234,5" is
    // not. On failure value keeps its previous content.
    const qsizetype n = s.size();
    qsizetype i = 0;
    while (i < n && s[i] == u' ')
        ++i;
    std::string text; // C-locale form for from_chars
    if (i < n && (s[i] == u'+' || s[i] == u'-')) {
        if (s[i] == u'-')
            text += '-';
        ++i;
    }
    auto isDigit = [&](qsizetype k) { return k < n && s[k].unicode() >= '0' && s[k].unicode() <= '9'; };
    int mantissaDigits = 0;
    while (isDigit(i)) {
        text += char(s[i++].unicode());
        ++mantissaDigits;
    }
    if (i < n && s[i] == fs.DecimalSeparator) {
        text += '.';
        ++i;
        while (isDigit(i)) {
            text += char(s[i++].unicode());
            ++mantissaDigits;
        }
    }
    // One digit on either side of the separator is enough: "5," and ",5" pass, a separator alone
    // does not.
    if (mantissaDigits == 0)
        return false;
    if (i < n && (s[i] == u'e' || s[i] == u'E')) {
        text += 'e';
        ++i;
        if (i < n && (s[i] == u'+' || s[i] == u'-'))
            text += char(s[i++].unicode());
        if (!isDigit(i))
            return false;
        while (isDigit(i))
            text += char(s[i++].unicode());
    }
    while (i < n && s[i] == u' ')
        ++i;
    if (i != n)
        return false;
    const char *first = text.data();
    const char *last = text.data() + text.size();
    // The sign is set aside here and applied at the end, so the range test below deals with
    // magnitudes.
    const bool negative = *first == '-';
    double v = 0;
    const auto r = std::from_chars(negative ? first + 1 : first, last, v);
    if (r.ptr != last)
        return false;
    if (r.ec == std::errc::result_out_of_range) {
        // from_chars reports overflow and underflow alike; the original rejects only overflow.
        // Overflow: the first significant digit stands at a positive power of ten.
        const std::size_t e = text.find('e');
        const std::string mantissa = text.substr(negative ? 1 : 0, e == std::string::npos ? std::string::npos : e - (negative ? 1 : 0));
        // The exponent's digits saturate: one too long for any integer type is still huge.
        long long exp10 = 0;
        if (e != std::string::npos) {
            std::size_t k = e + 1;
            const bool expNegative = text[k] == '-';
            if (text[k] == '-' || text[k] == '+')
                ++k;
            for (; k < text.size(); ++k)
                exp10 = std::min(exp10 * 10 + (text[k] - '0'), 1000000000LL);
            if (expNegative)
                exp10 = -exp10;
        }
        // Without a point, the point is taken to stand after the last digit. "0.001e400" gives 1 -
        // 4 + 400, which is positive and refused as overflow; "1e-400" gives 1 - 0 - 400 and
        // becomes 0.
        const std::size_t dot = std::min(mantissa.find('.'), mantissa.size());
        const std::size_t firstNonZero = mantissa.find_first_not_of("0.");
        if (firstNonZero != std::string::npos && (long long)dot - (long long)firstNonZero + exp10 > 0)
            return false;
        v = 0;
    } else if (r.ec != std::errc()) {
        return false;
    }
    value = negative ? -v : v;
    return true;
}

// Accepts leading blanks, a sign and a "$" or "0x" prefix for hexadecimal: "$1F" and "0x1F" both
// give 31. Trailing blanks are refused, unlike in parseFloat, and value is written only on
// success.
bool parseInt(const QString &s, int &value)
{
    const qsizetype n = s.size();
    qsizetype i = 0;
    while (i < n && s[i] == u' ')
        ++i;
    bool negative = false;
    if (i < n && (s[i] == u'+' || s[i] == u'-')) {
        negative = s[i] == u'-';
        ++i;
    }
    int base = 10;
    if (i < n && s[i] == u'$') {
        base = 16;
        ++i;
    } else if (i + 1 < n && s[i] == u'0' && (s[i + 1] == u'x' || s[i + 1] == u'X')) {
        base = 16;
        i += 2;
    }
    // Catches an empty text, a sign alone and a prefix without digits.
    if (i >= n)
        return false;
    // The decimal limit is one above the largest int so that "-2147483648" gets through the loop;
    // the check after the sign is applied refuses the positive 2147483648.
    const qint64 limit = base == 16 ? 0xFFFFFFFFLL : qint64(std::numeric_limits<int>::max()) + 1;
    qint64 acc = 0;
    for (; i < n; ++i) {
        const char16_t c = s[i].unicode();
        int digit = -1;
        if (c >= u'0' && c <= u'9')
            digit = c - u'0';
        else if (base == 16 && c >= u'a' && c <= u'f')
            digit = c - u'a' + 10;
        else if (base == 16 && c >= u'A' && c <= u'F')
            digit = c - u'A' + 10;
        if (digit < 0)
            return false;
        acc = acc * base + digit;
        // Testing after each digit keeps acc small enough that the next multiplication cannot
        // overflow, however long the text is.
        if (acc > limit)
            return false;
    }
    if (base == 10) {
        if (negative)
            acc = -acc;
        if (acc > std::numeric_limits<int>::max() || acc < std::numeric_limits<int>::min())
            return false;
        value = int(acc);
    } else {
        // Hexadecimal literals cover the whole 32-bit pattern ($FFFFFFFF = -1), as in the original.
        const int bits = int(quint32(acc));
        value = negative ? -bits : bits;
    }
    return true;
}

// Returned by Round and Trunc for NaN, infinity and values beyond 64 bits, where a plain cast
// would be undefined.
constexpr qint64 IntegerIndefinite = std::numeric_limits<qint64>::min();

// Sends exact halves to the even neighbour: 2.5 gives 2, 3.5 gives 4. For -2.5 the floor is -3,
// which is odd, so the result is -2.
long double roundHalfEven(long double x)
{
    const long double lower = std::floor(x);
    const long double diff = x - lower;
    if (diff > 0.5L)
        return lower + 1;
    if (diff < 0.5L)
        return lower;
    return std::fmod(lower, 2.0L) == 0 ? lower : lower + 1;
}

long double powerOfTen(int digits)
{
    // Delphi's IntPower: repeated multiplication, then the reciprocal for negative powers.
    long double p = 1;
    for (int k = 0; k < std::abs(digits); ++k)
        p *= 10;
    return digits < 0 ? 1 / p : p;
}

// Shared by RoundTo and SimpleRoundTo, so both refuse the same powers before powerOfTen runs.
void checkRoundDigits(int digits)
{
    if (digits < -20 || digits > 20)
        throw std::out_of_range("RoundTo: digits out of range -20..20");
}

} // namespace

QString FormatFloat(const QString &pattern, double value, const FormatSettings &fs)
{
    if (pattern.isEmpty() || !std::isfinite(value))
        return FloatToStr(value, fs);
    const QStringList sections = splitSections(pattern);
    const Decimal exact = toDecimal(value);
    int index = 0;
    // An empty or absent second section leaves a negative value to the first one.
    if (exact.negative && sections.size() > 1 && !sections[1].isEmpty())
        index = 1;
    Section sec = parseSection(sections[index]);
    // From 10^18 upward the pattern is ignored, unless it is scientific.
    if (!sec.scientific && !exact.isZero() && exact.exponent > 18)
        return FloatToStr(value, fs);
    Decimal d = exact;
    roundForSection(d, sec);
    // Tested after rounding, so a value that rounds to zero is treated as zero: with
    // "0.00;(0.00)", -0.001 returns to the first section and is written without parentheses or
    // minus.
    if (d.isZero()) {
        if (sections.size() > 2 && !sections[2].isEmpty()) {
            index = 2;
            sec = parseSection(sections[2]);
        } else if (index == 1) {
            index = 0;
            sec = parseSection(sections[0]);
        }
        return applySection(sec, Decimal{}, false, fs);
    }
    // The minus is added only when the first section writes a negative value; a negative section
    // carries its own marks. -5 gives -5 under "0" and (5) under "0;(0)".
    return applySection(sec, d, exact.negative && index == 0, fs);
}

QString FloatToStr(double value, const FormatSettings &fs)
{
    if (!std::isfinite(value))
        return nonFinite(value);
    const Decimal d = toDecimal(value);
    if (d.isZero())
        return QStringLiteral("0");
    QString out;
    if (d.negative)
        out += u'-';
    const int nd = int(d.digits.size());
    // Plain notation covers exponents -3 to 15: 0.0001 is written out, while 0.00001 becomes 1E-5
    // and 10^15 becomes 1E15.
    if (d.exponent > 15 || d.exponent < -3) {
        out += QChar::fromLatin1(d.digits[0]);
        if (nd > 1) {
            out += fs.DecimalSeparator;
            out += QString::fromLatin1(d.digits.data() + 1, nd - 1);
        }
        out += u'E';
        out += QString::number(d.exponent - 1);
        return out;
    }
    if (d.exponent <= 0) {
        out += u'0';
        out += fs.DecimalSeparator;
        // The exponent gives the zeros after the separator: 0.05 has exponent -1, so one zero
        // precedes the 5.
        out += QString(-d.exponent, u'0');
        out += QString::fromLatin1(d.digits.data(), nd);
        return out;
    }
    for (int k = 0; k < d.exponent; ++k)
        out += k < nd ? QChar::fromLatin1(d.digits[std::size_t(k)]) : u'0';
    if (nd > d.exponent) {
        out += fs.DecimalSeparator;
        out += QString::fromLatin1(d.digits.data() + d.exponent, nd - d.exponent);
    }
    return out;
}

bool TryStrToFloat(const QString &s, double &value, const FormatSettings &fs)
{
    return parseFloat(s, value, fs);
}

double StrToFloat(const QString &s, const FormatSettings &fs)
{
    double v = 0;
    if (!parseFloat(s, v, fs))
        throw EConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(s).toStdString());
    return v;
}

double StrToFloatDef(const QString &s, double defaultValue, const FormatSettings &fs)
{
    double v = 0;
    return parseFloat(s, v, fs) ? v : defaultValue;
}

bool TryStrToInt(const QString &s, int &value) { return parseInt(s, value); }

int StrToInt(const QString &s)
{
    int v = 0;
    if (!parseInt(s, v))
        throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(s).toStdString());
    return v;
}

int StrToIntDef(const QString &s, int defaultValue)
{
    int v = 0;
    return parseInt(s, v) ? v : defaultValue;
}

qint64 Round(double value)
{
    if (!std::isfinite(value))
        return IntegerIndefinite;
    const long double r = roundHalfEven(value);
    // The bounds differ because -2^63 fits in qint64 and 2^63 does not.
    if (r >= 0x1p63L || r < -0x1p63L)
        return IntegerIndefinite;
    return qint64(r);
}

qint64 Trunc(double value)
{
    if (!std::isfinite(value))
        return IntegerIndefinite;
    const double t = std::trunc(value);
    if (t >= 0x1p63 || t < -0x1p63)
        return IntegerIndefinite;
    return qint64(t);
}

// digits is a power of ten, so -2 means two decimals and 2 means hundreds. Halves go to the even
// neighbour: RoundTo(1250, 2) scales to 12.5 and gives 1200.
double RoundTo(double value, int digits)
{
    checkRoundDigits(digits);
    const long double factor = powerOfTen(digits);
    return double(roundHalfEven((long double)value / factor) * factor);
}

double SimpleRoundTo(double value, int digits)
{
    checkRoundDigits(digits);
    const long double factor = powerOfTen(digits);
    const long double scaled = (long double)value / factor;
    // Adding half away from zero and truncating sends halves outward: SimpleRoundTo(1250, 2) gives
    // 1300 and -1250 gives -1300.
    const long double whole = value < 0 ? std::trunc(scaled - 0.5L) : std::trunc(scaled + 0.5L);
    return double(whole * factor);
}

} // namespace rtl
