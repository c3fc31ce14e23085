#include "Rewrites.h"
#include "Oracle.h"

#include <QPair>
#include <QSet>

namespace oracle::detail {

QString quoteName(const QString &s)
{
    QString q = s;
    q.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

QString quoteLiteral(const QString &s)
{
    QString q = s;
    q.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + q + QLatin1Char('\'');
}

bool isOpText(const Out &o, const char *s)
{
    return o.kind == Ok::Op && o.text == QLatin1String(s);
}

namespace {

// || chains: ORA_CONCAT(a, b, ...), so that NULL operands count as '' as in Oracle.
// Operands span arithmetic (Oracle gives || the precedence of + and -).

bool isBoundaryWord(const QString &w)
{
    static const QSet<QString> s = {
        QStringLiteral("SELECT"), QStringLiteral("FROM"), QStringLiteral("WHERE"), QStringLiteral("AND"),
        QStringLiteral("OR"), QStringLiteral("NOT"), QStringLiteral("AS"), QStringLiteral("IS"),
        QStringLiteral("IN"), QStringLiteral("LIKE"), QStringLiteral("ESCAPE"), QStringLiteral("BETWEEN"),
        QStringLiteral("ON"), QStringLiteral("USING"), QStringLiteral("BY"), QStringLiteral("GROUP"),
        QStringLiteral("ORDER"), QStringLiteral("HAVING"), QStringLiteral("DISTINCT"), QStringLiteral("ALL"),
        QStringLiteral("UNION"), QStringLiteral("INTERSECT"), QStringLiteral("EXCEPT"), QStringLiteral("WHEN"),
        QStringLiteral("THEN"), QStringLiteral("ELSE"), QStringLiteral("SET"), QStringLiteral("VALUES"),
        QStringLiteral("INTO"), QStringLiteral("JOIN"), QStringLiteral("LEFT"), QStringLiteral("RIGHT"),
        QStringLiteral("INNER"), QStringLiteral("OUTER"), QStringLiteral("FULL"), QStringLiteral("CROSS"),
        QStringLiteral("NATURAL"), QStringLiteral("ASC"), QStringLiteral("DESC"), QStringLiteral("NULLS"),
        QStringLiteral("RETURNING"), QStringLiteral("EXISTS"), QStringLiteral("ANY"), QStringLiteral("SOME"),
        QStringLiteral("COLLATE"), QStringLiteral("LIMIT"), QStringLiteral("OFFSET"), QStringLiteral("OVER"),
        QStringLiteral("PARTITION"), QStringLiteral("WITH"), QStringLiteral("CASE"), QStringLiteral("END"),
        QStringLiteral("UPDATE"), QStringLiteral("DELETE"), QStringLiteral("INSERT"), QStringLiteral("DEFAULT"),
        QStringLiteral("GLOB"), QStringLiteral("REGEXP"), QStringLiteral("MATCH"),
    };
    return s.contains(w);
}

bool isArith(const Out &o)
{
    return o.kind == Ok::Op &&
           (o.text == QLatin1String("+") || o.text == QLatin1String("-") || o.text == QLatin1String("*") ||
            o.text == QLatin1String("/"));
}

bool isPlainWord(const Out &o)
{
    return o.kind == Ok::Word && !isBoundaryWord(o.text);
}

bool endsPrimary(const Out &o)
{
    return isOpText(o, ")") || isPlainWord(o) || (o.kind == Ok::Word && o.text == QLatin1String("END")) ||
           o.kind == Ok::Name || o.kind == Ok::Str || o.kind == Ok::Num || o.kind == Ok::Bind;
}

class ConcatRewriter {
public:
    explicit ConcatRewriter(QVector<Out> &o) : out(o) {}

    void run()
    {
        for (;;) {
            int k = -1;
            for (int j = 0; j < out.size(); ++j)
                if (isOpText(out[j], "||")) {
                    k = j;
                    break;
                }
            if (k < 0)
                return;
            const int left = operandStart(k);
            if (left < 0)
                fail();
            QVector<QPair<int, int>> operands{{left, k - 1}};
            int pos = k;
            for (;;) {
                const int last = operandEnd(pos + 1);
                if (last < 0)
                    fail();
                operands.push_back({pos + 1, last});
                if (last + 1 < out.size() && isOpText(out[last + 1], "||")) {
                    pos = last + 1;
                    continue;
                }
                break;
            }
            QVector<Out> rep;
            rep.push_back({Ok::Word, QStringLiteral("ORA_CONCAT"), out[left].space});
            rep.push_back({Ok::Op, QStringLiteral("("), false});
            for (int n = 0; n < operands.size(); ++n) {
                if (n)
                    rep.push_back({Ok::Op, QStringLiteral(","), false});
                for (int j = operands[n].first; j <= operands[n].second; ++j) {
                    Out o = out[j];
                    if (j == operands[n].first)
                        o.space = n > 0;
                    rep.push_back(o);
                }
            }
            rep.push_back({Ok::Op, QStringLiteral(")"), false});
            const int right = operands.last().second;
            out.remove(left, right - left + 1);
            for (int n = 0; n < rep.size(); ++n)
                out.insert(left + n, rep[n]);
        }
    }

private:
    QVector<Out> &out;

    [[noreturn]] void fail()
    {
        throw OracleError(QStringLiteral("Operador || em posição não reconhecida pelo tradutor; use parênteses ao redor dos operandos").toStdString());
    }

    int matchOpenBackward(int close) const
    {
        int d = 0;
        for (int j = close; j >= 0; --j) {
            if (isOpText(out[j], ")"))
                ++d;
            else if (isOpText(out[j], "(") && --d == 0)
                return j;
        }
        return -1;
    }
    int matchCloseForward(int open) const
    {
        int d = 0;
        for (int j = open; j < out.size(); ++j) {
            if (isOpText(out[j], "("))
                ++d;
            else if (isOpText(out[j], ")") && --d == 0)
                return j;
        }
        return -1;
    }
    int matchCaseBackward(int endIdx) const
    {
        int d = 0;
        for (int j = endIdx; j >= 0; --j) {
            if (out[j].kind != Ok::Word)
                continue;
            if (out[j].text == QLatin1String("END"))
                ++d;
            else if (out[j].text == QLatin1String("CASE") && --d == 0)
                return j;
        }
        return -1;
    }
    int matchEndForward(int caseIdx) const
    {
        int d = 0;
        for (int j = caseIdx; j < out.size(); ++j) {
            if (out[j].kind != Ok::Word)
                continue;
            if (out[j].text == QLatin1String("CASE"))
                ++d;
            else if (out[j].text == QLatin1String("END") && --d == 0)
                return j;
        }
        return -1;
    }
    bool nameLike(int j) const
    {
        return j >= 0 && j < out.size() && (isPlainWord(out[j]) || out[j].kind == Ok::Name);
    }
    int chainBack(int s) const
    {
        while (s - 2 >= 0 && isOpText(out[s - 1], ".") && nameLike(s - 2))
            s -= 2;
        return s;
    }
    int primaryStart(int j) const
    {
        if (j < 0)
            return -1;
        const Out &o = out[j];
        if (isOpText(o, ")")) {
            int s = matchOpenBackward(j);
            if (s < 0)
                return -1;
            if (nameLike(s - 1))
                s = chainBack(s - 1);
            return s;
        }
        if (o.kind == Ok::Word && o.text == QLatin1String("END"))
            return matchCaseBackward(j);
        if (nameLike(j))
            return chainBack(j);
        if (o.kind == Ok::Str || o.kind == Ok::Num || o.kind == Ok::Bind)
            return j;
        return -1;
    }
    int operandStart(int k) const
    {
        int j = k - 1;
        for (;;) {
            const int s = primaryStart(j);
            if (s < 0)
                return -1;
            const int p = s - 1;
            if (p >= 0 && isArith(out[p])) {
                if (p - 1 >= 0 && endsPrimary(out[p - 1])) {
                    j = p - 1;
                    continue;
                }
                return p; // unary sign
            }
            return s;
        }
    }
    int primaryEnd(int j) const
    {
        if (j >= out.size())
            return -1;
        const Out &o = out[j];
        if (isOpText(o, "("))
            return matchCloseForward(j);
        if (o.kind == Ok::Word && o.text == QLatin1String("CASE"))
            return matchEndForward(j);
        if (nameLike(j)) {
            int k = j;
            while (k + 2 < out.size() && isOpText(out[k + 1], ".") && nameLike(k + 2))
                k += 2;
            if (k + 1 < out.size() && isOpText(out[k + 1], "("))
                return matchCloseForward(k + 1);
            return k;
        }
        if (o.kind == Ok::Str || o.kind == Ok::Num || o.kind == Ok::Bind)
            return j;
        return -1;
    }
    int operandEnd(int j) const
    {
        for (;;) {
            while (j < out.size() && (isOpText(out[j], "+") || isOpText(out[j], "-")))
                ++j;
            const int e = primaryEnd(j);
            if (e < 0)
                return -1;
            if (e + 1 < out.size() && isArith(out[e + 1])) {
                j = e + 2;
                continue;
            }
            return e;
        }
    }
};

} // namespace

void rewriteConcat(QVector<Out> &out)
{
    ConcatRewriter(out).run();
}

} // namespace oracle::detail
