// The weighing form's outside-service calls on the demo day, against ECOTRACE and Redsoft
// doubles on 127.0.0.1, and its reader command codes.

#include "FixturePesagem.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/ui/Dialogs.h"
#include "services/ServicoFalso.h"
#include "weighing/U_PesagemAbate.h"
#include "weighing/U_PesagemAbateDetalhe.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QToolButton>
#include <QLabel>
#include <QtTest>

// Weighs bands, cancels weights and feeds reader codes on the real form while two local HTTP
// doubles, eco and red, answer its calls. init() rebuilds the demo day around one classified
// record, 9001 with sequence 915 in lot 101, and creates new doubles. A test then stores the
// service addresses with servicos(), opens the form with abreForm() and, where a carcass is
// needed, starts it with abrePesagem(). The address and parameter changes go in before the form
// opens. Results are read from three places: the requests the doubles received, the integration
// log, and the stored record and carcass.
Q_DECLARE_METATYPE(Resposta)

namespace {

// Codes 2 and 3 lead to the rows init() adds: quality 20 has ID_TB_ACABAMENTO 2 and typification
// 30 has ID_TB_CONFORMACAO 3, so this answer ends as 30 and 20. Its sequence 15 and date "x"
// differ from what is asked, and the tests still expect it to be applied.
const QByteArray TipificacaoOk =
    "{\"sequence\":15,\"slaughter_date\":\"x\",\"covering_code\":2,\"conformation_code\":3,\"status\":\"OK\"}";

// The sequence of calls both doubles saw, across the two.
struct Chamadas {
    // One entry per request, such as "ECO POST /Ecotrace/AtualizaPeso". A single list shared by
    // the two doubles is what lets a test check the order between services, which separate lists
    // could not show.
    QStringList vistas;
    // Installs the double's receive handler, replacing one set before. The handler keeps a pointer
    // to this object, so the object has to stay in place while the double can still receive
    // requests.
    void observa(ServicoFalso &s, const QString &nome)
    {
        s.aoReceber = [this, nome](const RequisicaoRecebida &r) {
            vistas << nome + QLatin1Char(' ') + QString::fromUtf8(r.metodo + ' ' + r.caminho);
        };
    }
};

// Gets a port where a connection finds nobody: listening on port 0 makes the system pick a free
// one, and the number is read before close() gives it up.
quint16 portaFechada()
{
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    const quint16 p = s.serverPort();
    s.close();
    return p;
}

} // namespace

// Qt Test runs init() and cleanup() around each test function and each data row, so the request
// counts, scripted answers and log rows checked below start from nothing each time.
class TstServicosPesagem : public QObject, public FixturePesagem<> {
    Q_OBJECT
    std::unique_ptr<ServicoFalso> eco, red;
    // The day according to the database, set in init(). The form's slaughter date and the expected
    // URLs and bodies are built from it.
    QDate hoje;

