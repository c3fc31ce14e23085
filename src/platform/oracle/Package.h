#pragma once
// Host database packages (pkg_dravo, pkg_erro, pkg_layout_exp ...): C++ stand-ins with the
// least behaviour their callers rely on. One source file per package under packages/, each
// with a register function listed once in Packages.cpp. A procedure is called from PL/SQL
// blocks (BEGIN pkg.proc(:x); END;); a function is callable from SQL
// (SELECT DRAVO.PKG_DRAVO.GET_EMPRESA FROM DUAL) and is registered on every connection.

#include "Session.h"

#include <QString>
#include <QVariant>
#include <QVector>

namespace oracle {

using PackageArgs = QVector<QVariant>;

// Arguments in order. A procedure returns an OUT or IN OUT parameter by changing its
// argument: when the argument was a bind, the new value goes back into the caller's binds.
// IN values arrive as the caller bound them (QDateTime stays QDateTime; '' arrives null).
using PackageProcedure = void (*)(Session &session, PackageArgs &args);
// Arguments arrive as SQLite holds them: qint64, double, QString (never empty), QByteArray
// or null; a DATE arrives as days (double). A null QVariant result is NULL; QDateTime and
// QDate results become days. Throw OracleError to raise an error (its text is the message).
using PackageFunction = QVariant (*)(Session &session, const PackageArgs &args);

struct ProcedureDef {
    QString name; // full upper-case name, "DRAVO.PKG_DRAVO.SET_EMPRESA"
    PackageProcedure fn = nullptr;
    int minArgs = 0;
    int maxArgs = 0;
    bool writes = false; // writes plant tables: the block runs in a write transaction
};

struct FunctionDef {
    QString name; // full upper-case name, "DRAVO.PKG_DRAVO.GET_EMPRESA"
    PackageFunction fn = nullptr;
    int minArgs = 0;
    int maxArgs = 0;
    bool constantInStatement = false; // same result all through one statement
    bool writes = false;              // writes plant tables (a SELECT calling it takes the write lock)
};

class PackageRegistry {
public:
    virtual ~PackageRegistry() = default;
    virtual void add(const ProcedureDef &def) = 0;
    virtual void add(const FunctionDef &def) = 0;
};

// Look-ups by full upper-case name (thread-safe; pointers stay valid for the process).
const ProcedureDef *findProcedure(const QString &name);
const FunctionDef *findFunction(const QString &name);
QVector<const FunctionDef *> allFunctions();

// Adds a procedure at run time (tests).
void addPackageProcedure(const ProcedureDef &def);

} // namespace oracle
