/*
 * Checks the library's database functions by calling them and then reading the tables through the
 * test connection. The functions receive a database name or use a default one, so init registers a
 * Database under that name on a fresh TestDatabase before every row. Text, hexadecimal and
 * terminal-name helpers are tested here too, mostly from tables of input and expected result.
 * Settings made through environment variables last as long as the process, which is why cleanup
 * unsets them.
 */
#include "support/TestDatabase.h"
#include "framework/U_DataModule_Library.h"
#include "framework/U_FuncoesBanco.h"
#include "platform/db/Database.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"
#include "platform/oracle/Oracle.h"
#include "platform/rtl/DateTime.h"

#include <QSqlQuery>
#include <QtTest>

class TstFuncoesBanco : public QObject {
    Q_OBJECT
    std::unique_ptr<TestDatabase> tdb;
    std::unique_ptr<db::Database> base;

private Q_SLOTS:
    void init()
    {
        tdb = std::make_unique<TestDatabase>(true);
        base = std::make_unique<db::Database>(QStringLiteral("Data_Base"));
        base->adopt(tdb->connectionName());
    }
    void cleanup()
    {
        // The database works on the connection held by tdb, so it is released first.
        base.reset();
        tdb.reset();
        qunsetenv("ClientName");
        qunsetenv("DRAVO_DB_CLOCK_OFFSET");
        qunsetenv("DRAVO_ROLE_PASSWORD");
    }

    void nomeEmpresa()
    {
        QCOMPARE(NomeEmpresa(1), QStringLiteral("FRIGORIFICO MODELO LTDA"));
        // An unknown company gives an empty name and no error.
        QCOMPARE(NomeEmpresa(777), QString());
        base.reset(); // no database at all: "<Todas>" must not need one
        QCOMPARE(NomeEmpresa(0), QStringLiteral("<Todas>"));
        QCOMPARE(NomeEmpresa(-1), QStringLiteral("<Todas>"));
    }

    void sessaoEUsuario()
    {
        QCOMPARE(UsuarioBanco(NomeDataBase), QStringLiteral("OPERADOR"));
        QVERIFY(UsuarioPossuiPapel(QStringLiteral("DRAVO_USER")));
        QVERIFY(!UsuarioPossuiPapel(QStringLiteral("OUTRO_PAPEL")));
        // Sets the company in the session itself, then expects EmpresaAtual to read it back from
        // there.
        tdb->exec("BEGIN DRAVO.PKG_DRAVO.SET_EMPRESA(:e); END;", {{"E", 7.0}});
        QCOMPARE(EmpresaAtual(NomeDataBase).toInt(), 7);
    }

    void dataHoraServidor()
    {
        qputenv("DRAVO_DB_CLOCK_OFFSET", "7200");
        const double diferenca = DataHoraServidor(NomeDataBase) - rtl::now();
        // Both times are in days, so the offset of 7200 seconds must appear as 2/24, about 0.0833.
        // The margin is 5/86400, five seconds, for the time that passes between the two readings.
        QVERIFY2(qAbs(diferenca - 2.0 / 24) < 1.0 / 86400 * 5, qPrintable(QString::number(diferenca)));
    }

    void proximoSequencial()
    {
        // The name with spaces around it must reach the same sequence as the bare one, so the
        // second call returns the very next number.
        const double a = ProximoSequencial(QStringLiteral("  DRAVO.SEQ_TESTE "));
        QCOMPARE(ProximoSequencial(QStringLiteral("DRAVO.SEQ_TESTE")), a + 1);
    }

