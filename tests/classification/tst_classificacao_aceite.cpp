// Classifying a demo record end to end: its labels reach the demo's two printer ports (a file
// and a raw queue of a private CUPS scheduler) split by carcass piece, the record is marked
// printed, and the ECOTRACE double receives the classification of both bands. A fixed-width
// label on "GENERIC" reaches the raw spooler in UTF-8, as ZPL labels reach that printer.

#include "FixtureClassificacao.h"
#include "classification/U_ImprimeEtqClass7.h"
#include "labels/CupsPrivado.h"
#include "services/ServicoFalso.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Drives a badge read from the scanner packet to the bytes that leave each printer port. The tests
// put queues of one private CUPS scheduler in front of local socket printers, write parameters and
// layouts to a fresh fixture database, and then either open the form or call the label class
// directly. The form is built after the parameters are written, and the signal spy is attached
// before the packet, since the save finishes inside that call. Output to a file is read at once,
// while CUPS jobs arrive later and are waited for. Queues are removed at the end because the
// scheduler is shared by the whole class.
QByteArray etiqueta(const char *peca, const char *codigo)
{
    // The expected value is the entire job, closing CR LF included, so one extra or missing byte
    // fails the comparison.
    return QByteArray("^XA^FO40,40^XGE:LOGO.GRF^FS^FO40,200^A0N,40,40^FD") + peca +
           "^FS^FO40,260^BCN,80,Y,N,N^FD" + codigo + "^FS^XZ\r\n";
}

// Fixed-width layout 80: one line, "Açougue " and the badge.
void layoutFixo80(TestDatabase &t)
{
    // The doubled quotes sit inside an SQL string, so the stored query holds 'Açougue ' with
    // single quotes. For badge 0001 it returns TEXTO = "Açougue 0001".
    t.exec(QStringLiteral("INSERT INTO DRAVO_VEN.LAYOUT_EXP (ID_LAYOUT_EXP, DESCRICAO, ATIVO, NOVO_LAYOUT, SQL) VALUES (80, "
                          "'FIXA', 1, 0, 'SELECT 1 AS ORIGEM, ''A\u00e7ougue '' || CRACHA AS TEXTO FROM DRAVO_PEC.REGISTRO_ABATE "
                          "WHERE CRACHA = :CRACHA AND DATA_ABATE = :DATA_ABATE AND CODIGO_EMPRESA = :EMPRESA')"));
    t.exec(QStringLiteral("INSERT INTO DRAVO_VEN.LAYOUT_EXP_REGISTRO (ID_LAYOUT_EXP_REGISTRO, ID_LAYOUT_EXP, ORDEM, FIXO) "
                          "VALUES (81, 80, 1, 0)"));
    // CONTEUDO names the TEXTO alias of the layout's query. The field is 20 wide and "Açougue
    // 0001" has 12 characters, yet the expected labels carry no trailing blanks.
    t.exec(QStringLiteral("INSERT INTO DRAVO_VEN.LAYOUT_EXP_CAMPO (ID_LAYOUT_EXP_CAMPO, ID_LAYOUT_EXP_REGISTRO, ORDEM, TIPO, "
                          "TAMANHO, CONTEUDO) VALUES (811, 81, 1, 'V', 20, 'TEXTO')"));
}

} // namespace

// Only the scheduler is kept between tests. Fixture, printers and form are locals of each test,
// and the form is declared after the fixture so that it is destroyed before the database it uses.
class TstClassificacaoAceite : public QObject {
    Q_OBJECT
    std::unique_ptr<CupsPrivado> cups;

private Q_SLOTS:
    void initTestCase()
    {
        cups = std::make_unique<CupsPrivado>();
        // A skip in initTestCase skips every test of the class, so a machine without a usable CUPS
        // reports a skip and not a failure.
        if (!cups->ok())
            QSKIP(qPrintable(QStringLiteral("CUPS de teste indisponível, teste não executado: ") + cups->erro()));
    }