    // ECOTRACE and Redsoft at these base URLs.
    void servicos(const QString &urlEco, const QString &urlRed)
    {
        // The SQL writes the parameter as :u while the key of the value is the upper-case "U"; the
        // other parameterized statements of these tests pair them the same way.
        tdb->exec("UPDATE DRAVO_MAT.INTEGRACAO_API SET URL = :u WHERE NOME = 'ECOTRACE'", {{"U", urlEco}});
        // The resources of API 1 each hold a complete address, so AtualizaPeso becomes the base
        // URL plus /Ecotrace/AtualizaPeso. Only rows already present are rewritten: a resource a
        // test adds has to be inserted before servicos() is called.
        tdb->exec("UPDATE DRAVO_MAT.INTEGRACAO_RECURSO SET STORED_PROCEDURE = :u || '/Ecotrace/' || NOME_RECURSO "
                  "WHERE ID_INTEGRACAO_API = 1",
                  {{"U", urlEco}});
        tdb->exec("UPDATE DRAVO_MAT.INTEGRACAO_API SET URL = :u WHERE NOME = 'REDSOFT'", {{"U", urlRed}});
    }
    // Builds the form directly on the list positioned at lot 101, and sets its slaughter date
    // before showing it. Waiting for the window to be active matters to the focus checks, because
    // Qt reports no focus widget for an application without an active window.
    void abreForm()
    {
        abreLista(101);
        form = std::make_unique<TF_PesagemAbateDetalhe>(lista.get());
        form->DataAbateEcoTrace = hoje;
        form->show();
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
    }
    // Needs abreForm() first. The 915 goes into the field of the open carcass, not into the
    // database, and matches SEQUENCIA_ABATE of record 9001, so request paths end in /915 and the
    // answers can reach that record.
    void abrePesagem()
    {
        form->CheckBox2->setChecked(false);
        abreEdicao();
        // The slaughter sequence of the carcass, as the lot sequence work sets it.
        estado(*form).Q_Principal->fieldByName(QStringLiteral("Rastreabilidade")).setAsFloat(915);
    }
    void pesa(int banda, double w) { pesaBanda(*form, banda, w, QStringLiteral("banda %1").arg(banda)); }
    // Returns the service's log lines, oldest first by id, as "status | identifier". A log row
    // names only its resource, so the service is found through the resource's API.
    QStringList log(const QString &servico)
    {
        QStringList r;
        QSqlQuery q(tdb->connection());
        // This query goes straight to the SQLite connection, where the dotted name in quotes is
        // one table name. The statements given to tdb->exec() use the unquoted Oracle form
        // instead.
        q.exec(QStringLiteral("SELECT L.SITUACAO, L.IDENTIFICADOR FROM \"DRAVO_MAT.INTEGRACAO_LOG\" L "
                              "JOIN \"DRAVO_MAT.INTEGRACAO_RECURSO\" R ON R.ID_INTEGRACAO_RECURSO = L.ID_INTEGRACAO_RECURSO "
                              "JOIN \"DRAVO_MAT.INTEGRACAO_API\" A ON A.ID_INTEGRACAO_API = R.ID_INTEGRACAO_API "
                              "WHERE A.NOME = '%1' ORDER BY L.ID_INTEGRACAO_LOG")
                   .arg(servico));
        while (q.next())
            r << q.value(0).toString() + QStringLiteral(" | ") + q.value(1).toString();
        return r;
    }
    // The slaughter record of sequence 915 of company 1 (9001) or 2 (9002).
    QVariantList registro(int empresa)
    {
        QSqlQuery q(tdb->connection());
        q.exec(QStringLiteral("SELECT ID_TIPIFICACAO_CARCACA, ID_QUALIDADE, ID_QUALIDADE_B FROM \"DRAVO_PEC.REGISTRO_ABATE\" "
                              "WHERE ID_REGISTRO_ABATE = %1")
                   .arg(9000 + empresa));
        q.next();
        QVariantList r;
        // Nulls become an empty QVariant and numbers become int, so the result compares equal to a
        // literal list such as {30, 20, 20} whatever numeric type the driver returned.
        for (int i = 0; i < 3; ++i)
            r << (q.value(i).isNull() ? QVariant() : QVariant(q.value(i).toInt()));
        return r;
    }

private Q_SLOTS:
    // Prepares the rows before a form exists. inicia() has to run before the first use of tdb, and
    // the doubles come last because their addresses are stored later, by servicos().
    void init()
    {
        escreveMapa(QStringLiteral("[serial]\nCOM3=%1/sem-porta\nCOM4=%1/sem-leitor\n[folders]\nworking=%1\ntemp=%1\n")
                        .arg(pasta.path()));
        // Without tickets: the demo operator prints them on a port this test does not map.
        inicia(true);
        // Asked of the database, not of QDate, because the records below are dated with SYSDATE
        // and the expected requests must carry that same day.
        hoje = QDate::fromString(tdb->scalar("SELECT TO_CHAR(SYSDATE, 'YYYY-MM-DD') FROM DUAL").toString(), Qt::ISODate);
        QVERIFY(hoje.isValid());
        // The animal of sequence 915 in company 1, and one of the same day and sequence in
        // another company; codes of the typification service and the choices they stand for.
        tdb->exec("INSERT INTO DRAVO_FIS.EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL, CGC) VALUES (2, 'OUTRA', '1')");
        // It is the lot's only classified record, so the station stays in lot 101 and the
        // host links it to the carcass weighed.
        tdb->exec("DELETE FROM DRAVO_PEC.REGISTRO_ABATE WHERE ID_LOTE_ABATE = 101");
        // Qualities 5 and 6 differ from each other and from the 20 the service leads to, and the
        // typification is left null. A test can therefore tell an untouched record (null, 5, 6)
        // from an updated one (30, 20, 20). The classification time is midnight plus 6/24, that is
        // 06:00, which sequenciaDoLote() undercuts with a record of 05:00.
        tdb->exec("INSERT INTO DRAVO_PEC.REGISTRO_ABATE (ID_REGISTRO_ABATE, CODIGO_EMPRESA, ID_LOTE_ABATE, DATA_ABATE, "
                  "SEQUENCIA_ABATE, ID_QUALIDADE, ID_QUALIDADE_B, CLASSIFICADO, DATA_CLASSIFICACAO, SEQUENCIA_CLASSIFICACAO) "
                  "VALUES (9001, 1, 101, TRUNC(SYSDATE), 915, 5, 6, 1, TRUNC(SYSDATE) + 6 / 24, 1)");
        // Shares day and sequence with 9001 and differs in company, so an update that looked only
        // at day and sequence would fill its null columns and be noticed by registro(2).
        tdb->exec("INSERT INTO DRAVO_PEC.REGISTRO_ABATE (ID_REGISTRO_ABATE, CODIGO_EMPRESA, DATA_ABATE, SEQUENCIA_ABATE) "
                  "VALUES (9002, 2, TRUNC(SYSDATE), 915)");
        tdb->exec("INSERT INTO DRAVO_PEC.QUALIDADE_CARCACA (ID_QUALIDADE_CARCACA, DESCRICAO, ID_TB_ACABAMENTO) "
                  "VALUES (20, 'MEDIANA', 2)");
        tdb->exec("INSERT INTO DRAVO_PEC.TIPIFICACAO_CARCACA (ID_TIPIFICACAO_CARCACA, DESCRICAO, ID_TB_CONFORMACAO) "
                  "VALUES (30, 'SUBRETILINEA', 3)");
        // Inactive: the service may answer a typification the form does not list.
        tdb->exec("INSERT INTO DRAVO_PEC.TIPIFICACAO_CARCACA (ID_TIPIFICACAO_CARCACA, DESCRICAO, ID_TB_CONFORMACAO, ATIVO) "
                  "VALUES (40, 'RETILINEA', 4, 0)");
        // Conformation 4 serves the tipificacao() row that answers conformation_code 4, which must
        // end at the inactive typification 40.
        tdb->exec("INSERT INTO DRAVO_PEC.TB_CONFORMACAO (ID_TB_CONFORMACAO, CODIGO) VALUES (4, '4')");
        // No labels: these tests are about the services.
        tdb->exec("UPDATE DRAVO_PEC.PARAMETROS SET LOCAL_IMP_ETQ_RASTREABILIDADE = 0, ETQ_ABATE_SEM_RASTREABILIDADE = 0");
        eco = std::make_unique<ServicoFalso>();
        red = std::make_unique<ServicoFalso>();
        eco->roteiro("/Ecotrace/Autenticacao", {Resposta::json("{\"token\":\"tk\"}")});
        // Paths here also match what follows them: this one answers AtualizaPeso,
        // AtualizaPesoResgate and CancelaPeso alike. A single scripted answer serves repeated
        // calls, as the second band's authentication shows, and a later roteiro() for the same
        // path takes the place of this one.
        eco->roteiro("/Ecotrace/", {Resposta::json("{\"success\":true,\"msg\":\"ok\"}")});
        red->roteiro("/redsoft/tipificacao/carcaca/", {Resposta::json(TipificacaoOk)});
        red->roteiro("/redsoft/carcacas/peso/", {Resposta::json("{}")});
    }
    void cleanup()
    {
        // The form goes before the list whose pointer it was built with, and both go before the
        // doubles they may call. The database is closed last.
        form.reset();
        lista.reset();
        eco.reset();
        red.reset();
        encerra();
    }

