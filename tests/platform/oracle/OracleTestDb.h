#pragma once
// A fresh plant database for one test: a file in a temporary folder, built from the schema
// files (and the demo seed), with connections that are closed and removed at the end.

#include "platform/oracle/Oracle.h"

#include <QSqlDatabase>
#include <QStringList>
#include <QTemporaryDir>
#include <QUuid>

class OracleTestDb {
public:
    explicit OracleTestDb(bool seed = true)
    {
        m_path = m_dir.filePath(QStringLiteral("plant.db"));
        QSqlDatabase db = open();
        oracle::createSchema(db);
        if (seed)
            oracle::loadDemoSeed(db);
    }
    ~OracleTestDb()
    {
        for (const QString &name : std::as_const(m_names)) {
            {
                QSqlDatabase db = QSqlDatabase::database(name, false);
                db.close();
            }
            QSqlDatabase::removeDatabase(name);
        }
    }
    OracleTestDb(const OracleTestDb &) = delete;
    OracleTestDb &operator=(const OracleTestDb &) = delete;

    QString path() const { return m_path; }
    // The first connection (the one the schema was built on).
    QSqlDatabase db() const { return QSqlDatabase::database(m_names.first(), false); }

    // Another prepared connection to the same file (same thread).
    QSqlDatabase open()
    {
        const QString name = QStringLiteral("oracle-test-%1").arg(QUuid::createUuid().toString(QUuid::Id128));
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(m_path);
        if (!db.open())
            qFatal("cannot open %s", qPrintable(m_path));
        oracle::setupConnection(db);
        m_names << name;
        return db;
    }

private:
    QTemporaryDir m_dir;
    QString m_path;
    QStringList m_names;
};
