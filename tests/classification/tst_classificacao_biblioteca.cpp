// The classification library's load, connection, company and release, as the host drives it.

#include "support/TestDatabase.h"
#include "classification/C_PesquisaGlobal7.h"
#include "classification/U_DRAVO7.h"
#include "classification/U_Global_Library.h"
#include "lib/PatchClassificacao/U_PatchClassificacao.h"
#include "framework/U_FuncoesBanco.h"
#include "platform/oracle/Oracle.h"
#include "platform/oracle/Package.h"
#include "platform/db/Database.h"
#include "platform/db/DbError.h"

#include <QPointer>
#include <QSqlDatabase>
#include <QtTest>

namespace {
// What DRAVO.SET_NLS_PARAMETERS saw: the company of the session when it ran.
QStringList chamadasNls;
bool nlsAusente = false; // the package is not in the database
// Stands in for the package procedure in the connection sequence. It either raises, as Oracle does
// for an undeclared identifier, or notes the session's company at that moment, which lets the
// tests check the order of the steps as well as the call.
void nlsGravado(oracle::Session &s, oracle::PackageArgs &)
{
    if (nlsAusente)
        throw oracle::OracleError("PLS-00201: identifier 'DRAVO.SET_NLS_PARAMETERS' must be declared");
    // No company in the session state means that the procedure ran before the company was set,
    // which is the order the tests require.
    const QVariant e = s.state(QStringLiteral("PKG_DRAVO.EMPRESA"));
    chamadasNls << (e.isNull() ? QStringLiteral("sem empresa") : e.toString());
}
} // namespace

// Plays the host's part: loads the library, hands it the connection parameters as lines of text,
// changes the company and releases the library. Each test gets a new database and a newly loaded
// library, and looks at the global Global_Library and the recorded NLS calls. The sequence under
// test is connect, role, NLS parameters, company; a failure at any of the steps tried here must
// leave no open connection, so that the host can simply call DBSyncXE again.
class TstClassificacaoBiblioteca : public QObject {
    Q_OBJECT
    std::unique_ptr<TestDatabase> tdb;

    // Builds the host's parameter text, with the test database as SERVER NAME and the extra lines
    // after it, in UTF-8 bytes.
    QByteArray texto(const QString &extra = QString()) const
    {
        return (QStringLiteral("SERVER NAME=%1\n").arg(tdb->path()) + extra).toUtf8();
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Registered once for the run, not per test; init() clears the two variables the procedure
        // uses, so no test sees the calls of another.
        oracle::addPackageProcedure({QStringLiteral("DRAVO.SET_NLS_PARAMETERS"), nlsGravado, 0, 0, false});
    }
    void init()
    {
        // The role password is read from the environment during the connection, so it has to be
        // there before any DBSyncXE. Tests that need another value overwrite it.
        qputenv("DRAVO_ROLE_PASSWORD", "SENHAPAPEL2026");
        tdb = std::make_unique<TestDatabase>(true);
        chamadasNls.clear();
        nlsAusente = false;
        classificacao::CarregaBiblioteca();
    }
    void cleanup()
    {
        // The library is released while the database still exists, so its own connection is closed
        // before the test database goes away.
        classificacao::LibExit();
        tdb.reset();
        qunsetenv("DRAVO_ROLE_PASSWORD");
    }