    // One carcass weighed: each service hears band 1 and then band 2, and the typification
    // read back reaches the slaughter record of this company only, and the carcass.
    void carcacaPesada()
    {
        servicos(eco->url(), red->url());
        // Attached before the form opens, so a call made while opening would also appear in the
        // list and break the comparison.
        Chamadas c;
        c.observa(*eco, QStringLiteral("ECO"));
        c.observa(*red, QStringLiteral("RED"));
        abreForm();
        abrePesagem();
        pesa(1, 251.4);
        pesa(2, 248.6);

        const QString data = hoje.toString(QStringLiteral("yyyy-MM-dd"));
        // For each band the typification is read first, then the weight goes to eco, then to red.
        // The authentication is repeated for band 2, so the token of band 1 is not reused.
        const QStringList esperadas{
            "RED GET /redsoft/tipificacao/carcaca/" + data + "/915",
            "ECO POST /Ecotrace/Autenticacao",
            "ECO POST /Ecotrace/AtualizaPeso",
            "RED PUT /redsoft/carcacas/peso/" + data + "/915/1",
            "RED GET /redsoft/tipificacao/carcaca/" + data + "/915",
            "ECO POST /Ecotrace/Autenticacao",
            "ECO POST /Ecotrace/AtualizaPeso",
            "RED PUT /redsoft/carcacas/peso/" + data + "/915/2",
        };
        QCOMPARE(c.vistas, esperadas);
        const auto pesosEco = eco->em("/Ecotrace/AtualizaPeso");
        // The same weight travels in two formats: eco gets a string with two decimals, "251.40",
        // and red gets the JSON number 251.4.
        QCOMPARE(pesosEco[0].corpo, "{\"in_dt_abate\":\"" + data.toUtf8() +
                                        "\",\"in_nr_sequencial\":915,\"in_nr_banda\":1,\"in_peso\":\"251.40\"}");
        QCOMPARE(pesosEco[1].corpo, "{\"in_dt_abate\":\"" + data.toUtf8() +
                                        "\",\"in_nr_sequencial\":915,\"in_nr_banda\":2,\"in_peso\":\"248.60\"}");
        // The red double received GET, PUT, GET, PUT, so the weights are at positions 1 and 3.
        QCOMPARE(red->recebidas[1].corpo, QByteArray("{\"weight\":251.4}"));
        QCOMPARE(red->recebidas[3].corpo, QByteArray("{\"weight\":248.6}"));
        QCOMPARE(red->recebidas[1].cabecalho("X-API-KEY"), QByteArray("demo-chave"));

        // Four requests reached eco but two lines are expected: the authentication is not logged
        // by itself. For red each request has its own line, the reading as well as the sending.
        QCOMPARE(log("ECOTRACE"), (QStringList{"Executada | Lote 7001-1 - Banda 1 - Sequência 915",
                                                "Executada | Lote 7001-1 - Banda 2 - Sequência 915"}));
        QCOMPARE(log("REDSOFT"), (QStringList{"Executada | Carcaça - 915", "Executada | Carcaça: " + data + "/915-1",
                                               "Executada | Carcaça - 915", "Executada | Carcaça: " + data + "/915-2"}));
        // The service gives one covering code, and both quality columns take the quality found for
        // it: 5 and 6 have become 20 and 20.
        QCOMPARE(registro(1), (QVariantList{30, 20, 20}));
        QCOMPARE(registro(2), (QVariantList{QVariant(), QVariant(), QVariant()}));
        const QVariant carcaca = tdb->scalar("SELECT ID_TIPIFICACAO_CARCACA || '/' || ID_QUALIDADE_CARCACA || '/' || "
                                             "PESO1 || '/' || PESO2 FROM DRAVO_PEC.CARCACA_PESAGEM WHERE ID_LOTE_ABATE = 101");
        QCOMPARE(carcaca.toString(), QStringLiteral("30/20/251.4/248.6"));
        QVERIFY2(dialogos->count() == 0, qPrintable(dialogos->last().text));
    }

