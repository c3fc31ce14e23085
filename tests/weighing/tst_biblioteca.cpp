// The library's load, attach and release, in the order the host calls them.

#include "support/TestDatabase.h"
#include "framework/C_PesquisaGlobal.h"
#include "framework/C_PesquisaGlobal2.h"
#include "framework/C_PesquisaGlobal5.h"
#include "framework/C_PesquisaGlobal5Report.h"
#include "framework/U_DataModule_Library.h"
#include "framework/U_Erro.h"
#include "lib/PatchPesagem/U_PatchPesagem.h"

#include <QPointer>
#include <QtTest>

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
};

QTEST_MAIN(TstBiblioteca)
#include "tst_biblioteca.moc"
