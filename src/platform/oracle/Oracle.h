#pragma once
// The plant database on an embedded SQLite file that answers the system's Oracle SQL.
// Everything that knows SQLite lives behind this header.

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <QVector>
#include <memory>
#include <stdexcept>

namespace oracle {

// A statement the stand-in cannot carry, a database error, or an error raised by a host
// package. what() is the text the operator would see (ORA-style or the package's own).
class OracleError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The database could not do the work now: held by another connection past the busy wait,
// full, or failing on disk. what() says so in Portuguese; the statement did nothing.
class DatabaseUnavailable : public OracleError {
public:
    using OracleError::OracleError;
};

// Declared kind of a result column (from the column's declared type, never from the value).
enum class ColumnKind { Unknown, Text, Integer, Float, Date, Blob };

// True when the connection's driver is the SQLite one, i.e. this stand-in must be used.
bool isStandIn(const QSqlDatabase &db);

// Prepares a connection: WAL, busy timeout, double-quoted strings off, Oracle functions,
// per-session package state. Idempotent; a connection already prepared (by any copy of this
// code in the process) is left as it is, so a plug-in never leaves its own function
// pointers on the host's connection.
void setupConnection(const QSqlDatabase &db);

// The database user the session runs as (Oracle's USER); the host sets it from its login.
void setSessionUser(const QSqlDatabase &db, const QString &user);

// Logon of the stand-in, as Oracle checks it on connect: `user` (as given) must be a user
// (TYPE# 1) of SYS.USER$ whose SPARE4 verifier matches `password`. False on any mismatch.
bool logon(const QSqlDatabase &db, const QString &user, const QString &password);
// The SPARE4 verifier of a password: "P:" + hex salt + ":" + hex PBKDF2-SHA256.
QString passwordVerifier(const QString &password, const QByteArray &salt);

// The session's state (user, package variables such as the working company), to give a
// second connection of the same process the same session (a worker thread's). Sequence
// CURRVALs stay with their session.
QVariantMap sessionState(const QSqlDatabase &db);
void restoreSessionState(const QSqlDatabase &db, const QVariantMap &state);

// Builds every schema (tables, sequences, synonyms) into an empty database and marks the file
// as a plant database of this schema version.
void createSchema(const QSqlDatabase &db);
// The version of the schema files this build knows (nonzero).
int schemaVersion();
// Whether `file` is a plant database of this schema version that the station can open and
// write, looked at without writing or creating anything: empty when it is, else the operator's
// message naming the file and the cause (missing, a folder, not a plant database, another
// version, read-only file or folder). Only a file that is no plant database is told to make a
// new one.
QString checkPlantDatabase(const QString &file);
// Whether a new database can be made as `file` (it does not exist, its folder exists and takes
// new files): empty when it can, else the operator's message naming the cause.
QString checkNewDatabase(const QString &file);
// Adds the demo day (companies, parameters, lots ...) on top of createSchema.
void loadDemoSeed(const QSqlDatabase &db);

// Bind names found in an Oracle statement, upper-cased, unique, in order of first use.
// Literals, quoted identifiers and comments are skipped.
QStringList bindNames(const QString &oracleSql);
// The binds of a statement as written (":Empresa"), unique, in order of first use. Throws
// OracleError for malformed text (unterminated literal, a NUL character ...).
QStringList bindPlaceholders(const QString &oracleSql);
// Makes every name of `names` (upper case) a key of `binds`, taking the value of a key that
// differs only in letter case or a leading colon. Throws OracleError for a missing one.
void normaliseBinds(const QStringList &names, QVariantMap &binds);

// Runs one Oracle statement on a prepared connection. `binds` maps upper-case names to
// values; QDateTime/QDate values are dates. OUT parameters of PL/SQL blocks are written back
// into `binds`. Every bind of the statement must be present in `binds`. Returns the executed
// query (rows of a SELECT positioned before the first). `kinds`, when given, receives the
// kinds of the result columns (declared types, and dates known from their expression).
// Throws OracleError.
QSqlQuery execute(const QSqlDatabase &db, const QString &oracleSql, QVariantMap &binds,
                  QVector<ColumnKind> *kinds = nullptr);
// The same, run in `kept`, its caller's statement for a text run again and again (once per
// row): prepared by the first run, only bound and run again while the text and connection stay.
void execute(const QSqlDatabase &db, const QString &oracleSql, QVariantMap &binds, QSqlQuery &kept,
             QVector<ColumnKind> *kinds = nullptr);

// Write transactions (BEGIN IMMEDIATE, so two stations never dead-lock on upgrade).
void beginTransaction(const QSqlDatabase &db);
void commit(const QSqlDatabase &db);
void rollback(const QSqlDatabase &db);
bool inTransaction(const QSqlDatabase &db);
// Whether this connection could start a write now: takes the write lock without waiting and
// lets it go at once. False while another connection holds it.
bool writeLockFree(const QSqlDatabase &db);
// How long a write waits for another connection's write lock (ms; negative: the default of
// every connection). 0: a held database fails the write at once.
void setLockWait(const QSqlDatabase &db, int ms);
// What the file holds, as a value that changes with every row this connection writes and every
// commit of another connection: two equal values read outside a transaction mean nothing was
// written in between. Invalid inside a transaction.
QVariant dataVersion(const QSqlDatabase &db);

// Translation result, exposed for tests and the benchmark.
struct Translation {
    enum class Kind { Sql, Block, NoOp };
    Kind kind = Kind::Sql;
    QString sql;            // Kind::Sql: the SQLite text, binds as :NAME (upper case)
    QStringList binds;      // upper-case bind names in order of first use
    QString blockText;      // Kind::Block: the original block, run by the block interpreter
};
// Cached by statement text; the handle stays valid whatever the cache does later.
// Throws OracleError for what cannot be carried.
std::shared_ptr<const Translation> translate(const QString &oracleSql);

} // namespace oracle