    // A waiting record of another lot is first in the next-record query (another production
    // line: the station stays in its lot). Both services hear this lot's animal, the one
    // linked to the carcass, never the other lot's.
    void sequenciaDoLote()
    {
        servicos(eco->url(), red->url());
        // Classified at 05:00, one hour before record 9001, so it comes first in the next-record
        // query although it belongs to lot 201.
        tdb->exec("UPDATE DRAVO_PEC.REGISTRO_ABATE SET CLASSIFICADO = 1, DATA_CLASSIFICACAO = TRUNC(SYSDATE) + 5 / 24 "
                  "WHERE ID_REGISTRO_ABATE = 1001");
        abreForm();
        form->CheckBox2->setChecked(false);
        // The edit is opened here without abrePesagem(), which would write 915 into the carcass.
        // The sequence the services hear has to be found by the form itself.
        form->SpeedButton1->click();
        QVERIFY(form->Editando());
        form->DBEdit2->setFocus();
        QTRY_VERIFY(form->DBEdit2->hasFocus());
        db::Query &prox = *estado(*form).Q_ProxRegistroAbate;
        QVERIFY(prox.active());
        prox.first();
        // Guards the premise: if the other lot's record were not first, the checks below would
        // pass without proving that it was passed over.
        QCOMPARE(prox.fieldByName(QStringLiteral("ID_LOTE_ABATE")).asInteger(), 201);
        pesa(1, 251.4);

        const QByteArray data = hoje.toString(Qt::ISODate).toUtf8();
        QCOMPARE(red->em("/redsoft/tipificacao/carcaca/" + data + "/915").size(), 1);
        QCOMPARE(red->em("/redsoft/carcacas/peso/" + data + "/915/1").size(), 1);
        const auto pesosEco = eco->em("/Ecotrace/AtualizaPeso");
        QCOMPARE(pesosEco.size(), 1);
        QVERIFY2(pesosEco[0].corpo.contains("\"in_nr_sequencial\":915,"), pesosEco[0].corpo.constData());
        QCOMPARE(tdb->scalar("SELECT R.SEQUENCIA_ABATE FROM DRAVO_PEC.REGISTRO_ABATE R JOIN DRAVO_PEC.CARCACA_PESAGEM C "
                             "ON C.ID_CARCACA_PESAGEM = R.ID_CARCACA_PESAGEM WHERE C.ID_LOTE_ABATE = 101")
                     .toInt(),
                 915);
        // The other lot's record must stay unlinked, free for its own carcass.
        QCOMPARE(tdb->scalar("SELECT COUNT(*) FROM DRAVO_PEC.REGISTRO_ABATE WHERE ID_REGISTRO_ABATE = 1001 "
                             "AND ID_CARCACA_PESAGEM IS NULL").toInt(),
                 1);
        QVERIFY2(dialogos->count() == 0, qPrintable(mensagens()));
    }