    void classificaDemo()
    {
        Impressora impressora;
        QString saida;
        // The queue points at the port the local printer is already listening on, so the printer
        // has to be constructed first. The command output in saida becomes the failure message.
        QVERIFY2(cups->fila(QStringLiteral("Etiquetas_Classificacao"), impressora.servidor.serverPort(), &saida),
                 qPrintable(saida));
        // Only LPT2 is mapped to the queue; what goes to LPT1 is read back from lpt1.prn further
        // down.
        FixtureClassificacao fx(QStringLiteral("LPT2=cups:Etiquetas_Classificacao"));
        ServicoFalso eco;
        eco.roteiro("/Ecotrace/Autenticacao", {Resposta::json("{\"token\":\"tk\"}")});
        eco.roteiro("/Ecotrace/EnviaClassificacaoAbate", {Resposta::json("{\"success\":true,\"msg\":\"ok\"}")});
        auto &t = *fx.tdb;
        t.exec(QStringLiteral("UPDATE DRAVO_MAT.INTEGRACAO_API SET URL = :u WHERE ID_INTEGRACAO_API = 1"),
               {{QStringLiteral("U"), eco.url()}});
        // With the demo's row gone, row 150 is the only one that names this resource, so the sends
        // can reach only the local double.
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
        // Drops whatever opening the form produced, so the empty message list expected below
        // speaks for the save alone.
        fx.dialogos->clear();
        QSignalSpy fim(&form, &TF_ClassificacaoFinal::gravacaoConcluida);
        // The packet is the badge followed by the day as ddMMyyyy: on 5 March 2026 it would be
        // "000205032026".
        form.DataPacketLeitorPacket(QStringLiteral("0002") + QDate::currentDate().toString(QStringLiteral("ddMMyyyy")));
        QCOMPARE(fim.count(), 1);
        // The signal's argument tells whether the save was committed; a count of 1 alone would
        // also fit a refused save.
        QVERIFY(fim.first().first().toBool());
        QCOMPARE(fx.mensagens(), QStringList());

        QCOMPARE(fx.porta(QStringLiteral("lpt1.prn")), etiqueta("TRASEIRO", "00021"));
        // CUPS delivers in the background, so the jobs are polled for up to 30 seconds; the LPT1
        // file above needs no wait.
        QTRY_COMPARE_WITH_TIMEOUT(impressora.trabalhos.size(), 2, 30000);
        // Each piece is a job of its own and the order counts. The codes are badge 0002 followed
        // by 1, 2 and 3, the first of them having gone to LPT1.
        QCOMPARE(impressora.trabalhos, (QList<QByteArray>{etiqueta("PONTA DE AGULHA", "00022"), etiqueta("DIANTEIRO", "00023")}));
        QCOMPARE(t.scalar(QStringLiteral("SELECT IMPRIMIU FROM DRAVO_PEC.REGISTRO_ABATE WHERE ID_REGISTRO_ABATE = 1002")).toInt(), 1);
        QCOMPARE(fx.carimbos(2), 2); // one stamp per printer

        const auto envios = eco.em("/Ecotrace/EnviaClassificacaoAbate");
        // One send for each band of the same record, band 1 first.
        QCOMPARE(envios.size(), 2);
        QVERIFY(envios[0].corpo.contains("\"in_nr_banda\":1"));
        QVERIFY(envios[1].corpo.contains("\"in_nr_banda\":2"));
        // The bar code is R followed by the record's ID, 1002, padded with zeros.
        QVERIFY(envios[0].corpo.contains("\"in_cod_barra_ind\":\"R0000000001002\""));
        cups->comando(QStringLiteral("lpadmin"), {QStringLiteral("-x"), QStringLiteral("Etiquetas_Classificacao")});
    }

    void layoutFixoGenericEmUtf8()
    {
        // Here the label class is used without the form, so the layout, day, quantity and port
        // that the form would supply are set by hand.
        Impressora impressora;
        QString saida;
        QVERIFY2(cups->fila(QStringLiteral("Zebra_Generic_Classificacao"), impressora.servidor.serverPort(), &saida),
                 qPrintable(saida));
        FixtureClassificacao fx;
        auto &t = *fx.tdb;
        layoutFixo80(t);
        classificacao::TImprimeEtqClass e;
        e.IDLayout = 80;
        e.DataAbate = QDate::currentDate();
        e.QtdeEtiqueta = 1;
        e.Config[0].Porta = QStringLiteral("GENERIC");
        e.Config[0].Pecas = QStringLiteral("1");
        e.ExecRegistraImpressao = true;
        e.imprimirEtiquetas(nullptr, nullptr, QString(), QString(), false, false, QStringLiteral("0001"));
        QTRY_COMPARE_WITH_TIMEOUT(impressora.trabalhos.size(), 1, 30000);
        // The ç arrives as the two bytes C3 A7. The hex escape ends by itself at the "o", which is
        // not a hex digit.
        QCOMPARE(impressora.trabalhos, QList<QByteArray>{"A\xc3\xa7ougue 0001\r\n"});
        QCOMPARE(t.scalar(QStringLiteral("SELECT IMPRIMIU FROM DRAVO_PEC.REGISTRO_ABATE WHERE ID_REGISTRO_ABATE = 1001")).toInt(), 1);
        cups->comando(QStringLiteral("lpadmin"), {QStringLiteral("-x"), QStringLiteral("Zebra_Generic_Classificacao")});
    }

