/*
 * Gives SQLite the SQL functions that Oracle statements expect, along with the functions of the
 * host packages. SQLite calls a C entry point, either an instance of call or packageFunction,
 * which wraps the raw arguments in Args; the implementation reads them with Oracle's conversions
 * and sets the result through the same object. Errors travel as C++ exceptions up to that entry
 * point and become SQL errors there. Dates are plain numbers of days, and an empty string counts
 * as NULL on the way in and out. The user and the current sequence values are kept as state of the
 * connection, so NEXTVAL must have run on it before CURRVAL can answer. registerOracleFunctions
 * has to be called for each connection, because SQLite keeps its functions per connection.
 */
#include "Functions.h"
#include "OraDate.h"
#include "OraNumber.h"
#include "Oracle.h"
#include "Package.h"
#include "RawStatement.h"
#include "Session.h"

#include <QDateTime>

#include <sqlite3.h>

#include <cmath>

namespace oracle::detail {

namespace {

[[noreturn]] void invalidNumber(const QString &text)
{
    throw OracleError(QStringLiteral("ORA-01722: número inválido ('%1')").arg(text).toStdString());
}

[[noreturn]] void outOfRange(const char *what)
{
    throw OracleError(QStringLiteral("ORA-01428: argumento '%1' está fora da faixa").arg(QLatin1String(what)).toStdString());
}

// One call of an SQL function.
struct Args {
    // All three are borrowed from SQLite and are valid only during the call, so an Args must not
    // be kept after it.
    sqlite3_context *c;
    int n;
    sqlite3_value **v;

    int type(int i) const { return sqlite3_value_type(v[i]); }
    // Oracle has no empty string apart from NULL, so a TEXT of zero bytes is NULL here too. An
    // empty BLOB is not.
    bool isNull(int i) const
    {
        const int t = type(i);
        return t == SQLITE_NULL || (t == SQLITE_TEXT && sqlite3_value_bytes(v[i]) == 0);
    }
    bool anyNull() const
    {
        for (int i = 0; i < n; ++i)
            if (isNull(i))
                return true;
        return false;
    }
    bool isNumeric(int i) const { return type(i) == SQLITE_INTEGER || type(i) == SQLITE_FLOAT; }
    QString rawText(int i) const
    {
        return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_value_text(v[i])), sqlite3_value_bytes(v[i]));
    }
    // Oracle's text of a value (implicit conversion).
    QString text(int i) const
    {
        switch (type(i)) {
        case SQLITE_INTEGER: return QString::number(qint64(sqlite3_value_int64(v[i])));
        case SQLITE_FLOAT: return Decimal::fromDouble(sqlite3_value_double(v[i])).toText();
        // A BLOB turns into upper-case hexadecimal, two digits a byte: the bytes 0A FF give
        // "0AFF".
        case SQLITE_BLOB:
            return QString::fromLatin1(
                QByteArray(static_cast<const char *>(sqlite3_value_blob(v[i])), sqlite3_value_bytes(v[i]))
                    .toHex()
                    .toUpper());
        case SQLITE_NULL: return QString();
        default: return rawText(i);
        }
    }
    // Gives no value for NULL, a BLOB or text that is not a number. It lets callers such as
    // decodeEqual test without raising an error, while dec turns the same case into ORA-01722.
    std::optional<Decimal> tryDec(int i) const
    {
        switch (type(i)) {
        case SQLITE_INTEGER: return Decimal::fromInt(sqlite3_value_int64(v[i]));
        case SQLITE_FLOAT: return Decimal::fromDouble(sqlite3_value_double(v[i]));
        case SQLITE_TEXT: return Decimal::parse(rawText(i));
        default: return std::nullopt;
        }
    }
    Decimal dec(int i) const
    {
        auto d = tryDec(i);
        if (!d)
            invalidNumber(text(i));
        return *d;
    }
    double num(int i) const
    {
        // Stored numbers are read directly; text goes through dec, so bad text raises ORA-01722
        // here as well.
        if (type(i) == SQLITE_INTEGER)
            return double(sqlite3_value_int64(v[i]));
        if (type(i) == SQLITE_FLOAT)
            return sqlite3_value_double(v[i]);
        return dec(i).toDouble();
    }
    qint64 integer(int i) const // truncated toward zero
    {
        if (type(i) == SQLITE_INTEGER)
            return sqlite3_value_int64(v[i]);
        const double d = std::trunc(num(i));
        // The limit sits just inside the 64-bit range, because converting a larger double to
        // qint64 is undefined. Text "2.9" gives 2 and "-2.9" gives -2.
        if (d > 9e18 || d < -9e18)
            outOfRange("inteiro");
        return qint64(d);
    }