    // With both services down the band is stored all the same, and the log says what failed.
    void servicosParados()
    {
        // Both services get the same closed port, so a connection is refused at once and no
        // time-out has to run out.
        const quint16 porta = portaFechada();
        servicos(QStringLiteral("http://127.0.0.1:%1").arg(porta), QStringLiteral("http://127.0.0.1:%1").arg(porta));
        abreForm();
        abrePesagem();
        pesa(1, 251.4);
        pesa(2, 248.6);

        const QVariant pesos = tdb->scalar("SELECT PESO1 || '/' || PESO2 FROM DRAVO_PEC.CARCACA_PESAGEM WHERE ID_LOTE_ABATE = 101");
        QCOMPARE(pesos.toString(), QStringLiteral("251.4/248.6"));
        QCOMPARE(dialogos->count(), 0);
        const QStringList redsoft = log("REDSOFT");
        // Two bands with one reading and one sending each give 2 x 2 = 4 lines; a failed reading
        // does not stop the sending that follows it.
        QCOMPARE(redsoft.size(), 4);
        for (const QString &l : redsoft)
            QVERIFY2(l.startsWith(QStringLiteral("Falha | ")), qPrintable(l));
        // ECOTRACE logs each of its three attempts.
        const QStringList ecotrace = log("ECOTRACE");
        // Two bands times three attempts make 6 lines. The status text also differs from that of
        // the other service, which is why the two prefixes are checked separately.
        QCOMPARE(ecotrace.size(), 6);
        for (const QString &l : ecotrace)
            QVERIFY2(l.startsWith(QStringLiteral("Falha na Execução | ")), qPrintable(l));
        // With no answer the record keeps what it had: no typification, and qualities 5 and 6.
        QCOMPARE(registro(1), (QVariantList{QVariant(), 5, 6}));
    }

    // An ECOTRACE endpoint missing from the settings: shown to the operator, while the band
    // stays stored, Redsoft still gets the weight and the scale is read again.
    void recursoFaltando()
    {
        servicos(eco->url(), red->url());
        // Only the weight resource goes; the API and its authentication resource stay, so the
        // integration still counts as configured and the failure arises at the weight call.
        tdb->exec("DELETE FROM DRAVO_MAT.INTEGRACAO_RECURSO WHERE NOME_RECURSO = 'AtualizaPeso'");
        abreForm();
        abrePesagem();
        pesa(1, 251.4);
        QCOMPARE(dialogos->count(), 1);
        QVERIFY2(dialogos->last().text.contains(QStringLiteral("AtualizaPeso , Recurso não encontrado/não cadastrado")),
                 qPrintable(dialogos->last().text));
        // The weight goes to red after eco, so this request shows that the error shown to the
        // operator did not end the sending half-way.
        QCOMPARE(red->em("/redsoft/carcacas/peso/" + hoje.toString(Qt::ISODate).toUtf8() + "/915/1").size(), 1);
        QVERIFY(!estado(*form).entrada.leituraPausada());
        QCOMPARE(tdb->scalar("SELECT PESO1 FROM DRAVO_PEC.CARCACA_PESAGEM WHERE ID_LOTE_ABATE = 101").toDouble(), 251.4);
    }

    // A Redsoft that takes the connection and never answers: each call ends at the response
    // time-out (not connection plus response), the operator sees what the station waits on,
    // the band is stored without the typification and the scale is read again.
    void redsoftMudo()
    {
        // The two limits are far apart on purpose of the check below: a call bounded by the
        // response limit reports 1500 ms, while the sum would be 6500 ms.
        qputenv("DRAVO_REDSOFT_CONEXAO_MS", "5000");
        qputenv("DRAVO_REDSOFT_RESPOSTA_MS", "1500");
        servicos(eco->url(), red->url());
        red->roteiro("/redsoft/tipificacao/carcaca/", {Resposta::nenhuma()});
        red->roteiro("/redsoft/carcacas/peso/", {Resposta::nenhuma()});
        QStringList paineis;
        // Runs when a request reaches the double, while the form is still waiting for the answer,
        // the one moment at which the label can be observed. A hidden label is noted as empty
        // text, so the entry would be just "GET " and the comparison would fail.
        red->aoReceber = [&](const RequisicaoRecebida &r) {
            paineis << QString::fromUtf8(r.metodo) + QLatin1Char(' ') +
                           (form->LabelAguardaServico->isVisible() ? form->LabelAguardaServico->text() : QString());
        };
        abreForm();
        abrePesagem();
        pesa(1, 251.4);
        // Environment variables belong to the whole process; left set, they would shorten or
        // lengthen the calls of the tests that run afterwards.
        qunsetenv("DRAVO_REDSOFT_CONEXAO_MS");
        qunsetenv("DRAVO_REDSOFT_RESPOSTA_MS");
        QCOMPARE(paineis, (QStringList{"GET Aguardando o Redsoft: tipificação da carcaça...",
                                       "PUT Aguardando o Redsoft: envio do peso da banda 1..."}));
        QVERIFY(!form->LabelAguardaServico->isVisible());
        QCOMPARE(tdb->scalar("SELECT PESO1 FROM DRAVO_PEC.CARCACA_PESAGEM WHERE ID_LOTE_ABATE = 101").toDouble(), 251.4);
        QCOMPARE(registro(1), (QVariantList{QVariant(), 5, 6}));
        QVERIFY(!estado(*form).entrada.leituraPausada());
        QCOMPARE(dialogos->count(), 0);
        QSqlQuery q(tdb->connection());
        // API 1 is eco, whose calls succeed here, so leaving it out keeps the two lines of red:
        // the reading and the sending of band 1.
        q.exec(QStringLiteral("SELECT L.MENSAGEM_RETORNO FROM \"DRAVO_MAT.INTEGRACAO_LOG\" L JOIN \"DRAVO_MAT.INTEGRACAO_RECURSO\" R "
                              "ON R.ID_INTEGRACAO_RECURSO = L.ID_INTEGRACAO_RECURSO WHERE R.ID_INTEGRACAO_API <> 1 "
                              "ORDER BY L.ID_INTEGRACAO_LOG"));
        QStringList mensagens;
        while (q.next())
            mensagens << q.value(0).toString();
        QCOMPARE(mensagens.size(), 2);
        for (const QString &m : mensagens)
            QVERIFY2(m.startsWith(u"Tempo de resposta esgotado (1500 ms)"), qPrintable(m));
    }

