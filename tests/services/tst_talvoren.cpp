/*
 * Runs the Talvoren client against a scripted HTTP service and a test database, checking the bytes
 * sent, the result returned and the log row written. The data set up by init decides how a call
 * behaves: the lot leads to its purchase order, the order to a production line, and the line to
 * sending, logging offline or doing nothing. A refused reply is first logged and then raised as
 * EIntegracao, so the tests can look at the row after catching the exception. The resolver test
 * builds on this by repeating a call from its logged row.
 */
#include "Fixture.h"
#include "services/EIntegracao.h"
#include "services/U_TalvorenAPI.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

class TstTalvoren : public QObject {
    Q_OBJECT
    Fixture f;

    // Joins with CRLF and adds none after the last line, which is how the client lays out its
    // JSON. Expected bodies can then be written line by line and compared exactly.
    QByteArray crlf(const QStringList &linhas) { return linhas.join("\r\n").toUtf8(); }

    // Scripts the weighing path alone; tests that use the schedule or receipt paths script those
    // themselves. The resolver test calls it a second time to change the answer between two
    // requests.
    void responder(const Resposta &r) { f.servico->roteiro("/api/pesagem", {r}); }

private Q_SLOTS:
    void init()
    {
        f.abrir();
        // Inserted after the fixture is open, since the URL belongs to the running server. User
        // and password come back in the Basic header checked by corpoPesagens.
        f.tdb->exec("INSERT INTO DRAVO_MAT.INTEGRACAO_API (ID_INTEGRACAO_API, NOME, URL, USUARIO, SENHA) "
                    "VALUES (3, 'TALVORENAPI', :u, 'usuario', 'segredo')",
                    {{"U", f.servico->url()}});
        // The log refers to a resource by this id: entrada expects 301 for weighings, and the
        // resolver test inserts a row under 302 for the schedule.
        f.tdb->exec("INSERT INTO DRAVO_MAT.INTEGRACAO_RECURSO VALUES (301, 3, 'PesagemAbate', '/api/pesagem')");
        f.tdb->exec("INSERT INTO DRAVO_MAT.INTEGRACAO_RECURSO VALUES (302, 3, 'EscalaAbate', '/api/escala')");
        f.tdb->exec("INSERT INTO DRAVO_MAT.INTEGRACAO_RECURSO VALUES (303, 3, 'Recebimento', '/api/recebimento')");
        // Line 1 online, line 2 not integrated, line 3 offline; all slaughter on one day.
        f.tdb->exec("INSERT INTO DRAVO_PCP.LINHA_PRODUCAO (ID_LINHA_PRODUCAO, DESCRICAO, UTILIZA_INTEG_API_TALVOREN, MODO_OPERACAO_INTEGRACAO) VALUES (1, 'L1', 1, 0)");
        f.tdb->exec("INSERT INTO DRAVO_PCP.LINHA_PRODUCAO (ID_LINHA_PRODUCAO, DESCRICAO, UTILIZA_INTEG_API_TALVOREN, MODO_OPERACAO_INTEGRACAO) VALUES (2, 'L2', 0, 0)");
        f.tdb->exec("INSERT INTO DRAVO_PCP.LINHA_PRODUCAO (ID_LINHA_PRODUCAO, DESCRICAO, UTILIZA_INTEG_API_TALVOREN, MODO_OPERACAO_INTEGRACAO) VALUES (3, 'L3', 1, 1)");
        f.tdb->exec("INSERT INTO DRAVO_PCP.TALVORENAPI_CONTINGENCIA VALUES (6, 1, NULL, :d)",
                    {{"D", QDateTime(QDate(2024, 3, 1), QTime(0, 0))}});
        f.tdb->exec("INSERT INTO DRAVO_PCP.TALVORENAPI_CONTINGENCIA VALUES (7, 1, NULL, NULL)");
        const QDateTime dia(QDate(2024, 3, 15), QTime(0, 0));
        // Each line gets one order and one lot, with ids derived from its number. For i = 1 that
        // is order 10, integration id 5001 and lot 100; for i = 3, order 30, 5003 and lot 300. A
        // test picks a line's behaviour by picking the lot.
        for (int i = 1; i <= 3; ++i) {
            f.tdb->exec("INSERT INTO DRAVO_PEC.ORDEM_COMPRA_GADO (ID_ORDEM_COMPRA_GADO, CODIGO_EMPRESA, ID_LINHA_PRODUCAO, "
                        "ID_ORDEM_COMPRA_INTEGRACAO, DATA_ABATE) VALUES (:o, 1, :l, :oi, :d)",
                        {{"O", i * 10}, {"L", i}, {"OI", 5000 + i}, {"D", dia}});
            f.tdb->exec("INSERT INTO DRAVO_PEC.LOTE_ABATE (ID_LOTE_ABATE, CODIGO_EMPRESA, ID_ORDEM_COMPRA_GADO, DATA, "
                        "SEQUENCIA, NUMERO_LOTE, DATA_ENCERRAMENTO, USUARIO_ENCERRAMENTO) "
                        "VALUES (:id, 1, :o, :d, :s, :n, :d, 'OPERADOR')",
                        {{"ID", i * 100}, {"O", i * 10}, {"D", dia}, {"S", i}, {"N", QString("L%1").arg(i)}});
        }
        // Chosen for the JSON writer: the quotes in the terminal name must be escaped, the accent
        // must survive as UTF-8, and the whole number 250 must still be written as 250.0.
        f.tdb->exec("INSERT INTO DRAVO_PEC.CARCACA_PESAGEM (ID_CARCACA_PESAGEM, CARCACA1, CARCACA2, PESO1, PESO2, "
                    "ID_LOTE_ABATE, ORIGEM, NOME_TERMINAL) VALUES (1, 1, 2, 251.4, 250, 100, 'B', 'Balança \"1\"')");
        // The columns left out here stay null and must be missing from the body, whereas a tare of
        // 0 is a value and must be sent as 0.0.
        f.tdb->exec("INSERT INTO DRAVO_PEC.CARCACA_PESAGEM (ID_CARCACA_PESAGEM, CARCACA1, PESO1, ID_LOTE_ABATE, TARA) "
                    "VALUES (2, 3, 180.25, 100, 0)");
    }
    void cleanup() { f.fechar(); }