    void null() const { sqlite3_result_null(c); }
    // Passes a value on with its storage type unchanged, except that empty text becomes NULL.
    void result(sqlite3_value *val) const
    {
        if (sqlite3_value_type(val) == SQLITE_TEXT && sqlite3_value_bytes(val) == 0)
            sqlite3_result_null(c);
        else
            sqlite3_result_value(c, val);
    }
    void result(const QString &s) const
    {
        if (s.isEmpty()) {
            sqlite3_result_null(c); // Oracle: '' is NULL
            return;
        }
        const QByteArray u = s.toUtf8();
        // SQLITE_TRANSIENT makes SQLite take its own copy, which is needed because the byte array
        // dies when this method returns.
        sqlite3_result_text64(c, u.constData(), sqlite3_uint64(u.size()), SQLITE_TRANSIENT, SQLITE_UTF8);
    }
    void result(const Decimal &d) const
    {
        // Whole numbers that fit are returned as INTEGER, which keeps all their digits; the rest
        // become REAL.
        if (d.fitsInt64())
            sqlite3_result_int64(c, d.toInt64());
        else
            sqlite3_result_double(c, d.toDouble());
    }
    void resultDouble(double d) const
    {
        // Infinity and NaN have no Oracle NUMBER form, so they end as NULL.
        if (!std::isfinite(d)) {
            sqlite3_result_null(c);
            return;
        }
        sqlite3_result_double(c, d);
    }
    void resultNumber(double d) const
    {
        // Returns whole values as INTEGER, so 3.0 comes back as 3 and prints without a fraction,
        // while 2.5 stays REAL. The bound lies below 2^53, up to which a double holds whole
        // numbers exactly.
        if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 9e15)
            sqlite3_result_int64(c, qint64(d));
        else
            resultDouble(d);
    }
    void resultInt(qint64 i) const { sqlite3_result_int64(c, i); }
    void result(const QVariant &r) const
    {
        if (!r.isValid() || r.isNull()) {
            null();
            return;
        }
        // toSqlValue first reduces the variant to something SQLite can store; a type not matched
        // below is sent as text.
        const QVariant s = toSqlValue(r);
        if (s.isNull())
            null();
        else if (s.typeId() == QMetaType::LongLong)
            resultInt(s.toLongLong());
        else if (s.typeId() == QMetaType::Double)
            resultDouble(s.toDouble());
        else if (s.typeId() == QMetaType::QByteArray) {
            const QByteArray b = s.toByteArray();
            sqlite3_result_blob64(c, b.constData(), sqlite3_uint64(b.size()), SQLITE_TRANSIENT);
        } else
            result(s.toString());
    }
};

using Impl = void (*)(const Args &);

// Turns an implementation into the plain function pointer SQLite wants, one instance per function.
// No exception may leave it, since the caller is SQLite's C code, so both handlers end in
// sqlite3_result_error.
template <Impl F>
void call(sqlite3_context *c, int n, sqlite3_value **v)
{
    try {
        F(Args{c, n, v});
    } catch (const std::exception &e) {
        sqlite3_result_error(c, e.what(), -1);
    } catch (...) {
        sqlite3_result_error(c, "erro interno na função Oracle", -1);
    }
}

// ---- NULL handling and DECODE ---------------------------------------------------------

void fnNvl(const Args &a)
{
    // Hands back the chosen argument itself, so its type is kept: NVL(NULL, 0) is an INTEGER and
    // NVL(NULL, 'x') is TEXT.
    a.result(a.isNull(0) ? a.v[1] : a.v[0]);
}

void fnNvl2(const Args &a)
{
    a.result(a.isNull(0) ? a.v[2] : a.v[1]);
}

// The search value s decides how to compare. If it is a number, x is read as one, so '01' matches
// 1, and text that is no number just fails to match. Otherwise both are compared as text, where 1
// and '01' differ.
bool decodeEqual(const Args &a, int x, int s)
{
    const bool nx = a.isNull(x), ns = a.isNull(s);
    if (nx || ns)
        return nx && ns; // DECODE matches NULL with NULL
    if (a.isNumeric(s)) {
        const auto dx = a.tryDec(x);
        return dx && dx->compare(a.dec(s)) == 0;
    }
    return a.text(x) == a.text(s);
}

