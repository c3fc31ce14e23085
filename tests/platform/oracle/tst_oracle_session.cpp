// Connections, session state, PL/SQL blocks and transactions of the Oracle stand-in.

#include "OracleTestDb.h"
#include "platform/oracle/Package.h"

#include <QSqlDriver>
#include <QSqlQuery>
#include <QtTest>

#include <sqlite3.h>

namespace {

// Runs one statement and gives back the first column of the first row. With no row the result is
// the text "<sem linha>", so a text comparison shows the difference from a NULL value; callers
// that convert to a number get 0 for it. The binds are a copy, so values written back by the
// statement are not seen by the caller.
QVariant firstValue(const QSqlDatabase &db, const QString &sql, QVariantMap binds = {})
{
    QSqlQuery q = oracle::execute(db, sql, binds);
    return q.next() ? q.value(0) : QVariant(QStringLiteral("<sem linha>"));
}

// Turns a thrown OracleError into its message; an empty result means the statement went through.
// Other exception types pass on to the test. The binds are a copy here too, so a test that needs
// an OUT value must call oracle::execute itself.
QString errorOf(const QSqlDatabase &db, const QString &sql, QVariantMap binds = {})
{
    try {
        oracle::execute(db, sql, binds);
    } catch (const oracle::OracleError &e) {
        return QString::fromStdString(e.what());
    }
    return QString();
}

// The condition is pasted into the SQL as it stands, so it has to be a complete WHERE expression.
// The count is what the given connection sees: its own uncommitted rows are included, those of
// another connection are not.
qint64 count(const QSqlDatabase &db, const QString &where)
{
    return firstValue(db, QStringLiteral("SELECT COUNT(*) FROM DRAVO.CLAUSULA_IN WHERE ") + where).toLongLong();
}

// Opens no transaction of its own: the row joins the one the caller has open, or commits by itself
// when there is none. The tests rely on both.
void insert(const QSqlDatabase &db, int chave)
{
    QVariantMap binds{{QStringLiteral("CHAVE"), chave}};
    oracle::execute(db, QStringLiteral("INSERT INTO DRAVO.CLAUSULA_IN (CHAVE, NUMERO) VALUES (:CHAVE, 1)"), binds);
}

// The bind is keyed EMPRESA while the block says :empresa; names are matched without regard to
// case.
void setEmpresa(const QSqlDatabase &db, const QVariant &empresa)
{
    // DataModule SetEmpresa: the company bound as a floating-point number
    QVariantMap binds{{QStringLiteral("EMPRESA"), empresa}};
    oracle::execute(db, QStringLiteral("BEGIN DRAVO.PKG_DRAVO.SET_EMPRESA(:empresa); END;"), binds);
}

// Reads the company back through SQL, with the package function called without parentheses as
// Oracle allows. The answer belongs to the connection passed in.
qint64 empresa(const QSqlDatabase &db)
{
    return firstValue(db, QStringLiteral("select DRAVO.PKG_DRAVO.Get_Empresa EMPRESA from dual")).toLongLong();
}

// The first insert is valid and the second breaks the NOT NULL rule on CHAVE. A row with CHAVE 7
// left behind would therefore show that the block was only half undone.
const char *const InvalidBlock = "BEGIN INSERT INTO DRAVO.CLAUSULA_IN (CHAVE, NUMERO) VALUES (7, 1); "
                                 "INSERT INTO DRAVO.CLAUSULA_IN (CHAVE) VALUES (NULL); END;";

// Ignores its arguments and answers a fixed text, so a query reveals which NVL is installed. The
// length -1 makes SQLite read up to the terminating zero, and SQLITE_STATIC is right only because
// a string literal outlives the call.
void otherCopyNvl(sqlite3_context *c, int, sqlite3_value **)
{
    sqlite3_result_text(c, "outra cópia", -1, SQLITE_STATIC);
}

// A procedure with an OUT parameter: DOBRA(valor IN OUT, texto OUT)
void dobra(oracle::Session &, oracle::PackageArgs &args)
{
    // Arguments are changed in place, and the new values come back in the caller's binds: a VALOR
    // of 21 returns as 42.0.
    args[0] = args[0].toDouble() * 2;
    args[1] = QStringLiteral("dobrado");
}

// The audit block the forms send (nested, with an exception section and a COMMIT).
const char *const AuditBlock = "begin\n begin\n  insert into DRAVO.LOG_DRAVO (USUARIO, DATA, FORM, ACTION, OBSERVACAO)\n"
                               "    values (USER, sysdate, :form, :action, :log ); \n  commit;\n"
                               " EXCEPTION WHEN others THEN\n   null;\n end;\nend;";

// The driver's handle is a QVariant holding a sqlite3 pointer, so constData() is the address of
// that pointer and needs one more dereference. The connection still owns the result: it must not
// be closed here, nor used after the connection is closed.
sqlite3 *handle(const QSqlDatabase &db)
{
    return *static_cast<sqlite3 *const *>(db.driver()->handle().constData());
}

// CHAVE values 900..999 of DRAVO.CLAUSULA_IN, in order, as "901 902".
QString keys(const QSqlDatabase &db)
{
    QVariantMap none;
    QSqlQuery q = oracle::execute(db, QStringLiteral("SELECT CHAVE FROM DRAVO.CLAUSULA_IN WHERE CHAVE BETWEEN 900 AND 999 "
                                                     "ORDER BY CHAVE"),
                                  none);
    QStringList out;
    // No rows give an empty string. A CHAVE stored twice appears twice, so comparing the text also
    // catches duplicates.
    while (q.next())
        out << q.value(0).toString();
    return out.join(QLatin1Char(' '));
}

} // namespace