    void entrada_data()
    {
        QTest::addColumn<double>("lote");
        QTest::addColumn<int>("requisicoes");
        QTest::addColumn<QStringList>("situacoes");
        // Shows the three ways through the client: a line without integration leaves no trace, an
        // offline line logs without sending, and an online line sends and logs.
        QTest::newRow("linha sem integração") << 200.0 << 0 << QStringList{};
        QTest::newRow("offline") << 300.0 << 0 << QStringList{"Offline"};
        QTest::newRow("online") << 100.0 << 1 << QStringList{"Executada"};
    }
    void entrada()
    {
        QFETCH(double, lote);
        QFETCH(int, requisicoes);
        QFETCH(QStringList, situacoes);
        // Scripted for the rows without a request too. A request sent by mistake would get a good
        // answer and then show up in the count below.
        responder(Resposta::json("{\"result\":1,\"status\":\"gravado\"}"));
        tTalvorenApi api(f.base.get());
        const TResultado r = api.integrarPesagensAbate(lote, QDate(2024, 3, 15), tOperacao::tInsere);
        QCOMPARE(f.servico->recebidas.size(), requisicoes);
        QCOMPARE(f.situacoes(), situacoes);
        // value(0) gives an empty string for an empty list, so the line without integration is
        // covered without a separate case.
        QCOMPARE(r.situacaoIntegracao, situacoes.value(0));
        // Offline counts as a success for the caller, because the operation was logged. The result
        // is false just for the line without integration.
        QCOMPARE(r.result, !situacoes.isEmpty());
        if (!situacoes.isEmpty()) {
            const auto log = f.linhas("SELECT ID_INTEGRACAO_RECURSO, IDENTIFICADOR, CHAVE_CARACTER, JSON_ENVIO, "
                                      "JSON_RETORNO, ID_TALVORENAPI_CONTINGENCIA FROM DRAVO_MAT.INTEGRACAO_LOG", 6);
            QCOMPARE(log[0][0].toInt(), 301);
            QCOMPARE(log[0][1].toString(), QStringLiteral("enviarPesagensAbate (id_lote_abate)"));
            // The lot id is a double but is logged without decimals, "100" rather than "100.0".
            QCOMPARE(log[0][2].toString(), QString::number(lote));
            // Holds for the offline row as well: the full body is kept in the log although nothing
            // was sent.
            QVERIFY(log[0][3].toString().startsWith("{\r\n  \"cnpj\": ["));
            // The stored reply is empty exactly when no request went out.
            QCOMPARE(log[0][4].toString().isEmpty(), requisicoes == 0);
            // The offline row has no contingency; its null column reads as 0.
            QCOMPARE(log[0][5].toInt(), lote == 100.0 ? 7 : 0);
        }
    }