    void parametros_data()
    {
        QTest::addColumn<QString>("linhas");
        QTest::addColumn<QString>("usuario");
        QTest::addColumn<int>("empresa");
        QTest::newRow("em ordem") << "USER NAME=CLASSIF\nPASSWORD=x\nDEFAULT COMPANY=3\n" << "CLASSIF" << 3;
        // Covers several rules at once: CR LF line ends, names in any order, a name in lower case,
        // and names the library does not know.
        QTest::newRow("fora de ordem e nomes extras")
            << "LANGUAGE=2\r\nDEFAULT COMPANY=4\r\nOUTRO=9\r\nuser name=OPERADOR2\r\n" << "OPERADOR2" << 4;
        QTest::newRow("sem empresa") << "USER NAME=CLASSIF\n" << "CLASSIF" << 0;
        QTest::newRow("empresa vazia") << "DEFAULT COMPANY=\n" << "" << 0;
        // A company that is not a number counts as 0 and does not stop the connection.
        QTest::newRow("empresa nao numerica") << "DEFAULT COMPANY=abc\n" << "" << 0;
    }
    void parametros()
    {
        QFETCH(QString, linhas);
        QFETCH(QString, usuario);
        QFETCH(int, empresa);
        classificacao::DBSyncXE(texto(linhas));
        db::Database *c = Global_Library->DBXConnection;
        QVERIFY(c->connected());
        // The count stays at 4 in all rows: a missing name does not shrink the list, and an
        // unknown one such as OUTRO does not extend it.
        QCOMPARE(c->params().size(), 4);
        QCOMPARE(c->param("USER NAME"), usuario);
        QCOMPARE(BuscaEmpresa().toInt(), empresa);
        if (!usuario.isEmpty())
            QCOMPARE(BuscaUsuario(), usuario);
        // The session's NLS parameters are set before the company.
        QCOMPARE(chamadasNls, QStringList{"sem empresa"});

        // Changes the company of the open session directly, giving a value that differs from those
        // of all the rows and from the 5 sent next.
        classificacao::SetEmpresa(7);
        QCOMPARE(BuscaEmpresa().toInt(), 7);
        // A second DBSyncXE takes the new parameters; the open connection stays as it is.
        classificacao::DBSyncXE(texto("DEFAULT COMPANY=5\n"));
        // The 5 reaches the parameter list only. The session keeps the 7 from SetEmpresa, because
        // the steps that follow a connection do not run again on one already open.
        QCOMPARE(c->param("DEFAULT COMPANY"), QStringLiteral("5"));
        QCOMPARE(BuscaEmpresa().toInt(), 7);
    }

    void bancoInvalido_data()
    {
        QTest::addColumn<QString>("arquivo");
        QTest::addColumn<QString>("mensagem");
        QTest::newRow("sem SERVER NAME") << "" << "SERVER NAME";
        // The @ stands for the temporary folder, which is known only when the row runs:
        // "@/nao-existe.db" becomes a path inside it.
        QTest::newRow("inexistente") << "@/nao-existe.db" << "Banco de dados não encontrado";
        QTest::newRow("pasta") << "@" << "Banco de dados não encontrado";
        QTest::newRow("nao e banco") << "@/lixo.db" << "";
    }
    void bancoInvalido()
    {
        QFETCH(QString, arquivo);
        QFETCH(QString, mensagem);
        QTemporaryDir dir;
        arquivo.replace("@", dir.path());
        QFile lixo(dir.filePath("lixo.db"));
        QVERIFY(lixo.open(QIODevice::WriteOnly));
        // The file exists but its content is not a database. SQLite does not look at the header
        // until the first read, so opening alone would not expose it.
        lixo.write(QByteArray(4096, 'x'));
        lixo.close();
        // Taken before the call, so the comparison at the end shows whether the failed attempt
        // left a connection registered.
        const QStringList antes = QSqlDatabase::connectionNames();
        try {
            classificacao::DBSyncXE(QStringLiteral("SERVER NAME=%1\nDEFAULT COMPANY=1\n").arg(arquivo).toUtf8());
            // QFAIL leaves the test at once, so a call that does not throw cannot pass by reaching
            // the checks below.
            QFAIL("sem erro");
        } catch (const std::exception &e) {
            QVERIFY2(QString::fromUtf8(e.what()).contains(mensagem), e.what());
        }
        QVERIFY(!Global_Library->DBXConnection->connected());
        QVERIFY(!QFile::exists(dir.filePath("nao-existe.db"))); // never created empty
        QCOMPARE(QSqlDatabase::connectionNames(), antes);
    }

    // A refused role stops the sequence before the NLS parameters and the company, and its
    // password reaches no message.
    void senhaDoPapel()
    {
        qputenv("DRAVO_ROLE_PASSWORD", "senha minuscula");
        try {
            classificacao::DBSyncXE(texto("DEFAULT COMPANY=3\nPASSWORD=SEGREDO-DO-BANCO\n"));
            QFAIL("sem erro");
        } catch (const db::DbError &e) {
            // The message names the variable to be corrected, without giving its value.
            QVERIFY(e.message().contains("DRAVO_ROLE_PASSWORD"));
            QVERIFY(!e.message().contains("senha minuscula"));
            QVERIFY(!e.message().contains("SEGREDO-DO-BANCO"));
        }
        QVERIFY(chamadasNls.isEmpty());
    }

