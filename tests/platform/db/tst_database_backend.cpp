// The backend a Database picks with its connection: the Oracle stand-in translates, the
// native path hands the SQL to the driver as written; both take binds the same way.

#include "TestDatabase.h"
#include "platform/db/Database.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"

#include <QtTest>

using namespace db;

class TstDatabaseBackend : public QObject {
    Q_OBJECT
    std::unique_ptr<TestDatabase> tdb;
    std::unique_ptr<Database> base;

    QString value(const QString &sql, const QVariantMap &params = {})
    {
        Query q;
        q.setSql(sql);
        for (auto it = params.cbegin(); it != params.cend(); ++it)
            q.paramByName(it.key()).setValue(it.value());
        q.open();
        const QVariant v = q.field(0).value();
        return v.isNull() ? QStringLiteral("<NULL>") : v.toString();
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
        Query q;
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

    // A NUL in the text is refused before any driver sees it, on both backends.
    void nulCharacter_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("stand-in") << int(Backend::Kind::StandIn);
        QTest::newRow("nativo") << int(Backend::Kind::Native);
    }

    void nulCharacter()
    {
        QFETCH(int, kind);
        base->adopt(tdb->connectionName(), Backend::Kind(kind));
        Query q;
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