    void corpoPesagens()
    {
        responder(Resposta::json("{\"result\":1,\"status\":\"gravado\"}"));
        tTalvorenApi api(f.base.get());
        api.integrarPesagensAbate(100, QDate(2024, 3, 15), tOperacao::tInsere);
        QCOMPARE(f.servico->recebidas.size(), 1);
        const RequisicaoRecebida &req = f.servico->recebidas[0];
        // An insertion goes out as PUT; exclusoes shows that a deletion uses POST on the same
        // path.
        QCOMPARE(req.metodo, QByteArray("PUT"));
        QCOMPARE(req.caminho, QByteArray("/api/pesagem"));
        QCOMPARE(req.cabecalho("Authorization"), "Basic " + QByteArray("usuario:segredo").toBase64());
        QCOMPARE(req.cabecalho("Content-Type"), QByteArray("application/json"));
        // The exact layout is part of the check: member order, two-space indent, ids without
        // decimals, weights with at least one, and dates as year-month-day with a time. The second
        // weighing has fewer members because its null columns are skipped.
        const QByteArray esperado = crlf({
            "{",
            "  \"cnpj\": [",
            "    {",
            "      \"cnpj\": \"12345678000190\"",
            "    }",
            "  ],",
            "  \"lote_abate\": [",
            "    {",
            "      \"id_ordem_compra_integracao\": 5001,",
            "      \"id_lote_abate\": 100,",
            "      \"data_encerramento\": \"2024-03-15 00:00:00\",",
            "      \"usuario_encerramento\": \"OPERADOR\"",
            "    }",
            "  ],",
            "  \"carcaca_pesagem\": [",
            "    {",
            "      \"id_carcaca_pesagem\": 1,",
            "      \"carcaca1\": 1,",
            "      \"carcaca2\": 2,",
            "      \"peso1\": 251.4,",
            "      \"peso2\": 250.0,",
            "      \"id_lote_abate\": 100,",
            "      \"origem\": \"B\",",
            "      \"nome_terminal\": \"Balança \\\"1\\\"\"",
            "    },",
            "    {",
            "      \"id_carcaca_pesagem\": 2,",
            "      \"carcaca1\": 3,",
            "      \"peso1\": 180.25,",
            "      \"id_lote_abate\": 100,",
            "      \"tara\": 0.0",
            "    }",
            "  ]",
            "}",
        });
        // Both sides are turned into QString so that a failure prints readable text with its
        // accents.
        QCOMPARE(QString::fromUtf8(req.corpo), QString::fromUtf8(esperado));
    }