void fnDecode(const Args &a)
{
    // DECODE is registered for any number of arguments, so the minimum has to be checked here.
    if (a.n < 3)
        throw OracleError("ORA-00938: argumentos insuficientes para a função DECODE");
    int k = 1;
    // Walks the search/result pairs from index 1. With 6 arguments the pairs are 1-2 and 3-4, and
    // k stops at 5, the default. With 5 arguments k also stops at 5, which is past the end, so the
    // result is NULL.
    for (; k + 1 < a.n; k += 2) {
        if (decodeEqual(a, 0, k)) {
            a.result(a.v[k + 1]);
            return;
        }
    }
    if (k < a.n)
        a.result(a.v[k]);
    else
        a.null();
}

// ---- numbers ---------------------------------------------------------------------------

bool isDateFormatArg(const Args &a, int i)
{
    // Tells a date format from a count of places given as text: 'MM' is a format, '2' is still a
    // number.
    return a.type(i) == SQLITE_TEXT && !Decimal::parse(a.rawText(i));
}

// One body for ROUND and TRUNC on both numbers and dates. Dates arrive as numbers of days, so only
// a format as second argument tells them apart; with one argument, TRUNC of a date drops the
// fraction of the day like that of any number.
template <bool Round>
void roundOrTrunc(const Args &a)
{
    if (a.isNull(0) || (a.n == 2 && a.isNull(1))) {
        a.null();
        return;
    }
    if (a.n == 2 && isDateFormatArg(a, 1)) {
        const double d = a.num(0);
        a.resultNumber(Round ? roundDate(d, a.rawText(1)) : truncDate(d, a.rawText(1)));
        return;
    }
    const qint64 places = a.n == 2 ? a.integer(1) : 0;
    // An integer has no decimals to drop. Negative places, as in ROUND(1234, -2), still go through
    // Decimal below.
    if (a.type(0) == SQLITE_INTEGER && places >= 0) {
        a.resultInt(sqlite3_value_int64(a.v[0]));
        return;
    }
    Decimal d = a.dec(0);
    // Brings the count into a range that fits an int before it is narrowed.
    const int p = int(std::clamp<qint64>(places, -400, 400));
    if (Round)
        d.roundTo(p);
    else
        d.truncateTo(p);
    a.result(d);
}

void fnRound(const Args &a) { roundOrTrunc<true>(a); }
void fnTrunc(const Args &a) { roundOrTrunc<false>(a); }

void fnMod(const Args &a)
{
    if (a.anyNull()) {
        a.null();
        return;
    }
    if (a.type(0) == SQLITE_INTEGER && a.type(1) == SQLITE_INTEGER) {
        const qint64 m = sqlite3_value_int64(a.v[0]), n = sqlite3_value_int64(a.v[1]);
        // Oracle's MOD by zero returns the first operand. The -1 case is separate because the
        // smallest 64-bit integer % -1 overflows in C++. The sign follows the first operand:
        // MOD(-7, 3) is -1.
        a.resultInt(n == 0 ? m : (n == -1 ? 0 : m % n));
        return;
    }
    const Decimal m = a.dec(0), n = a.dec(1);
    // decimalMod may give no result; the remainder is then computed in doubles, with the same rule
    // for a zero divisor.
    if (auto r = decimalMod(m, n)) {
        a.result(*r);
        return;
    }
    const double dm = m.toDouble(), dn = n.toDouble();
    a.resultDouble(dn == 0 ? dm : std::fmod(dm, dn));
}

void fnFloor(const Args &a)
{
    if (a.isNull(0))
        return a.null();
    // Integers skip the trip through double, which would change large ones beyond 2^53.
    // FLOOR(-2.5) goes through it and gives -3.
    if (a.type(0) == SQLITE_INTEGER)
        return a.resultInt(sqlite3_value_int64(a.v[0]));
    a.resultNumber(std::floor(a.num(0)));
}

void fnCeil(const Args &a)
{
    if (a.isNull(0))
        return a.null();
    if (a.type(0) == SQLITE_INTEGER)
        return a.resultInt(sqlite3_value_int64(a.v[0]));
    a.resultNumber(std::ceil(a.num(0)));
}

void fnSign(const Args &a)
{
    if (a.isNull(0))
        return a.null();
    const double d = a.num(0);
    a.resultInt(d > 0 ? 1 : (d < 0 ? -1 : 0));
}

void fnPower(const Args &a)
{
    if (a.anyNull())
        return a.null();
    // An overflow or a result that is not real, such as POWER(-8, 0.5), ends as NULL in
    // resultNumber.
    a.resultNumber(std::pow(a.num(0), a.num(1)));
}

