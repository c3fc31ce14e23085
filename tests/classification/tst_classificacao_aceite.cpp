// Classifying a demo record end to end: its labels reach the demo's two printer ports (a file
// and a raw queue of a private CUPS scheduler) split by carcass piece, the record is marked
// printed, and the ECOTRACE double receives the classification of both bands. A fixed-width
// label on "GENERIC" reaches the raw spooler in UTF-8, as ZPL labels reach that printer.

#include "FixtureClassificacao.h"
#include "classification/U_ImprimeEtqClass7.h"
#include "labels/CupsPrivado.h"
#include "services/ServicoFalso.h"

#include <QLineEdit>
#include <QtTest>

namespace {

QByteArray etiqueta(const char *peca, const char *codigo)
{
    return QByteArray("^XA^FO40,40^XGE:LOGO.GRF^FS^FO40,200^A0N,40,40^FD") + peca +
           "^FS^FO40,260^BCN,80,Y,N,N^FD" + codigo + "^FS^XZ\r\n";
}

} // namespace

class TstClassificacaoAceite : public QObject {
    Q_OBJECT
    std::unique_ptr<CupsPrivado> cups;

private Q_SLOTS:
    void initTestCase()
    {
        cups = std::make_unique<CupsPrivado>();
        if (!cups->ok())
            QSKIP(qPrintable(QStringLiteral("CUPS de teste indisponível, teste não executado: ") + cups->erro()));
    }

    void classificaDemo()
    {
        Impressora impressora;
        QString saida;
        QVERIFY2(cups->fila(QStringLiteral("Etiquetas_Classificacao"), impressora.servidor.serverPort(), &saida),
                 qPrintable(saida));
        FixtureClassificacao fx(QStringLiteral("LPT2=cups:Etiquetas_Classificacao"));
        ServicoFalso eco;
        eco.roteiro("/Ecotrace/Autenticacao", {Resposta::json("{\"token\":\"tk\"}")});
        eco.roteiro("/Ecotrace/EnviaClassificacaoAbate", {Resposta::json("{\"success\":true,\"msg\":\"ok\"}")});
        auto &t = *fx.tdb;
        t.exec(QStringLiteral("UPDATE DRAVO_MAT.INTEGRACAO_API SET URL = :u WHERE ID_INTEGRACAO_API = 1"),
               {{QStringLiteral("U"), eco.url()}});
        t.exec(QStringLiteral("DELETE FROM DRAVO_MAT.INTEGRACAO_RECURSO WHERE NOME_RECURSO = 'EnviaClassificacaoAbate'")); // the demo's
        t.exec(QStringLiteral("INSERT INTO DRAVO_MAT.INTEGRACAO_RECURSO VALUES (150, 1, 'EnviaClassificacaoAbate', :p)"),
               {{QStringLiteral("P"), eco.url() + QStringLiteral("/Ecotrace/EnviaClassificacaoAbate")}});
        // Labels at the classification, on two printers: the hindquarter on LPT1, the rest on LPT2.
        t.exec(QStringLiteral("UPDATE DRAVO_PEC.PARAMETROS SET LOCAL_IMP_ETQ_RASTREABILIDADE = 0, UTILIZA_END_CLASS_FINAL = 0, "
                              "UTILIZA_ETIQUETAS_SIMULTANEAS = 1, IMPRIMIR_P1_TRASEIRO = 1, IMPRIMIR_P2_PONTA_AGULHA = 1, "
                              "IMPRIMIR_P2_DIANTEIRO = 1"));
        t.exec(QStringLiteral("UPDATE DRAVO_PCP.PARAMETRO_BALANCA SET PORTA_IMPRESSORA_2 = 'LPT2' WHERE ID_PARAMETRO_BALANCA = 2"));

        TF_ClassificacaoFinal form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.EditCracha->setFocus();
        fx.dialogos->clear();
        QSignalSpy fim(&form, &TF_ClassificacaoFinal::gravacaoConcluida);
        form.DataPacketLeitorPacket(QStringLiteral("0002") + QDate::currentDate().toString(QStringLiteral("ddMMyyyy")));
        QCOMPARE(fim.count(), 1);
        QVERIFY(fim.first().first().toBool());
        QCOMPARE(fx.mensagens(), QStringList());

        QCOMPARE(fx.porta(QStringLiteral("lpt1.prn")), etiqueta("TRASEIRO", "00021"));
        QTRY_COMPARE_WITH_TIMEOUT(impressora.trabalhos.size(), 2, 30000);
        QCOMPARE(impressora.trabalhos, (QList<QByteArray>{etiqueta("PONTA DE AGULHA", "00022"), etiqueta("DIANTEIRO", "00023")}));
        QCOMPARE(t.scalar(QStringLiteral("SELECT IMPRIMIU FROM DRAVO_PEC.REGISTRO_ABATE WHERE ID_REGISTRO_ABATE = 1002")).toInt(), 1);
        QCOMPARE(fx.carimbos(2), 2); // one stamp per printer

        const auto envios = eco.em("/Ecotrace/EnviaClassificacaoAbate");
        QCOMPARE(envios.size(), 2);
        QVERIFY(envios[0].corpo.contains("\"in_nr_banda\":1"));
        QVERIFY(envios[1].corpo.contains("\"in_nr_banda\":2"));
        QVERIFY(envios[0].corpo.contains("\"in_cod_barra_ind\":\"R0000000001002\""));
        cups->comando(QStringLiteral("lpadmin"), {QStringLiteral("-x"), QStringLiteral("Etiquetas_Classificacao")});
    }