// Each test function builds its own OracleTestDb, so no rows carry over from one to the next. A
// slot ending in _data supplies the rows for the slot of the same name, which then runs once per
// row with a new database each time.
class TstOracleSession : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The connection was already prepared by OracleTestDb, so these are the second and third
    // calls. Company 5 is set before them and must survive: a repeated setup may not reset the
    // session state to its default of 1.
    void setupTwiceIsHarmless()
    {
        OracleTestDb t;
        setEmpresa(t.db(), 5.0);
        oracle::setupConnection(t.db());
        oracle::setupConnection(t.db());
        QCOMPARE(empresa(t.db()), qint64(5));
        QCOMPARE(firstValue(t.db(), QStringLiteral("SELECT NVL('', 'x') FROM DUAL")).toString(), QStringLiteral("x"));
    }

    void preparedConnectionIsLeftAlone()
    {
        // A plug-in's copy of the stand-in meets the host's prepared connection: it must not
        // put its own function pointers on it. Here "the host's copy" is a replaced NVL.
        OracleTestDb t;
        sqlite3 *h = *static_cast<sqlite3 *const *>(t.db().driver()->handle().constData());
        // SQLite replaces a function when name, argument count and text encoding match, so this
        // takes the place of the two-argument NVL already installed. The last null says there is
        // no destructor to run for user data.
        QCOMPARE(sqlite3_create_function_v2(h, "NVL", 2, SQLITE_UTF8, nullptr, otherCopyNvl, nullptr, nullptr, nullptr), SQLITE_OK);
        // Had this call registered its functions again, NVL would answer "x" below instead of the
        // replacement's text.
        oracle::setupConnection(t.db());
        QCOMPARE(firstValue(t.db(), QStringLiteral("SELECT NVL(NULL, 'x') FROM DUAL")).toString(), QStringLiteral("outra cópia"));

        // an unprepared connection has none of it until setupConnection
        const QString name = QStringLiteral("crua");
        {
            // The inner block makes sure that raw and the query on it are gone before
            // removeDatabase, which must not run while a connection object is still in use.
            QSqlDatabase raw = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            raw.setDatabaseName(t.path());
            QVERIFY(raw.open());
            // NVL is not built into SQLite, so the failure names the missing function. This shows
            // that the functions belong to a connection and are not stored in the file.
            QVERIFY(errorOf(raw, QStringLiteral("SELECT NVL(NULL, 'x') FROM DUAL")).contains(QLatin1String("NVL")));
            // Lowered on purpose before the setup. Without this step, the value 2 read further
            // down could simply be SQLite's own default and would prove nothing about
            // setupConnection.
            QVERIFY(QSqlQuery(raw).exec(QStringLiteral("PRAGMA synchronous = NORMAL")));
            oracle::setupConnection(raw);
            QCOMPARE(firstValue(raw, QStringLiteral("SELECT NVL(NULL, 'x') FROM DUAL")).toString(), QStringLiteral("x"));
            // durable commits: the log synced at each one
            QSqlQuery pragma(raw);
            QVERIFY(pragma.exec(QStringLiteral("PRAGMA journal_mode")) && pragma.next());
            QCOMPARE(pragma.value(0).toString(), QStringLiteral("wal"));
            QVERIFY(pragma.exec(QStringLiteral("PRAGMA synchronous")) && pragma.next());
            QCOMPARE(pragma.value(0).toInt(), 2); // FULL
            raw.close();
        }
        QSqlDatabase::removeDatabase(name);
    }

    void companyPerConnection()
    {
        OracleTestDb t;
        const QSqlDatabase a = t.db();
        const QSqlDatabase b = t.open();
        QCOMPARE(empresa(a), qint64(1)); // default until SET_EMPRESA
        setEmpresa(a, 3.0);
        setEmpresa(b, 7.0);
        QCOMPARE(empresa(a), qint64(3));
        QCOMPARE(empresa(b), qint64(7));
        // A connection opened after both SET_EMPRESA calls still starts at 1, so the value is kept
        // neither in the shared file nor in one variable for the whole process.
        QCOMPARE(empresa(t.open()), qint64(1));
        // the session user is per connection too
        oracle::setSessionUser(b, QStringLiteral("operador"));
        QCOMPARE(firstValue(a, QStringLiteral("select user \"USER\" from dual")).toString(), QStringLiteral("DRAVO"));
        // The name was given as "operador" and comes back in upper case, the way Oracle reports
        // unquoted user names.
        QCOMPARE(firstValue(b, QStringLiteral("select user \"USER\" from dual")).toString(), QStringLiteral("OPERADOR"));
    }

    void blockSetsThenReadsCompany()
    {
        OracleTestDb t;
        // EMPRESA_LIDA starts out null and is filled by the assignment in the block. execute
        // changes this map itself, which is why the test calls it directly and not through a
        // helper that copies the binds.
        QVariantMap binds{{QStringLiteral("EMPRESA"), 3.0}, {QStringLiteral("EMPRESA_LIDA"), QVariant()}};
        oracle::execute(t.db(),
                        QStringLiteral("BEGIN\n  DRAVO.PKG_DRAVO.SET_EMPRESA(:empresa);\n  :empresa_lida := DRAVO.PKG_DRAVO.GET_EMPRESA;\nEND;"),
                        binds);
        QCOMPARE(binds.value(QStringLiteral("EMPRESA_LIDA")).toLongLong(), qint64(3));
        QCOMPARE(binds.value(QStringLiteral("EMPRESA")).toDouble(), 3.0); // an IN value stays as given
        // A separate statement sees the company too, so what a block sets lasts beyond its END.
        QCOMPARE(empresa(t.db()), qint64(3));
    }

    void procedureOutParameter()
    {
        // The procedure is registered without naming a connection, so it is not tied to this
        // test's database. It is registered in upper case and called in lower case below, which
        // must find the same procedure.
        oracle::addPackageProcedure({QStringLiteral("DRAVO.PKG_TESTE.DOBRA"), dobra, 2, 2, false});
        OracleTestDb t;
        QVariantMap binds{{QStringLiteral("VALOR"), 21}, {QStringLiteral("TEXTO"), QVariant()}};
        oracle::execute(t.db(), QStringLiteral("begin dravo.pkg_teste.dobra(:valor, :texto); end;"), binds);
        QCOMPARE(binds.value(QStringLiteral("VALOR")).toDouble(), 42.0);
        QCOMPARE(binds.value(QStringLiteral("TEXTO")).toString(), QStringLiteral("dobrado"));
    }

    void selectInto()
    {
        OracleTestDb t;
        // NOME and HOJE are the targets of INTO and start null; E is an ordinary input. Selected
        // columns go to the targets by position.
        QVariantMap binds{{QStringLiteral("NOME"), QVariant()}, {QStringLiteral("HOJE"), QVariant()}, {QStringLiteral("E"), 1}};
        oracle::execute(t.db(),
                        QStringLiteral("BEGIN SELECT RAZAO_SOCIAL, TRUNC(SYSDATE) INTO :nome, :hoje FROM DRAVO_FIS.EMPRESA "
                                       "WHERE CODIGO_EMPRESA = :e; END;"),
                        binds);
        QCOMPARE(binds.value(QStringLiteral("NOME")).toString(), QStringLiteral("FRIGORIFICO MODELO LTDA"));
        // TRUNC(SYSDATE) drops the time of day, so the bind must hold today's date at exactly
        // 00:00.
        QCOMPARE(binds.value(QStringLiteral("HOJE")).toDateTime(), QDateTime(QDate::currentDate(), QTime(0, 0)));
        // No company has code 99. A SELECT INTO without a row must fail with Oracle's "no data
        // found" error, ORA-01403, and not leave the target null in silence.
        binds[QStringLiteral("E")] = 99;
        QVERIFY(errorOf(t.db(),
                        QStringLiteral("BEGIN SELECT RAZAO_SOCIAL INTO :nome FROM DRAVO_FIS.EMPRESA WHERE CODIGO_EMPRESA = :e; END;"),
                        binds)
                    .contains(QLatin1String("ORA-01403")));
    }

    void marcaUsoLayoutExportacao()
    {
        OracleTestDb t;
        QVariantMap none;
        oracle::execute(t.db(), QStringLiteral("INSERT INTO DRAVO_VEN.LAYOUT_EXP (ID_LAYOUT_EXP, DESCRICAO) VALUES (5, 'Etiqueta carcaça')"), none);
        // The key is bound as 5.0, a floating-point number, and must still find the row stored
        // with the integer 5.
        QVariantMap binds{{QStringLiteral("ID_LAYOUT_EXP"), 5.0}};
        oracle::execute(t.db(),
                        QStringLiteral(" begin \n   dravo_ven.pkg_layout_exp.setar_data_utilizacao(:id_layout_exp); \n end; "),
                        binds);
        // Date differences count in days, so 1 / 1440 is one minute. The division must give a
        // fraction: as an integer division it would be 0 and the condition could never hold. A
        // date left NULL would not be counted either.
        QCOMPARE(firstValue(t.db(), QStringLiteral("SELECT COUNT(*) FROM DRAVO_VEN.LAYOUT_EXP WHERE ID_LAYOUT_EXP = 5 "
                                                   "AND ABS(DATA_ULTIMA_UTILIZACAO - SYSDATE) < 1 / 1440"))
                     .toInt(),
                 1);
    }

    // The integration log is written as by an autonomous transaction: undoing the work
    // around it (a rollback, a failing block, a ROLLBACK inside a block) keeps its rows.
    void integrationLogOutlivesRollback_data()
    {
        // The column picks the way the work is undone: oracle::rollback, a ROLLBACK inside a
        // block, or a failing block followed by oracle::rollback.
        QTest::addColumn<QString>("undo");
        QTest::newRow("rollback") << "rollback";
        QTest::newRow("block rollback") << "block";
        QTest::newRow("failing block in transaction") << "failing";
    }
    void integrationLogOutlivesRollback()
    {
        QFETCH(QString, undo);
        OracleTestDb t;
        QVariantMap none;
        const QString log = QStringLiteral(
            "BEGIN dravo_mat.pkg_integracao_log.inserir_log(1, 'lote', '7', 'Falha na Execução', '{}', 'x', 'erro', 0, NULL); END;");
        oracle::execute(t.db(), log, none); // committed before the transaction: stays once
        oracle::beginTransaction(t.db());
        oracle::execute(t.db(), QStringLiteral("INSERT INTO DRAVO.CLAUSULA_IN (CHAVE, NUMERO) VALUES (42, 1)"), none);
        // section() takes the text of InvalidBlock after its first BEGIN, so the log call and the
        // two inserts form one block. The log row is written first, then the second insert fails
        // and undoes the block around it.
        if (undo == "failing") {
            QVERIFY(!errorOf(t.db(), QStringLiteral("BEGIN dravo_mat.pkg_integracao_log.inserir_log(1, 'lote', '7', "
                                                    "'Falha', '{}', 'x', 'erro', 0, NULL); ") +
                                         QString::fromLatin1(InvalidBlock).section(QLatin1String("BEGIN"), 1))
                         .isEmpty());
            // The transaction is still open after the failed block, so this row is written inside
            // it and must survive the rollback that follows.
            oracle::execute(t.db(), log, none);
            oracle::rollback(t.db());
        } else {
            oracle::execute(t.db(), log, none);
            oracle::execute(t.db(), log, none);
            // Both ways have to end the transaction as well as undo row 42, which is checked right
            // after.
            if (undo == "rollback")
                oracle::rollback(t.db());
            else
                oracle::execute(t.db(), QStringLiteral("BEGIN ROLLBACK; END;"), none);
        }
        QVERIFY(!oracle::inTransaction(t.db()));
        QCOMPARE(firstValue(t.db(), QStringLiteral("SELECT COUNT(*) FROM DRAVO.CLAUSULA_IN WHERE CHAVE = 42")).toInt(), 0);
        // One row written before the transaction and two during it, whichever case runs. For the
        // failing case those two are the one in the block and the one after it.
        const int esperado = 3;
        QCOMPARE(firstValue(t.db(), QStringLiteral("SELECT COUNT(*) FROM DRAVO_MAT.INTEGRACAO_LOG")).toInt(), esperado);
        // Rows that are kept through an undo must not end up sharing an ID, so the distinct count
        // has to equal the plain count.
        QCOMPARE(firstValue(t.db(), QStringLiteral("SELECT COUNT(DISTINCT ID_INTEGRACAO_LOG) FROM DRAVO_MAT.INTEGRACAO_LOG")).toInt(),
                 esperado);
        // a later commit does not bring anything back twice
        oracle::beginTransaction(t.db());
        oracle::execute(t.db(), log, none);
        oracle::commit(t.db());
        oracle::beginTransaction(t.db());
        oracle::rollback(t.db());
        // The committed transaction adds exactly one row and the empty one that was rolled back
        // adds none: 3 + 1 = 4. More would mean that rows kept earlier were written again.
        QCOMPARE(firstValue(t.db(), QStringLiteral("SELECT COUNT(*) FROM DRAVO_MAT.INTEGRACAO_LOG")).toInt(), esperado + 1);
    }

    // These statements only have to be accepted: an exception would fail the test, and neither may
    // leave a transaction open.
    void hostStatementsWithoutEffect()
    {
        // Database1AfterConnect
        OracleTestDb t;
        QVariantMap none;
        oracle::execute(t.db(), QStringLiteral("SET ROLE DRAVO_USER IDENTIFIED BY ABCDEFGHIJKLMNOPQRSTUVWXYZ123"), none);
        oracle::execute(t.db(), QStringLiteral("BEGIN DRAVO.SET_NLS_PARAMETERS; END;"), none);
        QVERIFY(!oracle::inTransaction(t.db()));
    }

    void failingBlockLeavesNothing()
    {
        OracleTestDb t;
        // Here the block runs with no transaction around it, so it has to undo its first insert
        // and close whatever it opened itself.
        QVERIFY(errorOf(t.db(), QString::fromLatin1(InvalidBlock)).contains(QLatin1String("NOT NULL")));
        QCOMPARE(count(t.db(), QStringLiteral("CHAVE = 7")), qint64(0));
        QVERIFY(!oracle::inTransaction(t.db()));

        // inside an open transaction: the block is undone, the transaction goes on
        oracle::beginTransaction(t.db());
        insert(t.db(), 8);
        QVERIFY(!errorOf(t.db(), QString::fromLatin1(InvalidBlock)).isEmpty());
        QVERIFY(oracle::inTransaction(t.db()));
        // A count of 1 covers both halves: row 8 of the caller is still there and row 7 of the
        // block is gone.
        QCOMPARE(count(t.db(), QStringLiteral("CHAVE IN (7, 8)")), qint64(1));
        oracle::rollback(t.db());
        QCOMPARE(count(t.db(), QStringLiteral("CHAVE IN (7, 8)")), qint64(0));
    }

    void failingStatementLeavesNothing()
    {
        OracleTestDb t;
        oracle::beginTransaction(t.db());
        insert(t.db(), 9);
        // fails on its third row: the first two are not left behind
        const QString err = errorOf(t.db(), QStringLiteral("INSERT INTO DRAVO.CLAUSULA_IN (CHAVE, NUMERO) "
                                                          "SELECT DECODE(N, 3, NULL, 20), N FROM (SELECT 1 N FROM DUAL UNION ALL "
                                                          "SELECT 2 FROM DUAL UNION ALL SELECT 3 FROM DUAL)"));
        // DECODE gives 20 for N = 1 and N = 2 and NULL for N = 3, so two good rows come before the
        // one that is refused.
        QVERIFY2(err.contains(QLatin1String("NOT NULL")), qPrintable(err));
        QCOMPARE(count(t.db(), QStringLiteral("CHAVE = 20")), qint64(0));
        // The failed statement must not have ended the transaction or spoiled it: row 9, inserted
        // before it, can still be committed.
        oracle::commit(t.db());
        QCOMPARE(count(t.db(), QStringLiteral("CHAVE = 9")), qint64(1));
    }

    void commitInsideBlock()
    {
        OracleTestDb t;
        // The second connection sees committed rows only, so its counts tell a real commit from a
        // change still pending on the first.
        const QSqlDatabase other = t.open();
        // COMMIT in a block commits the caller's open transaction
        oracle::beginTransaction(t.db());
        insert(t.db(), 11);
        QVariantMap none;
        oracle::execute(t.db(), QStringLiteral("BEGIN COMMIT; END;"), none);
        QVERIFY(!oracle::inTransaction(t.db()));
        QCOMPARE(count(other, QStringLiteral("CHAVE = 11")), qint64(1));
        // work before a COMMIT in the block stays when a later statement fails
        QVERIFY(!errorOf(t.db(), QStringLiteral("BEGIN INSERT INTO DRAVO.CLAUSULA_IN (CHAVE) VALUES (12); COMMIT; "
                                                "INSERT INTO DRAVO.CLAUSULA_IN (CHAVE) VALUES (NULL); END;"))
                     .isEmpty());
        // Only the work after the COMMIT may be undone by the failing insert; row 12 was already
        // permanent by then.
        QCOMPARE(count(other, QStringLiteral("CHAVE = 12")), qint64(1));
        // with nothing open, COMMIT and ROLLBACK do nothing
        oracle::execute(t.db(), QStringLiteral("COMMIT"), none);
        oracle::execute(t.db(), QStringLiteral("BEGIN ROLLBACK; END;"), none);
    }

    // The audit insert must never fail the form: a refused row is dropped, a good one kept.
    void auditBlockSwallowsItsError_data()
    {
        // The four rows combine a good or refused audit insert with and without a transaction of
        // the caller. The column logged is the number of audit rows expected afterwards.
        QTest::addColumn<bool>("callerTransaction");
        QTest::addColumn<QString>("observacao");
        QTest::addColumn<int>("logged");
        QTest::newRow("logged") << false << "entrou" << 1;
        QTest::newRow("refused row") << false << "" << 0;
        QTest::newRow("logged, commits the caller") << true << "entrou" << 1;
        QTest::newRow("refused row, caller goes on") << true << "" << 0;
    }
    void auditBlockSwallowsItsError()
    {
        QFETCH(bool, callerTransaction);
        QFETCH(QString, observacao);
        QFETCH(int, logged);
        // The trigger below goes straight to SQLite through sqlite3_exec, so it uses the stored
        // table name, where schema and table form one quoted identifier with a dot in it. Its
        // message copies the wording of SQLite's own NOT NULL failure.
        OracleTestDb t;
        // this plant requires the remark on every audit row
        QCOMPARE(sqlite3_exec(handle(t.db()),
                              "CREATE TRIGGER LOG_OBSERVACAO BEFORE INSERT ON \"DRAVO.LOG_DRAVO\" WHEN NEW.OBSERVACAO IS NULL "
                              "BEGIN SELECT RAISE(ABORT, 'NOT NULL constraint failed: LOG_DRAVO.OBSERVACAO'); END",
                              nullptr, nullptr, nullptr),
                 SQLITE_OK);
        if (callerTransaction) {
            oracle::beginTransaction(t.db());
            insert(t.db(), 901);
        }
        QVariantMap binds{{QStringLiteral("FORM"), QStringLiteral("FrmLote")},
                          {QStringLiteral("ACTION"), QStringLiteral("Abrir")},
                          {QStringLiteral("LOG"), observacao}};
        // No error may reach the caller in any of the four cases: the inner block's handler takes
        // it.
        QCOMPARE(errorOf(t.db(), QString::fromLatin1(AuditBlock), binds), QString());
        // Counted on a newly opened connection, so an audit row that was written but not committed
        // would be missing here.
        QCOMPARE(firstValue(t.open(), QStringLiteral("SELECT COUNT(*) FROM DRAVO.LOG_DRAVO WHERE FORM = 'FrmLote' "
                                                     "AND USUARIO = 'DRAVO' AND ABS(DATA - SYSDATE) < 1 / 1440"))
                     .toInt(),
                 logged);
        // the block's COMMIT ran only when the insert did
        QCOMPARE(oracle::inTransaction(t.db()), callerTransaction && !logged);
        // Row 901 is there in both caller cases, either committed by the block's COMMIT or still
        // pending and visible on its own connection.
        QCOMPARE(keys(t.db()), QString(callerTransaction ? "901" : ""));
    }

    // An error in the protected part undoes that part alone (to its start, or to a COMMIT
    // inside it), runs the handler, and the rest of the block and the caller's work go on.
    void exceptionSectionUndoesItsPart_data()
    {
        // kept is the expected text of keys(), open says whether a transaction remains after the
        // block, and logs is the number of integration log rows left at the end.
        QTest::addColumn<bool>("callerTransaction");
        QTest::addColumn<QString>("block");
        QTest::addColumn<bool>("fails");
        QTest::addColumn<QString>("kept");
        QTest::addColumn<bool>("open");
        QTest::addColumn<int>("logs");
        const QString nested = QStringLiteral(
            "BEGIN INSERT INTO DRAVO.CLAUSULA_IN (CHAVE) VALUES (902);\n"
            "  BEGIN INSERT INTO DRAVO.CLAUSULA_IN (CHAVE) VALUES (903);\n"
            "    dravo_mat.pkg_integracao_log.inserir_log(1, 'lote', '7', 'Falha', '{}', 'x', 'erro', 0, NULL);\n"
            "    INSERT INTO DRAVO.CLAUSULA_IN (CHAVE) VALUES (NULL);\n"
            "  EXCEPTION WHEN OTHERS THEN INSERT INTO DRAVO.CLAUSULA_IN (CHAVE) VALUES (904);\n"
            "  END;\n"
            "  INSERT INTO DRAVO.CLAUSULA_IN (CHAVE) VALUES (905);\n"
            "END;");
        // The caller wrote 901 and the outer block 902. The failing insert undoes 903, the handler
        // adds 904 and the outer block goes on with 905. The log row written beside 903 stays.
        QTest::newRow("nested, caller's transaction") << true << nested << false << "901 902 904 905" << true << 1;
        // The same block without a caller's transaction: it has to commit its own work at the end,
        // so nothing is left open.
        QTest::newRow("nested, own transaction") << false << nested << false << "902 904 905" << false << 1;
        // The protected part is the whole block, so 902 goes with it. The caller's 901 was there
        // before the block began and stays pending.
        QTest::newRow("whole block") << true
                                     << "BEGIN INSERT INTO DRAVO.CLAUSULA_IN (CHAVE) VALUES (902); "
                                        "INSERT INTO DRAVO.CLAUSULA_IN (CHAVE) VALUES (NULL); "
                                        "EXCEPTION WHEN OTHERS THEN NULL; END;"
                                     << false << "901" << true << 0;
        // The COMMIT makes 901 and 902 permanent and moves the point to undo to, so only 903 is
        // lost. It also ended the caller's transaction, hence open is false.
        QTest::newRow("COMMIT inside") << true
                                       << "BEGIN BEGIN INSERT INTO DRAVO.CLAUSULA_IN (CHAVE) VALUES (902); COMMIT; "
                                          "INSERT INTO DRAVO.CLAUSULA_IN (CHAVE) VALUES (903); "
                                          "INSERT INTO DRAVO.CLAUSULA_IN (CHAVE) VALUES (NULL); "
                                          "EXCEPTION WHEN OTHERS THEN NULL; END; END;"
                                       << false << "901 902" << false << 0;
        // The handler fails as well, so the error leaves the outer block and takes 902 with it.
        // Only the caller's 901 remains, in a transaction that is still open.
        QTest::newRow("error in the handler escapes") << true
                                                      << "BEGIN INSERT INTO DRAVO.CLAUSULA_IN (CHAVE) VALUES (902); "
                                                         "BEGIN INSERT INTO DRAVO.CLAUSULA_IN (CHAVE) VALUES (NULL); "
                                                         "EXCEPTION WHEN OTHERS THEN "
                                                         "INSERT INTO DRAVO.CLAUSULA_IN (CHAVE) VALUES (NULL); END; END;"
                                                      << true << "901" << true << 0;
    }
    void exceptionSectionUndoesItsPart()
    {
        QFETCH(bool, callerTransaction);
        QFETCH(QString, block);
        QFETCH(bool, fails);
        QFETCH(QString, kept);
        QFETCH(bool, open);
        QFETCH(int, logs);
        OracleTestDb t;
        if (callerTransaction) {
            oracle::beginTransaction(t.db());
            insert(t.db(), 901);
        }
        const QString err = errorOf(t.db(), block);
        // Holds when an error came out exactly in the cases that expect one.
        QVERIFY2(err.isEmpty() != fails, qPrintable(err));
        QCOMPARE(keys(t.db()), kept);
        QCOMPARE(oracle::inTransaction(t.db()), open);
        // Done after the checks on keys and on the open transaction, because it discards the
        // pending rows they look at. Where nothing is open it does nothing.
        oracle::rollback(t.db());
        // the integration log outlives the undo of the part that wrote it
        QCOMPARE(firstValue(t.db(), QStringLiteral("SELECT COUNT(*) FROM DRAVO_MAT.INTEGRACAO_LOG")).toInt(), logs);
    }

    void updateElseInsert_data()
    {
        QTest::addColumn<QString>("block");
        QTest::addColumn<bool>("existing");
        const QString notFound = QStringLiteral(
            "BEGIN UPDATE DRAVO.CLAUSULA_IN SET CARACTER = :x WHERE CHAVE = :id;\n"
            "  IF SQL%NOTFOUND THEN INSERT INTO DRAVO.CLAUSULA_IN (CHAVE, CARACTER) VALUES (:id, :x); END IF;\n"
            "END;");
        // The same update-or-insert with the test turned round: NULL in the THEN part and the
        // insert under ELSE, written in lower case. Both forms use :x and :id twice, and one bind
        // serves each use.
        const QString foundElse = QStringLiteral(
            "BEGIN UPDATE DRAVO.CLAUSULA_IN SET CARACTER = :x WHERE CHAVE = :id;\n"
            "  if sql%found then null; else insert into DRAVO.CLAUSULA_IN (CHAVE, CARACTER) values (:id, :x); end if;\n"
            "END;");
        QTest::newRow("NOTFOUND, row there") << notFound << true;
        QTest::newRow("NOTFOUND, no row") << notFound << false;
        QTest::newRow("FOUND ELSE, row there") << foundElse << true;
        QTest::newRow("FOUND ELSE, no row") << foundElse << false;
    }
    void updateElseInsert()
    {
        QFETCH(QString, block);
        QFETCH(bool, existing);
        OracleTestDb t;
        if (existing)
            insert(t.db(), 906);
        QVariantMap binds{{QStringLiteral("X"), QStringLiteral("novo")}, {QStringLiteral("ID"), 906}};
        oracle::execute(t.db(), block, binds);
        // Checks number and content in one text. If the insert ran although the update had found
        // the row, the count would be 2; a row that was not updated would lack "novo".
        QCOMPARE(firstValue(t.db(), QStringLiteral("SELECT COUNT(*) || ' ' || MAX(CARACTER) FROM DRAVO.CLAUSULA_IN "
                                                   "WHERE CHAVE = 906"))
                     .toString(),
                 QStringLiteral("1 novo"));
        QVERIFY(!oracle::inTransaction(t.db()));
    }

    void refusedConstructs_data()
    {
        // named is the piece of the block that the error message has to quote, so that a refusal
        // tells which construct was the cause.
        QTest::addColumn<QString>("block");
        QTest::addColumn<QString>("named");
        // A condition on a bind is refused, while IF on SQL%FOUND and SQL%NOTFOUND is accepted, as
        // updateElseInsert shows.
        QTest::newRow("other IF condition") << "BEGIN IF :x = 1 THEN NULL; END IF; END;" << ":x = 1";
        QTest::newRow("ELSIF") << "BEGIN UPDATE DRAVO.CLAUSULA_IN SET NUMERO = 1 WHERE CHAVE = 1; "
                                  "IF SQL%FOUND THEN NULL; ELSIF SQL%NOTFOUND THEN NULL; END IF; END;"
                               << "ELSIF";
        QTest::newRow("second handler") << "BEGIN NULL; EXCEPTION WHEN OTHERS THEN NULL; WHEN OTHERS THEN NULL; END;"
                                        << "mais de um WHEN";
        QTest::newRow("loop") << "BEGIN LOOP NULL; END LOOP; END;" << "LOOP";
    }
    void refusedConstructs()
    {
        QFETCH(QString, block);
        QFETCH(QString, named);
        OracleTestDb t;
        QVariantMap binds{{QStringLiteral("X"), 1}};
        const QString err = errorOf(t.db(), block, binds);
        // The message must both begin with the general refusal and contain the named piece; any
        // other error, such as one from SQLite, fails the test.
        QVERIFY2(err.startsWith(QStringLiteral("Bloco PL/SQL não suportado pelo banco local")) && err.contains(named),
                 qPrintable(err));
    }

    void transactions()
    {
        OracleTestDb t;
        const QSqlDatabase other = t.open();
        QVERIFY(!oracle::inTransaction(t.db()));
        oracle::beginTransaction(t.db());
        QVERIFY(oracle::inTransaction(t.db()));
        // Transactions do not nest: a second begin throws. It must leave the first one usable,
        // since the insert and commit below still depend on it.
        QVERIFY_THROWS_EXCEPTION(oracle::OracleError, oracle::beginTransaction(t.db()));
        insert(t.db(), 13);
        // With the write-ahead log a reader is not blocked by the open write; it sees the last
        // committed state, hence 0 and not an error.
        QCOMPARE(count(other, QStringLiteral("CHAVE = 13")), qint64(0)); // not yet committed
        oracle::commit(t.db());
        QVERIFY(!oracle::inTransaction(t.db()));
        QCOMPARE(count(other, QStringLiteral("CHAVE = 13")), qint64(1));
        oracle::commit(t.db());   // nothing open: nothing to do
        oracle::rollback(t.db());
        // without a transaction every statement commits by itself
        insert(t.db(), 14);
        QCOMPARE(count(other, QStringLiteral("CHAVE = 14")), qint64(1));
    }
};

// Starts the tests with a QCoreApplication, so no display is needed. The .moc include after it is
// required because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_GUILESS_MAIN(TstOracleSession)
#include "tst_oracle_session.moc"
