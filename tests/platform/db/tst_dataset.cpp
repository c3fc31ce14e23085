/*
 * Tests the data set layer against a real three-row table: event order, navigation, cached
 * updates, typed fields, parameters and the item model. For each test a fresh database is built
 * and a named Database object adopts its connection; the queries then find it through the name
 * Data_Base. Most tests get a query from recording(), which logs events into a string list, drive
 * it with the small operation language of run(), and compare the log or the text from seen() with
 * a literal. Edits stay in the query's cache until applyUpdates() writes them through an UpdateSQL
 * object or an onUpdateRecord handler, and commitUpdates() or cancelUpdates() then settles the
 * cache.
 */
#include "support/TestDatabase.h"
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
    // Declared after tdb so that it is also destroyed first: it works on a connection that tdb
    // owns. Keep this order if members are added.
    std::unique_ptr<Database> base;

    // The quoted name makes one table whose name contains a dot. Statements run directly on
    // tdb->connection() must quote it the same way, while the texts given to Query and to scalar()
    // write dravo.teste.
    void fixture()
    {
        QSqlQuery q(tdb->connection());
        // The declared column types matter, not just the values: typedFields() expects ID to come
        // back as Integer and DATA as DateTime because of them.
        QVERIFY(q.exec("CREATE TABLE \"DRAVO.TESTE\" (ID INTEGER PRIMARY KEY, NOME VARCHAR2(20), FOTO BLOB, DATA DATE, PESO REAL)"));
        // arg() replaces every %1 in the text, so i = 2 inserts (2, 'N2', NULL, 46000.5, 2.5).
        // Record number, ID and the digit in NOME therefore agree, which is what makes
        // expectations such as "B2:N2" readable.
        for (int i = 1; i <= 3; ++i)
            QVERIFY(q.exec(QStringLiteral("INSERT INTO \"DRAVO.TESTE\" VALUES (%1, 'N%1', NULL, 46000.5, %1.5)").arg(i)));
    }

    // The fixed order ties record numbers to IDs. The noRows operation of run() looks for the
    // literal "ORDER BY" in this text, and the model tests count columns from it (NOME is 1, PESO
    // is 4), so a change here reaches both.
    static QString allRows() { return QStringLiteral("SELECT id, nome, foto, data, peso FROM dravo.teste ORDER BY id"); }

    // What a handler sees: state, record number and NOME, as "E2:x" ("-" when closed).
    static QString seen(DataSet &ds)
    {
        // Indexed by the numeric value of the state, so the letters must follow the enum's order:
        // closed, browse, edit, insert.
        static const char states[] = "-BEI";
        // findField() is used rather than fieldByName() because handlers also run while the data
        // set is closed and has no NOME field; the value part is then empty, giving "-0:".
        const Field *f = ds.findField(QStringLiteral("NOME"));
        return QStringLiteral("%1%2:%3").arg(QLatin1Char(states[int(ds.state())])).arg(ds.recNo()).arg(f ? f->asString() : QString());
    }

    // A query with cached updates over the fixture, recording its events (with what each
    // handler sees when withContext).
    std::unique_ptr<Query> recording(QStringList &log, UpdateSQL *upd, bool withContext = false)
    {
        // The name must equal the one given to the Database in init(), as that is the only link
        // between the two.
        auto q = std::make_unique<Query>(QStringLiteral("Data_Base"));
        q->setSql(allRows());
        // With caching on, a post or delete changes only the query's own copy of the rows. That is
        // why tests that never apply can pass a null update object.
        q->setCachedUpdates(true);
        q->setUpdateObject(upd);
        // A raw pointer is enough, since the handlers that capture it are stored in the query
        // itself. The log is captured by reference, so a caller must declare it before the query
        // to have it outlive the handlers.
        DataSet *ds = q.get();
        // seen() is evaluated when the event fires, not when the handler is installed, so the log
        // shows the state in the middle of the operation, for example "beforeEdit@B1:N1" and then
        // "afterEdit@E1:N1".
        auto tag = [ds, withContext](const QString &name) { return withContext ? name + '@' + seen(*ds) : name; };
        auto rec = [&log, tag](const char *name) { return [&log, tag, name](DataSet &) { log << tag(QString::fromLatin1(name)); }; };
        q->beforeOpen = rec("beforeOpen"); q->afterOpen = rec("afterOpen");
        q->beforeClose = rec("beforeClose"); q->afterClose = rec("afterClose");
        q->beforeInsert = rec("beforeInsert"); q->afterInsert = rec("afterInsert");
        q->beforeEdit = rec("beforeEdit"); q->afterEdit = rec("afterEdit");
        q->beforePost = rec("beforePost"); q->afterPost = rec("afterPost");
        q->beforeCancel = rec("beforeCancel"); q->afterCancel = rec("afterCancel");
        q->beforeDelete = rec("beforeDelete"); q->afterDelete = rec("afterDelete");
        q->beforeScroll = rec("beforeScroll"); q->afterScroll = rec("afterScroll");
        q->onNewRecord = rec("newRecord");
        // Field handlers receive the field and not the data set, so the context comes from the
        // captured ds. The field name is part of the entry, as in "validate:NOME".
        q->onFieldValidate = [&log, tag](Field &f) { log << tag("validate:" + f.fieldName()); };
        q->onFieldChange = [&log, tag](Field &f) { log << tag("change:" + f.fieldName()); };
        return q;
    }

    // Runs a comma-separated list of operations.
    static void run(Query &q, const QString &ops)
    {
        // Empty parts are skipped, so an empty list does nothing; rows without a scene or without
        // operations rely on that. A comma always separates operations and can't be part of a
        // value.
        for (const QString &op : ops.split(',', Qt::SkipEmptyParts)) {
            // Everything after the first space: "moveBy -5" gives "-5", and an operation without a
            // space gives an empty string.
            const QString arg = op.section(' ', 1);
            if (op == "insert") q.insert();
            else if (op == "append") q.append();
            else if (op == "edit") q.edit();
            else if (op == "post") q.post();
            else if (op == "cancel") q.cancel();
            else if (op == "first") q.first();
            else if (op == "last") q.last();
            else if (op == "next") q.next();
            else if (op == "prior") q.prior();
            else if (op.startsWith("moveBy ")) q.moveBy(arg.toInt());
            else if (op.startsWith("setRecNo ")) q.setRecNo(arg.toInt());
            else if (op == "delete") q.remove();
            else if (op == "open") q.open();
            else if (op == "close") q.close();
            else if (op == "refresh") q.refresh();
            else if (op == "noRows") q.setSql(allRows().replace("ORDER BY", "WHERE 1 = 0 ORDER BY"));
            else if (op.startsWith("set ")) {
                // "set NOME=x" splits into NOME and x. Only the first two parts are used, so a
                // value can't contain an equals sign, and one must be present for kv[1] to exist.
                const QStringList kv = arg.split('=');
                // The value goes in as text whatever the field's type, so "set ID=9" depends on
                // the field to convert it.
                q.fieldByName(kv[0]).setAsString(kv[1]);
            } else
                QFAIL(qPrintable("unknown operation " + op));
        }
    }

