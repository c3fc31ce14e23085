#pragma once
// The translator's output tokens, how SQLite text is quoted, and the rewrites made on the
// output once a statement has been walked.

#include <QString>
#include <QVector>

namespace oracle::detail {

enum class Ok { Word, Name, Str, Num, Bind, Op };

struct Out {
    Ok kind;
    QString text;
    bool space;
};

QString quoteName(const QString &s);
QString quoteLiteral(const QString &s);
bool isOpText(const Out &o, const char *s);

// a || b || c -> ORA_CONCAT(a, b, c), so that NULL operands count as '' as in Oracle.
// Throws OracleError when an operand cannot be delimited.
void rewriteConcat(QVector<Out> &out);

} // namespace oracle::detail