    // The company's tax number goes out as digits only, at most 20 of them.
    void cnpjSoNumeros_data()
    {
        QTest::addColumn<QString>("cgc");
        QTest::addColumn<QVariant>("enviado");
        QTest::newRow("pontuação") << "12.345.678/0001-90" << QVariant("12345678000190");
        QTest::newRow("letras e espaços") << " CNPJ 12 345 678-0001/90 matriz" << QVariant("12345678000190");
        // The input has 22 digits; the first 20 are kept and the final "12" is cut off.
        QTest::newRow("mais de 20 dígitos") << "1234.5678.9012.3456.7890.12" << QVariant("12345678901234567890");
        // With no digits the member is left out. QJsonObject returns an undefined value for a
        // missing member, and its toVariant gives the invalid QVariant expected here.
        QTest::newRow("sem dígitos") << "ISENTO" << QVariant();
    }
    void cnpjSoNumeros()
    {
        QFETCH(QString, cgc);
        QFETCH(QVariant, enviado);
        f.tdb->exec("UPDATE DRAVO_FIS.EMPRESA SET CGC = :c WHERE CODIGO_EMPRESA = 1", {{"C", cgc}});
        responder(Resposta::json("{\"result\":1,\"status\":\"gravado\"}"));
        tTalvorenApi api(f.base.get());
        api.integrarPesagensAbate(100, QDate(2024, 3, 15), tOperacao::tInsere);
        QCOMPARE(f.servico->recebidas.size(), 1);
        const QJsonObject corpo = QJsonDocument::fromJson(f.servico->recebidas[0].corpo).object();
        // The name occurs twice: "cnpj" is an array of rows, and its single row has a member that
        // is also called "cnpj".
        const QJsonObject linha = corpo.value("cnpj").toArray().at(0).toObject();
        QCOMPARE(linha.value("cnpj").toVariant(), enviado);
    }

    void exclusoes()
    {
        f.servico->roteiro("/api/pesagem", {Resposta::json("{\"result\":1,\"status\":\"ok\"}")});
        f.servico->roteiro("/api/escala", {Resposta::json("{\"result\":1,\"status\":\"ok\"}")});
        f.servico->roteiro("/api/recebimento", {Resposta::json("{\"result\":1,\"status\":\"ok\"}")});
        // The schedule follows every line of the day: none offline here.
        f.tdb->exec("UPDATE DRAVO_PCP.LINHA_PRODUCAO SET MODO_OPERACAO_INTEGRACAO = 0");
        tTalvorenApi api(f.base.get());
        // The order of these three calls matters, since the requests and log rows below are
        // checked by index.
        api.integrarPesagensAbate(100, QDate(2024, 3, 15), tOperacao::tDelete);
        api.integrarEscalaAbate(QDate(2024, 3, 15), tOperacao::tDelete);
        api.integrarRecebimentoGado(10, tOperacao::tDelete);
        QCOMPARE(f.servico->recebidas.size(), 3);
        for (const auto &r : f.servico->recebidas)
            QCOMPARE(r.metodo, QByteArray("POST"));
        QCOMPARE(f.servico->recebidas[0].corpo, crlf({"{", "  \"id_lote_abate\": 100", "}"}));
        QCOMPARE(f.servico->recebidas[1].corpo, crlf({"{", "  \"data_abate\": \"2024-03-15 00:00:00\"", "}"}));
        // The receipt is identified to the service by the integration id 5001, although the member
        // is called id_ordem_compra_gado and the call was made with the local id 10. The log keeps
        // the local 10 as its key.
        QCOMPARE(f.servico->recebidas[2].corpo, crlf({"{", "  \"id_ordem_compra_gado\": 5001", "}"}));
        const auto log = f.linhas("SELECT IDENTIFICADOR, CHAVE_CARACTER FROM DRAVO_MAT.INTEGRACAO_LOG "
                                  "ORDER BY ID_INTEGRACAO_LOG", 2);
        QCOMPARE(log[1][0].toString(), QStringLiteral("excluirEscalaAbate (Data Abate)"));
        // The key holds the date as day/month/year, not in the form used in the body. A logged
        // deletion is repeated from this text, so the two formats must not be mixed up.
        QCOMPARE(log[1][1].toString(), QStringLiteral("15/03/2024"));
        QCOMPARE(log[2][1].toString(), QStringLiteral("10"));
    }

