#pragma once
// How a Database talks to its connection: through the Oracle stand-in (an SQLite file that
// answers Oracle SQL through the translator) or straight to a driver that speaks Oracle
// itself. Chosen once, when the connection is adopted or opened, like a Qt driver.

#include "Field.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariantMap>
#include <QVector>

#include <memory>

namespace db {

class Backend {
public:
    enum class Kind {
        Auto,    // by the connection's driver: SQLite is the stand-in, any other is native
        StandIn, // Oracle SQL translated for SQLite
        Native,  // the SQL reaches the driver as written
    };

    virtual ~Backend() = default;
    virtual Kind kind() const = 0;

    // Runs one statement. `binds` maps bind names to values; keys in any letter case, with or
    // without the colon, are accepted, and OUT values of blocks come back in it. `types`
    // receives the field type of each result column. Throws DbError.
    virtual QSqlQuery run(const QSqlDatabase &conn, const QString &sql, QVariantMap &binds,
                          QVector<FieldType> &types) = 0;
    // Runs a statement that returns no rows in `kept`, its caller's statement for a text run
    // once per row: the first run prepares it there, later runs of the same text on the same
    // connection only bind and run it. Binds as for run(). Returns the rows it changed.
    virtual int exec(const QSqlDatabase &conn, const QString &sql, QVariantMap &binds, QSqlQuery &kept) = 0;

    virtual void startTransaction(const QSqlDatabase &conn) = 0;
    virtual void commit(const QSqlDatabase &conn) = 0;
    virtual void rollback(const QSqlDatabase &conn) = 0;
    virtual bool inTransaction(const QSqlDatabase &conn) const = 0;
    // Whether a write could start now without waiting for another connection (see
    // Database::writeLockFree); true where the backend cannot tell.
    virtual bool writeLockFree(const QSqlDatabase &) { return true; }
    // How long a write waits for another connection's lock (ms; negative: the default).
    virtual void setLockWait(const QSqlDatabase &, int) {}
    // A value that changes whenever the database's rows may have (see Database::dataVersion);
    // invalid where the backend cannot tell.
    virtual QVariant dataVersion(const QSqlDatabase &) const { return {}; }
    // Lets go of the statements kept for the connection; called before it closes.
    virtual void dropStatements() {}

    // The backend for an open connection; a stand-in connection is prepared here.
    static std::unique_ptr<Backend> create(Kind kind, const QSqlDatabase &conn);
};

} // namespace db
