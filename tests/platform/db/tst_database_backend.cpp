// The backend a Database picks with its connection: the Oracle stand-in translates, the
// native path hands the SQL to the driver as written; both take binds the same way.

#include "support/TestDatabase.h"
#include "platform/db/Database.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"
#include "platform/db/UpdateSQL.h"

#include <QSqlDriver>
#include <QSqlQuery>
#include <QtTest>

#include <sqlite3.h>

#include <cstring>

using namespace db;

class TstDatabaseBackend : public QObject {
    Q_OBJECT
    std::unique_ptr<TestDatabase> tdb;
    std::unique_ptr<Database> base;

    QString value(const QString &sql, const QVariantMap &params = {})
    {
        Query q(QStringLiteral("Data_Base"));
        q.setSql(sql);
        for (auto it = params.cbegin(); it != params.cend(); ++it)
            q.paramByName(it.key()).setValue(it.value());
        q.open();
        const QVariant v = q.field(0).value();
        return v.isNull() ? QStringLiteral("<NULL>") : v.toString();
    }

    // Statements prepared on the test connection whose text holds `marca`: how many are
    // alive, and how often they have run in all.
    struct Preparadas {
        int vivas = 0;
        int execucoes = 0;
        int ativas = 0; // stepped and not reset: holding a read snapshot
    };
    // One row per backend, in column "kind".
    static void backendKinds()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("stand-in") << int(Backend::Kind::StandIn);
        QTest::newRow("nativo") << int(Backend::Kind::Native);
    }

    Preparadas preparadas(const char *marca) const
    {
        auto *h = *static_cast<sqlite3 *const *>(tdb->connection().driver()->handle().data());
        Preparadas r;
        for (sqlite3_stmt *st = sqlite3_next_stmt(h, nullptr); st; st = sqlite3_next_stmt(h, st)) {
            if (std::strstr(sqlite3_sql(st), marca)) {
                ++r.vivas;
                r.execucoes += sqlite3_stmt_status(st, SQLITE_STMTSTATUS_RUN, 0);
                r.ativas += sqlite3_stmt_busy(st) ? 1 : 0;
            }
        }
        return r;
    }