void fnSqrt(const Args &a)
{
    if (a.isNull(0))
        return a.null();
    const double d = a.num(0);
    // Raises ORA-01428 rather than letting the square root of a negative number turn into NULL.
    if (d < 0)
        outOfRange("SQRT");
    a.resultNumber(std::sqrt(d));
}

// ---- conversions -----------------------------------------------------------------------

void fnToChar(const Args &a)
{
    if (a.isNull(0))
        return a.null();
    if (a.n == 1)
        return a.result(a.text(0));
    if (a.isNull(1))
        return a.null();
    const QString fmt = a.text(1);
    // A date is only a number here, so the format alone decides between date and number
    // formatting. The NLS argument is read for numbers only.
    if (looksLikeDateModel(fmt))
        return a.result(formatDate(a.num(0), fmt));
    NlsNumeric nls;
    if (a.n == 3 && !a.isNull(2))
        nls = parseNlsNumeric(a.text(2));
    a.result(formatNumber(a.dec(0), fmt, nls));
}

void fnToDate(const Args &a)
{
    if (a.isNull(0))
        return a.null();
    // A NULL format counts as no format. A number with a format goes on as text, so
    // TO_DATE(20240131, 'YYYYMMDD') parses the digits "20240131".
    const bool hasFmt = a.n >= 2 && !a.isNull(1);
    if (a.isNumeric(0) && !hasFmt) {
        // TO_DATE(date): Oracle goes through the default date model (no time part).
        return a.resultNumber(std::floor(a.num(0)));
    }
    a.resultNumber(parseDate(a.text(0).trimmed(), hasFmt ? a.text(1) : QString()));
}

void fnToNumber(const Args &a)
{
    if (a.isNull(0))
        return a.null();
    // A value that is already a number is returned as it is, whatever the format says.
    if (a.isNumeric(0))
        return a.result(a.v[0]);
    NlsNumeric nls;
    bool explicitNls = false;
    if (a.n == 3 && !a.isNull(2)) {
        nls = parseNlsNumeric(a.text(2));
        explicitNls = true;
    }
    const QString fmt = a.n >= 2 && !a.isNull(1) ? a.text(1) : QString();
    auto d = parseNumber(a.text(0), fmt, explicitNls || !fmt.isEmpty() ? nls : NlsNumeric());
    // Text that does not parse under the format is reported as ORA-01722, not returned as NULL.
    if (!d)
        invalidNumber(a.text(0));
    a.result(*d);
}

// ---- text ------------------------------------------------------------------------------

template <bool Left>
void pad(const Args &a)
{
    // A NULL pad text stops here, which also guarantees that the fill loop below adds at least one
    // character each time and ends.
    if (a.isNull(0) || a.isNull(1) || (a.n == 3 && a.isNull(2)))
        return a.null();
    const qint64 len = std::min<qint64>(a.integer(1), 32767);
    if (len <= 0)
        return a.null();
    const QString s = a.text(0);
    if (s.size() >= len)
        return a.result(s.left(len)); // Oracle truncates from the right in LPAD and RPAD
    const QString p = a.n == 3 ? a.text(2) : QStringLiteral(" ");
    QString fill;
    const qint64 need = len - s.size();
    fill.reserve(need);
    // Repeats the pad text past the need and then cuts it: a need of 5 with 'ab' builds 'ababab'
    // and keeps 'ababa'.
    while (fill.size() < need)
        fill += p;
    fill.truncate(need);
    a.result(Left ? fill + s : s + fill);
}

void fnLpad(const Args &a) { pad<true>(a); }
void fnRpad(const Args &a) { pad<false>(a); }

void fnSubstr(const Args &a)
{
    if (a.isNull(0) || a.isNull(1) || (a.n == 3 && a.isNull(2)))
        return a.null();
    const QString s = a.text(0);
    const qint64 len = s.size();
    qint64 p = a.integer(1);
    // Positions count from 1, and 0 is treated as 1.
    if (p == 0)
        p = 1;
    if (p < 0) {
        // A negative start counts from the end. For SUBSTR('ABCDE', -2), p becomes 5 - 2 + 1 = 4
        // and the result is 'DE'; with -9 it would be -3, before the text, hence NULL.
        p = len + p + 1;
        if (p < 1)
            return a.null();
    }
    if (p > len)
        return a.null();
    qint64 l = len;
    if (a.n == 3) {
        l = a.integer(2);
        if (l < 1)
            return a.null();
    }
    // mid counts from zero, so p drops by one. The length is held to that of the text, which also
    // covers very large arguments.
    a.result(s.mid(p - 1, std::min(l, len)));
}