    void layoutFixoGenericEmUtf8()
    {
        Impressora impressora;
        QString saida;
        QVERIFY2(cups->fila(QStringLiteral("Zebra_Generic_Classificacao"), impressora.servidor.serverPort(), &saida),
                 qPrintable(saida));
        FixtureClassificacao fx;
        auto &t = *fx.tdb;
        t.exec(QStringLiteral("INSERT INTO DRAVO_VEN.LAYOUT_EXP (ID_LAYOUT_EXP, DESCRICAO, ATIVO, NOVO_LAYOUT, SQL) VALUES (80, "
                              "'FIXA', 1, 0, 'SELECT 1 AS ORIGEM, ''A\u00e7ougue '' || CRACHA AS TEXTO FROM DRAVO_PEC.REGISTRO_ABATE "
                              "WHERE CRACHA = :CRACHA AND DATA_ABATE = :DATA_ABATE AND CODIGO_EMPRESA = :EMPRESA')"));
        t.exec(QStringLiteral("INSERT INTO DRAVO_VEN.LAYOUT_EXP_REGISTRO (ID_LAYOUT_EXP_REGISTRO, ID_LAYOUT_EXP, ORDEM, FIXO) "
                              "VALUES (81, 80, 1, 0)"));
        t.exec(QStringLiteral("INSERT INTO DRAVO_VEN.LAYOUT_EXP_CAMPO (ID_LAYOUT_EXP_CAMPO, ID_LAYOUT_EXP_REGISTRO, ORDEM, TIPO, "
                              "TAMANHO, CONTEUDO) VALUES (811, 81, 1, 'V', 20, 'TEXTO')"));
        classificacao::TImprimeEtqClass e;
        e.IDLayout = 80;
        e.DataAbate = QDate::currentDate();
        e.QtdeEtiqueta = 1;
        e.Config[0].Porta = QStringLiteral("GENERIC");
        e.Config[0].Pecas = QStringLiteral("1");
        e.ExecRegistraImpressao = true;
        e.imprimirEtiquetas(nullptr, nullptr, QString(), QString(), false, false, QStringLiteral("0001"));
        QTRY_COMPARE_WITH_TIMEOUT(impressora.trabalhos.size(), 1, 30000);
        QCOMPARE(impressora.trabalhos, QList<QByteArray>{"A\xc3\xa7ougue 0001\r\n"});
        QCOMPARE(t.scalar(QStringLiteral("SELECT IMPRIMIU FROM DRAVO_PEC.REGISTRO_ABATE WHERE ID_REGISTRO_ABATE = 1001")).toInt(), 1);
        cups->comando(QStringLiteral("lpadmin"), {QStringLiteral("-x"), QStringLiteral("Zebra_Generic_Classificacao")});
    }
};

QTEST_MAIN(TstClassificacaoAceite)
#include "tst_classificacao_aceite.moc"
