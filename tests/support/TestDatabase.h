#pragma once
// A fresh plant database for one test: schema files plus the test's own fixture, in a
// temporary folder, opened as a Qt connection and prepared as the host would.

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariantMap>

class TestDatabase {
public:
    // demo: also load the demo seed.
    explicit TestDatabase(bool demo = false, const QString &connectionName = QStringLiteral("test-host"));
    ~TestDatabase();

    QString path() const { return m_path; }
    QString connectionName() const { return m_conn; }
    QSqlDatabase connection() const;

    // Runs Oracle SQL on the test connection (fixtures and checks).
    void exec(const QString &oracleSql, QVariantMap binds = {});
    QVariant scalar(const QString &oracleSql, QVariantMap binds = {});

    // The other station: on a connection of its own that never waits for a lock (busy timeout
    // 0), runs the statements in one write transaction and commits. Returns "ok", or the error
    // (a station holding the write lock makes it fail at once).
    QString writeAsOtherStation(const QStringList &oracleSql);

private:
    QTemporaryDir m_dir;
    QString m_path;
    QString m_conn;
};
