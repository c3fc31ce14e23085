#include "TestDatabase.h"
#include "platform/db/Database.h"
#include "platform/db/DataSetModel.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"
#include "platform/db/UpdateSQL.h"

#include <QSqlQuery>
#include <QtTest>

using namespace db;

class TstDataSet : public QObject {
    Q_OBJECT
    std::unique_ptr<TestDatabase> tdb;
    std::unique_ptr<Database> base;

    void fixture()
    {
        QSqlQuery q(tdb->connection());
        QVERIFY(q.exec("CREATE TABLE \"DRAVO.TESTE\" (ID INTEGER PRIMARY KEY, NOME VARCHAR2(20), FOTO BLOB, DATA DATE, PESO REAL)"));
        for (int i = 1; i <= 3; ++i)
            QVERIFY(q.exec(QStringLiteral("INSERT INTO \"DRAVO.TESTE\" VALUES (%1, 'N%1', NULL, 46000.5, %1.5)").arg(i)));
    }

    // A query with cached updates over the fixture, recording its events.
    std::unique_ptr<Query> recording(QStringList &log, UpdateSQL *upd)
    {
        auto q = std::make_unique<Query>();
        q->setSql(QStringLiteral("SELECT id, nome, foto, data, peso FROM dravo.teste ORDER BY id"));
        q->setCachedUpdates(true);
        q->setUpdateObject(upd);
        auto rec = [&log](const char *name) { return [&log, name](DataSet &) { log << QString::fromLatin1(name); }; };
        q->beforeOpen = rec("beforeOpen"); q->afterOpen = rec("afterOpen");
        q->beforeClose = rec("beforeClose"); q->afterClose = rec("afterClose");
        q->beforeInsert = rec("beforeInsert"); q->afterInsert = rec("afterInsert");
        q->beforeEdit = rec("beforeEdit"); q->afterEdit = rec("afterEdit");
        q->beforePost = rec("beforePost"); q->afterPost = rec("afterPost");
        q->beforeCancel = rec("beforeCancel"); q->afterCancel = rec("afterCancel");
        q->beforeDelete = rec("beforeDelete"); q->afterDelete = rec("afterDelete");
        q->beforeScroll = rec("beforeScroll"); q->afterScroll = rec("afterScroll");
        q->onNewRecord = rec("newRecord");
        q->onFieldValidate = [&log](Field &f) { log << "validate:" + f.fieldName(); };
        q->onFieldChange = [&log](Field &f) { log << "change:" + f.fieldName(); };
        return q;
    }

private Q_SLOTS:
    void init()
    {
        tdb = std::make_unique<TestDatabase>();
        base = std::make_unique<Database>(QStringLiteral("Data_Base"));
        base->adopt(tdb->connectionName());
        fixture();
    }
    void cleanup()
    {
        base.reset();
        tdb.reset();
    }

    void eventOrder_data()
    {
        QTest::addColumn<QString>("ops");
        QTest::addColumn<QString>("events");
        QTest::newRow("open") << "" << "";
        QTest::newRow("scroll") << "next" << "beforeScroll,afterScroll";
        QTest::newRow("insert-post")
            << "insert,set NOME=x,post"
            << "beforeInsert,beforeScroll,newRecord,afterInsert,afterScroll,validate:NOME,change:NOME,beforePost,afterPost";
        QTest::newRow("edit-cancel") << "edit,set NOME=y,cancel" << "beforeEdit,afterEdit,validate:NOME,change:NOME,beforeCancel,afterCancel";
        QTest::newRow("edit-scroll-autopost")
            << "edit,set NOME=y,next" << "beforeEdit,afterEdit,validate:NOME,change:NOME,beforePost,afterPost,beforeScroll,afterScroll";
        QTest::newRow("edit-unchanged-scroll") << "edit,next" << "beforeEdit,afterEdit,beforeCancel,afterCancel,beforeScroll,afterScroll";
        QTest::newRow("delete") << "delete" << "beforeDelete,beforeScroll,afterDelete,afterScroll";
        QTest::newRow("close") << "close" << "beforeClose,afterClose";
    }
    void eventOrder()
    {
        QFETCH(QString, ops);
        QFETCH(QString, events);
        QStringList log;
        auto q = recording(log, nullptr);
        q->open();
        QCOMPARE(log.join(','), QStringLiteral("beforeOpen,afterOpen,afterScroll"));
        log.clear();
        for (const QString &op : ops.split(',', Qt::SkipEmptyParts)) {
            if (op == "insert") q->insert();
            else if (op == "edit") q->edit();
            else if (op == "post") q->post();
            else if (op == "cancel") q->cancel();
            else if (op == "next") q->next();
            else if (op == "delete") q->remove();
            else if (op == "close") q->close();
            else if (op.startsWith("set ")) {
                const QStringList kv = op.mid(4).split('=');
                q->fieldByName(kv[0]).setAsString(kv[1]);
            }
        }
        QCOMPARE(log.join(','), events);
    }

