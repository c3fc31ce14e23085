// The classification form's outside-service calls against local ECOTRACE and Redsoft doubles:
// the classification of each band, the rescue weights, the automated grading and the new carcass.

#include "FixtureClassificacao.h"
#include "ServicosFalsos.h"
#include "classification/U_Global_Library.h"
#include "classification/U_RedsoftFireDacAPI.h"
#include "classification/U_ServicosClassificacao.h"
#include "platform/db/Query.h"
#include "services/ServicoFalso.h"
#include "platform/io/PtyPair.h"
#include "platform/io/SerialPort.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QtTest>

// Lets a scripted answer be a column of the test tables and be fetched by type.
Q_DECLARE_METATYPE(Resposta)

namespace {
const QByteArray Token = "{\"token\":\"tk-9\"}";
const QByteArray Sucesso = "{\"success\":true,\"msg\":\"ok\"}";
// ISO form, as the request bodies carry it; the badges use ddMMyyyy instead.
QString hoje() { return QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")); }
} // namespace

// Runs the form and its service routines against one local HTTP double that plays every outside
// service. Tests script the answers by path, trigger a save or call a routine directly, then
// compare the bodies received with the rows in INTEGRACAO_LOG. Settings go into the database
// before the form opens.
class TstClassificacaoServicos : public QObject {
    Q_OBJECT
    std::unique_ptr<FixtureClassificacao> fx;
    // Keeps the requests it receives, so one object is enough for ECOTRACE, Redsoft and the
    // grading: the path tells them apart.
    std::unique_ptr<ServicoFalso> eco;
    std::unique_ptr<TF_ClassificacaoFinal> form;