    // The typification read back: what reaches the slaughter record and the carcass.
    void tipificacao_data()
    {
        QTest::addColumn<Resposta>("resposta");
        // Same order as registro(): typification, quality, band-2 quality. An unchanged record
        // reads (null, 5, 6).
        QTest::addColumn<QVariantList>("registro");
        QTest::addColumn<QVariantList>("carcaca"); // ID_TIPIFICACAO_CARCACA, ID_QUALIDADE_CARCACA
        QTest::addColumn<int>("avisos");
        QTest::newRow("ambos") << Resposta::json(TipificacaoOk) << QVariantList{30, 20, 20} << QVariantList{30, 20} << 0;
        // The two codes are applied independently: 9 leads to no quality, so 5 and 6 remain, while
        // conformation 3 still stores typification 30.
        QTest::newRow("acabamento sem código: a qualidade fica")
            << Resposta::json("{\"covering_code\":9,\"conformation_code\":3,\"status\":\"OK\"}") << QVariantList{30, 5, 6}
            << QVariantList{30, QVariant()} << 0;
        // Conformation 4 leads to the inactive typification 40, which the record accepts and the
        // carcass does not, since the form's list lacks it. The answer carries no status field and
        // is applied all the same.
        QTest::newRow("tipificação fora da lista: só o registro")
            << Resposta::json("{\"covering_code\":2,\"conformation_code\":4}") << QVariantList{40, 20, 20}
            << QVariantList{QVariant(), 20} << 0;
        QTest::newRow("recusada: nada muda") << Resposta::json("{\"detail\":\"Sequence not found\"}", 404)
                                             << QVariantList{QVariant(), 5, 6} << QVariantList{QVariant(), QVariant()} << 0;
        // The covering code comes as the text "2" instead of a number. Unlike the 404 above, which
        // passes silently, this one is reported to the operator.
        QTest::newRow("malformada: avisa, nada muda") << Resposta::json("{\"covering_code\":\"2\",\"status\":\"OK\"}")
                                                      << QVariantList{QVariant(), 5, 6} << QVariantList{QVariant(), QVariant()}
                                                      << 1;
    }
    void tipificacao()
    {
        QFETCH(Resposta, resposta);
        servicos(eco->url(), red->url());
        red->roteiro("/redsoft/tipificacao/carcaca/", {resposta});
        abreForm();
        abrePesagem();
        // Choices and fields are emptied first, so a value found after the call can only have come
        // from the answer, and a null means it brought nothing.
        form->DBLookupComboBox3->setCurrentIndex(-1);
        form->DBLookupComboBox5->setCurrentIndex(-1);
        estado(*form).Q_Principal->fieldByName(QStringLiteral("ID_TIPIFICACAO_CARCACA")).clear();
        estado(*form).Q_Principal->fieldByName(QStringLiteral("ID_QUALIDADE_CARCACA")).clear();
        form->BuscarTipificacaoRedsoft(1);
        QTEST(int(dialogos->count()), "avisos");
        QTEST(registro(1), "registro");
        const QVariantList lido{estado(*form).Q_Principal->fieldByName(QStringLiteral("ID_TIPIFICACAO_CARCACA")).value(),
                                estado(*form).Q_Principal->fieldByName(QStringLiteral("ID_QUALIDADE_CARCACA")).value()};
        QFETCH(QVariantList, carcaca);
        for (int i = 0; i < 2; ++i) {
            QCOMPARE(lido[i].isNull(), carcaca[i].isNull());
            QCOMPARE(lido[i].toDouble(), carcaca[i].toDouble());
        }
    }

