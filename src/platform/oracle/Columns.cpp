/*
 * Works out what Oracle would call a result column and what kind of value it holds, since SQLite
 * gives no declared type to expressions. Working on token ranges, inferSelectKinds cuts the first
 * select list into items, removes each alias with aliasStart, and lets isDateExpr and dateTerm,
 * which call each other, decide whether the rest is a date. Once the query has run, columnKinds
 * reads the declared type of each result column from the SQLite statement and falls back to those
 * inferred kinds by position. The token ranges are half open, and no state is kept between calls.
 */
#include "Columns.h"
#include "Rewrites.h"

#include <QSet>
#include <QSqlResult>

#include <sqlite3.h>

namespace oracle::detail {

bool isSysdateWord(const QString &up)
{
    return up == QLatin1String("SYSDATE") || up == QLatin1String("CURRENT_DATE") ||
           up == QLatin1String("SYSTIMESTAMP") || up == QLatin1String("CURRENT_TIMESTAMP") ||
           up == QLatin1String("LOCALTIMESTAMP");
}

int matchParen(const QVector<Token> &t, int open, int end)
{
    // The depth starts at zero and t[open] itself raises it to one, so open must index a "(". In
    // "( A ( B ) )" the first ")" only brings the depth back to 1, and the last one gives the
    // result.
    int d = 0;
    for (int k = open; k < end; ++k) {
        if (t[k].isOp("("))
            ++d;
        else if (t[k].isOp(")") && --d == 0)
            return k;
    }
    return -1;
}

int aliasStart(const QVector<Token> &t, int s, int x)
{
    // An alias needs at least one token of expression before it, so a lone name is its own column
    // name.
    if (x - s < 2)
        return x;
    const Token &last = t[x - 1];
    const Token &prev = t[x - 2];
    // END closes a CASE and NULL may close a condition or be the value itself, so neither is taken
    // as an alias.
    const bool aliasTok = last.kind == Tk::Quoted || (last.kind == Tk::Word && !last.isWord("END") && !last.isWord("NULL"));
    // The token before must be able to end an expression. In "A + B" it is an operator, so B stays
    // an operand; in "NVL(A,0) B" it is ")", so B is the alias.
    const bool prevEnds = prev.isOp(")") || prev.kind == Tk::Word || prev.kind == Tk::Quoted ||
                          prev.kind == Tk::Number || prev.kind == Tk::String || prev.kind == Tk::Bind;
    if (!aliasTok || !prevEnds)
        return x;
    --x;
    // AS counts as a word in the check above, so "SYSDATE AS D" gets here with x on D and steps
    // back once more, leaving just SYSDATE.
    if (x - s >= 2 && t[x - 1].isWord("AS"))
        --x;
    return x;
}

QString oracleItemName(const QVector<Token> &t, int s, int x)
{
    // Reads t[x - 1], so the item must hold at least one token. The sequence name in front of
    // NEXTVAL or CURRVAL is dropped.
    const Token &lastTok = t[x - 1];
    if (lastTok.isWord("NEXTVAL") || lastTok.isWord("CURRVAL"))
        return lastTok.up;
    QString name;
    // Tokens are joined with nothing between them: words in upper case, quoted names and strings
    // quoted again, binds with their colon. So "nvl( a, 0 )" becomes NVL(A,0).
    for (int k = s; k < x; ++k) {
        switch (t[k].kind) {
        case Tk::Word: name += t[k].up; break;
        case Tk::Quoted: name += quoteName(t[k].text); break;
        case Tk::String: name += quoteLiteral(t[k].text); break;
        case Tk::Bind: name += QLatin1Char(':') + t[k].text; break;
        default: name += t[k].text; break;
        }
    }
    return name;
}

namespace {

// Kinds of select items that are dates although SQLite declares no type for them
// (SYSDATE, TRUNC(SYSDATE), TO_DATE(...), SYSDATE - 1 ...).

bool isDateExpr(const QVector<Token> &t, int s, int x);

// Tries to read one date operand at t[j]. On success j moves past it; on failure j stays where it
// was, which lets isDateExpr go on from the same token.
bool dateTerm(const QVector<Token> &t, int &j, int x)
{
    if (j >= x)
        return false;
    const Token &k = t[j];
    // A name followed by "(" is left to the function checks further down, even when it is one of
    // the SYSDATE words.
    const bool callNext = j + 1 < x && t[j + 1].isOp("(");
    if (k.kind == Tk::Word && isSysdateWord(k.up) && !callNext) {
        ++j;
        return true;
    }
    if (k.isWord("DATE") && j + 1 < x && t[j + 1].kind == Tk::String) {
        j += 2;
        return true;
    }
    if (k.isOp("(")) {
        const int c = matchParen(t, j, x);
        if (c < 0 || !isDateExpr(t, j + 1, c))
            return false;
        j = c + 1;
        return true;
    }
    if (k.kind != Tk::Word || !callNext)
        return false;
    const int c = matchParen(t, j + 1, x);
    if (c < 0)
        return false;
    static const QSet<QString> dateFns = {QStringLiteral("TO_DATE"), QStringLiteral("ADD_MONTHS"),
                                          QStringLiteral("LAST_DAY"), QStringLiteral("NEXT_DAY"),
                                          QStringLiteral("TO_TIMESTAMP")};
    // These functions return the type of their first argument, so that argument alone decides:
    // TRUNC(SYSDATE, 'MM') is a date, TRUNC(12.5) is not.
    static const QSet<QString> passFns = {QStringLiteral("TRUNC"), QStringLiteral("ROUND"), QStringLiteral("NVL"),
                                          QStringLiteral("GREATEST"), QStringLiteral("LEAST"),
                                          QStringLiteral("COALESCE"), QStringLiteral("MAX"), QStringLiteral("MIN")};
    bool date = false;
    if (dateFns.contains(k.up)) {
        date = true;
    } else if (passFns.contains(k.up)) {
        int a = j + 2, d = 0, comma = c;
        // Finds the comma that ends the first argument. Commas inside nested calls sit at depth 1
        // or more and are passed over; with one argument, comma stays at the closing parenthesis.
        for (int q = a; q < c; ++q) {
            if (t[q].isOp("("))
                ++d;
            else if (t[q].isOp(")"))
                --d;
            else if (d == 0 && t[q].isOp(",")) {
                comma = q;
                break;
            }
        }
        date = isDateExpr(t, a, comma);
    } else if (k.up == QLatin1String("CAST")) {
        // The target type is the last thing inside CAST. In CAST(X AS DATE) with CAST at index 0,
        // c is 5, so DATE is looked for at 4 and AS at 3.
        date = c - 2 > j && t[c - 1].isWord("DATE") && t[c - 2].isWord("AS");
    }
    if (date)
        j = c + 1;
    return date;
}

bool isDateExpr(const QVector<Token> &t, int s, int x)
{
    // Strips parentheses that enclose the whole range. In "(SYSDATE) + (1)" the first one closes
    // before the end, so nothing is stripped.
    while (s < x && t[s].isOp("(") && matchParen(t, s, x) == x - 1) {
        ++s;
        --x;
    }
    int j = s;
    if (!dateTerm(t, j, x))
        return false;
    while (j < x) {
        const bool plus = t[j].isOp("+");
        if (!plus && !t[j].isOp("-"))
            return false;
        ++j;
        if (j >= x)
            return false;
        // Probes with a copy of the index, so a subtrahend that turns out not to be a date can
        // still be read as an offset below.
        int probe = j;
        if (!plus && dateTerm(t, probe, x))
            return false; // date - date is a number of days
        if (t[j].kind == Tk::Number || t[j].kind == Tk::Bind) {
            ++j;
        } else if (t[j].isOp("(")) {
            const int c = matchParen(t, j, x);
            if (c < 0)
                return false;
            j = c + 1;
        } else {
            return false;
        }
    }
    return true;
}

} // namespace

QVector<ColumnKind> inferSelectKinds(const QVector<Token> &t, int b, int e)
{
    // Looks for SELECT at depth zero, so one inside the parentheses of a leading WITH query is not
    // mistaken for the main one.
    int s = -1, d = 0;
    for (int j = b; j < e; ++j) {
        if (t[j].isOp("("))
            ++d;
        else if (t[j].isOp(")"))
            --d;
        else if (d == 0 && t[j].isWord("SELECT")) {
            s = j + 1;
            break;
        }
    }
    if (s < 0)
        return {};
    while (s < e && (t[s].isWord("DISTINCT") || t[s].isWord("ALL") || t[s].isWord("UNIQUE")))
        ++s;
    QVector<ColumnKind> kinds;
    bool any = false;
    int itemStart = s;
    d = 0;
    // Runs one step past the last token, so that a list with no FROM or INTO still closes its last
    // item. The FROM in EXTRACT(YEAR FROM D) is at depth 1 and ends nothing.
    for (int j = s; j <= e; ++j) {
        const bool atEnd = j == e;
        if (!atEnd) {
            if (t[j].isOp("(")) {
                ++d;
                continue;
            }
            if (t[j].isOp(")")) {
                --d;
                continue;
            }
        }
        const bool stop = atEnd || (d == 0 && (t[j].isWord("FROM") || t[j].isWord("INTO")));
        if (!stop && !(d == 0 && t[j].isOp(",")))
            continue;
        int x = j;
        // An empty item means the list was not understood, and a partial answer would shift the
        // kinds of later columns.
        if (x == itemStart)
            return {};
        if (t[x - 1].isOp("*"))
            return {}; // * or t.*: positions unknown
        x = aliasStart(t, itemStart, x);
        const bool date = isDateExpr(t, itemStart, x);
        any = any || date;
        kinds.push_back(date ? ColumnKind::Date : ColumnKind::Unknown);
        itemStart = j + 1;
        if (stop)
            break;
    }
    // "SELECT SYSDATE - 1 D, COD FROM T" gives Date, Unknown. Unknown entries are kept so that
    // indexes match the result columns.
    return any ? kinds : QVector<ColumnKind>();
}
// The order of the tests matters, because several look for a part of the name. Blanks are removed
// first, so LONG RAW becomes LONGRAW and is caught by the RAW test, while LONG on its own is text.
ColumnKind kindOfDeclaredType(const char *decl)
{
    if (!decl)
        return ColumnKind::Unknown;
    QString d = QString::fromUtf8(decl).toUpper();
    d.remove(QLatin1Char(' '));
    if (d.startsWith(QLatin1String("DATE")) || d.startsWith(QLatin1String("TIMESTAMP")))
        return ColumnKind::Date;
    if (d.contains(QLatin1String("CHAR")) || d.contains(QLatin1String("CLOB")) || d.contains(QLatin1String("TEXT")))
        return ColumnKind::Text;
    if (d.contains(QLatin1String("BLOB")) || d.contains(QLatin1String("RAW")))
        return ColumnKind::Blob;
    if (d == QLatin1String("LONG"))
        return ColumnKind::Text;
    if (d.contains(QLatin1String("INT")))
        return ColumnKind::Integer;
    if (d.startsWith(QLatin1String("NUMBER")) || d.startsWith(QLatin1String("NUMERIC")) ||
        d.startsWith(QLatin1String("DECIMAL"))) {
        const int open = int(d.indexOf(QLatin1Char('(')));
        if (open < 0)
            return ColumnKind::Float; // NUMBER without precision holds any number
        // Splits what is between the parentheses into precision and scale: NUMBER(10) and
        // NUMBER(10,0) are Integer, NUMBER(10,2) is Float.
        const QStringList ps = d.mid(open + 1, d.indexOf(QLatin1Char(')')) - open - 1).split(QLatin1Char(','));
        if (ps.size() < 2 || ps[1].toInt() == 0)
            return ColumnKind::Integer;
        return ColumnKind::Float;
    }
    if (d.contains(QLatin1String("REAL")) || d.contains(QLatin1String("FLOA")) || d.contains(QLatin1String("DOUB")))
        return ColumnKind::Float;
    return ColumnKind::Unknown;
}

QVector<ColumnKind> columnKinds(const QSqlQuery &q, const QVector<ColumnKind> &inferred)
{
    QVector<ColumnKind> kinds;
    const QSqlResult *r = q.result();
    if (!r)
        return kinds;
    const QVariant hv = r->handle();
    // The handle is a typed pointer wrapped in a QVariant. The type name is checked before the
    // cast, so a query from another driver gives an empty list instead of a misread pointer.
    if (!hv.isValid() || qstrcmp(hv.typeName(), "sqlite3_stmt*") != 0)
        return kinds;
    // The statement still belongs to the query; it is only read here and must not be finalized.
    sqlite3_stmt *st = *static_cast<sqlite3_stmt *const *>(hv.constData());
    if (!st)
        return kinds;
    const int n = sqlite3_column_count(st);
    kinds.reserve(n);
    for (int c = 0; c < n; ++c) {
        ColumnKind k = kindOfDeclaredType(sqlite3_column_decltype(st, c));
        // SQLite reports no declared type for an expression, which is where the inferred kind
        // fills in. A declared type that is recognised wins over it.
        if (k == ColumnKind::Unknown && c < inferred.size())
            k = inferred[c];
        kinds.push_back(k);
    }
    return kinds;
}

} // namespace oracle::detail