    void avaliarRetorno_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("corpo");
        QTest::addColumn<QString>("situacao");
        QTest::addColumn<QString>("mensagem");
        QTest::addColumn<bool>("levanta");
        const QString falha = QStringLiteral("Falha na Execução");
        // Success takes all three: an accepted HTTP status, a result of 1 and a status text. The
        // text then becomes the logged message.
        QTest::newRow("result 1 com status") << 200 << QByteArray("{\"result\":1,\"status\":\"gravado\"}") << "Executada"
                                             << "gravado" << false;
        QTest::newRow("result 0 com status") << 200 << QByteArray("{\"result\":0,\"status\":\"lote inválido\"}") << falha
                                             << QString::fromUtf8("lote inválido") << true;
        // Without a status text there is nothing to show as the message, so the raw body is used
        // and the call fails even though result is 1.
        QTest::newRow("result 1 sem status") << 200 << QByteArray("{\"result\":1}") << falha << "{\"result\":1}" << true;
        // A null result is handled like an unusable reply: the message is the whole body, not the
        // status "x" it contains.
        QTest::newRow("result nulo") << 200 << QByteArray("{\"result\":null,\"status\":\"x\"}") << falha
                                     << "{\"result\":null,\"status\":\"x\"}" << true;
        QTest::newRow("não JSON") << 200 << QByteArray("ok") << falha << "ok" << true;
        // For an HTTP error the message names the resource path and then quotes the body, which
        // need not be JSON.
        QTest::newRow("erro HTTP") << 500 << QByteArray("boom") << falha
                                   << QString::fromUtf8("Erro na requisição /api/pesagem: boom") << true;
    }
    void avaliarRetorno()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, corpo);
        QFETCH(QString, situacao);
        QFETCH(QString, mensagem);
        QFETCH(bool, levanta);
        responder(Resposta::json(corpo, status));
        tTalvorenApi api(f.base.get());
        // Caught by hand because the exception's text is checked as well, and because the accepted
        // row must pass through the same code without throwing.
        bool levantou = false;
        try {
            api.integrarPesagensAbate(100, QDate(2024, 3, 15), tOperacao::tInsere);
        } catch (const EIntegracao &e) {
            levantou = true;
            QCOMPARE(e.message(), mensagem);
        }
        QCOMPARE(levantou, levanta);
        // Read after the call whether it threw or not: each row of the table must leave exactly
        // one log entry, with the same message as the exception.
        const auto log = f.linhas("SELECT SITUACAO, MENSAGEM_RETORNO FROM DRAVO_MAT.INTEGRACAO_LOG", 2);
        QCOMPARE(log.size(), 1);
        QCOMPARE(log[0][0].toString(), situacao);
        QCOMPARE(log[0][1].toString(), mensagem);
    }

    void resolver()
    {
        // The first answer refuses the weighing, so that there is a failed log row to resolve.
        responder(Resposta::json("{\"result\":0,\"status\":\"fora do ar\"}"));
        tTalvorenApi api(f.base.get());
        QVERIFY_THROWS_EXCEPTION(EIntegracao, api.integrarPesagensAbate(100, QDate(2024, 3, 15), tOperacao::tInsere));
        const int idLog = f.tdb->scalar("SELECT MAX(ID_INTEGRACAO_LOG) FROM DRAVO_MAT.INTEGRACAO_LOG").toInt();

        responder(Resposta::json("{\"result\":1,\"status\":\"ok\"}"));
        const TResultado r = api.resolverIntegracao(idLog);
        QVERIFY(r.result);
        QCOMPARE(r.situacaoIntegracao, QStringLiteral("Resolvido"));
        QCOMPARE(f.servico->recebidas.size(), 2);
        // The repeated request must match the first byte for byte.
        QCOMPARE(f.servico->recebidas[1].corpo, f.servico->recebidas[0].corpo);
        // Resolving adds a second row and leaves the failed one as it was, so the history of the
        // attempt is kept.
        QCOMPARE(f.situacoes(), (QStringList{"Falha na Execução", "Resolvido"}));

        // A schedule deletion logged elsewhere, repeated from its date key.
        f.servico->roteiro("/api/escala", {Resposta::json("{\"result\":1,\"status\":\"ok\"}")});
        f.tdb->exec("INSERT INTO DRAVO_MAT.INTEGRACAO_LOG (ID_INTEGRACAO_LOG, ID_INTEGRACAO_RECURSO, IDENTIFICADOR, "
                    "CHAVE_CARACTER, SITUACAO) VALUES (DRAVO_MAT.SEQ_INTEGRACAO_LOG.NEXTVAL, 302, "
                    "'excluirEscalaAbate (Data Abate)', '15/03/2024', 'Offline')");
        QVERIFY(api.resolverIntegracao(f.tdb->scalar("SELECT MAX(ID_INTEGRACAO_LOG) FROM DRAVO_MAT.INTEGRACAO_LOG").toDouble()).result);
        QCOMPARE(f.servico->recebidas.last().caminho, QByteArray("/api/escala"));
        QCOMPARE(f.servico->recebidas.last().corpo, crlf({"{", "  \"data_abate\": \"2024-03-15 00:00:00\"", "}"}));
        QCOMPARE(f.situacoes().last(), QStringLiteral("Resolvido"));

        // After resolving, a normal call logs "Executada" again.
        api.integrarPesagensAbate(100, QDate(2024, 3, 15), tOperacao::tInsere);
        QCOMPARE(f.situacoes().last(), QStringLiteral("Executada"));
    }

    void configuracao()
    {
        // The address has no port, and the client refuses it in its constructor, before an
        // operation is called.
        f.tdb->exec("UPDATE DRAVO_MAT.INTEGRACAO_API SET URL = 'http://talvoren.example/api'");
        try {
            tTalvorenApi api(f.base.get());
            // Reached just when the constructor accepts the address. QFAIL records the failure and
            // returns, so the catch below does not swallow it.
            QFAIL("porta ausente aceita");
        } catch (const EIntegracao &e) {
            QCOMPARE(e.message(), QString::fromUtf8("Porta de comunicação não detectada na url TalvorenAPI\" Por favor verifique"));
        }
        // Without a service row every operation ends silently at the lookup.
        f.tdb->exec("DELETE FROM DRAVO_MAT.INTEGRACAO_API");
        // With no service row the constructor raises nothing; the call then returns a false result
        // and writes no log row, much like a line without integration.
        tTalvorenApi api(f.base.get());
        const TResultado r = api.integrarPesagensAbate(100, QDate(2024, 3, 15), tOperacao::tInsere);
        QVERIFY(!r.result);
        QCOMPARE(f.situacoes().size(), 0);
        // A resource missing while the service exists is an error.
        f.tdb->exec("INSERT INTO DRAVO_MAT.INTEGRACAO_API (ID_INTEGRACAO_API, NOME, URL) VALUES (3, 'TALVORENAPI', :u)",
                    {{"U", f.servico->url()}});
        f.tdb->exec("DELETE FROM DRAVO_MAT.INTEGRACAO_RECURSO WHERE NOME_RECURSO = 'Recebimento'");
        // A new client is built because the earlier one was created while the service row was
        // missing.
        tTalvorenApi api2(f.base.get());
        try {
            api2.integrarRecebimentoGado(10, tOperacao::tInsere);
            QFAIL("recurso ausente aceito");
        } catch (const EIntegracao &e) {
            // The text is compared in full, so its wording has to be kept identical to the
            // client's.
            QCOMPARE(e.message(), QString::fromUtf8("Recurso Recebimento não parametrizado na TalvorenAPI! Por forvor verifique"));
        }
        f.tdb->exec("UPDATE DRAVO_PEC.ORDEM_COMPRA_GADO SET ID_ORDEM_COMPRA_INTEGRACAO = NULL WHERE ID_ORDEM_COMPRA_GADO = 10");
        QVERIFY_THROWS_EXCEPTION(EIntegracao, api2.integrarRecebimentoGado(10, tOperacao::tInsere));
    }
};

// Unlike the Redsoft tests, this main creates the application type that matches the Qt modules
// linked, a GUI one if those are present.
QTEST_MAIN(TstTalvoren)
#include "tst_talvoren.moc"