    // Which ECOTRACE call a band makes, by workstation and parameters; Redsoft is called in all.
    void ecotracePorEstacao_data()
    {
        // The change runs after servicos() and before the form opens. It therefore also works on
        // the stored service rows, as in the row that deletes the API.
        QTest::addColumn<QString>("ajuste");
        QTest::addColumn<QByteArray>("caminho"); // empty: no ECOTRACE call
        QTest::newRow("estação comum") << "" << QByteArray("/Ecotrace/AtualizaPeso");
        QTest::newRow("estação DIF: resgate") << "UPDATE DRAVO_PCP.PARAMETRO_BALANCA SET TERMINAL_DIF = 1"
                                              << QByteArray("/Ecotrace/AtualizaPesoResgate");
        QTest::newRow("pesagem classifica") << "UPDATE DRAVO_PEC.PARAMETROS SET MODO_CLASSIFICACAO_FINAL = 1" << QByteArray();
        QTest::newRow("sem integração") << "DELETE FROM DRAVO_MAT.INTEGRACAO_API WHERE NOME = 'ECOTRACE'" << QByteArray();
    }
    void ecotracePorEstacao()
    {
        QFETCH(QString, ajuste);
        QFETCH(QByteArray, caminho);
        // Inserted before servicos(), which replaces the 'x' with the address of the double.
        tdb->exec("INSERT INTO DRAVO_MAT.INTEGRACAO_RECURSO VALUES (190, 1, 'AtualizaPesoResgate', 'x')");
        servicos(eco->url(), red->url());
        if (!ajuste.isEmpty())
            tdb->exec(ajuste);
        abreForm();
        // Called directly, with no carcass open, so the doubles see the traffic of this sending
        // alone: no typification is read, and red gets exactly one request.
        form->EnviarPesoServicos(1, 251.4, 915, 1);
        // Authentication requests are left out, so the list holds the weight calls and is empty
        // when the station should make none.
        QStringList ecotrace;
        for (const auto &r : eco->recebidas)
            if (r.caminho != "/Ecotrace/Autenticacao")
                ecotrace << QString::fromUtf8(r.caminho);
        QCOMPARE(ecotrace, caminho.isEmpty() ? QStringList() : QStringList{QString::fromUtf8(caminho)});
        QCOMPARE(red->recebidas.size(), 1);
        QCOMPARE(red->recebidas[0].corpo, QByteArray("{\"weight\":251.4}"));
    }

    // The reversal's weight cancel: the band, the sequence and the lot of the lot list.
    void cancelamento()
    {
        servicos(eco->url(), red->url());
        abreForm();
        // Two steps in a fixed order: the first hands over band 2 and sequence 915, the second
        // takes no arguments and sends what was prepared. The lot number in the body, 7001-1,
        // comes from neither call.
        form->PrepararCancelamentoPeso(2, 915);
        form->CancelarPesoEcoTrace();
        const auto req = eco->em("/Ecotrace/CancelaPeso");
        QCOMPARE(req.size(), 1);
        QCOMPARE(req[0].corpo, "{\"in_dt_abate\":\"" + hoje.toString(Qt::ISODate).toUtf8() +
                                   "\",\"in_nr_sequencial\":915,\"in_nr_banda\":2,\"in_nr_lote_abate\":\"7001-1\"}");
        QCOMPARE(log("ECOTRACE"), QStringList{"Executada | Lote 7001-1 - Banda 2 - Sequência 915"});
    }

