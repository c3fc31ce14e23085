// Raw jobs through a real CUPS scheduler: "GENERIC" finds the queue whose name contains
// "Generic", "TSPRN" the default destination; the bytes that reach the printer's socket are
// compared; a stopped queue or no such queue gives the port error instead of a lost label.
#include "CarcacasEtiqueta.h"
#include "CupsPrivado.h"
#include "FixtureEtiqueta.h"
#include "labels/U_EtiquetaZPL.h"
#include "labels/U_ImpressaoEtiquetaClassificacaoFinal.h"
#include "platform/io/Printers.h"

#include <QtTest>

using namespace Qt::StringLiterals;

class TstCups : public QObject {
    Q_OBJECT
    std::unique_ptr<CupsPrivado> cups;
    std::unique_ptr<Impressora> impressora;
    std::unique_ptr<FixtureEtiqueta> fx;

private Q_SLOTS:
    void initTestCase()
    {
        cups = std::make_unique<CupsPrivado>();
        if (!cups->ok())
            QSKIP(qPrintable(u"CUPS de teste indisponível, teste não executado: "_s + cups->erro()));
        qInfo("cupsd próprio em execução");
    }
    void init()
    {
        impressora = std::make_unique<Impressora>();
        QString saida;
        QVERIFY2(cups->fila(u"Zebra_Generic_Teste"_s, impressora->servidor.serverPort(), &saida), qPrintable(saida));
        QVERIFY2(cups->comando(u"lpadmin"_s, {u"-d"_s, u"Zebra_Generic_Teste"_s}, &saida), qPrintable(saida));
        fx = std::make_unique<FixtureEtiqueta>();
        criaCarcacasEtiqueta(*fx->tdb);
    }
    void cleanup()
    {
        fx.reset();
        cups->comando(u"lpadmin"_s, {u"-x"_s, u"Zebra_Generic_Teste"_s});
        impressora.reset();
    }

    // One raw job per ZPL row, the text alone (the spooler adds no line break).
    void zplGeneric()
    {
        TEtiqueta e;
        e.idLayoutImpressao = 7;
        e.portaImpressora = u"generic"_s;
        e.cracha = u"1234A"_s;
        e.dataAbate = DIA_ABATE;
        TImprimeEtqClass etq(u"Data_Base"_s);
        e.sqlFixaImpressao = u"SELECT * FROM (SELECT CRACHA, ORIGEM FROM ("_s +
                             fx->tdb->scalar(u"SELECT SQL FROM DRAVO_VEN.LAYOUT_EXP WHERE ID_LAYOUT_EXP = 7"_s).toString() +
                             u")) WHERE ORIGEM = 2"_s;
        QVERIFY(etq.imprimirEtiqueta(e));
        QTRY_COMPARE_WITH_TIMEOUT(impressora->trabalhos.size(), 2, 30000);
        QCOMPARE(impressora->trabalhos, (QList<QByteArray>{"^XA1234A/2^XZ", "^XA1234B/2^XZ"}));
        QCOMPARE(fx->mensagens(), QStringList());
    }

    // A fixed-width label to the default printer ("TSPRN", Windows-1252 like any port) and to
    // "GENERIC" (the spooler's UTF-8, as the ZPL labels on that printer).
    void fixaPadraoEGeneric()
    {
        TImprimeEtqClass etq(u"Data_Base"_s);
        TEtiqueta e;
        e.idLayoutImpressao = 20;
        e.numeroCaixa = u"ISENTO"_s;
        e.cracha = u"1234A"_s;
        e.dataAbate = DIA_ABATE;
        e.portaImpressora = u"TSPRN"_s;
        QVERIFY(etq.imprimirEtiqueta(e));
        QTRY_COMPARE_WITH_TIMEOUT(impressora->trabalhos.size(), 1, 30000);
        e.portaImpressora = u"GENERIC"_s;
        QVERIFY(etq.imprimirEtiqueta(e));
        QTRY_COMPARE_WITH_TIMEOUT(impressora->trabalhos.size(), 2, 30000);
        QCOMPARE(impressora->trabalhos, (QList<QByteArray>{ETIQUETA_20, QString::fromLatin1(ETIQUETA_20).toUtf8()}));
    }