    // Bodies received on one path, as text, so that a whole exchange can be compared as a list. An
    // empty list means nothing was sent there.
    QStringList corpos(const QByteArray &caminho)
    {
        QStringList r;
        for (const RequisicaoRecebida &req : eco->em(caminho))
            r << QString::fromUtf8(req.corpo);
        return r;
    }
    // Record 1001 of lot 201, classified, with its weighing, property and an occurrence of band B.
    void classificado(bool dif)
    {
        // The record is opened on the form first and marked as classified afterwards. The expected
        // bodies contain breed, ear tag and chip written after the opening, so the send has to
        // read them from the database and not from what the form loaded.
        auto &t = *fx->tdb;
        // Two different weights make a swap of bands visible: 120.5 must leave as "120.50" for
        // band 1 and 119.5 as "119.50" for band 2.
        t.exec(QStringLiteral("INSERT INTO DRAVO_PEC.CARCACA_PESAGEM (ID_CARCACA_PESAGEM, ID_LOTE_ABATE, ID_ESPECIE_GADO, "
                              "PESO1, PESO2, NOME_TERMINAL) VALUES (501, 201, 3, 120.5, 119.5, 'DEMO-PESAGEM')"));
        t.exec(QStringLiteral("INSERT INTO DRAVO_PEC.PROPRIEDADE_RURAL (ID_PROPRIEDADE_RURAL, DESCRICAO, CNPJ_PROPRIEDADE) "
                              "VALUES (91, 'FAZENDA BOA ESPERANCA', '12.345.678/0001-90')"));
        t.exec(QStringLiteral("UPDATE DRAVO_PEC.ORDEM_COMPRA_GADO SET ID_PROPRIEDADE_RURAL = 91 WHERE ID_ORDEM_COMPRA_GADO = 7003"));
        t.exec(QStringLiteral("UPDATE DRAVO_VEN.ENTIDADE SET CPF_CNPJ = '111.222.333-44', RG_INSCRICAO = 'IE-77' WHERE ID_ENTIDADE = 503"));
        // The occurrence belongs to band B alone, so the contusion flag is expected to be 0 in the
        // body of band 1 and 1 in that of band 2.
        t.exec(QStringLiteral("INSERT INTO DRAVO_PEC.REGISTRO_ABATE_OCORRENCIA (ID_REGISTRO_ABATE_OCORRENCIA, ID_REGISTRO_ABATE, "
                              "ID_OCORRENCIA_QUALIDADE, BANDA) VALUES (1, 1001, 4, 'B')"));
        // Must precede the opening of the form, like the other station settings.
        if (dif)
            t.exec(QStringLiteral("UPDATE DRAVO_PCP.PARAMETRO_BALANCA SET TERMINAL_DIF = 1 WHERE ID_PARAMETRO_BALANCA = 2"));
        ::abreForm(form, EsperaForm::Exposta);
        form->EditCracha->setText(QStringLiteral("0001"));
        QVERIFY(form->AbreRegistro(QStringLiteral("0001")));
        t.exec(QStringLiteral("UPDATE DRAVO_PEC.REGISTRO_ABATE SET CLASSIFICADO = 1, ID_QUALIDADE = 2, ID_TIPIFICACAO_CARCACA = 1, "
                              "ID_TIPIFICACAO = 1, PROCEDENCIA_CLASSFINAL = 4, PROCEDENCIA_CLASSFINAL_B = 5, ID_IDADE = 2, "
                              "ID_RACA = 3, NUMERO_BRINCO = '105330012345678', TAG_RFID = '982 000\"12', "
                              "ID_CARCACA_PESAGEM = 501 WHERE ID_REGISTRO_ABATE = 1001"));
    }
    // The demo's Redsoft row on the double, its carcass resource named as the form looks for it.
    void redsoft()
    {
        auto &t = *fx->tdb;
        // Points the integration at the local double. The token given here must come back in the
        // request header and must not appear in the log.
        t.exec(QStringLiteral("UPDATE DRAVO_MAT.INTEGRACAO_API SET URL = :u, TOKEN = 'tok-red' WHERE ID_INTEGRACAO_API = 4"),
               {{QStringLiteral("U"), eco->url()}});
        t.exec(QStringLiteral("UPDATE DRAVO_MAT.INTEGRACAO_RECURSO SET NOME_RECURSO = 'CRIA_NOVA_CARCACA' "
                              "WHERE ID_INTEGRACAO_RECURSO = 203"));
        // What the new carcass joins besides the classification: breed code, SIF, codes.
        t.exec(QStringLiteral("INSERT INTO DRAVO_PEC.RACA (ID_RACA, DESCRICAO, CODIGO_RACA) VALUES (3, 'NELORE', 'NEL')"));
        t.exec(QStringLiteral("UPDATE DRAVO_FIS.EMPRESA SET SIF = 4321"));
        // These codes feed the carcass body: the quality's 2 becomes coverage_id and the
        // typification's 3 becomes conformation_id. The updates have no filter, so whichever
        // quality or typification a record uses carries them.
        t.exec(QStringLiteral("UPDATE DRAVO_PEC.QUALIDADE_CARCACA SET ID_TB_ACABAMENTO = 2"));
        t.exec(QStringLiteral("UPDATE DRAVO_PEC.TIPIFICACAO_CARCACA SET ID_TB_CONFORMACAO = 3"));
        t.exec(QStringLiteral("UPDATE DRAVO_PEC.REGISTRO_ABATE SET ID_RACA = 3"));
    }
    // Kept apart from classificado because the postal code decides whether a carcass can be sent:
    // carcacaRedsoftSemEnvio leaves it out and expects silence.
    void comCep()
    {
        fx->tdb->exec(QStringLiteral("UPDATE DRAVO_PEC.PROPRIEDADE_RURAL SET CEP = '79000-000' WHERE ID_PROPRIEDADE_RURAL = 91"));
    }
    // Filters on the carcass resource so that ECOTRACE rows do not mix in. Callers use the column
    // positions: 1 identifier, 2 key, 3 situation, 4 body sent, 5 body received, 6 message.
    QList<QVariantList> logRedsoft()
    {
        return fx->linhas(QStringLiteral("SELECT ID_INTEGRACAO_RECURSO, IDENTIFICADOR, CHAVE_CARACTER, SITUACAO, JSON_ENVIO, "
                                     "JSON_RETORNO, MENSAGEM_RETORNO FROM DRAVO_MAT.INTEGRACAO_LOG "
                                     "WHERE ID_INTEGRACAO_RECURSO = 203 ORDER BY ID_INTEGRACAO_LOG"),
                      7);
    }

private Q_SLOTS:
    void init()
    {
        fx = std::make_unique<FixtureClassificacao>();
        eco = std::make_unique<ServicoFalso>();
        // Needs both the database and the running double, and has to come before a test opens the
        // form.
        apontaServicosClassificacao(*fx->tdb, *eco);
    }
    void cleanup()
    {
        // The form is destroyed while the double and the database still exist, then the double,
        // then the fixture.
        form.reset();
        eco.reset();
        fx.reset();
    }