    // Reader command codes: an exact id selects, anything else is refused aloud.
    void codigosLeitor_data()
    {
        QTest::addColumn<QString>("codigo");
        QTest::addColumn<QString>("lista"); // the choice that must hold the id; empty: none moves
        QTest::addColumn<int>("id");
        QTest::addColumn<bool>("recusa");
        // A code is a command followed by an id: XF22 is XF2 with id 2, XF312 is XF3 with id 12,
        // and XALTF64 is XALTF6 with id 4. Lower case is accepted as well.
        QTest::newRow("gênero") << "XF22" << "DBLookupComboBox1" << 2 << false;
        QTest::newRow("destino exato entre parecidos") << "XF312" << "DBLookupComboBox2" << 12 << false;
        QTest::newRow("destino longo") << "XF3123" << "DBLookupComboBox2" << 123 << false;
        QTest::newRow("tipificação") << "XF430" << "DBLookupComboBox5" << 30 << false;
        QTest::newRow("qualidade, minúsculas") << "xf520" << "DBLookupComboBox3" << 20 << false;
        QTest::newRow("raça") << "XALTF64" << "DBLookupComboBoxRaca" << 4 << false;
        QTest::newRow("idade") << "XALTF77" << "DBLookupComboBoxIdade" << 7 << false;
        QTest::newRow("mercado") << "XALTF88" << "DBLookupComboBoxMercado" << 8 << false;
        QTest::newRow("ocorrência") << "XALTF99" << "DBLookupComboBoxOcorrencia" << 9 << false;
        // Id 1 is not in the list, although 1230, 123 and 12 all begin with it; a search by
        // leading digits would wrongly accept this code.
        QTest::newRow("id inexistente") << "XF31" << "" << 0 << true;
        QTest::newRow("id parcial") << "XF31X" << "" << 0 << true;
        QTest::newRow("comando desconhecido") << "XZ912" << "" << 0 << true;
        QTest::newRow("sem id") << "XF3" << "" << 0 << true;
    }
    void codigosLeitor()
    {
        QFETCH(QString, codigo);
        QFETCH(QString, lista);
        QFETCH(int, id);
        QFETCH(bool, recusa);
        servicos(eco->url(), red->url());
        abreForm();
        abrePesagem();
        form->PanelRastreabilidade->setVisible(true);
        // Band 2's copy of each band-1 choice, which follows it as it moves.
        const QMap<QString, QString> segue{{"DBLookupComboBox1", "cmbGeneroB"},
                                           {"DBLookupComboBox5", "cmbTipificacaoB"},
                                           {"DBLookupComboBoxRaca", "cmbRacaB"},
                                           {"DBLookupComboBoxIdade", "cmbIdadeB"},
                                           {"DBLookupComboBoxMercado", "cmbMercadoB"},
                                           {"DBLookupComboBoxOcorrencia", "cmbOcorrenciaB"}};
        // The longest id comes first deliberately for the exact match: looking for 12 by its first
        // digits would stop at 1230. The breeds 4 and 40 do the same for XALTF64.
        const QList<QPair<QString, QList<int>>> listas{{"DBLookupComboBox2", {1230, 123, 12}},
                                                       {"DBLookupComboBoxRaca", {4, 40}},
                                                       {"DBLookupComboBoxIdade", {7}},
                                                       {"DBLookupComboBoxMercado", {8}},
                                                       {"DBLookupComboBoxOcorrencia", {9}}};
        // These lists hold only the fixture's ids, in place of the demo's.
        for (const auto &l : listas)
            for (const QString &nome : {l.first, segue.value(l.first)}) {
                // A choice without a band-2 copy gives an empty name here, and a copy the form
                // does not have is not found; both are skipped.
                auto *c = nome.isEmpty() ? nullptr : form->findChild<QComboBox *>(nome);
                if (!c)
                    continue;
                c->clear();
                for (int v : l.second)
                    c->addItem(QString::number(v), double(v));
            }
        QList<QComboBox *> todas = form->findChildren<QComboBox *>();
        // Enabled, as the classification choices leave them once their lists are open.
        for (QComboBox *c : todas)
            c->setEnabled(true);
        // Taken after the lists are refilled and just before the code is processed, since
        // refilling moves the indexes too.
        QMap<QComboBox *, int> antes;
        for (QComboBox *c : todas)
            antes[c] = c->currentIndex();

        form->ProcessarCodigoLeitor(codigo);

        QVERIFY2(dialogos->count() == (recusa ? 1 : 0), qPrintable(dialogos->last().text));
        // Looks at each combo box of the form, not just the target: the chosen one must hold the
        // id and the focus, its band-2 copy must hold the same id, and the others must stay where
        // they were.
        for (QComboBox *c : todas) {
            if (c->objectName() == lista) {
                QCOMPARE(c->currentData().toDouble(), double(id));
                QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(c));
            } else if (!lista.isEmpty() && c->objectName() == segue.value(lista)) {
                QCOMPARE(c->currentData().toDouble(), double(id));
            } else {
                QCOMPARE(c->currentIndex(), antes[c]);
            }
        }
    }

    // The band-2 page: its own choices while it is shown; nothing while it is hidden.
    void codigosBanda2()
    {
        servicos(eco->url(), red->url());
        abreForm();
        // Added after the form was built, so the form has to find it by its object name. The tab
        // page is its parent and deletes it.
        auto *generoB = new QComboBox(form->TabCarcaca2);
        generoB->setObjectName(QStringLiteral("cmbGeneroB"));
        generoB->addItem(QStringLiteral("BOI"), 1.0);
        generoB->addItem(QStringLiteral("VACA"), 2.0);
        const int genero = form->DBLookupComboBox1->currentIndex();

        form->PageControlBandas->setTabVisible(1, false);
        form->PageControlBandas->setCurrentIndex(1);
        form->ProcessarCodigoLeitor(QStringLiteral("XF22"));
        // A hidden page swallows the code: the box stays on its first item and no message appears,
        // unlike a code that is refused.
        QCOMPARE(generoB->currentIndex(), 0);
        QCOMPARE(dialogos->count(), 0);

        form->PageControlBandas->setTabVisible(1, true);
        form->PageControlBandas->setCurrentIndex(1);
        // The box was never shown by itself; it becomes visible together with its page, and the
        // next code needs that.
        QTRY_VERIFY(generoB->isVisible());
        form->ProcessarCodigoLeitor(QStringLiteral("XF22"));
        QCOMPARE(generoB->currentData().toDouble(), 2.0);
        // The same code that moves band 1's choice elsewhere must leave it alone while the band-2
        // page is shown.
        QCOMPARE(form->DBLookupComboBox1->currentIndex(), genero);
        // A band-2 choice the form does not have.
        form->ProcessarCodigoLeitor(QStringLiteral("XF312"));
        // The count runs from the start of the test, so one message also confirms that the two
        // XF22 codes raised none.
        QCOMPARE(dialogos->count(), 1);
    }
};

QTEST_MAIN(TstServicosPesagem)
#include "tst_servicospesagem.moc"