    // Cached updates reach the database only on apply; apply, commit and cancel behave.
    void cachedApplyCommit()
    {
        QStringList log;
        UpdateSQL upd;
        upd.modifySQL = "UPDATE dravo.teste SET nome = :NOME, foto = :FOTO WHERE id = :OLD_ID";
        upd.insertSQL = "INSERT INTO dravo.teste (id, nome) VALUES (:ID, :NOME)";
        upd.deleteSQL = "DELETE dravo.teste WHERE id = :OLD_ID";
        auto q = recording(log, &upd);
        q->open();
        q->edit();
        q->fieldByName("NOME").setAsString("alterado");
        q->post();
        q->last();
        q->remove();
        q->append();
        q->fieldByName("ID").setAsInteger(9);
        q->fieldByName("NOME").setAsString("novo");
        q->post();
        QVERIFY(q->updatesPending());
        QCOMPARE(tdb->scalar("SELECT nome FROM dravo.teste WHERE id = 1").toString(), QStringLiteral("N1"));

        base->startTransaction();
        q->applyUpdates();
        base->commit();
        q->commitUpdates();
        QVERIFY(!q->updatesPending());
        QCOMPARE(tdb->scalar("SELECT nome FROM dravo.teste WHERE id = 1").toString(), QStringLiteral("alterado"));
        QCOMPARE(tdb->scalar("SELECT COUNT(*) FROM dravo.teste WHERE id = 3").toInt(), 0);
        QCOMPARE(tdb->scalar("SELECT nome FROM dravo.teste WHERE id = 9").toString(), QStringLiteral("novo"));

        // cancelUpdates throws pending changes away
        q->first();
        q->edit();
        q->fieldByName("NOME").setAsString("descartado");
        q->post();
        q->cancelUpdates();
        QCOMPARE(q->fieldByName("NOME").asString(), QStringLiteral("alterado"));
        QVERIFY(!q->updatesPending());
    }

    // Cancelled deletes come back in their place, committed appends keep theirs.
    void cancelUpdatesKeepsOrder()
    {
        QStringList log;
        UpdateSQL upd;
        upd.insertSQL = "INSERT INTO dravo.teste (id, nome) VALUES (:ID, :NOME)";
        auto q = recording(log, &upd);
        q->open();
        q->append();
        q->fieldByName("ID").setAsInteger(4);
        q->fieldByName("NOME").setAsString("N4");
        q->post();
        q->applyUpdates();
        q->commitUpdates();
        q->first();
        q->remove();
        q->last();
        q->remove();
        q->cancelUpdates();
        QStringList nomes;
        for (q->first(); !q->eof(); q->next())
            nomes << q->fieldByName("NOME").asString();
        QCOMPARE(nomes, (QStringList{"N1", "N2", "N3", "N4"}));
    }