    // The station's own printer port, whatever its name, through the form: the box shows it and
    // the labels go there; a port that cannot be used is an error and marks nothing. The default
    // printer never gets a label meant for another port.
    void portaDaEstacao_data()
    {
        QTest::addColumn<QString>("porta");
        // The %1 of a map is filled in when the row runs, since the temporary folder does not
        // exist yet while the table is built.
        QTest::addColumn<QString>("mapa");
        QTest::addColumn<QByteArray>("recebido");
        QTest::addColumn<QString>("erro");
        // On a port mapped to a file the ç is the single byte E7, unlike the two UTF-8 bytes of
        // the GENERIC row.
        QTest::newRow("LPT4 num arquivo") << "LPT4" << "LPT4=file:%1/lpt4.prn" << QByteArray("A\xe7ougue 0001\r\n") << QString();
        QTest::newRow("GENERIC na fila do CUPS") << "GENERIC" << QString() << QByteArray("A\xc3\xa7ougue 0001\r\n")
                                                 << QString();
        // The C++ escapes give the share \\SERVIDOR\ZEBRA, for which no queue is created. The text
        // is only the beginning of the message expected.
        QTest::newRow("impressora de rede sem fila")
            << "\\\\SERVIDOR\\ZEBRA" << QString() << QByteArray()
            << "Problemas ao abrir conexão com a porta \\\\SERVIDOR\\ZEBRA da impressora !";
    }
    void portaDaEstacao()
    {
        QFETCH(QString, porta);
        QFETCH(QString, mapa);
        QFETCH(QByteArray, recebido);
        QFETCH(QString, erro);
        Impressora generica, padrao;
        QString saida;
        QVERIFY2(cups->fila(QStringLiteral("Etiquetas_Generic_Porta"), generica.servidor.serverPort(), &saida), qPrintable(saida));
        QVERIFY2(cups->fila(QStringLiteral("Padrao"), padrao.servidor.serverPort(), &saida), qPrintable(saida));
        // Makes Padrao the scheduler's default destination, so a label that fell back to the
        // default would show up there.
        QVERIFY2(cups->comando(QStringLiteral("lpadmin"), {QStringLiteral("-d"), QStringLiteral("Padrao")}, &saida),
                 qPrintable(saida));
        QTemporaryDir arquivos;
        // The map is expanded only when there is one, because arg() on a text without a place
        // marker prints a warning.
        FixtureClassificacao fx(mapa.isEmpty() ? QString() : mapa.arg(arquivos.path()));
        auto &t = *fx.tdb;
        layoutFixo80(t);
        t.exec(QStringLiteral("UPDATE DRAVO_PEC.PARAMETROS SET LAYOUT_ETIQUETA_CLASSIFICACAO = 80, QUANTIDADE_ETIQUETAS = 1, "
                              "LOCAL_IMP_ETQ_RASTREABILIDADE = 0, UTILIZA_END_CLASS_FINAL = 0, UTILIZA_ETIQUETAS_SIMULTANEAS = 0"));
        t.exec(QStringLiteral("UPDATE DRAVO_PCP.PARAMETRO_BALANCA SET PORTA_IMPRESSORA_1 = :p WHERE ID_PARAMETRO_BALANCA = 2"),
               {{QStringLiteral("P"), porta}});

        TF_ClassificacaoFinal form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QCOMPARE(form.cmbPorta1->currentText(), porta);
        form.EditCracha->setFocus();
        fx.dialogos->clear();
        QSignalSpy fim(&form, &TF_ClassificacaoFinal::gravacaoConcluida);
        form.DataPacketLeitorPacket(QStringLiteral("0001") + QDate::currentDate().toString(QStringLiteral("ddMMyyyy")));
        QCOMPARE(fim.count(), 1);
        // The save is committed in all three rows: a label that cannot be printed does not undo
        // the classification.
        QVERIFY(fim.first().first().toBool());
        if (erro.isEmpty()) {
            QCOMPARE(fx.mensagens(), QStringList());
            if (porta == QStringLiteral("GENERIC")) {
                QTRY_COMPARE_WITH_TIMEOUT(generica.trabalhos.size(), 1, 30000);
                QCOMPARE(generica.trabalhos.first(), recebido);
            } else {
                QFile f(arquivos.filePath(QStringLiteral("lpt4.prn")));
                QVERIFY(f.open(QIODevice::ReadOnly));
                QCOMPARE(f.readAll(), recebido);
            }
        } else {
            QCOMPARE(fx.mensagens().size(), 1);
            QVERIFY2(fx.mensagens().first().startsWith(erro), qPrintable(fx.mensagens().first()));
        }
        // NVL turns a mark that was never written into 0, so the error row compares 0 with 0
        // instead of a null.
        QCOMPARE(t.scalar(QStringLiteral("SELECT NVL(IMPRIMIU, 0) FROM DRAVO_PEC.REGISTRO_ABATE WHERE ID_REGISTRO_ABATE = 1001"))
                     .toInt(),
                 erro.isEmpty() ? 1 : 0);
        // A job for the default printer would be in its queue by now: the send is done before the save returns.
        QVERIFY(cups->comando(QStringLiteral("lpstat"), {QStringLiteral("-W"), QStringLiteral("all"), QStringLiteral("-o"),
                                                         QStringLiteral("Padrao")},
                              &saida));
        // The -W all option lists finished jobs as well as waiting ones, so an empty answer means
        // that Padrao received nothing, not that its queue has drained.
        QCOMPARE(saida.trimmed(), QString());
        // The next row creates both queues again for printers of its own, on their own ports.
        for (const char *fila : {"Etiquetas_Generic_Porta", "Padrao"})
            cups->comando(QStringLiteral("lpadmin"), {QStringLiteral("-x"), QLatin1String(fila)});
    }
};

QTEST_MAIN(TstClassificacaoAceite)
#include "tst_classificacao_aceite.moc"