    // A stopped queue would hold the label and report success; no queue at all would lose it.
    // The message names the queue and why it refused.
    void filaParadaOuAusente()
    {
        auto mensagem = [] {
            try {
                EnviarEtiquetaPorta(u"^XA^XZ"_s, u"GENERIC"_s);
            } catch (const EEtiqueta &x) {
                return x.mensagem();
            }
            return u"sem erro"_s;
        };
        QString saida;
        QVERIFY2(cups->comando(u"cupsdisable"_s, {u"Zebra_Generic_Teste"_s}, &saida), qPrintable(saida));
        QCOMPARE(mensagem(), u"Problemas ao abrir conexão com a porta GENERIC da impressora ! (impressora Zebra_Generic_Teste parada no CUPS)"_s);
        QVERIFY2(cups->comando(u"lpadmin"_s, {u"-x"_s, u"Zebra_Generic_Teste"_s}, &saida), qPrintable(saida));
        QCOMPARE(mensagem(), u"Problemas ao abrir conexão com a porta GENERIC da impressora ! (nenhuma impressora com \"Generic\" no nome)"_s);
        QCOMPARE(impressora->trabalhos, QList<QByteArray>());
    }

    // No port named is no choice: never the default printer, whichever way a label goes.
    void portaVaziaNaoEhPadrao_data()
    {
        QTest::addColumn<QString>("porta");
        QTest::newRow("vazia") << QString();
        QTest::newRow("em branco") << u"   "_s;
    }
    void portaVaziaNaoEhPadrao()
    {
        QFETCH(QString, porta);
        QVERIFY_THROWS_EXCEPTION(io::PrinterError, io::sendToPort(porta, "^XA^XZ"));
        QVERIFY_THROWS_EXCEPTION(EEtiqueta, EnviarEtiquetaPorta(u"^XA^XZ"_s, porta));
        // A job that did reach the queue would be on the printer's socket by now.
        io::sendToPort(u"TSPRN"_s, "controle");
        QTRY_COMPARE_WITH_TIMEOUT(impressora->trabalhos.size(), 1, 30000);
        QCOMPARE(impressora->trabalhos, QList<QByteArray>{"controle"});
    }

    // A queue named exactly wins over one that only contains the name (listed first), in any
    // letter case; a text that names no queue goes to the first that contains it.
    void filaPeloNome_data()
    {
        QTest::addColumn<QString>("porta");
        QTest::addColumn<bool>("naExata");
        QTest::newRow("nome exato") << u"\\\\SERVIDOR\\Zebra"_s << true;
        QTest::newRow("nome exato, outra caixa") << u"\\\\SERVIDOR\\ZEBRA"_s << true;
        QTest::newRow("parte do nome") << u"\\\\SERVIDOR\\Zeb"_s << false;
    }
    void filaPeloNome()
    {
        QFETCH(QString, porta);
        QFETCH(bool, naExata);
        Impressora exata;
        QString saida;
        QVERIFY2(cups->fila(u"A_Zebra"_s, impressora->servidor.serverPort(), &saida), qPrintable(saida));
        QVERIFY2(cups->fila(u"Zebra"_s, exata.servidor.serverPort(), &saida), qPrintable(saida));
        io::sendToPort(porta, "^XA^XZ");
        QTRY_COMPARE_WITH_TIMEOUT(exata.trabalhos.size() + impressora->trabalhos.size(), 1, 30000);
        QCOMPARE(exata.trabalhos.size(), naExata ? 1 : 0);
        cups->comando(u"lpadmin"_s, {u"-x"_s, u"A_Zebra"_s});
        cups->comando(u"lpadmin"_s, {u"-x"_s, u"Zebra"_s});
    }

    // With the scheduler down, the cause is the scheduler, not a missing queue. Last: the
    // scheduler stays down.
    void agendadorParado()
    {
        cups->para();
        try {
            io::sendToPort(u"\\\\SERVIDOR\\Zebra"_s, "^XA^XZ");
            QFAIL("sem erro");
        } catch (const io::PrinterError &e) {
            QCOMPARE(QString::fromUtf8(e.what()), u"o serviço de impressão (CUPS) não está em execução"_s);
        }
        try {
            EnviarEtiquetaPorta(u"^XA^XZ"_s, u"GENERIC"_s);
            QFAIL("sem erro");
        } catch (const EEtiqueta &x) {
            QCOMPARE(x.mensagem(), u"Problemas ao abrir conexão com a porta GENERIC da impressora ! (o serviço de impressão "
                                   "(CUPS) não está em execução)"_s);
        }
        QCOMPARE(impressora->trabalhos, QList<QByteArray>());
    }
};

QTEST_MAIN(TstCups)
#include "tst_cups.moc"
