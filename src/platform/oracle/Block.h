#pragma once
// PL/SQL anonymous blocks: a small interpreter for what the system's blocks do.
//
// Accepted inside BEGIN ... END; (nested BEGIN ... END; blocks too):
//   - procedure calls of host packages, with binds, literals or expressions as arguments
//     (positional; a bind argument is IN OUT: a value the procedure sets goes back to the
//     caller's binds);
//   - INSERT / UPDATE / DELETE statements (translated like any SQL);
//   - SELECT ... INTO :bind, ... FROM ... (exactly one row, else ORA-01403 / ORA-01422);
//   - :bind := expression;
//   - COMMIT, ROLLBACK, NULL;
//   - IF SQL%FOUND / SQL%NOTFOUND THEN ... [ELSE ...] END IF; (rows changed by the last
//     INSERT / UPDATE / DELETE run; before any, neither is true);
//   - EXCEPTION WHEN OTHERS THEN ... closing a block: an error in the block's statements
//     undoes what they wrote (to a savepoint at the block's start, or at the last COMMIT /
//     ROLLBACK inside it) and runs the handler instead of escaping.
// Anything else (DECLARE, other IF conditions, ELSIF, loops, named exceptions, RAISE, local
// variables, named arguments =>) is refused with an OracleError naming it.
//
// Transactions: a block runs as one unit. Inside an open transaction it is a savepoint,
// undone on failure. Without one, a block that writes plant tables opens BEGIN IMMEDIATE and
// commits at its end (rolled back on failure); a block that only touches session state
// runs each statement on its own. COMMIT inside a block commits what is open (nothing
// when nothing is) and the rest of the block goes on in a new unit; ROLLBACK undoes it.

#include "Lexer.h"
#include "Package.h"

#include <QSqlDatabase>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <QVector>

#include <memory>

namespace oracle::detail {

struct Entry;
struct Block;

struct ArgSpec {
    enum class Kind { BindRef, Const, Expr } kind = Kind::Const;
    QString bind;                      // BindRef
    QVariant value;                    // Const
    std::shared_ptr<const Entry> expr; // Expr: SELECT <expression> FROM DUAL
};

struct Stmt {
    enum class Kind { Call, Sql, SelectInto, Null, Commit, Rollback, Nested, If } kind = Kind::Null;
    const ProcedureDef *proc = nullptr; // Call
    QVector<ArgSpec> args;              // Call
    std::shared_ptr<const Entry> sql;   // Sql, SelectInto
    QStringList targets;                // SelectInto: bind names receiving the row
    std::shared_ptr<const Block> nested;    // Nested; If: the THEN branch
    std::shared_ptr<const Block> otherwise; // If: the ELSE branch, null without one
    bool notFound = false;                  // If: SQL%NOTFOUND, else SQL%FOUND
};

struct Block {
    QVector<Stmt> stmts;
    bool writes = false; // DML, writing procedures or NEXTVAL anywhere inside
    std::shared_ptr<const Block> handler; // EXCEPTION WHEN OTHERS THEN ...; null without one
};

// Parses toks[begin, end) (BEGIN ... END, or a lone COMMIT / ROLLBACK). Throws OracleError.
std::shared_ptr<const Block> parseBlock(const QString &src, const QVector<Token> &toks, int begin, int end);

// Runs a parsed block; OUT values are written back into `binds`. Throws OracleError.
void runBlock(const QSqlDatabase &db, const Block &block, QVariantMap &binds);

} // namespace oracle::detail