void fnInstr(const Args &a)
{
    if (a.anyNull())
        return a.null();
    const QString s = a.text(0), sub = a.text(1);
    const qint64 pos = a.n >= 3 ? a.integer(2) : 1;
    const qint64 occ = a.n >= 4 ? a.integer(3) : 1;
    if (occ <= 0)
        outOfRange("INSTR");
    if (pos == 0)
        return a.resultInt(0);
    // Converts to a zero-based index. A negative position starts that far from the end and
    // searches backwards, so -1 starts at the last character.
    qint64 from = pos > 0 ? pos - 1 : s.size() + pos;
    for (qint64 k = 1;; ++k) {
        // Must come before the search, because QString reads a negative start as an offset from
        // the end; a backward search that had matched at index 0 would begin again.
        if (from < 0 || from > s.size())
            return a.resultInt(0);
        const qint64 idx = pos > 0 ? s.indexOf(sub, from) : s.lastIndexOf(sub, from);
        if (idx < 0)
            return a.resultInt(0);
        if (k == occ)
            return a.resultInt(idx + 1);
        // Moves by one character, not by the length of the match, so overlapping matches count.
        // INSTR('ABCABC', 'B', 1, 2) matches at index 1, goes on from 2, matches at 4 and returns
        // 5.
        from = pos > 0 ? idx + 1 : idx - 1;
    }
}

template <bool Greatest>
void extreme(const Args &a)
{
    if (a.n < 1)
        throw OracleError("ORA-00938: argumentos insuficientes para a função");
    if (a.anyNull())
        return a.null();
    // The first argument sets the comparison for all of them. GREATEST(2, '10') compares numbers
    // and gives 10, while GREATEST('2', 10) compares text and gives '2'. In the numeric case,
    // other text raises ORA-01722.
    if (a.isNumeric(0)) {
        Decimal best = a.dec(0);
        int bestIdx = 0;
        for (int k = 1; k < a.n; ++k) {
            const Decimal d = a.dec(k);
            const int c = d.compare(best);
            if (Greatest ? c > 0 : c < 0) {
                best = d;
                bestIdx = k;
            }
        }
        // Returns the original argument when it is a number, so it does not pass through Decimal
        // and back; a winner given as text is returned as a number.
        if (a.isNumeric(bestIdx))
            return a.result(a.v[bestIdx]);
        return a.result(best);
    }
    QString best = a.text(0);
    for (int k = 1; k < a.n; ++k) {
        const QString s = a.text(k);
        const int c = QString::compare(s, best);
        if (Greatest ? c > 0 : c < 0)
            best = s;
    }
    a.result(best);
}

void fnGreatest(const Args &a) { extreme<true>(a); }
void fnLeast(const Args &a) { extreme<false>(a); }

// Treats set as a collection of single characters, not as a word. The second loop stops at b, so
// text made only of such characters becomes empty, which callers return as NULL.
QString trimSet(const QString &s, const QString &set, bool left, bool right)
{
    int b = 0, e = int(s.size());
    if (left)
        while (b < e && set.contains(s[b]))
            ++b;
    if (right)
        while (e > b && set.contains(s[e - 1]))
            --e;
    return s.mid(b, e - b);
}

void fnTrim(const Args &a)
{
    if (a.isNull(0))
        return a.null();
    a.result(trimSet(a.text(0), QStringLiteral(" "), true, true));
}

template <bool Left>
void sideTrim(const Args &a)
{
    // A NULL set gives NULL, not the untrimmed text.
    if (a.anyNull())
        return a.null();
    a.result(trimSet(a.text(0), a.n == 2 ? a.text(1) : QStringLiteral(" "), Left, !Left));
}

void fnLtrim(const Args &a) { sideTrim<true>(a); }
void fnRtrim(const Args &a) { sideTrim<false>(a); }

// TRIM(LEADING|TRAILING|BOTH ch FROM s) -> ORA_TRIM('L'|'T'|'B', ch, s)
void fnOraTrim(const Args &a)
{
    if (a.isNull(1) || a.isNull(2))
        return a.null();
    const QString mode = a.text(0), ch = a.text(1);
    if (ch.size() != 1)
        throw OracleError("ORA-30001: o conjunto de corte deve ter somente um caractere");
    // 'T' switches off the left side and 'L' the right side, so 'B' trims both.
    a.result(trimSet(a.text(2), ch, mode != QLatin1String("T"), mode != QLatin1String("L")));
}