    // Band 1 goes on every save; band 2 follows for "B" and "AB". A DIF station sends the
    // weight -1 and "S".
    void classificacaoEcotrace_data()
    {
        QTest::addColumn<QString>("banda");
        QTest::addColumn<bool>("dif");
        QTest::addColumn<QStringList>("esperados");
        // Template of the whole body. The placeholders are, in order, contusion flag, date, market
        // destination, band, weight and the DIF mark; the rest is equal for both bands. The
        // comparison is on the exact text, so the order of the fields and the number of decimals
        // count.
        const QString base = QStringLiteral(
            "{\"in_id_acabamento\":2,\"in_id_conformacao\":1,\"in_flag_contusao\":%1,\"in_dt_abate\":\"%2\","
            "\"in_id_destino_abate\":1,\"in_id_destino_mercado\":\"%3\",\"in_st_genero_animal\":\"F\","
            "\"in_st_forn_cpf_cnpj\":\"12.345.678/0001-90\",\"in_nr_escala_abate\":6,\"in_id_empresa_abate\":\"1\","
            "\"in_st_forn_ie\":\"IE-77\",\"in_id_status_integracao\":0,\"in_nr_banda\":%4,\"in_id_maturidade\":2,"
            "\"in_nr_lote_abate\":\"7003-6\",\"in_id_raca\":3,\"in_nr_sequencial\":1,\"in_nr_sequencial_final\":3,"
            "\"in_st_sisbov\":\"105330012345678\",\"in_st_chip\":\"982\\u0020000\\\"12\",\"in_peso\":\"%5\",\"in_dif\":\"%6\","
            "\"in_cod_barra_ind\":\"R0000000001001\"}");
        // All six values go in one arg call, which replaces them in a single pass and cannot
        // mistake an inserted value for a placeholder.
        const QString banda1 = base.arg(QStringLiteral("0"), hoje(), QStringLiteral("4.00"), QStringLiteral("1"),
                                        QStringLiteral("120.50"), QStringLiteral("N"));
        const QString banda2 = base.arg(QStringLiteral("1"), hoje(), QStringLiteral("5.00"), QStringLiteral("2"),
                                        QStringLiteral("119.50"), QStringLiteral("N"));
        QTest::newRow("banda A") << "A" << false << QStringList{banda1};
        // Saving band B sends two bodies, and the first equals the one an A save sends.
        QTest::newRow("banda B: a banda 1 de novo, depois a 2") << "B" << false << QStringList{banda1, banda2};
        // The weights 120.5 and 119.5 are on record, yet a DIF station is expected to send "-1.00"
        // for both bands. Flag and destination still differ by band.
        QTest::newRow("carcaça inteira no DIF")
            << "AB" << true
            << QStringList{base.arg(QStringLiteral("0"), hoje(), QStringLiteral("4.00"), QStringLiteral("1"), QStringLiteral("-1.00"),
                                    QStringLiteral("S")),
                           base.arg(QStringLiteral("1"), hoje(), QStringLiteral("5.00"), QStringLiteral("2"), QStringLiteral("-1.00"),
                                    QStringLiteral("S"))};
    }
    void classificacaoEcotrace()
    {
        QFETCH(QString, banda);
        QFETCH(bool, dif);
        QFETCH(QStringList, esperados);
        classificado(dif);
        classificacao::EnviaClassificacaoEcotrace(*form, banda);
        QCOMPARE(corpos("/Ecotrace/EnviaClassificacaoAbate"), esperados);
        QStringList identificadores;
        for (const auto &l : fx->linhas(QStringLiteral("SELECT IDENTIFICADOR FROM DRAVO_MAT.INTEGRACAO_LOG ORDER BY ID_INTEGRACAO_LOG"), 1))
            identificadores << l[0].toString();
        // The log names lot, sequence and band. Ordering by the log key shows that band 1 was
        // recorded first.
        QCOMPARE(identificadores.first(), QStringLiteral("Lote 7003-6 - Sequêncial 1 - Banda 1"));
        // One log row for each body sent.
        QCOMPARE(identificadores.size(), esperados.size());
    }

    // Band B classified before band A: ECOTRACE cannot take it yet (its row needs band A); the
    // wait is logged, and band B goes with band A when A is classified.
    void bandaBAntesDaA()
    {
        classificado(false);
        // Turns the helper's record around: band B done, band A still open.
        fx->tdb->exec(QStringLiteral("UPDATE DRAVO_PEC.REGISTRO_ABATE SET CLASSIFICADO = 0, CLASSIFICADO_BANDA_B = 1 "
                                     "WHERE ID_REGISTRO_ABATE = 1001"));
        // Nothing may go out here, but the operator's work must leave a trace, hence the single
        // log row that explains the wait.
        classificacao::EnviaClassificacaoEcotrace(*form, QStringLiteral("B"));
        QCOMPARE(corpos("/Ecotrace/EnviaClassificacaoAbate"), QStringList());
        const auto log = fx->linhas(QStringLiteral("SELECT SITUACAO, MENSAGEM_RETORNO, ID_INTEGRACAO_RECURSO FROM DRAVO_MAT.INTEGRACAO_LOG"), 3);
        QCOMPARE(log.size(), 1);
        QCOMPARE(log[0][0].toString(), QStringLiteral("Falha na Execução"));
        QCOMPARE(log[0][1].toString(), QStringLiteral("Banda B da sequência 1 classificada antes da banda A: será enviada ao "
                                                      "ECOTRACE quando a banda A for classificada."));
        QCOMPARE(log[0][2].toInt(), 111); // the classification's resource
        fx->tdb->exec(QStringLiteral("UPDATE DRAVO_PEC.REGISTRO_ABATE SET CLASSIFICADO = 1 WHERE ID_REGISTRO_ABATE = 1001"));
        // The call names band A alone and still sends two bodies, because CLASSIFICADO_BANDA_B is
        // set on the record. In the "banda A" case above the helper does not set that flag, and
        // one body goes.
        classificacao::EnviaClassificacaoEcotrace(*form, QStringLiteral("A"));
        const QStringList enviados = corpos("/Ecotrace/EnviaClassificacaoAbate");
        QCOMPARE(enviados.size(), 2);
        // Band 1 must arrive first, since band 2 depends on it.
        QVERIFY(enviados[0].contains(QStringLiteral("\"in_nr_banda\":1")));
        QVERIFY(enviados[1].contains(QStringLiteral("\"in_nr_banda\":2")));
    }