    // A failing apply rolls back and keeps the pending changes for another try.
    void failedApplyKeepsCache()
    {
        QStringList log;
        UpdateSQL upd;
        upd.insertSQL = "INSERT INTO dravo.teste (id, nome) VALUES (:ID, :NOME)";
        auto q = recording(log, &upd);
        q->open();
        q->append();
        q->fieldByName("ID").setAsInteger(1); // duplicate key
        q->post();
        base->startTransaction();
        QVERIFY_THROWS_EXCEPTION(DbError, q->applyUpdates());
        base->rollback();
        QVERIFY(q->updatesPending());
        QCOMPARE(tdb->scalar("SELECT COUNT(*) FROM dravo.teste").toInt(), 3);
    }

    // A before-event that aborts leaves the state as it was; a validate that throws keeps the value.
    void abortsInEvents()
    {
        QStringList log;
        auto q = recording(log, nullptr);
        q->open();
        q->beforeEdit = [](DataSet &) { throw DbError("recusado"); };
        QVERIFY_THROWS_EXCEPTION(DbError, q->edit());
        QCOMPARE(q->state(), DataSetState::Browse);
        q->beforeEdit = nullptr;
        q->setFieldValidate("NOME", [](Field &f) { if (f.asString() == "ruim") throw DbError("inválido"); });
        q->edit();
        QVERIFY_THROWS_EXCEPTION(DbError, q->fieldByName("NOME").setAsString("ruim"));
        QCOMPARE(q->fieldByName("NOME").asString(), QStringLiteral("N1"));
        q->beforePost = [](DataSet &) { throw DbError("não grava"); };
        q->fieldByName("NOME").setAsString("bom");
        QVERIFY_THROWS_EXCEPTION(DbError, q->post());
        QCOMPARE(q->state(), DataSetState::Edit);
        QCOMPARE(q->fieldByName("NOME").asString(), QStringLiteral("bom"));
    }

    // Fields are typed by declared column type; old and new values while editing.
    void typedFields()
    {
        Query q;
        q.setSql("SELECT id, nome, data, peso FROM dravo.teste WHERE id = :ID");
        q.paramByName("id").setAsInteger(2);
        q.open();
        QCOMPARE(q.fieldByName("ID").dataType(), FieldType::Integer);
        QCOMPARE(q.fieldByName("DATA").dataType(), FieldType::DateTime);
        QCOMPARE(q.fieldByName("DATA").asDateTime(), QDateTime(QDate(2025, 12, 9), QTime(12, 0)));
        QCOMPARE(q.fieldByName("PESO").asFloat(), 2.5);
        q.setCachedUpdates(true);
        q.edit();
        q.fieldByName("NOME").setAsString("Z");
        QCOMPARE(q.fieldByName("NOME").oldValue().toString(), QStringLiteral("N2"));
        QCOMPARE(q.fieldByName("NOME").asString(), QStringLiteral("Z"));
    }

    void paramErrors()
    {
        Query q;
        q.setSql("SELECT nome FROM dravo.teste WHERE id = :Id");
        QVERIFY_THROWS_EXCEPTION(DbError, q.paramByName("outro"));
        QVERIFY_THROWS_EXCEPTION(DbError, q.open()); // :ID has no value
        q.paramByName("ID").setAsInteger(1); // any letter case
        q.open();
        QCOMPARE(q.fieldByName("nome").asString(), QStringLiteral("N1"));
    }

    void locateAndModel()
    {
        Query q;
        q.setSql("SELECT id, nome FROM dravo.teste ORDER BY id");
        q.open();
        QVERIFY(q.locate("NOME", {"N3"}));
        QCOMPARE(q.recNo(), 3);
        QVERIFY(!q.locate("NOME", {"n3"}));
        DataSetModel m(&q);
        QCOMPARE(m.rowCount(), 3);
        QCOMPARE(m.data(m.index(1, 1)).toString(), QStringLiteral("N2"));
        QCOMPARE(m.headerData(0, Qt::Horizontal).toString(), QStringLiteral("ID"));
    }
};

QTEST_GUILESS_MAIN(TstDataSet)
#include "tst_dataset.moc"
