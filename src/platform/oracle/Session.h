#pragma once
// What a host package stand-in sees of the database session: its connection, the
// per-session package state (kept in the connection itself, in a TEMP table, so every copy
// of this code loaded into the process sees the same state), and ways to run Oracle SQL.

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <QVariantMap>

struct sqlite3;

namespace oracle {

class Session {
public:
    // `db` may be invalid when the session is reached from inside an SQL function (a package
    // function called by a running statement): then only value() and exec() can run SQL.
    explicit Session(sqlite3 *handle, const QSqlDatabase &db = QSqlDatabase());

    sqlite3 *handle() const { return m_h; }

    // Package state of this session, by name; null when never set. Unlike Oracle's package
    // variables it lives in a TEMP table, so a value set inside a transaction that is then
    // rolled back goes back to its previous value.
    QVariant state(const QString &name) const;
    void setState(const QString &name, const QVariant &value);
    // Oracle's USER for this session (upper case).
    QString user() const;

    // Runs one Oracle statement (blocks included) through oracle::execute.
    QSqlQuery execute(const QString &oracleSql, QVariantMap &binds);
    // Runs one Oracle SQL statement directly on the handle; usable inside SQL functions.
    // value(): the first column of the first row, null when there is no row.
    QVariant value(const QString &oracleSql, const QVariantMap &binds = {}) const;
    // exec(): a DML statement; returns the number of rows it changed.
    int exec(const QString &oracleSql, const QVariantMap &binds = {}) const;
    // An INSERT of one row into `table` ("SCHEMA.TABLE") that outlives a rollback of the
    // caller's transaction, as a package with an autonomous transaction writes it (the
    // integration log: a failed call must stay on record when the work around it is undone).
    void insertAutonomous(const QString &table, const QString &oracleSql, const QVariantMap &binds = {}) const;

private:
    sqlite3 *m_h;
    QSqlDatabase m_db;
};

namespace detail {
// Session state rows of the TEMP table ORA_SESSION (NAME, VALUE).
extern const char *const SessionTable; // "ORA_SESSION"
QVariant readState(sqlite3 *h, const QString &name);
void writeState(sqlite3 *h, const QString &name, const QVariant &value);
// The one way the stand-in starts a write transaction: BEGIN IMMEDIATE and a savepoint at its
// start, so that a rollback can undo the work and still hold the write lock while it puts back
// what a rollback must not give back.
void begin(sqlite3 *h);
// The one way the stand-in ends a transaction or undoes to a savepoint: rows written by
// insertAutonomous inside it are read first and written again afterwards, and the sequences
// keep the numbers handed out, both before the write lock is let go (a sequence never moves
// back below a number another connection took meanwhile).
void rollback(sqlite3 *h, const char *rollbackSql = "ROLLBACK");
void commit(sqlite3 *h);
// Names of the state the stand-in itself keeps.
inline QString userKey() { return QStringLiteral("USER"); }
inline QString currvalKey(const QString &seq) { return QStringLiteral("CURRVAL:") + seq; }
// The default session user until setSessionUser: the schema owner.
inline QString defaultUser() { return QStringLiteral("DRAVO"); }
} // namespace detail

} // namespace oracle