    // A failing next value names its cause: the sequence only when it is the one missing.
    void proximoSequencialFalha_data()
    {
        QTest::addColumn<QString>("sequencia");
        QTest::addColumn<bool>("ocupado"); // another station holds the write lock
        QTest::addColumn<QString>("mensagem");
        // The spaces in the input are missing from the expected message, so the name is trimmed
        // before it is reported.
        QTest::newRow("sequência inexistente") << "  SEQ_NENHUMA " << false << "Sequence SEQ_NENHUMA não existe!";
        QTest::newRow("inexistente, com esquema") << "DRAVO.SEQ_NENHUMA" << false << "Sequence DRAVO.SEQ_NENHUMA não existe!";
        // This failure comes from the lock, so the message must speak of the other station and not
        // call the sequence missing.
        QTest::newRow("banco em uso por outra estação")
            << "DRAVO_PEC.SQ_CARCACA_PESAGEM" << true
            << "O banco de dados está em uso por outra estação e não liberou a gravação a tempo; a operação não foi "
               "feita. Tente novamente.";
    }
    void proximoSequencialFalha()
    {
        QFETCH(QString, sequencia);
        QFETCH(bool, ocupado);
        // A second connection to the same database file plays the other station; it needs a name
        // of its own so as not to replace the one under test.
        QSqlDatabase outra = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("outra-estacao"));
        outra.setDatabaseName(tdb->path());
        QVERIFY(outra.open());
        oracle::setupConnection(outra);
        // Holds the write lock during the call, so the next value cannot be written and the call
        // has to give up.
        if (ocupado)
            oracle::beginTransaction(outra);
        QString mensagem;
        try {
            ProximoSequencial(sequencia);
        } catch (const db::DbError &e) {
            // If nothing is thrown, mensagem stays empty and the comparison at the end fails.
            mensagem = e.message();
        }
        if (ocupado)
            oracle::rollback(outra);
        outra.close();
        // Qt wants no live handle to a connection when it is removed, so the variable is emptied
        // first.
        outra = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("outra-estacao"));
        // Compared last, because a failure returns at once and would leave the second connection
        // open and registered.
        QTEST(mensagem, "mensagem");
    }

    void clausulaIn_data()
    {
        QTest::addColumn<QVariant>("valor");
        QTest::addColumn<QString>("coluna");
        QTest::newRow("inteiro") << QVariant(5) << "NUMERO";
        QTest::newRow("decimal") << QVariant(2.5) << "NUMERO";
        QTest::newRow("texto") << QVariant(QStringLiteral("ABC")) << "CARACTER";
        QTest::newRow("data") << QVariant(QDateTime(QDate(2026, 12, 1), QTime(0, 0))) << "DATA";
        // An empty column name marks a value that must be refused. A 64-bit integer is among them,
        // although a plain int is accepted.
        QTest::newRow("booleano") << QVariant(true) << "";
        QTest::newRow("inteiro 64") << QVariant(qint64(5)) << "";
        QTest::newRow("nulo") << QVariant() << "";
    }
    void clausulaIn()
    {
        QFETCH(QVariant, valor);
        QFETCH(QString, coluna);
        if (coluna.isEmpty()) {
            try {
                InsereClausulaIn(3, valor, NomeDataBase);
                QFAIL("sem erro");
            } catch (const db::DbError &e) {
                QCOMPARE(e.message(), QStringLiteral("Tipo de dado inválido!"));
            }
            // A refused value must leave no row behind, not even one holding just the key.
            QCOMPARE(tdb->scalar("SELECT COUNT(*) FROM dravo.clausula_in").toInt(), 0);
            return;
        }
        InsereClausulaIn(3, valor, NomeDataBase);
        // COUNT over a column skips nulls, so 1 proves that the value landed in the column meant
        // for its type.
        QCOMPARE(tdb->scalar("SELECT COUNT(" + coluna + ") FROM dravo.clausula_in WHERE chave = 3").toInt(), 1);
        ExcluiClausulaIn(3, NomeDataBase);
        QCOMPARE(tdb->scalar("SELECT COUNT(*) FROM dravo.clausula_in").toInt(), 0);
    }

    // A number goes as its text (15 significant digits), so binary noise never reaches the list.
    void clausulaInComoTexto()
    {
        // The sum is 0.30000000000000004 in binary floating point; at 15 digits it becomes 0.3,
        // which the equality in the next query can match.
        InsereClausulaIn(3, 0.1 + 0.2, NomeDataBase);
        QCOMPARE(tdb->scalar("SELECT COUNT(*) FROM dravo.clausula_in WHERE chave = 3 AND numero = 0.3").toInt(), 1);
        ExcluiClausulaIn(3, NomeDataBase);
        QCOMPARE(tdb->scalar("SELECT COUNT(*) FROM dravo.clausula_in").toInt(), 0);
    }

    void valoresDeCampo()
    {
        tdb->exec("UPDATE dravo.config_dravo SET layout_pesagem_carcaca = 'LAYOUT_B'");
        QCOMPARE(ValorConfiguracao(QStringLiteral("layout_pesagem_carcaca"), NomeDataBase).toString(), QStringLiteral("LAYOUT_B"));
        QCOMPARE(BuscaValorCampo("DRAVO_FIS.EMPRESA", "RAZAO_SOCIAL", "CODIGO_EMPRESA", "", 1, NomeDataBase).toString(),
                 QStringLiteral("FRIGORIFICO MODELO LTDA"));
        // The fourth argument is an extra condition; "1 = 0" matches nothing, and the result is
        // null and not an error.
        QVERIFY(BuscaValorCampo("DRAVO_FIS.EMPRESA", "RAZAO_SOCIAL", "CODIGO_EMPRESA", "1 = 0", 1, NomeDataBase).isNull());
        tdb->exec("DELETE dravo.config_dravo");
        // With the configuration row gone the value is null as well, so callers have to expect
        // that.
        QVERIFY(ValorConfiguracao(QStringLiteral("layout_pesagem_carcaca"), NomeDataBase).isNull());
    }

    void leParametrosSessao()
    {
        // The rows go in with n_value 2, 1, 3 and are expected back as 1, 2, 3, so the order comes
        // from that column and not from insertion.
        tdb->exec("INSERT INTO dravo.dravo_session (name, n_value, c_value) VALUES ('*BDE*LANGUAGE', 2, '3')");
        tdb->exec("INSERT INTO dravo.dravo_session (name, n_value, c_value) VALUES ('*BDE*USER NAME', 1, 'X')");
        // The marker is removed wherever it occurs, not just at the start: "*BDE*A*BDE*B" becomes
        // the name "AB".
        tdb->exec("INSERT INTO dravo.dravo_session (name, n_value, c_value) VALUES ('*BDE*A*BDE*B', 3, 'v')");
        tdb->exec("INSERT INTO dravo.dravo_session (name, n_value, c_value) VALUES ('OUTRA', 4, 'fica')");
        QCOMPARE(LeParametrosSessao(), QStringLiteral("USER NAME=X\nLANGUAGE=3\nAB=v\n"));
        // Reading consumes the marked rows. Only OUTRA is left, and the second call finds nothing
        // to return.
        QCOMPARE(tdb->scalar("SELECT COUNT(*) FROM dravo.dravo_session").toInt(), 1);
        QCOMPARE(LeParametrosSessao(), QString());
    }

    void substituiTexto_data()
    {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QString>("antigo");
        QTest::addColumn<QString>("novo");
        QTest::addColumn<QString>("esperado");
        // The replacement contains the text searched for, so a search that went over its own
        // output would never end; going on after the inserted "XX" gives "aXXa".
        QTest::newRow("sem reler") << "aXa" << "X" << "XX" << "aXXa";
        QTest::newRow("varias") << "a-b-c" << "-" << "+" << "a+b+c";
        QTest::newRow("maiusculas") << "abc" << "B" << "x" << "abc";
        // An empty search text would match at every position; the text must come back unchanged.
        QTest::newRow("antigo vazio") << "abc" << "" << "x" << "abc";
        QTest::newRow("remove") << "*BDE*A*BDE*B" << "*BDE*" << "" << "AB";
    }
    void substituiTexto()
    {
        QFETCH(QString, texto);
        QFETCH(QString, antigo);
        QFETCH(QString, novo);
        QFETCH(QString, esperado);
        QCOMPARE(SubstituiTexto(texto, antigo, novo), esperado);
    }

    void substituiTextoSQL()
    {
        db::Query q(NomeDataBase);
        q.setSql(QStringList{"SELECT :A FROM dual", "WHERE 1 = 1"});
        SubstituiTextoSQL(q, "1 = 1", "2 = 2");
        // The SQL keeps its division into lines, and the line without a match, with its :A
        // parameter, stays as it was.
        QCOMPARE(q.sql(), (QStringList{"SELECT :A FROM dual", "WHERE 2 = 2"}));
    }

    void nomeTerminal_data()
    {
        QTest::addColumn<QString>("cliente");
        QTest::addColumn<bool>("usaCliente");
        QTest::newRow("vazio") << "" << false;
        // These client names, from the empty one to the one with a y trema, are not accepted as a
        // terminal name; the computer's name is used in their place.
        QTest::newRow("curto") << "PC1" << false;
        QTest::newRow("console") << "Console" << false;
        QTest::newRow("fonte") << "MS Sans Serif" << false;
        QTest::newRow("interrogacao") << "estac?o1" << false;
        QTest::newRow("y trema") << QString("balan") + QChar(0xFF) + "a" << false;
        QTest::newRow("nome remoto") << "balanca" << true;
    }
    void nomeTerminal()
    {
        QFETCH(QString, cliente);
        QFETCH(bool, usaCliente);
        qputenv("ClientName", cliente.toUtf8());
        // The expected fallback is the host name up to the first dot, cut to 15 characters, in
        // upper case: "balcao-01.rede" would give "BALCAO-01".
        const QString computador = QSysInfo::machineHostName().section('.', 0, 0).left(15).toUpper();
        QCOMPARE(NomeTerminal(), usaCliente ? cliente.toUpper() : computador);
    }

    void hexParaTexto_data()
    {
        QTest::addColumn<QByteArray>("hex");
        QTest::addColumn<QString>("esperado");
        // Each character takes four digits with the low byte first: 4100 is 0x0041, "A", and AC20
        // in the next row is 0x20AC.
        QTest::newRow("AB") << QByteArray("41004200") << "AB";
        QTest::newRow("acima de FF") << QByteArray("AC20") << QString(QChar(0x20AC));
        // The third byte, 42, has no partner to complete a character and is dropped.
        QTest::newRow("byte impar ignorado") << QByteArray("410042") << "A";
        // Conversion stops at "zz", but the length still follows the input: the second character
        // is there with the value 0.
        QTest::newRow("para no invalido") << QByteArray("4100zz00") << QString("A") + QChar(0);
        QTest::newRow("vazio") << QByteArray() << "";
    }
    void hexParaTexto()
    {
        QFETCH(QByteArray, hex);
        QFETCH(QString, esperado);
        QCOMPARE(HexParaTexto(hex), esperado);
    }

    void dataSetAlterado()
    {
        // The table is created straight on the connection, under a single quoted name that
        // contains the dot; the query below reaches it as dravo.foto.
        QSqlQuery raw(tdb->connection());
        QVERIFY(raw.exec("CREATE TABLE \"DRAVO.FOTO\" (ID INTEGER, NOME VARCHAR2(10), IMAGEM BLOB)"));
        QVERIFY(raw.exec("INSERT INTO \"DRAVO.FOTO\" VALUES (1, 'a', NULL)"));
        QVERIFY(!DataSetAlterado(nullptr));
        db::Query q(NomeDataBase);
        q.setSql("SELECT id, nome, imagem FROM dravo.foto");
        QVERIFY(!DataSetAlterado(&q)); // closed
        q.open();
        q.setCachedUpdates(true);
        QVERIFY(!DataSetAlterado(&q));
        q.edit();
        // Entering edit mode is not a change in itself; a field has to differ first.
        QVERIFY(!DataSetAlterado(&q));
        q.fieldByName("IMAGEM").setValue(QByteArray("\x89PNG"));
        QVERIFY(DataSetAlterado(&q)); // only the BLOB changed
        // Cancelling restores the row, so the next check depends on NOME alone.
        q.cancel();
        q.edit();
        q.fieldByName("NOME").setAsString("b");
        QVERIFY(DataSetAlterado(&q));
        q.cancel();
        q.insert();
        // A new record nobody has filled in does not count as changed, so leaving it needs no
        // question.
        QVERIFY(!DataSetAlterado(&q));
        q.fieldByName("ID").setAsInteger(2);
        QVERIFY(DataSetAlterado(&q));
    }

    void marcaUsoLayout()
    {
        tdb->exec("INSERT INTO dravo_ven.layout_exp (id_layout_exp, descricao) VALUES (5, 'X')");
        // The name is written in lower case on purpose: the database was registered as "Data_Base"
        // and must still be found.
        MarcaUsoLayoutExportacao(QStringLiteral("data_base"), 5);
        // The insert left this date null, so any value here was written by the call.
        QVERIFY(!tdb->scalar("SELECT data_ultima_utilizacao FROM dravo_ven.layout_exp WHERE id_layout_exp = 5").isNull());
    }

    void gravaLogAuditoriaNuncaGrava()
    {
        // The log is switched off in the configuration first, so the call must return without
        // adding a row.
        tdb->exec("UPDATE dravo.config_dravo SET ativa_log_auditoria = 0");
        GravaLogAuditoria("obs", "acao", "form");
        QCOMPARE(tdb->scalar("SELECT COUNT(*) FROM dravo.log_dravo").toInt(), 0);
    }
};

QTEST_GUILESS_MAIN(TstFuncoesBanco)
#include "tst_funcoesbanco.moc"
