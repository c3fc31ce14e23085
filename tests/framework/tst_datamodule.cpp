/*
 * Exercises the library's data module against a test database: how opening Database1 applies its
 * connection parameters and the role password, what adopting an existing connection leaves
 * untouched, and how the constructor reads an optional translation file. Each test builds its own
 * TestDatabase and module. What outlives them is the process environment and the file beside the
 * executable, so cleanup clears both after every row.
 */
#include "support/TestDatabase.h"
#include "framework/U_DataModule_Library.h"
#include "framework/U_FuncoesBanco.h"
#include "platform/db/DbError.h"

#include <QtTest>

class TstDataModule : public QObject {
    Q_OBJECT
    QString traducao() const { return QCoreApplication::applicationDirPath() + "/traducaodevexpress.ini"; }

private Q_SLOTS:
    void cleanup()
    {
        // Without this the next test would inherit the file, and a row such as "ausente" would
        // find the password that an earlier row had set.
        QFile::remove(traducao());
        qunsetenv("DRAVO_ROLE_PASSWORD");
    }

    void empresaAoConectar_data()
    {
        QTest::addColumn<QString>("linha");
        QTest::addColumn<int>("empresa");
        QTest::newRow("3") << "DEFAULT COMPANY=3" << 3;
        // An empty, absent or non-numeric company must not stop the connection: these three rows
        // all end in company 1.
        QTest::newRow("vazia") << "DEFAULT COMPANY=" << 1;
        QTest::newRow("sem linha") << "" << 1;
        QTest::newRow("texto") << "DEFAULT COMPANY=abc" << 1;
    }
    void empresaAoConectar()
    {
        QFETCH(QString, linha);
        QFETCH(int, empresa);
        TestDatabase tdb(true);
        qputenv("DRAVO_ROLE_PASSWORD", "SENHA2026");
        TDataModule_Library dm(nullptr);
        dm.Database1->params() = QStringList{"SERVER NAME=" + tdb.path(), "USER NAME=OPERADOR"};
        if (!linha.isEmpty())
            dm.Database1->params() << linha;
        dm.Database1->open();
        QCOMPARE(EmpresaAtual(NomeDataBase).toInt(), empresa);
    }

    void senhaDoPapel_data()
    {
        QTest::addColumn<QByteArray>("senha");
        QTest::newRow("ausente") << QByteArray();
        QTest::newRow("minusculas") << QByteArray("senha");
        QTest::newRow("injecao") << QByteArray("A; DROP TABLE X");
        QTest::newRow("longa") << QByteArray(31, 'A');
    }
    void senhaDoPapel()
    {
        QFETCH(QByteArray, senha);
        TestDatabase tdb(true);
        if (!senha.isEmpty())
            qputenv("DRAVO_ROLE_PASSWORD", senha);
        TDataModule_Library dm(nullptr);
        dm.Database1->params() = QStringList{"SERVER NAME=" + tdb.path()};
        try {
            dm.Database1->open();
            QFAIL("sem erro");
        } catch (const db::DbError &e) {
            QVERIFY(e.message().contains("DRAVO_ROLE_PASSWORD"));
            // The message names the variable but must not echo the rejected value. The empty row
            // is left out because every string contains the empty string.
            if (!senha.isEmpty())
                QVERIFY(!e.message().contains(QString::fromLatin1(senha)));
        }
    }

    void adotarNaoExecutaAfterConnect()
    {
        TestDatabase tdb(true);
        // Company 9 is set in the session before the adoption; if adopt() ran the after-connect
        // step, the parameter's 3 would replace it.
        tdb.exec("BEGIN DRAVO.PKG_DRAVO.SET_EMPRESA(:e); END;", {{"E", 9.0}});
        TDataModule_Library dm(nullptr);
        dm.Database1->params() = QStringList{"DEFAULT COMPANY=3"};
        dm.Database1->adopt(tdb.connectionName()); // no role password needed: nothing runs
        QCOMPARE(EmpresaAtual(NomeDataBase).toInt(), 9);
    }

    void arquivoDeTraducao()
    {
        {
            TDataModule_Library dm(nullptr);
            QVERIFY(!dm.cxLocalizer.active());
        }
        QFile f(traducao());
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("; textos da grade\n[Portuguese]\nSemDados=Nenhum dado\n[Spanish]\nSemDados=Sin datos\n");
        f.close();
        {
            TDataModule_Library dm(nullptr);
            QVERIFY(dm.cxLocalizer.active());
            // Both sections hold the key, and the [Spanish] one must win over the earlier
            // [Portuguese] entry and the "No data" passed in.
            QCOMPARE(dm.cxLocalizer.text("SemDados", "No data"), QStringLiteral("Sin datos"));
        }
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // A line with no "=" makes the constructor itself throw, so no half-read translation is
        // left in use.
        f.write("[Portuguese]\nlinha sem igual\n");
        f.close();
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, TDataModule_Library(nullptr));
    }
};

QTEST_GUILESS_MAIN(TstDataModule)
#include "tst_datamodule.moc"