private Q_SLOTS:
    void init()
    {
        // The connection has to exist before adopt() can name it, and fixture() needs it too. Qt
        // Test calls init() before each data row as well as each plain test, so no row sees
        // another's changes.
        tdb = std::make_unique<TestDatabase>();
        base = std::make_unique<Database>(QStringLiteral("Data_Base"));
        base->adopt(tdb->connectionName());
        fixture();
    }
    void cleanup()
    {
        // The adopting object goes before the connection it uses.
        base.reset();
        tdb.reset();
    }

    void eventOrder_data()
    {
        QTest::addColumn<QString>("ops");
        QTest::addColumn<QString>("events");
        // No operations and no events: this row checks only the opening sequence that eventOrder()
        // compares before it runs anything.
        QTest::newRow("open") << "" << "";
        QTest::newRow("scroll") << "next" << "beforeScroll,afterScroll";
        // The scroll pair encloses the new record: beforeScroll fires while the old record is
        // still current, and afterScroll comes last, after afterInsert. Setting a field validates
        // first and reports the change second.
        QTest::newRow("insert-post")
            << "insert,set NOME=x,post"
            << "beforeInsert,beforeScroll,newRecord,afterInsert,afterScroll,validate:NOME,change:NOME,beforePost,afterPost";
        QTest::newRow("edit-cancel") << "edit,set NOME=y,cancel" << "beforeEdit,afterEdit,validate:NOME,change:NOME,beforeCancel,afterCancel";
        // Leaving a modified record posts it before the scroll starts, so the post events come
        // ahead of beforeScroll.
        QTest::newRow("edit-scroll-autopost")
            << "edit,set NOME=y,next" << "beforeEdit,afterEdit,validate:NOME,change:NOME,beforePost,afterPost,beforeScroll,afterScroll";
        // Without a changed field the same move cancels the edit instead of posting it, and no
        // pending update is made.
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
        // Checked in every row, then cleared, so that the expected text holds only the events of
        // the row's own operations.
        QCOMPARE(log.join(','), QStringLiteral("beforeOpen,afterOpen,afterScroll"));
        log.clear();
        run(*q, ops);
        QCOMPARE(log.join(','), events);
    }

    // Each line of the documented event order, with the state, record and value each handler
    // sees. Operations before '|' set the scene and are not logged. The fixture opens on N1.
    void eventContext_data()
    {
        QTest::addColumn<QString>("ops");
        QTest::addColumn<QString>("events");
        QTest::newRow("open") << "close|open" << "beforeOpen@-0:,afterOpen@B1:N1,afterScroll@B1:N1";
        // With no record to land on, opening fires no afterScroll.
        QTest::newRow("open empty") << "close,noRows|open" << "beforeOpen@-0:,afterOpen@B0:";
        QTest::newRow("close") << "|close" << "beforeClose@B1:N1,afterClose@-0:";
        // Closing discards an unfinished edit: neither post nor cancel events appear, only the
        // close pair, although beforeClose still sees the edited value.
        QTest::newRow("close drops an edit") << "edit,set NOME=x|close" << "beforeClose@E1:x,afterClose@-0:";
        QTest::newRow("scroll") << "|next" << "beforeScroll@B1:N1,afterScroll@B2:N2";
        QTest::newRow("scroll posts a change")
            << "edit,set NOME=x|next" << "beforePost@E1:x,afterPost@B1:x,beforeScroll@B1:x,afterScroll@B2:N2";
        QTest::newRow("scroll cancels no change")
            << "edit|next" << "beforeCancel@E1:N1,afterCancel@B1:N1,beforeScroll@B1:N1,afterScroll@B2:N2";
        // A move over several records counts as one scroll, and record 2 is never reported as
        // current.
        QTest::newRow("moveBy scrolls once") << "|moveBy 2" << "beforeScroll@B1:N1,afterScroll@B3:N3";
        // The move finds no further record, so it fires nothing, not even beforeScroll.
        QTest::newRow("next at the end") << "last|next" << "";
        // insert takes the place of the current record: from record 2 the new one is number 2 and
        // the old N2 moves down.
        QTest::newRow("insert")
            << "next|insert" << "beforeInsert@B2:N2,beforeScroll@B2:N2,newRecord@I2:,afterInsert@I2:,afterScroll@I2:";
        // append ignores the current position and takes the number after the last record, 4 with
        // three rows in the fixture.
        QTest::newRow("append")
            << "next|append" << "beforeInsert@B2:N2,beforeScroll@B2:N2,newRecord@I4:,afterInsert@I4:,afterScroll@I4:";
        QTest::newRow("append posts a change")
            << "edit,set NOME=x|append"
            << "beforePost@E1:x,afterPost@B1:x,beforeInsert@B1:x,beforeScroll@B1:x,newRecord@I4:,afterInsert@I4:,afterScroll@I4:";
        QTest::newRow("edit") << "|edit" << "beforeEdit@B1:N1,afterEdit@E1:N1";
        QTest::newRow("edit while inserting") << "append|edit" << "";
        // On an empty data set edit() turns into an insert, so the edit events don't fire and the
        // new record is number 1.
        QTest::newRow("edit of nothing inserts")
            << "close,noRows,open|edit" << "beforeInsert@B0:,beforeScroll@B0:,newRecord@I1:,afterInsert@I1:,afterScroll@I1:";
        QTest::newRow("post edit") << "edit,set NOME=x|post" << "beforePost@E1:x,afterPost@B1:x";
        QTest::newRow("post insert") << "append,set NOME=x|post" << "beforePost@I4:x,afterPost@B4:x";
        QTest::newRow("cancel edit") << "edit,set NOME=x|cancel" << "beforeCancel@E1:x,afterCancel@B1:N1";
        QTest::newRow("cancel insert") << "next,insert|cancel" << "beforeCancel@I2:,afterCancel@B2:N2";
        // Cancelling returns to the record that was current before the append, number 2, and not
        // to the last one.
        QTest::newRow("cancel append") << "next,append|cancel" << "beforeCancel@I4:,afterCancel@B2:N2";
        // afterDelete already sees the following record: N3 has moved up into number 2.
        QTest::newRow("delete")
            << "next|delete" << "beforeDelete@B2:N2,beforeScroll@B2:N2,afterDelete@B2:N3,afterScroll@B2:N3";
        // With nothing following, the previous record becomes current, so the number drops from 3
        // to 2.
        QTest::newRow("delete the last")
            << "last|delete" << "beforeDelete@B3:N3,beforeScroll@B3:N3,afterDelete@B2:N2,afterScroll@B2:N2";
        QTest::newRow("delete posts a change")
            << "edit,set NOME=x|delete"
            << "beforePost@E1:x,afterPost@B1:x,beforeDelete@B1:x,beforeScroll@B1:x,afterDelete@B1:N2,afterScroll@B1:N2";
        // Deleting a record that was never posted is just a cancel; the delete events don't fire
        // and no stored row is lost.
        QTest::newRow("delete while inserting") << "next,append|delete" << "beforeCancel@I4:,afterCancel@B2:N2";
        QTest::newRow("field") << "edit|set NOME=x" << "validate:NOME@E1:x,change:NOME@E1:x";
        // A refresh is a close, an open on record 1 and then a separate move back to the old
        // position. That move explains the second scroll pair.
        QTest::newRow("refresh keeps the record")
            << "next|refresh"
            << "beforeClose@B2:N2,afterClose@-0:,beforeOpen@-0:,afterOpen@B1:N1,afterScroll@B1:N1,"
               "beforeScroll@B1:N1,afterScroll@B2:N2";
    }
    void eventContext()
    {
        QFETCH(QString, ops);
        QFETCH(QString, events);
        QStringList log;
        auto q = recording(log, nullptr, true);
        q->open();
        // The part before the bar only prepares the state. For "|close" it is empty, and the query
        // stays as opened on N1.
        run(*q, ops.section('|', 0, 0));
        log.clear();
        // Taken after log.clear(), so events fired by the scene don't reach the comparison.
        run(*q, ops.section('|', 1));
        QCOMPARE(log.join(','), events);
    }

    // A before-event (or the new-record handler) that throws leaves the data set as it was.
    void throwingEventLeavesState_data()
    {
        QTest::addColumn<QString>("event");
        QTest::addColumn<QString>("scene");
        QTest::addColumn<QString>("op");
        QTest::addColumn<QString>("after"); // state, record and NOME, then the record count
        QTest::newRow("beforeInsert on insert") << "beforeInsert" << "next" << "insert" << "B2:N2 3";
        QTest::newRow("beforeInsert on append") << "beforeInsert" << "next" << "append" << "B2:N2 3";
        QTest::newRow("beforeScroll on append") << "beforeScroll" << "next" << "append" << "B2:N2 3";
        QTest::newRow("newRecord on append") << "newRecord" << "next" << "append" << "B2:N2 3";
        QTest::newRow("newRecord on insert") << "newRecord" << "next" << "insert" << "B2:N2 3";
        // The position is still 1 after the exception, which shows that beforeScroll fires before
        // any record is skipped.
        QTest::newRow("beforeScroll on moveBy") << "beforeScroll" << "" << "moveBy 2" << "B1:N1 3";
        QTest::newRow("beforeDelete") << "beforeDelete" << "next" << "delete" << "B2:N2 3";
        QTest::newRow("beforeScroll on delete") << "beforeScroll" << "next" << "delete" << "B2:N2 3";
        QTest::newRow("beforeCancel") << "beforeCancel" << "edit,set NOME=x" << "cancel" << "E1:x 3";
        // An unposted record counts towards recordCount(): three fixture rows plus the one being
        // inserted make 4, and it stays when the cancel is refused.
        QTest::newRow("beforeCancel of an append") << "beforeCancel" << "append" << "cancel" << "I4: 4";
        QTest::newRow("beforeClose") << "beforeClose" << "next" << "close" << "B2:N2 3";
        QTest::newRow("beforeOpen") << "beforeOpen" << "close" << "open" << "-0: 0";
    }
    void throwingEventLeavesState()
    {
        QFETCH(QString, event);
        QFETCH(QString, scene);
        QFETCH(QString, op);
        QFETCH(QString, after);
        // Maps the row's text to a pointer to the handler member. A new event name in the data
        // needs an entry here, because value() returns a null member pointer for an unknown key
        // and the assignment below would go through it.
        const QHash<QString, DataSet::Event DataSet::*> events{
            {"beforeInsert", &DataSet::beforeInsert}, {"beforeScroll", &DataSet::beforeScroll},
            {"newRecord", &DataSet::onNewRecord},     {"beforeDelete", &DataSet::beforeDelete},
            {"beforeCancel", &DataSet::beforeCancel}, {"beforeClose", &DataSet::beforeClose},
            {"beforeOpen", &DataSet::beforeOpen}};
        QStringList log;
        auto q = recording(log, nullptr);
        q->open();
        // The scene must run before the throwing handler is installed, since it may fire the same
        // event: the row for beforeScroll on append first moves with "next".
        run(*q, scene);
        (q.get()->*events.value(event)) = [](DataSet &) { throw DbError("recusado"); };
        QVERIFY_THROWS_EXCEPTION(DbError, run(*q, op));
        // The record count shows that a half-made insert was taken back or a refused delete did
        // not happen, which the state and NOME alone might not reveal.
        QCOMPARE(seen(*q) + ' ' + QString::number(q->recordCount()), after);
    }

    // Where navigation stops and which end it reports.
    void navigationEnds_data()
    {
        QTest::addColumn<QString>("ops");
        QTest::addColumn<int>("recNo");
        QTest::addColumn<bool>("bof");
        QTest::addColumn<bool>("eof");
        // The first two steps reach record 3; the third finds nothing and sets eof while staying
        // on 3. Landing on the last record isn't enough, as the next row shows.
        QTest::newRow("next past the end") << "next,next,next" << 3 << false << true;
        QTest::newRow("next onto the last") << "next,next" << 3 << false << false;
        QTest::newRow("moveBy onto the last") << "moveBy 2" << 3 << false << false;
        QTest::newRow("moveBy past the end") << "moveBy 5" << 3 << false << true;
        // From 3, five steps back would be -2. The position stops at 1, and overshooting sets bof.
        QTest::newRow("moveBy past the start") << "last,moveBy -5" << 1 << true << false;
        QTest::newRow("prior from the last") << "last,prior" << 2 << false << false;
        // An empty data set is at both ends at once, and setRecNo(1) neither throws nor moves it
        // off 0.
        QTest::newRow("setRecNo with no records") << "close,noRows,open,setRecNo 1" << 0 << true << true;
    }
    void navigationEnds()
    {
        QFETCH(QString, ops);
        QFETCH(int, recNo);
        QFETCH(bool, bof);
        QFETCH(bool, eof);
        Query q(QStringLiteral("Data_Base"));
        q.setSql(allRows());
        q.open();
        run(q, ops);
        QCOMPARE(q.recNo(), recNo);
        QCOMPARE(q.bof(), bof);
        QCOMPARE(q.eof(), eof);
    }

    // The update handler works on each pending record in turn, a deleted one included, and
    // writes what it sees; the current record is back afterwards.
    void updateHandlerSeesEachRecord()
    {
        QStringList log, seenByHandler;
        auto q = recording(log, nullptr);
        q->onUpdateRecord = [&seenByHandler](DataSet &ds, UpdateKind kind, UpdateAction &action) {
            // Both tables are indexed by enum value, so their order must follow UpdateKind and
            // UpdateStatus.
            static const char *kinds[] = {"Modify", "Insert", "Delete"};
            static const char *statuses[] = {"Unmodified", "Modified", "Inserted", "Deleted"};
            Field &id = ds.fieldByName("ID");
            Field &nome = ds.fieldByName("NOME");
            // For record 1 this gives "Modify 1:x/N1 Modified": kind, ID, current NOME, NOME as
            // read, status. An inserted record has no old value, so nothing follows its slash.
            seenByHandler << QStringLiteral("%1 %2:%3/%4 %5")
                                 .arg(kinds[int(kind)], id.asString(), nome.asString(), nome.oldValue().toString(),
                                      statuses[int(ds.updateStatus())]);
            Query w(QStringLiteral("Data_Base"));
            if (kind == UpdateKind::Delete) {
                w.setSql("DELETE dravo.teste WHERE id = :ID");
                // The old ID finds the stored row even if the key itself was edited. Only the
                // insert below uses the current ID.
                w.paramByName("ID").setValue(id.oldValue());
            } else if (kind == UpdateKind::Modify) {
                w.setSql("UPDATE dravo.teste SET nome = :NOME WHERE id = :ID");
                w.paramByName("NOME").setValue(nome.value());
                w.paramByName("ID").setValue(id.oldValue());
            } else {
                w.setSql("INSERT INTO dravo.teste (id, nome) VALUES (:ID, :NOME)");
                w.paramByName("ID").setValue(id.value());
                w.paramByName("NOME").setValue(nome.value());
            }
            w.execSQL();
            // Tells applyUpdates() that the handler did the write itself.
            action = UpdateAction::Applied;
        };
        q->open();
        // N1 becomes x, N2 is deleted and a record 9 is appended; first and next then land on
        // record 2. Three kinds of pending change are waiting while an unmodified record is
        // current.
        run(*q, "edit,set NOME=x,post,next,delete,append,set ID=9,set NOME=N9,post,first,next");
        QCOMPARE(seen(*q), QStringLiteral("B2:N3")); // N2 is gone, N3 took its place
        q->applyUpdates();
        // The delete is handed over first, although it was made after the edit of record 1; the
        // changed and inserted records follow in row order.
        QCOMPARE(seenByHandler, (QStringList{"Delete 2:N2/N2 Deleted", "Modify 1:x/N1 Modified", "Insert 9:N9/ Inserted"}));
        QCOMPARE(seen(*q), QStringLiteral("B2:N3"));
        QCOMPARE(q->updateStatus(), UpdateStatus::Unmodified);
        QSqlQuery table(tdb->connection());
        // Reads the table over the raw connection, past the data set. The ordered inner select
        // fixes the order of the joined text.
        QVERIFY(table.exec("SELECT group_concat(id || nome, ',') FROM (SELECT * FROM \"DRAVO.TESTE\" ORDER BY id)"));
        QVERIFY(table.next());
        QCOMPARE(table.value(0).toString(), QStringLiteral("1x,3N3,9N9"));
    }

    // What the update handler answers decides whether the apply goes on.
    void updateHandlerActions_data()
    {
        QTest::addColumn<QString>("answers");
        QTest::addColumn<int>("calls");
        QTest::addColumn<bool>("fails");
        QTest::newRow("applied") << "Applied" << 1 << false;
        QTest::newRow("skip") << "Skip" << 1 << false;
        // Retry offers the same record again: two retries and one Applied make three calls for a
        // single pending change.
        QTest::newRow("retry calls again") << "Retry,Retry,Applied" << 3 << false;
        QTest::newRow("fail") << "Fail" << 1 << true;
        QTest::newRow("abort") << "Abort" << 1 << true;
        QTest::newRow("retry then fail") << "Retry,Fail" << 2 << true;
    }
    void updateHandlerActions()
    {
        QFETCH(QString, answers);
        QFETCH(int, calls);
        QFETCH(bool, fails);
        // An answer that isn't listed here becomes a default-constructed action instead of an
        // error, so new rows must use these spellings.
        const QHash<QString, UpdateAction> byName{{"Applied", UpdateAction::Applied}, {"Skip", UpdateAction::Skip},
                                                  {"Retry", UpdateAction::Retry},     {"Fail", UpdateAction::Fail},
                                                  {"Abort", UpdateAction::Abort}};
        QStringList log;
        auto q = recording(log, nullptr);
        const QStringList said = answers.split(',');
        int called = 0;
        // The counter both picks the next answer and records how often the handler was called.
        q->onUpdateRecord = [&](DataSet &, UpdateKind, UpdateAction &action) { action = byName.value(said.value(called++)); };
        q->open();
        // Leaves exactly one pending change on record 1 and moves to record 2, so that the final
        // check can tell whether the position was restored.
        run(*q, "edit,set NOME=x,post,next");
        if (fails)
            QVERIFY_THROWS_EXCEPTION(DbError, q->applyUpdates());
        else
            q->applyUpdates();
        QCOMPARE(called, calls);
        QCOMPARE(seen(*q), QStringLiteral("B2:N2"));
        // Holds even after Applied, because applying doesn't clear the cache; commitUpdates() does
        // that.
        QVERIFY(q->updatesPending());
    }

    // Pending changes are not thrown away by a refresh, and cancelling them keeps the record.
    void pendingChangesAndPosition()
    {
        QStringList log;
        auto q = recording(log, nullptr);
        q->open();
        run(*q, "edit,set NOME=x,post,last");
        // The refusal comes before anything is closed: the query is still open on record 3
        // afterwards.
        QVERIFY_THROWS_EXCEPTION(DbError, q->refresh());
        QVERIFY(q->updatesPending());
        QCOMPARE(seen(*q), QStringLiteral("B3:N3"));
        run(*q, "first,delete");
        QCOMPARE(seen(*q), QStringLiteral("B1:N2"));
        q->cancelUpdates();
        // Deleting N1 had made N2 the first record. When N1 comes back above it, the number
        // becomes 2, so it is the record that is kept and not the number.
        QCOMPARE(seen(*q), QStringLiteral("B2:N2"));
        QCOMPARE(q->recordCount(), 3);
    }

    // Cached updates reach the database only on apply; apply, commit and cancel behave.
    void cachedApplyCommit()
    {
        QStringList log;
        // Declared before the query, which holds a pointer to it, so it is destroyed later.
        UpdateSQL upd(QStringLiteral("Data_Base"));
        // :OLD_ID picks the row by the ID it was read with, while :NOME and :FOTO carry the
        // current values.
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
        // Read past the query's cache: the post above has not touched the table yet.
        QCOMPARE(tdb->scalar("SELECT nome FROM dravo.teste WHERE id = 1").toString(), QStringLiteral("N1"));

        // The order matters: apply inside the transaction, commit the database, and only then
        // commitUpdates(). Clearing the cache earlier would lose the pending changes if the commit
        // failed.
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
        // Cancelling goes back to the last committed value, "alterado", and not to the N1 first
        // read from the table.
        QCOMPARE(q->fieldByName("NOME").asString(), QStringLiteral("alterado"));
        QVERIFY(!q->updatesPending());
    }

    // Cancelled deletes come back in their place, committed appends keep theirs.
    void cancelUpdatesKeepsOrder()
    {
        QStringList log;
        UpdateSQL upd(QStringLiteral("Data_Base"));
        upd.insertSQL = "INSERT INTO dravo.teste (id, nome) VALUES (:ID, :NOME)";
        auto q = recording(log, &upd);
        q->open();
        q->append();
        q->fieldByName("ID").setAsInteger(4);
        q->fieldByName("NOME").setAsString("N4");
        q->post();
        // After apply and commit N4 is an ordinary stored row in the cache, so deleting it below
        // is a pending delete that can be cancelled, not the removal of a new record.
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
        UpdateSQL upd(QStringLiteral("Data_Base"));
        upd.insertSQL = "INSERT INTO dravo.teste (id, nome) VALUES (:ID, :NOME)";
        auto q = recording(log, &upd);
        q->open();
        q->append();
        // ID 1 is already in the fixture and ID is the primary key, so the database rejects the
        // insert.
        q->fieldByName("ID").setAsInteger(1); // duplicate key
        q->post();
        base->startTransaction();
        QVERIFY_THROWS_EXCEPTION(DbError, q->applyUpdates());
        // The rollback concerns only the database; the failed record is still pending in the
        // query, and the table has its three rows.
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
        // The handler reads the new value through the field itself, so the value is already in
        // place while it runs. When the handler throws, the earlier one must be put back, which
        // the N1 check below confirms.
        q->setFieldValidate("NOME", [](Field &f) { if (f.asString() == "ruim") throw DbError("inválido"); });
        q->edit();
        QVERIFY_THROWS_EXCEPTION(DbError, q->fieldByName("NOME").setAsString("ruim"));
        QCOMPARE(q->fieldByName("NOME").asString(), QStringLiteral("N1"));
        q->beforePost = [](DataSet &) { throw DbError("não grava"); };
        q->fieldByName("NOME").setAsString("bom");
        QVERIFY_THROWS_EXCEPTION(DbError, q->post());
        // A refused post leaves the edit open with its value, so the user can correct it and post
        // again.
        QCOMPARE(q->state(), DataSetState::Edit);
        QCOMPARE(q->fieldByName("NOME").asString(), QStringLiteral("bom"));
    }

    // Fields are typed by declared column type; old and new values while editing.
    void typedFields()
    {
        Query q(QStringLiteral("Data_Base"));
        q.setSql("SELECT id, nome, data, peso FROM dravo.teste WHERE id = :ID");
        // Lower case finds :ID, as parameter names ignore letter case.
        q.paramByName("id").setAsInteger(2);
        q.open();
        QCOMPARE(q.fieldByName("ID").dataType(), FieldType::Integer);
        QCOMPARE(q.fieldByName("DATA").dataType(), FieldType::DateTime);
        // The stored 46000.5 is a day number with a fraction: day 46000 is 9 December 2025 and the
        // half is noon.
        QCOMPARE(q.fieldByName("DATA").asDateTime(), QDateTime(QDate(2025, 12, 9), QTime(12, 0)));
        QCOMPARE(q.fieldByName("PESO").asFloat(), 2.5);
        q.setCachedUpdates(true);
        q.edit();
        q.fieldByName("NOME").setAsString("Z");
        // The old value stays the one read from the table until the change is settled, whatever is
        // typed during the edit.
        QCOMPARE(q.fieldByName("NOME").oldValue().toString(), QStringLiteral("N2"));
        QCOMPARE(q.fieldByName("NOME").asString(), QStringLiteral("Z"));
    }

    void paramErrors()
    {
        Query q(QStringLiteral("Data_Base"));
        q.setSql("SELECT nome FROM dravo.teste WHERE id = :Id");
        QVERIFY_THROWS_EXCEPTION(DbError, q.paramByName("outro"));
        // A parameter that was never set is an error at opening and isn't taken as NULL. The query
        // can still be used: giving it a value makes the next open() work.
        QVERIFY_THROWS_EXCEPTION(DbError, q.open()); // :ID has no value
        q.paramByName("ID").setAsInteger(1); // any letter case
        q.open();
        QCOMPARE(q.fieldByName("nome").asString(), QStringLiteral("N1"));
    }

    void locateAndModel()
    {
        Query q(QStringLiteral("Data_Base"));
        q.setSql("SELECT id, nome FROM dravo.teste ORDER BY id");
        q.open();
        QVERIFY(q.locate("NOME", {"N3"}));
        QCOMPARE(q.recNo(), 3);
        // locate() compares letter case exactly, unlike parameter and field names.
        QVERIFY(!q.locate("NOME", {"n3"}));
        DataSetModel m(&q);
        QCOMPARE(m.rowCount(), 3);
        // Model rows count from 0 and record numbers from 1, so row 1 is record 2.
        QCOMPARE(m.data(m.index(1, 1)).toString(), QStringLiteral("N2"));
        QCOMPARE(m.headerData(0, Qt::Horizontal).toString(), QStringLiteral("ID"));
    }

    // The grid's model tells its views only what changed (rows inserted, removed or changed,
    // down to the cells), a reopening in the same turn included; a reset only for new fields.
    // Ops as in run(), plus "db:<SQL>" on the table, "sql <SELECT>" and "wait" (a turn of the
    // event loop).
    void modelTellsOnlyWhatChanged_data()
    {
        // Operations are separated by semicolons here because the SQL texts contain commas. The
        // told column uses rows and columns counted from 0: "ins 3-3" is a fourth row, and "chg
        // 1,4-1,4" is the PESO cell of record 2.
        QTest::addColumn<QString>("ops");
        QTest::addColumn<QString>("told");
        QTest::newRow("append, a field set") << "append;set NOME=N4" << "ins 3-3|chg 3,1-3,1";
        QTest::newRow("insert cancelled away from the end") << "first;append;cancel" << "ins 3-3|rem 3-3";
        QTest::newRow("one field edited") << "setRecNo 2;edit;set NOME=X;post" << "chg 1,1-1,1";
        QTest::newRow("delete") << "setRecNo 2;delete" << "rem 1-1";
        QTest::newRow("reopened, one value changed")
            << "close;db:UPDATE \"DRAVO.TESTE\" SET PESO = 9 WHERE ID = 2;open;wait" << "chg 1,4-1,4";
        QTest::newRow("reopened, one row more")
            << "close;db:INSERT INTO \"DRAVO.TESTE\" VALUES (4, 'N4', NULL, 46000.5, 4.5);open;wait" << "ins 3-3";
        QTest::newRow("refreshed, nothing changed") << "refresh;wait" << "";
        // The rows go only once the event loop has turned. That delay lets a close followed by an
        // open be told as the difference between the two, as in the reopened rows.
        QTest::newRow("closed for good") << "close;wait" << "rem 0-2";
        QTest::newRow("reopened with other fields") << "close;sql SELECT id, nome FROM dravo.teste ORDER BY id;open;wait"
                                                    << "reset";
    }
    void modelTellsOnlyWhatChanged()
    {
        QFETCH(QString, ops);
        QFETCH(QString, told);
        Query q(QStringLiteral("Data_Base"));
        q.setSql(allRows());
        q.setCachedUpdates(true);
        q.open();
        // Created after the opening, so the initial rows are not part of the log.
        DataSetModel m(&q);
        QStringList log;
        connect(&m, &QAbstractItemModel::modelReset, &m, [&] { log << "reset"; });
        connect(&m, &QAbstractItemModel::rowsInserted, &m,
                [&](const QModelIndex &, int a, int b) { log << QStringLiteral("ins %1-%2").arg(a).arg(b); });
        connect(&m, &QAbstractItemModel::rowsRemoved, &m,
                [&](const QModelIndex &, int a, int b) { log << QStringLiteral("rem %1-%2").arg(a).arg(b); });
        connect(&m, &QAbstractItemModel::dataChanged, &m, [&](const QModelIndex &a, const QModelIndex &b) {
            log << QStringLiteral("chg %1,%2-%3,%4").arg(a.row()).arg(a.column()).arg(b.row()).arg(b.column());
        });
        for (const QString &op : ops.split(';')) {
            // Goes straight to the table, past the query, which is how a row comes to differ
            // between a close and the next open.
            if (op.startsWith("db:"))
                QVERIFY(QSqlQuery(tdb->connection()).exec(op.mid(3)));
            else if (op.startsWith("sql "))
                q.setSql(op.mid(4));
            else if (op == "wait")
                QCoreApplication::processEvents();
            else
                run(q, op);
        }
        QCOMPARE(log.join('|'), told);
        // What the views see is the data set.
        QCOMPARE(m.rowCount(), q.active() ? q.recordCount() : 0);
        QCOMPARE(m.columnCount(), q.fieldCount());
        // Compares every cell, so a notification that looks right can't hide a model whose
        // contents have drifted from the query.
        for (int r = 0; r < m.rowCount(); ++r)
            for (int c = 0; c < m.columnCount(); ++c)
                QCOMPARE(m.data(m.index(r, c), Qt::EditRole), q.rowValue(r, c));
    }
};

// Provides a main() with a QCoreApplication and no GUI, enough for the event loop that "wait"
// turns. The moc include must follow, because the Q_OBJECT class is defined in this source and not
// in a header.
QTEST_GUILESS_MAIN(TstDataSet)
#include "tst_dataset.moc"