    // The rescue weight of each band, one request each, only on a DIF station classifying after
    // the weighing.
    void pesoResgate_data()
    {
        QTest::addColumn<int>("modo");
        QTest::addColumn<bool>("dif");
        QTest::addColumn<int>("envios");
        // Both conditions are needed: mode 2 and a DIF station. The two rows after this one each
        // drop one of them and expect no request.
        QTest::newRow("DIF após a pesagem") << 2 << true << 2;
        QTest::newRow("posto comum") << 2 << false << 0;
        QTest::newRow("classificação antes da pesagem") << 0 << true << 0;
    }
    void pesoResgate()
    {
        QFETCH(int, modo);
        QFETCH(bool, dif);
        QFETCH(int, envios);
        // Written before classificado, which opens the form.
        fx->tdb->exec(QStringLiteral("UPDATE DRAVO_PEC.PARAMETROS SET MODO_CLASSIFICACAO_FINAL = :m"), {{QStringLiteral("M"), modo}});
        classificado(dif);
        classificacao::AtualizaPesoResgateEcotrace(*form, 1001, 201);
        const QStringList c = corpos("/Ecotrace/AtualizaPesoResgate");
        QCOMPARE(c.size(), envios);
        if (envios) {
            const QString d = hoje();
            // This message carries the real weight of the band, 120.50, where the classification
            // of a DIF station sends -1.00.
            QCOMPARE(c[0], QStringLiteral("{\"in_dt_abate\":\"%1\",\"in_nr_sequencial\":1,\"in_nr_banda\":1,\"in_peso\":\"120.50\","
                                          "\"in_nr_lote_abate\":\"7003-6\"}").arg(d));
            QCOMPARE(c[1], QStringLiteral("{\"in_dt_abate\":\"%1\",\"in_nr_sequencial\":1,\"in_nr_banda\":2,\"in_peso\":\"119.50\","
                                          "\"in_nr_lote_abate\":\"7003-6\"}").arg(d));
            // The log must tell the bands apart too; exactly one row mentions band 2.
            QCOMPARE(fx->linhas(QStringLiteral("SELECT IDENTIFICADOR FROM DRAVO_MAT.INTEGRACAO_LOG WHERE IDENTIFICADOR LIKE '%Banda 2%'"), 1)
                         .size(),
                     1);
        }
    }

    // The new carcass of a classified record: what reaches Redsoft and the log row it leaves.
    void carcacaRedsoft_data()
    {
        QTest::addColumn<Resposta>("resposta");
        QTest::addColumn<QString>("situacao");
        QTest::addColumn<QString>("mensagem");
        const QString ok = QStringLiteral("Operação realizada com sucesso!");
        // A status of 200 or 201 counts as created, whatever else the answer contains.
        QTest::newRow("criada (201)") << Resposta::json("{\"sequence\":1,\"laughter_datetime\":\"2024-03-15T10:42:00\"}", 201)
                                      << "Executada" << ok;
        QTest::newRow("criada (200)") << Resposta::json("{\"sequence\":1}", 200) << "Executada" << ok;
        // A carcass Redsoft already has is what the send wanted to achieve, so 409 is logged as
        // executed with the success message, and its detail is not shown.
        QTest::newRow("já existe") << Resposta::json("{\"detail\":\"Carcass already registered\"}", 409) << "Executada" << ok;
        QTest::newRow("recusada") << Resposta::json("{\"detail\":\"Raça inválida\"}", 422) << "Falha" << "Raça inválida";
        // With no "detail" to quote, the message is built from the HTTP status and the raw body,
        // so the log still says what came back.
        QTest::newRow("erro sem detail") << Resposta::json("{\"error\":\"interno\"}", 500) << "Falha"
                                         << "Redsoft respondeu HTTP 500: {\"error\":\"interno\"}";
    }
    void carcacaRedsoft()
    {
        QFETCH(Resposta, resposta);
        redsoft();
        classificado(false);
        comCep();
        // A fixed time makes the whole body predictable: 10:42:07 becomes
        // 2024-03-15T10:42:07.000Z, and the date also forms the log key 2024-03-15/1.
        fx->tdb->exec(QStringLiteral("UPDATE DRAVO_PEC.REGISTRO_ABATE SET DATA_IDENTIFICACAO = "
                                     "TO_DATE('2024-03-15 10:42:07', 'YYYY-MM-DD HH24:MI:SS') WHERE ID_REGISTRO_ABATE = 1001"));
        eco->roteiro("/redsoft/carcacas", {resposta});

        // Takes the record and the lot, not the form, so everything in the body has to come from
        // the database.
        classificacao::EnviaCarcacaRedsoft(1001, 201);

        // Exact body expected. Breed id 3 turns into its code NEL, lot 201 is padded to 0201, and
        // the SIF and both grading codes go as text while sequence and age stay numbers.
        const QByteArray corpo =
            "{\"sequence\":1,\"slaughter_datetime\":\"2024-03-15T10:42:07.000Z\",\"sex\":\"F\",\"breed\":\"NEL\","
            "\"lot_number\":\"0201\",\"sif_status\":\"4321\",\"is_tracked\":\"false\",\"city\":\"CAMPO GRANDE\","
            "\"uf_origin\":\"MS\",\"age\":2,\"cnpj\":\"12.345.678/0001-90\",\"farm_name\":\"FAZENDA BOA ESPERANCA\","
            "\"coverage_id\":\"2\",\"conformation_id\":\"3\",\"cpf\":\"111.222.333-44\"}";
        const auto envios = eco->em("/redsoft/carcacas");
        QCOMPARE(envios.size(), 1);
        QCOMPARE(envios[0].metodo, QByteArray("POST"));
        QCOMPARE(envios[0].corpo, corpo);
        // The key travels in its own header; the loop at the end checks that it reached no column
        // of the log.
        QCOMPARE(envios[0].cabecalho("X-API-KEY"), QByteArray("tok-red"));
        QCOMPARE(envios[0].cabecalho("accept"), QByteArray("application/json"));
        QCOMPARE(envios[0].cabecalho("Content-Type"), QByteArray("application/json"));
        QCOMPARE(envios[0].cabecalho("User-Agent"), QByteArray("PatchClassificacao-Redsoft/1.0"));

        const auto l = logRedsoft();
        QCOMPARE(l.size(), 1);
        QCOMPARE(l[0][1].toString(), QStringLiteral("Carcaça - 1"));
        QCOMPARE(l[0][2].toString(), QStringLiteral("2024-03-15/1"));
        // Compares with the column of the current row by name, so expected situations and messages
        // stay in the table above.
        QTEST(l[0][3].toString(), "situacao");
        QCOMPARE(l[0][4].toString(), QString::fromUtf8(corpo));
        // The answer is stored exactly as received, for refusals as well as for successes.
        QCOMPARE(l[0][5].toString(), QString::fromUtf8(resposta.corpo));
        QTEST(l[0][6].toString(), "mensagem");
        for (const QVariant &v : l[0])
            QVERIFY(!v.toString().contains(QStringLiteral("tok-red")));
    }

