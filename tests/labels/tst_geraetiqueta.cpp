// The label generator: a worker thread with its own connection (it sees committed rows only),
// one process-wide lock (two generators never share the port), messages shown on the main thread.
#include "CarcacasEtiqueta.h"
#include "FixtureEtiqueta.h"
#include "labels/U_GeraEtiquetaProducao.h"
#include "support/SessaoFifo.h"

#include <QPointer>
#include <QtTest>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

class TstGeraEtiqueta : public QObject {
    Q_OBJECT
    std::unique_ptr<FixtureEtiqueta> fx;

    static TEtiqueta etiqueta(double layout, const QString &cracha, const QString &porta)
    {
        TEtiqueta e = etiquetaCarcaca(layout, cracha, porta);
        e.qtdEtiquetas = 0; // counts as one
        return e;
    }
    static bool termina(const QPointer<TGeraEtiquetaTesteira> &g)
    {
        return QTest::qWaitFor([&] { return g.isNull(); }, 30000);
    }

private Q_SLOTS:
    void init()
    {
        fx = std::make_unique<FixtureEtiqueta>(u"LPT4=device:{dir}/fifo"_s);
        criaCarcacasEtiqueta(*fx->tdb);
    }
    void cleanup() { fx.reset(); }

    // Two generators started together: while one prints (and waits for the operator after it),
    // the other cannot open the port, so each session on the port carries one whole label.
    void serializadosPelaTrava()
    {
        const QString fifo = fx->caminho(u"fifo"_s);
        QVERIFY(::mkfifo(fifo.toLocal8Bit().constData(), 0600) == 0);
        QPointer<TGeraEtiquetaTesteira> a = TGeraEtiquetaTesteira::CriarEtq(etiqueta(20, u"1234A"_s, u"LPT4"_s), false);
        QPointer<TGeraEtiquetaTesteira> b = TGeraEtiquetaTesteira::CriarEtq(etiqueta(20, u"9999A"_s, u"LPT4"_s), false);
        const QByteArray primeira = leSessao(fifo);
        const QByteArray segunda = leSessao(fifo);
        QVERIFY(termina(a) && termina(b));
        const QByteArray boi1234 = ETIQUETA_20;
        const QByteArray boi9999 = "Peso: 101,00  kg9999A-09/12/2025A\xe7ougue\r\n";
        QVERIFY2((primeira == boi1234 && segunda == boi9999) || (primeira == boi9999 && segunda == boi1234),
                 (primeira + "|" + segunda).constData());
        QCOMPARE(fx->mensagens(), QStringList());
        QCOMPARE(fx->temporarios(), QStringList());
    }

    // A layout row not yet committed on the form's connection does not exist for the generator;
    // once committed it prints.
    void soLinhasConfirmadas()
    {
        fx->base->startTransaction();
        fx->tdb->exec(u"INSERT INTO DRAVO_VEN.LAYOUT_EXP (ID_LAYOUT_EXP, DESCRICAO, SQL, ATIVO, NOVO_LAYOUT, LAYOUT_ETIQUETA) "
                      "VALUES (30, 'NOVA', 'SELECT :CRACHA AS C FROM DUAL', 1, 1, '^XA<<C>>^XZ')"_s);
        QVERIFY(termina(TGeraEtiquetaTesteira::CriarEtq(etiqueta(30, u"1234A"_s, u"LPT1"_s), false)));
        QCOMPARE(fx->mensagens(), QStringList{u"Verifique a existência do Layout Informado(30)!"_s});
        QCOMPARE(fx->porta(u"lpt1.prn"_s), QByteArray("<nada>"));
        fx->base->commit();
        QVERIFY(termina(TGeraEtiquetaTesteira::CriarEtq(etiqueta(30, u"1234A"_s, u"LPT1"_s), false)));
        QCOMPARE(fx->porta(u"lpt1.prn"_s), QByteArray("^XA1234A^XZ\r\n"));
        QCOMPARE(fx->mensagens().size(), 1);
    }

    // Failures are shown on the main thread, in the generator's words, with the error sound.
    void mensagens_data()
    {
        QTest::addColumn<int>("layout");
        QTest::addColumn<QString>("porta");
        QTest::addColumn<QString>("mensagem");
        QTest::newRow("porta") << 20 << u"LPT3"_s << u"Problemas ao abrir a porta LPT3 da impressora !"_s;
        QTest::newRow("inativo") << 22 << u"LPT1"_s << u"O Layout Informado(22) encontra-se inativo! Por favor, verifique!"_s;
        QTest::newRow("zpl") << 7 << u"LPT3"_s
                             << u"Problemas ao abrir conexão com a porta LPT3 da impressora ! ({dir}/sem-pasta/lpt3.prn: Arquivo ou dispositivo inexistente)"_s;
    }
    void mensagens()
    {
        QFETCH(int, layout);
        QFETCH(QString, porta);
        QFETCH(QString, mensagem);
        QVERIFY(termina(TGeraEtiquetaTesteira::CriarEtq(etiqueta(layout, u"1234A"_s, porta), false)));
        QCOMPARE(fx->mensagens(), QStringList{mensagem.replace(u"{dir}"_s, fx->dir.path())});
        QCOMPARE(fx->porta(u"lpt1.prn"_s), QByteArray("<nada>"));
        QCOMPARE(fx->temporarios(), QStringList());
    }
};

QTEST_MAIN(TstGeraEtiqueta)
#include "tst_geraetiqueta.moc"