void fnUpper(const Args &a)
{
    if (a.isNull(0))
        return a.null();
    a.result(a.text(0).toUpper());
}

void fnLower(const Args &a)
{
    if (a.isNull(0))
        return a.null();
    a.result(a.text(0).toLower());
}

void fnInitcap(const Args &a)
{
    if (a.isNull(0))
        return a.null();
    QString s = a.text(0).toLower();
    // True while the next letter or digit would begin a word. A digit uses it up, so '2ND FLOOR'
    // becomes '2nd Floor'; anything other than a letter or digit sets it again.
    bool start = true;
    for (QChar &c : s) {
        if (c.isLetterOrNumber()) {
            if (start)
                c = c.toUpper();
            start = false;
        } else {
            start = true;
        }
    }
    a.result(s);
}

void fnLength(const Args &a)
{
    if (a.isNull(0))
        return a.null();
    // Counts QString units, as SUBSTR and INSTR do, so lengths and positions agree.
    a.resultInt(a.text(0).size());
}

void fnReplace(const Args &a)
{
    if (a.isNull(0))
        return a.null();
    QString s = a.text(0);
    // A NULL search text leaves the source unchanged. A NULL or absent replacement deletes the
    // matches: REPLACE('A-B', '-') is 'AB'.
    if (a.isNull(1))
        return a.result(s);
    const QString to = a.n == 3 && !a.isNull(2) ? a.text(2) : QString();
    a.result(s.replace(a.text(1), to));
}

void fnConcat(const Args &a)
{
    QString s;
    // NULLs are skipped rather than spreading, so 'A' joined to NULL is 'A'; the result is NULL
    // only when nothing was added. Serves both CONCAT and ORA_CONCAT.
    for (int k = 0; k < a.n; ++k)
        if (!a.isNull(k))
            s += a.text(k);
    a.result(s);
}

void fnChr(const Args &a)
{
    if (a.isNull(0))
        return a.null();
    const qint64 code = a.integer(0);
    // The code is a Unicode code point, and the upper bound is the last one that exists.
    if (code < 0 || code > 0x10FFFF)
        outOfRange("CHR");
    const char32_t c = char32_t(code);
    a.result(QString::fromUcs4(&c, 1));
}

void fnAscii(const Args &a)
{
    if (a.isNull(0))
        return a.null();
    // Decodes to whole code points, so a character stored as a surrogate pair gives its real code.
    const QList<uint> u = a.text(0).toUcs4();
    a.resultInt(u.isEmpty() ? 0 : u.first());
}

void fnTranslate(const Args &a)
{
    if (a.anyNull())
        return a.null();
    const QString s = a.text(0), from = a.text(1), to = a.text(2);
    QString out;
    for (QChar c : s) {
        // The position in from picks the character in to. A character of from with no partner is
        // deleted, and one not in from is kept: TRANSLATE('A1B2', '12', '9') is 'A9B'. With
        // duplicates in from, the first counts.
        const qsizetype k = from.indexOf(c);
        if (k < 0)
            out += c;
        else if (k < to.size())
            out += to[k];
    }
    a.result(out);
}

// ---- dates -----------------------------------------------------------------------------

void fnAddMonths(const Args &a)
{
    if (a.anyNull())
        return a.null();
    // The month count is cut toward zero, so 1.9 adds one month.
    a.resultNumber(addMonths(a.num(0), a.integer(1)));
}

void fnMonthsBetween(const Args &a)
{
    if (a.anyNull())
        return a.null();
    a.resultNumber(monthsBetween(a.num(0), a.num(1)));
}

void fnLastDay(const Args &a)
{
    if (a.isNull(0))
        return a.null();
    a.resultNumber(lastDay(a.num(0)));
}

void fnOraExtract(const Args &a)
{
    // Argument 0 names the part to take and argument 1 is the date; only a NULL date gives NULL.
    if (a.isNull(1))
        return a.null();
    a.resultNumber(extractPart(a.text(0), a.num(1)));
}

void fnOraSysdate(const Args &a)
{
    // Stays REAL even when the value is whole, unlike the other date functions, which use
    // resultNumber.
    a.resultDouble(sysdateDays());
}

// ---- session ---------------------------------------------------------------------------

sqlite3 *dbOf(const Args &a)
{
    return sqlite3_context_db_handle(a.c);
}

void fnOraUser(const Args &a)
{
    const QVariant u = readState(dbOf(a), userKey());
    // Falls back to the default user until a user has been stored in the connection's state.
    a.result(u.isNull() ? defaultUser() : u.toString());
}

