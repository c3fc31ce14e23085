// The band saves' bookkeeping without a form: one save at a time, the work kept for after the
// commit only while a transaction is open, and a carcass put back that leaves no trace.

#include "weighing/GravacaoBanda.h"

#include <QtTest>

#include <stdexcept>

using namespace Qt::StringLiterals;

class TstGravacaoBanda : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A focus change inside a save does not start another; the next save starts not yet ok.
    void umaDeCadaVez()
    {
        TGravacaoBanda s;
        QVERIFY(s.iniciar());
        QVERIFY(!s.iniciar());
        GravacaoBanda g;
        s.abrirTransacao(g);
        s.fecharTransacao();
        s.concluir(g);
        QVERIFY(s.ultimaGravacaoOk());
        s.encerrar();
        QVERIFY(s.iniciar());
        QVERIFY(!s.ultimaGravacaoOk());
    }

    // What comes inside the transaction waits for the commit, in order; a retry of the
    // transaction starts afresh; the grids wait also while that work runs, not after it.
    void depoisDoCommit()
    {
        TGravacaoBanda s;
        QStringList feito;
        QVERIFY(!s.adiar([&] { feito << u"fora"_s; }));
        QVERIFY(!s.adiarGrids());
        QVERIFY(!s.adiarAvisoCamara(u"cheia"_s));
        GravacaoBanda g;
        s.iniciar();
        s.abrirTransacao(g);
        QVERIFY(s.adiar([&] { feito << u"primeira tentativa"_s; }));
        QVERIFY(s.adiarAvisoCamara(u"cheia"_s));
        s.fecharTransacao();
        s.abrirTransacao(g);
        QVERIFY(g.aposGravar.empty() && g.avisoCamara.isEmpty() && !g.gridsPendentes);
        QVERIFY(s.adiar([&] { feito << u"foco"_s; }));
        QVERIFY(s.adiar([&] {
            feito << u"etiqueta"_s;
            QVERIFY(s.adiarGrids());
            QVERIFY(!s.adiar([] {}));
        }));
        s.fecharTransacao();
        QVERIFY(feito.isEmpty());
        s.concluir(g);
        QCOMPARE(feito, (QStringList{u"foco"_s, u"etiqueta"_s}));
        QVERIFY(g.gridsPendentes);
        QVERIFY(!s.adiarGrids());
    }

    // A carcass put back keeps its id only while it is put back, also when that fails.
    void restauroSemRastro()
    {
        TGravacaoBanda s;
        bool durante = false;
        s.restaurar([&] { durante = s.restaurando(); });
        QVERIFY(durante);
        QVERIFY(!s.restaurando());
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, s.restaurar([] { throw std::runtime_error("banco"); }));
        QVERIFY(!s.restaurando());
    }
};

QTEST_GUILESS_MAIN(TstGravacaoBanda)
#include "tst_gravacaobanda.moc"
