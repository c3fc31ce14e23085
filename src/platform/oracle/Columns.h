#pragma once
// Oracle's names and kinds of result columns: the name Oracle gives an unaliased select item,
// the dates SQLite declares no type for, and kinds read from declared column types.

#include "Lexer.h"
#include "Oracle.h"

#include <QSqlQuery>

namespace oracle::detail {

// SYSDATE and its relatives (`up` upper case).
bool isSysdateWord(const QString &up);
// Index of the ")" matching t[open], or -1 before `end`.
int matchParen(const QVector<Token> &t, int open, int end);

// Where the alias of the select item t[s, x) starts (at AS when written), or x without one.
int aliasStart(const QVector<Token> &t, int s, int x);
// The name Oracle gives the unaliased item t[s, x): its text in upper case without blanks
// (SYSDATE, COUNT(*), NVL(A,0)); NEXTVAL or CURRVAL for a sequence.
QString oracleItemName(const QVector<Token> &t, int s, int x);

// Kinds of the first select list of t[b, e) that are dates by their expression (SYSDATE,
// TRUNC(SYSDATE), TO_DATE(...), SYSDATE - 1 ...); empty when none is.
QVector<ColumnKind> inferSelectKinds(const QVector<Token> &t, int b, int e);

// Kind of a declared SQL column type (NUMBER(10) -> Integer ...).
ColumnKind kindOfDeclaredType(const char *decl);
// Kinds of the result columns of an executed query: declared types first, then `inferred`.
QVector<ColumnKind> columnKinds(const QSqlQuery &q, const QVector<ColumnKind> &inferred);

} // namespace oracle::detail