void fnOraNextval(const Args &a)
{
    const QString seq = a.text(0);
    sqlite3 *h = dbOf(a);
    // Update, then read in the same transaction: RETURNING would build a temporary b-tree on
    // every call.
    RawStatement avanca(h, QStringLiteral("UPDATE \"SYS.ORA_SEQUENCE\" SET LAST_VALUE = LAST_VALUE + INCREMENT_BY "
                                          "WHERE SEQUENCE_NAME = ?1"));
    avanca.bind(1, seq);
    avanca.step();
    // The changed-row count is that of the latest write on the connection, so it must be read
    // before anything else writes. Zero means no row has that name, and the error leaves CURRVAL
    // as it was.
    if (sqlite3_changes(h) == 0)
        throw OracleError(QStringLiteral("ORA-02289: a seqüência %1 não existe").arg(seq).toStdString());
    RawStatement le(h, QStringLiteral("SELECT LAST_VALUE FROM \"SYS.ORA_SEQUENCE\" WHERE SEQUENCE_NAME = ?1"));
    le.bind(1, seq);
    le.step();
    const QVariant v = le.value(0);
    // Remembers the new value for CURRVAL on this connection. With LAST_VALUE 10 and INCREMENT_BY
    // 5, both the stored and the returned value are 15.
    writeState(h, currvalKey(seq), v);
    a.result(v);
}

void fnOraCurrval(const Args &a)
{
    const QString seq = a.text(0);
    const QVariant v = readState(dbOf(a), currvalKey(seq));
    // Nothing is stored until NEXTVAL has run for this sequence on this connection, even if the
    // sequence exists.
    if (v.isNull())
        throw OracleError(QStringLiteral("ORA-08002: a seqüência %1.CURRVAL ainda não foi definida nesta sessão")
                              .arg(seq).toStdString());
    a.result(v);
}

// ---- host package functions ------------------------------------------------------------

void packageFunction(sqlite3_context *c, int n, sqlite3_value **v)
{
    const auto *def = static_cast<const FunctionDef *>(sqlite3_user_data(c));
    try {
        // Package functions are registered for any number of arguments, so their limits are
        // enforced here.
        if (n < def->minArgs || n > def->maxArgs)
            throw OracleError(QStringLiteral("PLS-00306: número ou tipos de argumentos errados na chamada para '%1'")
                                  .arg(def->name).toStdString());
        const Args a{c, n, v};
        PackageArgs args;
        args.reserve(n);
        for (int k = 0; k < n; ++k) {
            // Asks isNull first, so that empty text reaches the package as an invalid QVariant,
            // just like NULL.
            switch (a.isNull(k) ? SQLITE_NULL : a.type(k)) {
            case SQLITE_NULL: args.push_back(QVariant()); break;
            case SQLITE_INTEGER: args.push_back(QVariant(qint64(sqlite3_value_int64(v[k])))); break;
            case SQLITE_FLOAT: args.push_back(QVariant(sqlite3_value_double(v[k]))); break;
            case SQLITE_BLOB:
                args.push_back(QByteArray(static_cast<const char *>(sqlite3_value_blob(v[k])), sqlite3_value_bytes(v[k])));
                break;
            default: args.push_back(a.rawText(k)); break;
            }
        }
        // The session wraps the calling connection, so the package function works on the same
        // state as the statement that called it.
        Session session(sqlite3_context_db_handle(c));
        a.result(def->fn(session, args));
    } catch (const std::exception &e) {
        sqlite3_result_error(c, e.what(), -1);
    } catch (...) {
        sqlite3_result_error(c, "erro interno na função do pacote", -1);
    }
}

struct Fn {
    const char *name;
    int minArgs;
    int maxArgs; // -1: any number
    void (*fn)(sqlite3_context *, int, sqlite3_value **);
    // Lets SQLite compute a call with constant arguments once per statement. It must stay false
    // for ORA_NEXTVAL, which has to advance on each row.
    bool deterministic;
};

