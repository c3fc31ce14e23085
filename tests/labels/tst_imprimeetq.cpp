// The carcass-label printer: the printed mark of the badge's slaughter records (only after the
// label reached the printer), the badge labels on every configured port, and the carcass pieces
// each printer of a pair takes.
#include "CarcacasEtiqueta.h"
#include "FixtureEtiqueta.h"
#include "labels/U_EtiquetaZPL.h"
#include "labels/U_ImpressaoEtiquetaClassificacaoFinal.h"
#include "platform/rtl/DateTime.h"
#include "platform/ui/Guard.h"

#include <QtTest>

using namespace Qt::StringLiterals;

class TstImprimeEtq : public QObject {
    Q_OBJECT
    std::unique_ptr<FixtureEtiqueta> fx;

    int marcados()
    {
        return fx->tdb->scalar(u"SELECT COUNT(*) FROM DRAVO_PEC.REGISTRO_ABATE WHERE IMPRIMIU = 1"_s).toInt();
    }
    bool carimbado(int layout)
    {
        return !fx->tdb->scalar(u"SELECT DATA_ULTIMA_UTILIZACAO FROM DRAVO_VEN.LAYOUT_EXP WHERE ID_LAYOUT_EXP = :I"_s,
                                {{u"I"_s, layout}})
                    .isNull();
    }

private Q_SLOTS:
    void init()
    {
        fx = std::make_unique<FixtureEtiqueta>();
        criaCarcacasEtiqueta(*fx->tdb);
    }
    void cleanup() { fx.reset(); }

    // Printed: both halves of the animal (same four badge characters) marked, nobody else.
    // Warning paths and failed sends: nothing marked. New layouts never mark. A UNICODE label
    // whose text is blank is no label: not sent, not marked.
    void marca_data()
    {
        QTest::addColumn<int>("layout");
        QTest::addColumn<QString>("cracha");
        QTest::addColumn<QString>("porta");
        QTest::addColumn<int>("marcadosEsperados");
        QTest::addColumn<QString>("mensagem");
        QTest::addColumn<bool>("impresso");
        QTest::newRow("impressa") << 20 << u"1234A"_s << u"LPT1"_s << 2 << QString() << true;
        QTest::newRow("inativa") << 22 << u"1234A"_s << u"LPT1"_s << 0
                                 << u"O Layout Informado(22) encontra-se inativo! Por favor, verifique!"_s << false;
        QTest::newRow("sem linhas") << 20 << u"7777"_s << u"LPT1"_s << 0
                                    << u"Etiqueta não impressa, faça a pesagem novamente.Layout (20) ! Parametros: CRACHA = 7777\r"_s
                                    << false;
        QTest::newRow("campo inexistente") << 23 << u"1234A"_s << u"LPT1"_s << 0
                                           << u"Erro ao Imprimir Etiqueta. Verifique Lay-Out de Impressão !\r23 - CARCACA 23!\r\r"_s
                                           << false;
        QTest::newRow("porta falhou") << 20 << u"1234A"_s << u"LPT3"_s << 0
                                      << u"Problemas ao abrir conexão com a porta LPT3 da impressora !"_s << false;
        QTest::newRow("zpl") << 7 << u"1234A"_s << u"LPT1"_s << 0 << QString() << true;
        QTest::newRow("unicode em branco") << 21 << u"1234A"_s << u"LPT1"_s << 0 << QString() << false;
    }
    void marca()
    {
        QFETCH(int, layout);
        QFETCH(QString, cracha);
        QFETCH(QString, porta);
        QFETCH(int, marcadosEsperados);
        QFETCH(QString, mensagem);
        QFETCH(bool, impresso);
        TEtiqueta e = etiquetaCarcaca(layout, cracha, porta);
        e.setaImpressaoClassificacaoFinalRastreabilidade = true;
        if (layout == 7)
            e.sqlFixaImpressao = u"SELECT * FROM (SELECT 'Z' AS CRACHA, 1 AS ORIGEM FROM DUAL) WHERE :CRACHA IS NOT NULL"_s;
        if (layout == 21) // a blank, hex-encoded, and a blank badge
            e.sqlFixaImpressao = u"SELECT '2000' AS HEX, ' ' AS CRACHA FROM DUAL WHERE :CRACHA IS NOT NULL"_s;
        TImprimeEtqClass impressora(u"Data_Base"_s);
        QString erro;
        bool resultado = false;
        try {
            resultado = impressora.imprimirEtiqueta(e);
        } catch (const EEtiqueta &x) {
            erro = x.mensagem();
        }
        const QStringList vistas = fx->mensagens() << erro;
        if (mensagem.isEmpty())
            QCOMPARE(vistas.join(QString()), QString());
        else
            QVERIFY2(vistas.join(u'|').contains(mensagem), qPrintable(vistas.join(u'|')));
        QCOMPARE(resultado, impresso);
        QCOMPARE(marcados(), marcadosEsperados);
        QCOMPARE(fx->porta(u"lpt1.prn"_s) != "<nada>", impresso);
        QVERIFY(carimbado(layout)); // the layout's use is stamped on every path
        QCOMPARE(fx->temporarios(), QStringList());
    }

