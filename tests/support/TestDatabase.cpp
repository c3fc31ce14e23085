/*
 * Creates a SQLite file in a temporary folder, prepares it through the oracle layer and runs a
 * test's Oracle statements on it. The object keeps the connection's name, not a handle, so each
 * call looks it up again. The second station opens the same file under another name, so both
 * compete for SQLite's locks.
 */
#include "TestDatabase.h"
#include "platform/oracle/Oracle.h"

#include <QSqlError>
#include <QSqlQuery>
#include <stdexcept>

TestDatabase::TestDatabase(bool demo, const QString &connectionName) : m_conn(connectionName)
{
    m_path = m_dir.filePath(QStringLiteral("plant.db"));
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_conn);
    db.setDatabaseName(m_path);
    if (!db.open())
        throw std::runtime_error(db.lastError().text().toStdString());
    oracle::setupConnection(db);
    oracle::createSchema(db);
    if (demo)
        oracle::loadDemoSeed(db);
    oracle::setSessionUser(db, QStringLiteral("OPERADOR"));
}

TestDatabase::~TestDatabase()
{
    {
        // Scoped so this handle is gone before removeDatabase, which warns while one is alive;
        // false avoids reopening.
        QSqlDatabase db = QSqlDatabase::database(m_conn, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(m_conn);
}

QSqlDatabase TestDatabase::connection() const { return QSqlDatabase::database(m_conn, false); }

void TestDatabase::exec(const QString &oracleSql, QVariantMap binds)
{
    oracle::execute(connection(), oracleSql, binds);
}

QVariant TestDatabase::scalar(const QString &oracleSql, QVariantMap binds)
{
    QSqlQuery q = oracle::execute(connection(), oracleSql, binds);
    // No row gives an invalid QVariant, which isNull() reports just like a stored NULL.
    return q.next() ? q.value(0) : QVariant();
}

QString TestDatabase::writeAsOtherStation(const QStringList &oracleSql)
{
    // Distinct, as "test-host-outra-estacao", because addDatabase replaces a connection of the
    // same name.
    const QString nome = m_conn + QStringLiteral("-outra-estacao");
    QString resultado = QStringLiteral("ok");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), nome);
        db.setDatabaseName(m_path);
        try {
            if (!db.open())
                throw std::runtime_error(db.lastError().text().toStdString());
            oracle::setupConnection(db);
            // After setupConnection, so this timeout overrides one set there.
            QSqlQuery(QStringLiteral("PRAGMA busy_timeout = 0"), db);
            oracle::beginTransaction(db);
            // A failed begin skips the rollback; a failed statement or commit rolls back, then
            // becomes the returned text.
            try {
                for (const QString &sql : oracleSql) {
                    QVariantMap binds;
                    oracle::execute(db, sql, binds);
                }
                oracle::commit(db);
            } catch (...) {
                oracle::rollback(db);
                throw;
            }
        } catch (const std::exception &e) {
            resultado = QString::fromUtf8(e.what());
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(nome);
    return resultado;
}