const Fn functions[] = {
    {"NVL", 2, 2, call<fnNvl>, true},
    {"NVL2", 3, 3, call<fnNvl2>, true},
    {"DECODE", 3, -1, call<fnDecode>, true},
    {"ROUND", 1, 2, call<fnRound>, true},
    {"TRUNC", 1, 2, call<fnTrunc>, true},
    {"MOD", 2, 2, call<fnMod>, true},
    {"FLOOR", 1, 1, call<fnFloor>, true},
    {"CEIL", 1, 1, call<fnCeil>, true},
    {"SIGN", 1, 1, call<fnSign>, true},
    {"POWER", 2, 2, call<fnPower>, true},
    {"SQRT", 1, 1, call<fnSqrt>, true},
    {"TO_CHAR", 1, 3, call<fnToChar>, true},
    {"TO_DATE", 1, 3, call<fnToDate>, false}, // defaults of a partial date come from SYSDATE
    {"TO_NUMBER", 1, 3, call<fnToNumber>, true},
    {"LPAD", 2, 3, call<fnLpad>, true},
    {"RPAD", 2, 3, call<fnRpad>, true},
    {"SUBSTR", 2, 3, call<fnSubstr>, true},
    {"INSTR", 2, 4, call<fnInstr>, true},
    {"GREATEST", 1, -1, call<fnGreatest>, true},
    {"LEAST", 1, -1, call<fnLeast>, true},
    {"ADD_MONTHS", 2, 2, call<fnAddMonths>, true},
    {"MONTHS_BETWEEN", 2, 2, call<fnMonthsBetween>, true},
    {"LAST_DAY", 1, 1, call<fnLastDay>, true},
    {"TRIM", 1, 1, call<fnTrim>, true},
    {"LTRIM", 1, 2, call<fnLtrim>, true},
    {"RTRIM", 1, 2, call<fnRtrim>, true},
    {"UPPER", 1, 1, call<fnUpper>, true},
    {"LOWER", 1, 1, call<fnLower>, true},
    {"INITCAP", 1, 1, call<fnInitcap>, true},
    {"LENGTH", 1, 1, call<fnLength>, true},
    {"REPLACE", 2, 3, call<fnReplace>, true},
    {"CONCAT", 2, 2, call<fnConcat>, true},
    {"CHR", 1, 1, call<fnChr>, true},
    {"ASCII", 1, 1, call<fnAscii>, true},
    {"TRANSLATE", 3, 3, call<fnTranslate>, true},
    {"ORA_CONCAT", 1, -1, call<fnConcat>, true},
    {"ORA_TRIM", 3, 3, call<fnOraTrim>, true},
    {"ORA_EXTRACT", 2, 2, call<fnOraExtract>, true},
    // constant within one statement, as Oracle's SYSDATE and USER are
    {"ORA_SYSDATE", 0, 0, call<fnOraSysdate>, true},
    {"ORA_USER", 0, 0, call<fnOraUser>, true},
    {"ORA_NEXTVAL", 1, 1, call<fnOraNextval>, false},
    {"ORA_CURRVAL", 1, 1, call<fnOraCurrval>, false},
};

void create(sqlite3 *h, const char *name, int nArg, int flags, void *user,
            void (*fn)(sqlite3_context *, int, sqlite3_value **))
{
    // No destructor is passed, so SQLite does not own the user pointer; what it points to must
    // outlive the connection.
    if (sqlite3_create_function_v2(h, name, nArg, flags, user, fn, nullptr, nullptr, nullptr) != SQLITE_OK)
        throw OracleError(QStringLiteral("Não foi possível registrar a função %1: %2")
                              .arg(QLatin1String(name), QString::fromUtf8(sqlite3_errmsg(h)))
                              .toStdString());
}

} // namespace

void registerOracleFunctions(sqlite3 *h)
{
    for (const Fn &f : functions) {
        const int flags = SQLITE_UTF8 | (f.deterministic ? SQLITE_DETERMINISTIC : 0);
        // Only functions without an upper limit are registered with -1, SQLite's mark for any
        // number of arguments. ROUND, with 1 to 2, is registered twice.
        if (f.maxArgs < 0) {
            create(h, f.name, -1, flags, nullptr, f.fn);
        } else {
            // One registration per arity: an exact arity beats SQLite's built-in of the name.
            for (int n = f.minArgs; n <= f.maxArgs; ++n)
                create(h, f.name, n, flags, nullptr, f.fn);
        }
    }
    // The definition itself is the user pointer that packageFunction reads back. The const_cast is
    // there only because SQLite takes a plain void pointer; packageFunction restores the const.
    for (const FunctionDef *def : allFunctions()) {
        const QByteArray name = def->name.toUtf8();
        const int flags = SQLITE_UTF8 | (def->constantInStatement ? SQLITE_DETERMINISTIC : 0);
        create(h, name.constData(), -1, flags, const_cast<FunctionDef *>(def), packageFunction);
    }
}

} // namespace oracle::detail
