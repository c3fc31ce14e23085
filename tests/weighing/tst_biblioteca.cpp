// The library's load, attach and release, in the order the host calls them.

#include "support/TestDatabase.h"
#include "framework/C_PesquisaGlobal.h"
#include "framework/C_PesquisaGlobal2.h"
#include "framework/C_PesquisaGlobal5.h"
#include "framework/C_PesquisaGlobal5Report.h"
#include "framework/U_DataModule_Library.h"
#include "framework/U_Erro.h"
#include "lib/PatchPesagem/U_PatchPesagem.h"

#include "platform/oracle/Oracle.h"

#include <QPointer>
#include <QSqlDatabase>
#include <QtTest>

namespace {

// What a host writes before attaching its station, on its own connection.
void gravaSessao(const QSqlDatabase &db, const QString &usuario, int idioma, int empresa)
{
    int ordem = 0;
    for (const auto &[nome, valor] : {std::pair{QStringLiteral("*BDE*USER NAME"), usuario},
                                      std::pair{QStringLiteral("*BDE*LANGUAGE"), QString::number(idioma)},
                                      std::pair{QStringLiteral("*BDE*DEFAULT COMPANY"), QString::number(empresa)}}) {
        QVariantMap b{{QStringLiteral("NAME"), nome}, {QStringLiteral("N_VALUE"), ++ordem}, {QStringLiteral("C_VALUE"), valor}};
        oracle::execute(db, QStringLiteral("insert into dravo.dravo_session (name, n_value, c_value) values (:name, :n_value, :c_value)"),
                        b);
    }
}

QSqlDatabase abreConexao(const QString &arquivo, const QString &nome)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), nome);
    db.setDatabaseName(arquivo);
    if (db.open())
        oracle::setupConnection(db);
    return db;
}

} // namespace

class TstBiblioteca : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cargaSincronizacaoESaida()
    {
        TestDatabase tdb(true);
        tdb.exec("INSERT INTO dravo.dravo_session (name, n_value, c_value) VALUES ('*BDE*LANGUAGE', 2, '3')");
        tdb.exec("INSERT INTO dravo.dravo_session (name, n_value, c_value) VALUES ('*BDE*USER NAME', 1, 'X')");

        pesagem::CarregaBiblioteca();
        QVERIFY(F_PesquisaGlobal && F_PesquisaGlobal2 && F_PesquisaGlobal5 && F_PesquisaGlobal5Report);
        QVERIFY(F_Erro && DataModule_Library);
        QCOMPARE(DataModule_Library->siLangDispatcher_Main->activeLanguage(), 1);

        // No role password is set: attaching to the host's connection must not need one.
        pesagem::DBSync(tdb.connectionName());
        QCOMPARE(DataModule_Library->Database1->params(), (QStringList{"USER NAME=X", "LANGUAGE=3"}));
        QCOMPARE(DataModule_Library->siLangDispatcher_Main->activeLanguage(), 3);
        QCOMPARE(tdb.scalar("SELECT COUNT(*) FROM dravo.dravo_session").toInt(), 0);

        // A second DBSync consumes a fresh (here: empty) set of rows.
        pesagem::DBSync(tdb.connectionName());
        QVERIFY(DataModule_Library->Database1->params().isEmpty());
        QCOMPARE(DataModule_Library->siLangDispatcher_Main->activeLanguage(), 1);
        QVERIFY(DataModule_Library->Database1->connected());

        QPointer<QObject> erro(F_Erro), pesquisa5(F_PesquisaGlobal5), dm(DataModule_Library);
        QPointer<QObject> relatorio(F_PesquisaGlobal5Report);
        pesagem::LibExit();
        QVERIFY(!F_PesquisaGlobal && !F_PesquisaGlobal2 && !F_PesquisaGlobal5 && !F_Erro && !DataModule_Library);
        QVERIFY(erro.isNull() && pesquisa5.isNull() && dm.isNull());
        QVERIFY(!relatorio.isNull()); // stays with the library object
        QVERIFY(tdb.connection().isOpen()); // the host's connection is the host's
    }

    // Two weighing stations start together on one database, after a host that was killed
    // between writing its rows and attaching its station: each station reads the rows its own
    // host wrote, and nobody's old ones.
    void duasEstacoesJuntas()
    {
        TestDatabase tdb(true);
        {
            QSqlDatabase morto = abreConexao(tdb.path(), QStringLiteral("host-morto"));
            QVERIFY(morto.isOpen());
            gravaSessao(morto, QStringLiteral("MORTO"), 3, 9);
            morto.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("host-morto"));
        {
            QSqlDatabase outra = abreConexao(tdb.path(), QStringLiteral("host-b"));
            QVERIFY(outra.isOpen());
            // Both hosts write before either station reads.
            gravaSessao(tdb.connection(), QStringLiteral("USUARIO_A"), 2, 1);
            gravaSessao(outra, QStringLiteral("USUARIO_B"), 3, 2);

            pesagem::CarregaBiblioteca();
            const QList<std::tuple<QString, QString, int, QString>> estacoes{
                {tdb.connectionName(), QStringLiteral("USUARIO_A"), 2, QStringLiteral("1")},
                {QStringLiteral("host-b"), QStringLiteral("USUARIO_B"), 3, QStringLiteral("2")}};
            for (const auto &[conexao, usuario, idioma, empresa] : estacoes) {
                pesagem::DBSync(conexao);
                QCOMPARE(DataModule_Library->Database1->params(),
                         (QStringList{QStringLiteral("USER NAME=") + usuario, QStringLiteral("LANGUAGE=%1").arg(idioma),
                                      QStringLiteral("DEFAULT COMPANY=") + empresa}));
                QCOMPARE(DataModule_Library->siLangDispatcher_Main->activeLanguage(), idioma);
            }
            pesagem::LibExit();
            outra.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("host-b"));
    }
};

QTEST_MAIN(TstBiblioteca)
#include "tst_biblioteca.moc"