    // The carcass label of the demo, as the band-1 save asks for it: layout and port from the
    // company's slaughter parameters.
    void etiquetaDaDemo()
    {
        TEtiqueta e;
        e.numeroCaixa = u"ISENTO"_s;
        e.idCarcacaPesagem = 1;
        e.dataAbate = rtl::date();
        e.idLayoutImpressao = fx->tdb->scalar(u"SELECT ID_LAYOUT_ETQ_ABATE FROM DRAVO_PEC.PARAMETROS WHERE CODIGO_EMPRESA = 1"_s).toDouble();
        e.portaImpressora = fx->tdb->scalar(u"SELECT PORTA_IMPRESSAO_ETQ_ABATE FROM DRAVO_PEC.PARAMETROS WHERE CODIGO_EMPRESA = 1"_s).toString();
        e.banda = 1;
        e.qtdEtiquetas = 1;
        e.imprimeTesteira = true;
        e.dataBaseName = u"Data_Base"_s;
        TImprimeEtqClass impressora(u"Data_Base"_s);
        QVERIFY(impressora.imprimirEtiqueta(e));
        QCOMPARE(fx->porta(u"lpt1.prn"_s),
                 "LOTE 0102CARCACA 0001PESO    141,5   kgABATE " + QDate::currentDate().toString(u"dd/MM/yyyy"_s).toLatin1() + "\r\n");
        QCOMPARE(fx->mensagens(), QStringList());
    }

    void layoutAusente()
    {
        TEtiqueta e;
        e.idLayoutImpressao = 55;
        TImprimeEtqClass impressora(u"Data_Base"_s);
        QVERIFY_THROWS_EXCEPTION(ui::SilentAbort, impressora.imprimirEtiqueta(e));
        QCOMPARE(fx->mensagens(), QStringList{u"Verifique a existência do Layout Informado(55)!"_s});
    }

    // Every configured port prints its own pieces of the badge; the records are marked by the
    // first entry only; an entry without pieces, or another port than the one asked, prints nothing.
    void etiquetasDoCracha_data()
    {
        QTest::addColumn<QString>("pPorta");
        QTest::addColumn<QString>("pecas2");
        QTest::addColumn<QByteArray>("lpt1");
        QTest::addColumn<QByteArray>("lpt2");
        QTest::addColumn<int>("marcadosEsperados");
        const QByteArray p1 = "1234A/11234B/1\r\n", p23 = "1234A/21234A/31234B/21234B/3\r\n", nada = "<nada>";
        QTest::newRow("todas as portas") << QString() << u"2,3"_s << p1 << p23 << 2;
        QTest::newRow("entrada sem pecas") << QString() << QString() << p1 << nada << 2;
        QTest::newRow("so a segunda") << u"LPT2"_s << u"2,3"_s << nada << p23 << 0;
    }
    void etiquetasDoCracha()
    {
        QFETCH(QString, pPorta);
        QFETCH(QString, pecas2);
        QFETCH(QByteArray, lpt1);
        QFETCH(QByteArray, lpt2);
        QFETCH(int, marcadosEsperados);
        TImprimeEtqClass impressora(u"Data_Base"_s);
        impressora.IDLayout = 24;
        impressora.DataAbate = DIA_ABATE;
        impressora.Config[0].Porta = u"LPT1"_s;
        impressora.Config[0].Pecas = u"1"_s;
        impressora.Config[1].Porta = u"LPT2"_s;
        impressora.Config[1].Pecas = pecas2;
        impressora.imprimirEtiquetas(u" 1234A "_s, false, 0, pPorta, 0);
        QCOMPARE(fx->porta(u"lpt1.prn"_s), lpt1);
        QCOMPARE(fx->porta(u"lpt2.prn"_s), lpt2);
        QCOMPARE(marcados(), marcadosEsperados);
        QCOMPARE(fx->mensagens(), QStringList());
    }

    // The pieces of each printer of the pair, as both stations set them up.
    void pecasImpressoras_data()
    {
        QTest::addColumn<bool>("simultanea");
        QTest::addColumn<QStringList>("ligados");
        QTest::addColumn<QString>("pecas1");
        QTest::addColumn<QString>("pecas2");
        const QStringList todos{u"IMPRIMIR_P1_TRASEIRO"_s, u"IMPRIMIR_P1_PONTA_AGULHA"_s, u"IMPRIMIR_P1_DIANTEIRO"_s,
                                u"IMPRIMIR_P2_TRASEIRO"_s, u"IMPRIMIR_P2_PONTA_AGULHA"_s, u"IMPRIMIR_P2_DIANTEIRO"_s};
        QTest::newRow("uma impressora: todas as peças") << false << QStringList() << u"1,2,3"_s << QString();
        QTest::newRow("uma impressora: parâmetros não contam") << false << todos << u"1,2,3"_s << QString();
        QTest::newRow("traseiro e dianteiro / ponta de agulha")
            << true << QStringList{u"IMPRIMIR_P1_TRASEIRO"_s, u"IMPRIMIR_P1_DIANTEIRO"_s, u"IMPRIMIR_P2_PONTA_AGULHA"_s}
            << u"1,3"_s << u"2"_s;
        QTest::newRow("todas nas duas") << true << todos << u"1,2,3"_s << u"1,2,3"_s;
        // A printer with no piece switched on prints nothing.
        QTest::newRow("nenhuma") << true << QStringList() << QString() << QString();
    }
    void pecasImpressoras()
    {
        QFETCH(bool, simultanea);
        QFETCH(QStringList, ligados);
        QFETCH(QString, pecas1);
        QFETCH(QString, pecas2);
        TALayoutEtq config(2);
        config[0].Pecas = config[1].Pecas = u"antigas"_s;
        DefinePecasImpressoras(config, simultanea, [&ligados](const char *p) { return ligados.contains(QLatin1StringView(p)); });
        QCOMPARE(config[0].Pecas, pecas1);
        QCOMPARE(config[1].Pecas, pecas2);
    }
};

QTEST_MAIN(TstImprimeEtq)
#include "tst_imprimeetq.moc"