private Q_SLOTS:
    void init()
    {
        tdb = std::make_unique<TestDatabase>();
        base = std::make_unique<Database>(QStringLiteral("Data_Base"));
    }
    void cleanup()
    {
        base.reset();
        tdb.reset();
    }

    void chosenByDriver()
    {
        base->adopt(tdb->connectionName());
        QCOMPARE(base->backend().kind(), Backend::Kind::StandIn);
        base->adopt(tdb->connectionName(), Backend::Kind::Native);
        QCOMPARE(base->backend().kind(), Backend::Kind::Native);
    }

    // The same text on each backend: only the stand-in rewrites it for SQLite.
    void sqlReachesDriver_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("standIn");
        QTest::addColumn<QString>("native");
        QTest::newRow("divisão") << "SELECT 7 / 2 R" << "3.5" << "3";
        QTest::newRow("|| com NULL") << "SELECT 'a' || NULL C" << "a" << "<NULL>";
        // "!": the driver refuses the text, in its own words
        QTest::newRow("DUAL") << "SELECT COUNT(*) N FROM DUAL" << "1" << "!no such table: DUAL";
        QTest::newRow("bind em outra caixa") << "SELECT :Valor + 1 R" << "42" << "42";
    }

    void sqlReachesDriver()
    {
        QFETCH(QString, sql);
        QFETCH(QString, standIn);
        QFETCH(QString, native);
        const QVariantMap params{{QStringLiteral("valor"), 41}};
        const bool hasBind = sql.contains(QLatin1Char(':'));
        base->adopt(tdb->connectionName());
        QCOMPARE(value(sql, hasBind ? params : QVariantMap()), standIn);
        base->adopt(tdb->connectionName(), Backend::Kind::Native);
        if (native.startsWith(QLatin1Char('!'))) {
            try {
                value(sql);
                QFAIL("aceito sem tradução");
            } catch (const DbError &e) {
                QVERIFY2(e.message().contains(native.mid(1)), e.what());
            }
            return;
        }
        QCOMPARE(value(sql, hasBind ? params : QVariantMap()), native);
    }

    void nativeWritesAndTransactions()
    {
        base->adopt(tdb->connectionName(), Backend::Kind::Native);
        Query q(QStringLiteral("Data_Base"));
        q.setSql(QStringLiteral("CREATE TABLE NATIVA (ID INTEGER, NOME TEXT)"));
        q.execSQL();
        base->startTransaction();
        QVERIFY(base->inTransaction());
        q.setSql(QStringLiteral("INSERT INTO NATIVA (ID, NOME) VALUES (:Id, :nome)"));
        q.paramByName(QStringLiteral("ID")).setValue(1);
        q.paramByName(QStringLiteral("NOME")).setValue(QStringLiteral("um"));
        q.execSQL();
        QCOMPARE(q.rowsAffected(), 1);
        base->rollback();
        QVERIFY(!base->inTransaction());
        QCOMPARE(value(QStringLiteral("SELECT COUNT(*) FROM NATIVA")), QStringLiteral("0"));
    }

    // Another connection holds the write lock: no write could start now (asked without waiting
    // for it); free again once it lets go. Asking leaves no transaction open.
    void writeLockFree()
    {
        base->adopt(tdb->connectionName());
        QVERIFY(base->writeLockFree());
        QVERIFY(!base->inTransaction());
        {
            QSqlDatabase outra = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("outra"));
            outra.setDatabaseName(tdb->path());
            QVERIFY(outra.open());
            QSqlQuery trava(outra);
            QVERIFY(trava.exec(QStringLiteral("BEGIN IMMEDIATE")));
            QVERIFY(!base->writeLockFree());
            QVERIFY(!base->inTransaction());
            QVERIFY(trava.exec(QStringLiteral("COMMIT")));
            QVERIFY(base->writeLockFree());
            // The lock this connection holds itself is no obstacle.
            base->startTransaction();
            QVERIFY(base->writeLockFree());
            QVERIFY(base->inTransaction());
            base->rollback();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("outra"));
    }

    // A statement run once per row is prepared by its first run and only bound again for the
    // others, on both backends: a query run with new values, and the update object applying
    // cached changes (one statement per kind of change). Kept statements go with the connection.
    void statementPreparedOnce_data()
    {
        backendKinds();
    }

    void statementPreparedOnce()
    {
        QFETCH(int, kind);
        QVERIFY(QSqlQuery(tdb->connection()).exec(QStringLiteral("CREATE TABLE PREPARO (ID INTEGER, NOME TEXT)")));
        base->adopt(tdb->connectionName(), Backend::Kind(kind));

        Query ins(QStringLiteral("Data_Base"));
        ins.setSql(QStringLiteral("INSERT INTO PREPARO (ID, NOME) VALUES (:Id, :nome)"));
        for (int i = 1; i <= 5; ++i) {
            ins.paramByName(QStringLiteral("id")).setValue(i);
            ins.paramByName(QStringLiteral("NOME")).setValue(QStringLiteral("L%1").arg(i));
            ins.execSQL();
            QCOMPARE(ins.rowsAffected(), 1);
        }
        QCOMPARE(value(QStringLiteral("SELECT SUM(ID) FROM PREPARO")), QStringLiteral("15"));
        QCOMPARE(value(QStringLiteral("SELECT MAX(NOME) FROM PREPARO")), QStringLiteral("L5"));
        QCOMPARE(preparadas("INSERT INTO PREPARO").vivas, 1);
        QCOMPARE(preparadas("INSERT INTO PREPARO").execucoes, 5);

        // a parameter left without a value is still refused by a prepared statement
        ins.setSql(QStringLiteral("INSERT INTO PREPARO (ID, NOME) VALUES (:ID, :OUTRO)"));
        QVERIFY_THROWS_EXCEPTION(DbError, ins.execSQL());

        UpdateSQL upd(QStringLiteral("Data_Base"));
        upd.modifySQL = QStringLiteral("UPDATE PREPARO SET NOME = :NOME WHERE ID = :OLD_ID");
        upd.deleteSQL = QStringLiteral("DELETE FROM PREPARO WHERE ID = :OLD_ID");
        Query q(QStringLiteral("Data_Base"));
        q.setSql(QStringLiteral("SELECT ID, NOME FROM PREPARO ORDER BY ID"));
        q.setCachedUpdates(true);
        q.setUpdateObject(&upd);
        q.open();
        q.last();
        q.remove();
        q.last();
        q.remove();
        for (q.first(); !q.eof(); q.next()) {
            q.edit();
            q.fieldByName(QStringLiteral("NOME")).setAsString(QStringLiteral("M") + q.fieldByName(QStringLiteral("ID")).asString());
            q.post();
        }
        q.applyUpdates();
        q.commitUpdates();
        QCOMPARE(value(QStringLiteral("SELECT COUNT(*) FROM PREPARO WHERE NOME LIKE 'M%'")), QStringLiteral("3"));
        QCOMPARE(value(QStringLiteral("SELECT COUNT(*) FROM PREPARO")), QStringLiteral("3"));
        QCOMPARE(value(QStringLiteral("SELECT MIN(NOME) FROM PREPARO")), QStringLiteral("M1"));
        QCOMPARE(preparadas("UPDATE PREPARO").vivas, 1);
        QCOMPARE(preparadas("UPDATE PREPARO").execucoes, 3);
        QCOMPARE(preparadas("DELETE FROM PREPARO").vivas, 1);
        QCOMPARE(preparadas("DELETE FROM PREPARO").execucoes, 2);

        if (Backend::Kind(kind) == Backend::Kind::StandIn) {
            // a block runs as often as asked, with the values of each run
            Query blk(QStringLiteral("Data_Base"));
            blk.setSql(QStringLiteral("BEGIN INSERT INTO PREPARO (ID, NOME) VALUES (:ID, 'B'); END;"));
            for (int i = 10; i <= 11; ++i) {
                blk.paramByName(QStringLiteral("ID")).setValue(i);
                blk.execSQL();
            }
            QCOMPARE(value(QStringLiteral("SELECT SUM(ID) FROM PREPARO WHERE NOME = 'B'")), QStringLiteral("21"));
        }

        base->release();
        QCOMPARE(preparadas("PREPARO").vivas, 0);
        base->adopt(tdb->connectionName(), Backend::Kind(kind));
        ins.setSql(QStringLiteral("INSERT INTO PREPARO (ID, NOME) VALUES (:ID, :NOME)"));
        ins.paramByName(QStringLiteral("NOME")).setValue(QStringLiteral("depois"));
        ins.execSQL();
        QCOMPARE(value(QStringLiteral("SELECT COUNT(*) FROM PREPARO WHERE NOME = 'depois'")), QStringLiteral("1"));
    }

    // On the stand-in, the routines' short-lived queries (a new query object per run) share
    // one statement per text: a run only binds and steps it, also after a run that failed,
    // and a kept statement holds no read snapshot between runs.
    void shortLivedQueriesShareStatements()
    {
        QVERIFY(QSqlQuery(tdb->connection()).exec(QStringLiteral("CREATE TABLE CURTA (ID INTEGER PRIMARY KEY, NOME TEXT)")));
        base->adopt(tdb->connectionName());
        auto insere = [](int id) {
            Query q(QStringLiteral("Data_Base"));
            q.setSql(QStringLiteral("INSERT INTO CURTA (ID, NOME) VALUES (:ID, :NOME)"));
            q.paramByName(QStringLiteral("ID")).setValue(id);
            q.paramByName(QStringLiteral("NOME")).setValue(QStringLiteral("N%1").arg(id));
            q.execSQL();
        };
        insere(1);
        insere(2);
        QVERIFY_THROWS_EXCEPTION(DbError, insere(1)); // the key is taken
        insere(3);
        for (int id = 1; id <= 3; ++id)
            QCOMPARE(value(QStringLiteral("SELECT NOME FROM CURTA WHERE ID = :ID"), {{QStringLiteral("ID"), id}}),
                     QStringLiteral("N%1").arg(id));
        const Preparadas ins = preparadas("INSERT INTO CURTA");
        QCOMPARE(ins.vivas, 1);
        QCOMPARE(ins.execucoes, 4);
        const Preparadas sel = preparadas("SELECT NOME FROM CURTA");
        QCOMPARE(sel.vivas, 1);
        QCOMPARE(sel.execucoes, 3);
        QCOMPARE(ins.ativas + sel.ativas, 0);
        base->release();
        QCOMPARE(preparadas("CURTA").vivas, 0);
    }

    // A NUL in the text is refused before any driver sees it, on both backends.
    void nulCharacter_data()
    {
        backendKinds();
    }

    void nulCharacter()
    {
        QFETCH(int, kind);
        base->adopt(tdb->connectionName(), Backend::Kind(kind));
        Query q(QStringLiteral("Data_Base"));
        q.setSql(QStringLiteral("SELECT 1 X FROM DUAL WHERE 1 = 1") + QChar(0) + QStringLiteral(" OR :P = 1"));
        try {
            q.open();
            QFAIL("texto com caractere nulo aceito");
        } catch (const DbError &e) {
            QVERIFY2(e.message().contains(QLatin1String("caractere nulo")), e.what());
        }
    }
};

QTEST_MAIN(TstDatabaseBackend)
#include "tst_database_backend.moc"