    // Nothing goes out for a record the carcass row cannot be built for, nor for a body
    // without its slaughter time.
    void carcacaRedsoftSemEnvio()
    {
        redsoft();
        classificado(false);
        classificacao::EnviaCarcacaRedsoft(1001, 201); // the property has no postal code
        // A record that cannot be built leaves no log row either; it is passed over without a
        // message to the service.
        QVERIFY(logRedsoft().isEmpty());

        tRedsoftFireDacAPI api(Global_Library->DBXConnection);
        QString retorno;
        // Calls the API class directly with a body that lacks the slaughter time. The check
        // happens before sending, and the reason comes back in the carcass's status.
        const TCarcaca c = api.criarNovaCarcaca(QStringLiteral("37"), QStringLiteral("{\"sequence\":37}"), retorno);
        QCOMPARE(c.sequencia, QStringLiteral("37"));
        QCOMPARE(c.status, QStringLiteral("JSON de Envio sem o campo \"slaughter_datetime\"."));
        // Counts requests from both attempts, the record without postal code and the incomplete
        // body.
        QCOMPARE(eco->em("/redsoft/carcacas").size(), 0);
    }

    // A save on the form with Redsoft configured sends the new carcass after the commit; a
    // Redsoft that does not answer leaves the save confirmed.
    void gravacaoEnviaCarcaca_data()
    {
        QTest::addColumn<Resposta>("resposta");
        QTest::addColumn<QString>("situacao");
        QTest::newRow("aceita") << Resposta::json("{\"sequence\":2}", 201) << "Executada";
        QTest::newRow("fora do ar") << Resposta::json("{}", 503) << "Falha";
    }
    void gravacaoEnviaCarcaca()
    {
        QFETCH(Resposta, resposta);
        redsoft();
        fx->tdb->exec(QStringLiteral("UPDATE DRAVO_PEC.PARAMETROS SET UTILIZA_END_CLASS_FINAL = 0"));
        // The slaughter time has to be present for a body to be built. It is the current time, so
        // the test compares the beginning of the body up to the "T" and no further.
        fx->tdb->exec(QStringLiteral("UPDATE DRAVO_PEC.REGISTRO_ABATE SET DATA_IDENTIFICACAO = SYSDATE WHERE ID_REGISTRO_ABATE = 1002"));
        eco->roteiro("/redsoft/carcacas", {resposta});
        ::abreForm(form, EsperaForm::Exposta);
        form->EditCracha->setFocus();
        // Drops what was recorded while the form opened, so a failure message printed below
        // belongs to the save.
        fx->dialogos->clear();
        // Connected before the badge goes in: the save runs to its end inside the packet call, and
        // the signal is counted right after it without waiting.
        QSignalSpy fim(form.get(), &TF_ClassificacaoFinal::gravacaoConcluida);
        form->DataPacketLeitorPacket(QStringLiteral("0002") + QDate::currentDate().toString(QStringLiteral("ddMMyyyy")));
        QCOMPARE(fim.count(), 1);
        // The signal's argument says whether the save was confirmed. It must be true for the 503
        // row as well, since the carcass is sent after the commit.
        QVERIFY2(fim.first().first().toBool(), qPrintable(fx->mensagens().join(QLatin1Char('|'))));

        const auto envios = eco->em("/redsoft/carcacas");
        QCOMPARE(envios.size(), 1);
        QVERIFY2(envios[0].corpo.startsWith("{\"sequence\":2,\"slaughter_datetime\":\"" +
                                            QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")).toLatin1() + 'T'),
                 envios[0].corpo.constData());
        const auto l = logRedsoft();
        QCOMPARE(l.size(), 1);
        // The failed send shows up here, in the log, and not in the result of the save.
        QTEST(l[0][3].toString(), "situacao");
        QVERIFY(form->EditCracha->text().isEmpty()); // the form is reset for the next carcass
    }

    // A mute ECOTRACE (it takes the connection and never answers): while its attempts run the
    // form says what it waits on; afterwards the line is gone, the classification stays
    // committed and the form is ready for the next badge. The attempts stay bounded.
    void ecotraceMudo()
    {
        fx->tdb->exec(QStringLiteral("UPDATE DRAVO_PEC.PARAMETROS SET UTILIZA_END_CLASS_FINAL = 0"));
        // The silence is on the authentication, the first step, so the classification itself
        // should never reach the double.
        eco->roteiro("/Ecotrace/Autenticacao", {Resposta::nenhuma()});
        ::abreForm(form, EsperaForm::Exposta);
        form->EditCracha->setFocus();
        QStringList linhas;
        // Runs as each request arrives, which is while the form is still waiting, and notes the
        // path with the text visible at that moment. A hidden label leaves the text empty and
        // fails the comparison below.
        eco->aoReceber = [&](const RequisicaoRecebida &r) {
            linhas << QString::fromUtf8(r.caminho) + QLatin1Char(' ') +
                          (form->lblAguardaServico->isVisible() ? form->lblAguardaServico->text() : QString());
        };
        QSignalSpy fim(form.get(), &TF_ClassificacaoFinal::gravacaoConcluida);
        form->DataPacketLeitorPacket(QStringLiteral("0002") + QDate::currentDate().toString(QStringLiteral("ddMMyyyy")));
        // The callback refers to local variables of this test, while the double lives until
        // cleanup, so it is removed before they go out of scope.
        eco->aoReceber = nullptr;
        QCOMPARE(fim.count(), 1);
        QVERIFY(fim.first().first().toBool());
        QVERIFY(!linhas.isEmpty());
        // The exact number of attempts is left open; six is the ceiling, so retries cannot hold
        // the station indefinitely.
        QVERIFY2(linhas.size() <= 6, qPrintable(linhas.join(QLatin1Char('|'))));
        // Every noted line must match in full. That covers the waiting text and also shows that no
        // other service path was called.
        for (const QString &l : std::as_const(linhas))
            QCOMPARE(l, QStringLiteral("/Ecotrace/Autenticacao Aguardando o ECOTRACE: envio da classificação..."));
        QVERIFY(!form->lblAguardaServico->isVisible());
        QCOMPARE(fx->tdb->scalar(QStringLiteral("SELECT CLASSIFICADO FROM DRAVO_PEC.REGISTRO_ABATE WHERE ID_REGISTRO_ABATE = 1002"))
                     .toInt(),
                 1);
        QVERIFY(form->EditCracha->text().isEmpty());
    }

    // A badge read while the station waits on the operator (a message) or on a slow outside
    // service is classified as soon as the station is free, after the one before it, without
    // waiting for another scan.
    void leituraDuranteEspera_data()
    {
        QTest::addColumn<bool>("duranteServico"); // else during a message
        QTest::addColumn<QString>("primeiro");
        QTest::addColumn<QString>("segundo");
        QTest::addColumn<QStringList>("eventos");
        // Badge 9999 has no record, so it produces a message. Badge 0002 is read while that
        // message is open and must be saved after it.
        QTest::newRow("mensagem") << false << "9999" << "0002"
                                  << QStringList{"mensagem: Crachá inexistente ou Já foi Lido ! ", "gravada 0002"};
        QTest::newRow("servico lento") << true << "0002" << "0003" << QStringList{"gravada 0002", "gravada 0003"};
    }
    void leituraDuranteEspera()
    {
        QFETCH(bool, duranteServico);
        QFETCH(QString, primeiro);
        QFETCH(QString, segundo);
        QFETCH(QStringList, eventos);
        PtyPair pty;
        QVERIFY(pty.ok());
        QFile mapa(fx->dir.filePath(QStringLiteral("dravo-io.ini")));
        // Appends to the fixture's map, keeping its entries, and closes the file before the form
        // opens the port through COM5.
        QVERIFY(mapa.open(QIODevice::Append));
        mapa.write(QStringLiteral("[serial]\nCOM5=%1\n").arg(pty.slave()).toUtf8());
        mapa.close();
        fx->tdb->exec(QStringLiteral("UPDATE DRAVO_PCP.PARAMETRO_BALANCA SET TIPO_LEITOR = 'S' WHERE ID_PARAMETRO_BALANCA = 2"));
        redsoft();
        fx->tdb->exec(QStringLiteral("UPDATE DRAVO_PEC.PARAMETROS SET UTILIZA_END_CLASS_FINAL = 0"));
        // Every record gets a time because two different badges are saved, and with "servico
        // lento" the first save must really reach Redsoft for the wait to occur.
        fx->tdb->exec(QStringLiteral("UPDATE DRAVO_PEC.REGISTRO_ABATE SET DATA_IDENTIFICACAO = SYSDATE"));
        eco->roteiro("/redsoft/carcacas", {Resposta::json("{\"sequence\":2}", 201)});
        ::abreForm(form, EsperaForm::Exposta);
        QVERIFY(form->ComPortLeitor->isOpen());

        QStringList vistos;
        bool esperando = false, segundoLido = false;
        QElapsedTimer livre;
        // The second badge comes while the station waits; the wait lasts until the port has read it.
        auto segundaLeitura = [&] {
            // Guards against a second run: the carcass of the second badge calls the same path and
            // would send the badge again. The flag is set before any event is processed, so a
            // nested call stops here too.
            if (segundoLido)
                return;
            segundoLido = true;
            esperando = true;
            pty.write((segundo + QDate::currentDate().toString(QStringLiteral("ddMMyyyy")) + QLatin1Char('\r')).toLatin1());
            QDeadlineTimer limite(15000);
            // Keeps the event loop turning so that the port can read the badge. It ends when the
            // packet is pending, that is, received but not yet handled, or after 15 seconds.
            while (form->DataPacketLeitor->pendingPackets() == 0 && !limite.hasExpired())
                QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
            esperando = false;
            // The clock starts when the wait is over, so the logged time is how long the second
            // badge still took.
            livre.start();
        };
        // Notes each finished save with its badge. A save that ran inside the wait gets an extra
        // suffix, and an unconfirmed one gets another, so either would break the final comparison.
        connect(form.get(), &TF_ClassificacaoFinal::gravacaoConcluida, this, [&](bool confirmada) {
            vistos << QStringLiteral("gravada ") + AcessoTesteClassificacao::estado(*form).vCracha + (confirmada ? QString() : QStringLiteral(" (não)")) +
                          (esperando ? QStringLiteral(" durante a espera") : QString());
        });
        // Takes over the dialogs and keeps the previous handler so that it can be put back. In the
        // message case the second badge is read before this returns, while the form still
        // considers the message open.
        const ui::Dialogs::Answerer roteiro = ui::Dialogs::setAnswerer([&](const ui::DialogRequest &r) {
            vistos << QStringLiteral("mensagem: ") + r.text;
            if (!duranteServico)
                segundaLeitura();
            return ui::Answer{};
        });
        // In the slow-service case the wait happens inside the double's callback: Redsoft's answer
        // is held back until the second badge has been received.
        if (duranteServico)
            eco->aoReceber = [&](const RequisicaoRecebida &r) {
                if (r.caminho == "/redsoft/carcacas")
                    segundaLeitura();
            };
        QVERIFY(pty.write((primeiro + QDate::currentDate().toString(QStringLiteral("ddMMyyyy")) + QLatin1Char('\r')).toLatin1()));
        // Waits for as many events as expected, up to 30 seconds. No further scan is sent, so the
        // second save has to start by itself.
        QTRY_COMPARE_WITH_TIMEOUT(vistos.size(), eventos.size(), 30000);
        const qint64 depois = livre.elapsed();
        // Both handlers refer to local variables, so they are undone before the checks that may
        // leave the test.
        ui::Dialogs::setAnswerer(roteiro);
        eco->aoReceber = nullptr;
        // Order matters as much as content: the message or the first save has to come before the
        // second save.
        QCOMPARE(vistos, eventos);
        qInfo() << "segunda leitura classificada" << depois << "ms depois de o posto ficar livre";
        QCOMPARE(form->DataPacketLeitor->pendingPackets(), 0);
    }

    // The grading's answer presets the quality or refuses the identification.
    void qualidadeAutomatica_data()
    {
        QTest::addColumn<QVariant>("api");
        QTest::addColumn<QVariant>("padrao");
        QTest::addColumn<Resposta>("resposta");
        QTest::addColumn<bool>("cancela");
        QTest::addColumn<QString>("mensagem");
        QTest::addColumn<QString>("qualidade");
        QTest::addColumn<QString>("nota"); // what the form shows the operator, besides a message
        // Common beginning of the failure messages. The cases append their own ending, with or
        // without a space before "Erro", exactly as the form shows it.
        const QString falha = QStringLiteral("Atenção! Falha ao obter a Qualidade Automática! Verifique a integração 2 - "
                                             "CLASSIFICACAO IA");
        // The answer is matched by gradingId: 2 leads to the registered quality PREMIUM, not to
        // the name "P" that the service sends.
        QTest::newRow("qualidade da classificação")
            << QVariant(2) << QVariant() << Resposta::json("{\"code\":false,\"data\":{\"gradingId\":2,\"gradingName\":\"P\"}}")
            << false << QString() << "PREMIUM" << QString();
        // The service answered properly, but no registered quality matches 9. The default is not
        // used, and the identification is refused.
        QTest::newRow("classificação sem qualidade")
            << QVariant(2) << QVariant() << Resposta::json("{\"code\":false,\"data\":{\"gradingId\":9,\"gradingName\":\"EXTRA\"}}")
            << true << "Atenção! Qualidade da carcaça não localizada! 9 - EXTRA" << QString() << QString();
        // "code" true means an error here. The service's own text is quoted after the common
        // beginning.
        QTest::newRow("erro do serviço") << QVariant(2) << QVariant()
                                         << Resposta::json("{\"code\":true,\"message\":\"sem imagem\"}") << true
                                         << falha + " Erro: sem imagem" << QString() << QString();
        QTest::newRow("sem bloco data") << QVariant(2) << QVariant() << Resposta::json("{\"code\":false}") << true
                                        << falha + "Erro: Bloco Data não encontrado." << QString() << QString();
        const QString padrao = QStringLiteral("qualidade padrão (serviço sem resposta)");
        // With a default quality set, an unavailable service does not stop the carcass: quality 1,
        // PADRAO, is used without a dialog, and a note on the form tells the operator where it
        // came from.
        QTest::newRow("fora do ar, com padrão") << QVariant(2) << QVariant(1) << Resposta::json("{}", 503) << false
                                                << QString() << "PADRAO" << padrao;
        // A mute service costs the carcass a few seconds, then the default shows as such.
        QTest::newRow("mudo, com padrão") << QVariant(2) << QVariant(1) << Resposta::nenhuma() << false << QString()
                                          << "PADRAO" << padrao;
        // Without a default there is nothing to fall back on. The 503 answer is treated as an
        // empty return and the identification is refused.
        QTest::newRow("fora do ar, sem padrão") << QVariant(2) << QVariant() << Resposta::json("{}", 503) << true
                                                << falha + "Erro: Retorno vazio." << QString() << QString();
        // A missing configuration warns the operator but does not cancel, unlike the failures
        // above, and no quality is preset.
        QTest::newRow("sem api") << QVariant() << QVariant() << Resposta::json("{}") << false
                                 << "Atenção! Api Classificação Automatizada 2.0 não informada nos Parâmetros de "
                                    "Matéria-Prima - Aba Abate - Rastreabilidade - Ponto de Controle"
                                 << QString() << QString();
    }
    void qualidadeAutomatica()
    {
        QFETCH(QVariant, api);
        QFETCH(QVariant, padrao);
        QFETCH(Resposta, resposta);
        QFETCH(bool, cancela);
        QFETCH(QString, mensagem);
        QFETCH(QString, qualidade);
        QFETCH(QString, nota);
        // The empty variants reach the database as nulls, meaning no service or no default.
        // Written before the form opens.
        fx->tdb->exec(QStringLiteral("UPDATE DRAVO_PEC.PARAMETROS SET ID_API_CLASS_AUTO_CARCACA = :a, ID_QUALIDADE_CARCACA_IA = :p"),
                      {{QStringLiteral("A"), api}, {QStringLiteral("P"), padrao}});
        eco->roteiro("/ia/sequencia", {resposta});
        ::abreForm(form, EsperaForm::Exposta);
        fx->dialogos->clear();
        bool cancelou = false;
        QElapsedTimer relogio;
        relogio.start();
        // A refusal arrives as SilentAbort, which unwinds the identification after the message has
        // been shown. Any other exception is not caught here and fails the test.
        try {
            classificacao::ConsultaQualidadeAutomatica(*form, QStringLiteral("0001"), 2, QDate(2024, 3, 15));
        } catch (const ui::SilentAbort &) {
            cancelou = true;
        }
        // An upper limit that matters for the mute service: its attempts have to give up and let
        // the default in.
        QVERIFY2(relogio.elapsed() < 20000, qPrintable(QString::number(relogio.elapsed())));
        QCOMPARE(cancelou, cancela);
        QCOMPARE(form->lblAguardaServico->isVisible() ? form->lblAguardaServico->text() : QString(), nota);
        QCOMPARE(fx->mensagens(), mensagem.isEmpty() ? QStringList() : QStringList{mensagem});
        if (!qualidade.isEmpty())
            QCOMPARE(form->DBEditQualidade->text(), qualidade);
        // After a refusal the quality dataset must be closed, so that no earlier quality remains
        // on the form.
        if (cancela)
            QVERIFY(!form->cds_Qualidade->active());
        // The request must carry the badge as read, the side and the date in ISO form. The first
        // request is inspected because a failing service may be tried more than once.
        if (api.isValid() && !api.isNull())
            QCOMPARE(eco->em("/ia/sequencia").first().query, QByteArray("sequenceNr=0001&sideNr=2&slaughterDt=2024-03-15"));
    }
};

// Provides the QApplication the form needs.
QTEST_MAIN(TstClassificacaoServicos)
#include "tst_classificacao_servicos.moc"
