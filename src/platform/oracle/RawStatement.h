#pragma once
// Direct use of the SQLite handle under a Qt connection: the few places that cannot go
// through QSqlQuery (transaction control, session state, SQL functions calling SQL).

#include <QSqlDatabase>
#include <QString>
#include <QVariant>

struct sqlite3;
struct sqlite3_stmt;

namespace oracle::detail {

// The sqlite3* of a QSQLITE connection; throws OracleError for any other connection.
sqlite3 *handleOf(const QSqlDatabase &db);

// The connection's last error as the operator reads it (a locked, full or failing database
// in Portuguese, a NUMBER column's refusal of text as ORA-01722).
QString errorText(sqlite3 *h);
QString readableError(const QString &sqliteMessage, int code);
// Throws the error as readableError words it: DatabaseUnavailable for a busy, full or failing
// database, else OracleError.
[[noreturn]] void throwError(const QString &sqliteMessage, int code);
// The connection's last error, thrown as throwError does.
[[noreturn]] void throwLastError(sqlite3 *h);

// Runs SQL without results; throws OracleError with SQLite's message.
void rawExec(sqlite3 *h, const char *sql);

// A bind value as SQLite stores it: '' -> NULL (Oracle), QDateTime/QDate -> days,
// bool -> 0/1, integers -> qint64, other numbers -> double.
QVariant toSqlValue(const QVariant &v);

class RawStatement {
public:
    RawStatement(sqlite3 *h, const QString &sql); // throws OracleError
    ~RawStatement();
    RawStatement(const RawStatement &) = delete;
    RawStatement &operator=(const RawStatement &) = delete;

    void bind(int index, const QVariant &value);          // 1-based; value already SQL-typed
    void bind(const QString &name, const QVariant &value); // ":NAME"; ignored when absent
    bool step();                                           // true: a row; throws on error
    QVariant value(int column) const;
    int columnCount() const;
    sqlite3_stmt *stmt() const { return m_stmt; }

private:
    sqlite3 *m_h = nullptr;
    sqlite3_stmt *m_stmt = nullptr;
};

} // namespace oracle::detail