    // A failed after-connect leaves no connection behind: the host's next DBSyncXE connects
    // again and runs the role, the NLS settings and the company whole.
    void falhaAposConectar_data()
    {
        QTest::addColumn<QByteArray>("senhaPapel"); // during the first call
        QTest::addColumn<bool>("semPacote");
        QTest::addColumn<QString>("mensagem");
        QTest::newRow("papel recusado") << QByteArray("senha minuscula") << false << "inválida";
        QTest::newRow("senha do papel ausente") << QByteArray() << false << "não configurada";
        // The role password is valid in this row, so the sequence gets past the role and fails one
        // step later, in the package.
        QTest::newRow("pacote ausente") << QByteArray("SENHAPAPEL2026") << true << "SET_NLS_PARAMETERS";
    }
    void falhaAposConectar()
    {
        QFETCH(QByteArray, senhaPapel);
        QFETCH(bool, semPacote);
        QFETCH(QString, mensagem);
        // An empty value in the table stands for a variable that is not set at all, which is a
        // different error from a refused password.
        if (senhaPapel.isEmpty())
            qunsetenv("DRAVO_ROLE_PASSWORD");
        else
            qputenv("DRAVO_ROLE_PASSWORD", senhaPapel);
        nlsAusente = semPacote;
        const QStringList antes = QSqlDatabase::connectionNames();
        try {
            classificacao::DBSyncXE(texto("DEFAULT COMPANY=7\n"));
            QFAIL("sem erro");
        } catch (const std::exception &e) {
            QVERIFY2(QString::fromUtf8(e.what()).contains(mensagem), e.what());
        }
        QVERIFY(!Global_Library->DBXConnection->connected());
        QCOMPARE(QSqlDatabase::connectionNames(), antes);

        qputenv("DRAVO_ROLE_PASSWORD", "SENHAPAPEL2026");
        nlsAusente = false;
        classificacao::DBSyncXE(texto("DEFAULT COMPANY=7\n"));
        QVERIFY(Global_Library->DBXConnection->connected());
        // One entry, from the second call alone. In the two password rows the first call stops
        // before the package, and in the third the procedure raises before it notes anything.
        QCOMPARE(chamadasNls, QStringList{"sem empresa"});
        QCOMPARE(BuscaEmpresa().toInt(), 7);
    }

    void cargaESaida()
    {
        QVERIFY(Global_Library && F_PesquisaGlobal7 && F_PesquisaGlobal7Report);
        QVERIFY(!Global_Library->SQLconectionThreads->connected());
        QVERIFY(!Global_Library->ePDVOFFLine());
        classificacao::DBSyncXE(texto("DEFAULT COMPANY=1\n"));
        const QStringList conexoes = QSqlDatabase::connectionNames();
        // LibExit clears the global pointers, which would not prove that the objects were deleted.
        // A QPointer turns null only when its object is destroyed.
        QPointer<QObject> gl(Global_Library), p7(F_PesquisaGlobal7), r7(F_PesquisaGlobal7Report);
        classificacao::LibExit();
        QVERIFY(!Global_Library && !F_PesquisaGlobal7 && !F_PesquisaGlobal7Report);
        QVERIFY(gl.isNull() && p7.isNull() && r7.isNull()); // the report dialog too
        // The library's own connection is closed and removed; the host's stays.
        QCOMPARE(QSqlDatabase::connectionNames().size(), conexoes.size() - 1);
        QVERIFY(tdb->connection().isOpen());
        classificacao::CarregaBiblioteca(); // for cleanup()
    }

    void relogio_data()
    {
        QTest::addColumn<double>("diferenca"); // server - local, in seconds
        QTest::addColumn<bool>("aceito");
        // The limit itself is accepted, in both directions; one second more is refused.
        QTest::newRow("3h adiantado") << 3 * 3600.0 << true;
        QTest::newRow("3h atrasado") << -3 * 3600.0 << true;
        QTest::newRow("3h+1s adiantado") << 3 * 3600.0 + 1 << false;
        QTest::newRow("3h+1s atrasado") << -3 * 3600.0 - 1 << false;
    }
    void relogio()
    {
        QFETCH(double, diferenca);
        QFETCH(bool, aceito);
        const double local = 46000.5; // a day in 2025, at noon
        // The clocks are in days, so seconds are divided by 86400. Three hours are 10800/86400 =
        // 0.125, and 46000.5 + 0.125 = 46000.625 is exact in a double, so rounding does not blur
        // the test at the limit.
        QCOMPARE(RelogioServidorAceito(local + diferenca / 86400.0, local), aceito);
    }
};

QTEST_MAIN(TstClassificacaoBiblioteca)
#include "tst_classificacao_biblioteca.moc"
