#pragma once
// Oracle SQL -> SQLite SQL, on tokens. What is done (see Translator.cpp for the rules):
//   SCHEMA.OBJECT -> "SCHEMA.OBJECT" (a schema-qualified table without alias keeps its object
//   name as alias), SCHEMA.TABLE.COLUMN -> "TABLE".COLUMN, public synonyms in table
//   positions, unquoted identifiers upper-cased (quoted where SQLite needs it: # $ ...),
//   SYSDATE, USER, seq.NEXTVAL/CURRVAL, package functions (with or without arguments),
//   DELETE x WHERE, '' -> NULL, || -> ORA_CONCAT (NULL-tolerant), a / b -> decimal division,
//   MINUS -> EXCEPT, != ^= -> <>, DATE 'yyyy-mm-dd', EXTRACT(x FROM d), TRIM(x FROM s),
//   FOR UPDATE dropped, ORDER BY keys without NULLS FIRST/LAST get Oracle's NULLS LAST (ASC)
//   or NULLS FIRST (DESC), CREATE/DROP SEQUENCE, SET ROLE / ALTER SESSION -> no-op,
//   BEGIN ... END; -> the block interpreter (Block.h).
// Refused with an OracleError naming the construct: (+) joins, ROWNUM, CONNECT BY, MERGE,
// FETCH FIRST/NEXT and OFFSET ... ROWS.
// Stages: Lexer (tokens), Names (schemas, synonyms, routines), Rewrites (output-side
// expression rewrites), Columns (Oracle's column names and kinds); this unit drives them.

#include "Lexer.h"
#include "Oracle.h"

#include <QSqlDatabase>
#include <QSqlQuery>

#include <memory>

namespace oracle::detail {

struct Block;

struct Entry {
    Translation t;
    std::shared_ptr<const Block> block; // Kind::Block
    QVector<ColumnKind> exprKinds;      // inferred kinds of the select items (dates), else empty
    bool isQuery = false;               // SELECT / WITH
    bool selectWrites = false;          // a query calling NEXTVAL or a package function that writes
};

// Cached by statement text (thread-safe); the caller shares ownership of what it gets.
// Throws OracleError.
std::shared_ptr<const Entry> translateEntry(const QString &oracleSql);
// Without the cache (benchmark, nested pieces).
std::shared_ptr<Entry> translateUncached(const QString &oracleSql);
// One SQL statement made of toks[begin, end) of `src` (the block interpreter's pieces).
std::shared_ptr<Entry> translateRange(const QString &src, const QVector<Token> &toks, int begin, int end);
// Upper-case bind names of toks[begin, end) in order of first use.
QStringList bindsOf(const QVector<Token> &toks, int begin, int end);

// Runs a translated SQL statement (Oracle.cpp): typed binds, the write lock for a query
// that writes, errors as OracleError.
QSqlQuery runEntry(const QSqlDatabase &db, const Entry &e, const QVariantMap &binds);
// The same in `q`, which keeps the statement prepared for the next run of the same text.
void runEntry(const QSqlDatabase &db, const Entry &e, const QVariantMap &binds, QSqlQuery &q);

} // namespace oracle::detail
