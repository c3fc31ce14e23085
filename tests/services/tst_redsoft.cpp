/*
 * Runs the Redsoft client against a scripted HTTP service and a test database, then checks three
 * things side by side: the request sent, the values handed back to the caller and the row left in
 * INTEGRACAO_LOG. Before each test and each data row, init opens the fixture and inserts a service
 * row pointing at the scripted server, with its resources. A test must script the reply for a path
 * before it calls the client. The table-driven tests for requests and outcomes go through chamar,
 * whose fixed inputs reappear in the expected paths, keys and carcass fields. The parser test at
 * the end needs neither a request nor a log row.
 */
#include "Fixture.h"
#include "services/EIntegracao.h"
#include "services/U_RedsoftAPI.h"

#include <QTcpServer>
#include <QtTest>

// Lets a Resposta travel inside a QVariant, which addColumn and QFETCH need for the reply columns.
// The macro specialises a Qt template, so it has to stay outside the anonymous namespace and above
// its first use.
Q_DECLARE_METATYPE(Resposta)

namespace {

// One operation of the client by name, with the inputs every test uses.
TCarcaca chamar(tRedsoftAPI &api, const QString &operacao, const QString &corpo, QString &retorno)
{
    // The literals here are half of each expectation: sequence 15, date 2026-12-17, band 2, lot L7
    // and sequence 99 turn up again in the data tables as paths, log keys and carcass fields.
    // Change one and the tables must follow.
    if (operacao == QLatin1String("criarNovaCarcaca"))
        return api.criarNovaCarcaca(QStringLiteral("15"), corpo, retorno);
    if (operacao == QLatin1String("atualizaPesoCarcaca"))
        return api.atualizaPesoCarcaca(QStringLiteral("15"), QStringLiteral("2026-12-17"), QStringLiteral("2"), corpo, retorno);
    if (operacao == QLatin1String("atualizaPesoLote"))
        return api.atualizaPesoLote(QStringLiteral("L7"), QStringLiteral("2026-12-17"), corpo, retorno);
    if (operacao == QLatin1String("atualizaTipificacao"))
        return api.atualizaTipificacao(QStringLiteral("99"), corpo, retorno);
    if (operacao == QLatin1String("buscaTipificacaoCarcaca"))
        return api.buscaTipificacaoCarcaca(QStringLiteral("15"), QStringLiteral("2026-12-17"), corpo, retorno);
    // The fallback takes whatever name was not matched above, a misspelt one included, so a new
    // operation needs its own branch before this line.
    return api.buscaTipificacaoLote(QStringLiteral("L7"), QStringLiteral("2026-12-17"), corpo, retorno);
}

// Sets an environment variable for the length of a scope. QCOMPARE and QVERIFY leave a test by
// returning, so the destructor is what removes the variable when a check fails. It unsets the
// variable and does not bring back an earlier value.
struct EnvTemporario {
    QByteArray nome;
    EnvTemporario(const char *n, const QByteArray &v) : nome(n) { qputenv(n, v); }
    ~EnvTemporario() { qunsetenv(nome.constData()); }
};

} // namespace

// Qt Test uses one object of this class for the whole run, so f is shared by the tests and it is
// init and cleanup that separate them. The tests count log rows and requests from zero, which
// relies on abrir giving each data row a fresh start.
class TstRedsoft : public QObject {
    Q_OBJECT
    Fixture f;

    QList<QVariantList> log()
    {
        // Callers read these columns by position, from 0 for the resource to 7 for the
        // contingency, so a new column belongs at the end and the count of 8 has to grow with it.
        // Ordering by the log id makes l[0] the oldest row.
        return f.linhas("SELECT ID_INTEGRACAO_RECURSO, IDENTIFICADOR, CHAVE_CARACTER, SITUACAO, JSON_ENVIO, JSON_RETORNO,"
                        " MENSAGEM_RETORNO, ID_TALVORENAPI_CONTINGENCIA FROM DRAVO_MAT.INTEGRACAO_LOG"
                        " ORDER BY ID_INTEGRACAO_LOG",
                        8);
    }

private Q_SLOTS:
    void init()
    {
        f.abrir();
        // The fixture must be open by now, because the URL is that of the running server. The
        // token is the one requisicoes expects in X-API-KEY, and user, password and domain form
        // the login body checked in autenticacao.
        f.tdb->exec("INSERT INTO DRAVO_MAT.INTEGRACAO_API (ID_INTEGRACAO_API, NOME, URL, USUARIO, SENHA, DOMINIO, TOKEN) "
                    "VALUES (5, 'Redsoft', :u, 'red@frigorifico.example', 'p4ss-secreta', 'frigorifico', 'tok-abc')",
                    {{"U", f.servico->url()}});
        // Two entries are deliberately uneven. "/lotes/peso/" ends in a slash, yet the expected
        // path is "/lotes/peso/2026-12-17/L7" with no doubled slash. The authentication name has
        // blanks around it, yet autenticacao expects its resource to be found.
        const QList<QPair<QString, QString>> recursos{{"cria_nova_carcaca", "/carcacas"},
                                                      {"atualiza_peso_carcaca", "/carcacas/peso"},
                                                      {"atualiza_peso_lote", "/lotes/peso/"},
                                                      {"atualiza_tipificacao", "/tipificacao"},
                                                      {"busca_tipificacao_carcaca", "/tipificacao/carcaca"},
                                                      {"busca_tipificacao_lote", "/tipificacao/lote"},
                                                      {" Autenticacao ", "/auth"}};
        // Incremented before use, so the list order fixes the ids: cria_nova_carcaca gets 51,
        // busca_tipificacao_lote 56 and the authentication 57. The tests compare these numbers
        // with the log, so new resources go at the end of the list.
        int id = 50;
        for (const auto &r : recursos)
            f.tdb->exec("INSERT INTO DRAVO_MAT.INTEGRACAO_RECURSO VALUES (:id, 5, :n, :sp)",
                        {{"ID", ++id}, {"N", r.first}, {"SP", r.second}});
    }
    void cleanup() { f.fechar(); }

    // What goes on the wire for each operation, and its log row when the service accepts it.
    void requisicoes_data()
    {
        // Values in a row are matched to columns by position and must have the column's exact
        // type. That is why byte columns get an explicit QByteArray, while a plain literal is
        // stored as a QString.
        QTest::addColumn<QString>("operacao");
        QTest::addColumn<QByteArray>("corpo");
        QTest::addColumn<QByteArray>("metodo");
        QTest::addColumn<QByteArray>("caminho");
        QTest::addColumn<Resposta>("resposta");
        QTest::addColumn<int>("recurso");
        QTest::addColumn<QString>("identificador");
        QTest::addColumn<QString>("chave");
        QTest::addColumn<QStringList>("carcaca"); // sequencia, lote, data_abate, banda

        const QByteArray peso = "{\"weight\":251.4}";
        // The reply's sequence replaces the one sent: 15 goes out, 1015 comes back in the carcass.
        // The log's identifier and key keep the 15. The slaughter date is the text of
        // laughter_datetime, time included.
        QTest::newRow("criarNovaCarcaca") << "criarNovaCarcaca" << QByteArray("{\"sequence\":15,\"band\":1}") << QByteArray("POST")
                                          << QByteArray("/carcacas")
                                          << Resposta::json("{\"sequence\":1015,\"laughter_datetime\":\"2026-12-17T08:00:00\"}", 201)
                                          << 51 << "Carcaça - 15" << "15"
                                          << QStringList{"1015", "", "2026-12-17T08:00:00", ""};
        // The band goes into the path and the identifier ("15-2") but not into the key, which
        // stops at "2026-12-17/15". An empty body with status 200 is enough for success.
        QTest::newRow("atualizaPesoCarcaca") << "atualizaPesoCarcaca" << peso << QByteArray("PUT")
                                             << QByteArray("/carcacas/peso/2026-12-17/15/2") << Resposta::json("", 200) << 52
                                             << "Carcaça: 2026-12-17/15-2" << "2026-12-17/15"
                                             << QStringList{"15", "", "2026-12-17", "2"};
        // The body "ok" is not JSON and still counts as success, so a weight update must not
        // depend on parsing an accepted reply. With a lot there is no sequence to return, and the
        // lot field is filled instead.
        QTest::newRow("atualizaPesoLote") << "atualizaPesoLote" << peso << QByteArray("PUT")
                                          << QByteArray("/lotes/peso/2026-12-17/L7") << Resposta::json("ok", 201) << 53
                                          << "Carcaça - L7" << "L7" << QStringList{"", "L7", "2026-12-17", ""};
        // This path carries the sequence alone, and the carcass comes back without a date because
        // the operation never receives one.
        QTest::newRow("atualizaTipificacao") << "atualizaTipificacao" << QByteArray("{\"conformation\":3}")
                                             << QByteArray("PUT") << QByteArray("/tipificacao/99") << Resposta::json("{}", 200)
                                             << 54 << "Carcaça - 99" << "99" << QStringList{"99", "", "", ""};
        QTest::newRow("buscaTipificacaoCarcaca") << "buscaTipificacaoCarcaca" << QByteArray() << QByteArray("GET")
                                                 << QByteArray("/tipificacao/carcaca/2026-12-17/15")
                                                 << Resposta::json("{\"status\":\"OK\"}", 200) << 55 << "Carcaça - 15" << "15"
                                                 << QStringList{"15", "", "2026-12-17", ""};
        // An empty JSON array is a valid answer to a lot search, unlike the creation of a carcass,
        // which needs an object.
        QTest::newRow("buscaTipificacaoLote") << "buscaTipificacaoLote" << QByteArray() << QByteArray("GET")
                                              << QByteArray("/tipificacao/lote/2026-12-17/L7")
                                              << Resposta::json("[]", 200) << 56 << "Carcaça - L7" << "L7"
                                              << QStringList{"", "L7", "2026-12-17", ""};
    }
    void requisicoes()
    {
        // The columns not fetched here (metodo, recurso, identificador, chave) are read further
        // down by QTEST, which looks them up by name. Renaming a column means changing those
        // strings too.
        QFETCH(QString, operacao);
        QFETCH(QByteArray, corpo);
        QFETCH(QByteArray, caminho);
        QFETCH(Resposta, resposta);
        QFETCH(QStringList, carcaca);
        f.servico->roteiro(caminho, {resposta});

        tRedsoftAPI api(f.base.get());
        QString retorno;
        const TCarcaca c = chamar(api, operacao, QString::fromUtf8(corpo), retorno);

        // Exactly one request: this rules out a silent repeat and also guards the first() on the
        // next line, which needs a non-empty list.
        QCOMPARE(f.servico->recebidas.size(), 1);
        const RequisicaoRecebida &req = f.servico->recebidas.first();
        QTEST(req.metodo, "metodo");
        QCOMPARE(req.caminho, caminho);
        QCOMPARE(req.query, QByteArray());
        QCOMPARE(req.corpo, corpo);
        // Our headers, with these values and in this order.
        QList<QPair<QByteArray, QByteArray>> nossos;
        // Keeps our four headers and drops those the HTTP layer adds by itself, such as Host. The
        // comparison is case-sensitive, so a header sent as "Accept" would be left out here and
        // fail the check below. A header sent twice would be kept twice and fail as well.
        for (const auto &h : req.cabecalhos)
            if (QList<QByteArray>{"User-Agent", "X-API-KEY", "accept", "Content-Type"}.contains(h.first))
                nossos << h;
        // Content-Type is expected on the two GET operations too, although they have no body.
        const QList<QPair<QByteArray, QByteArray>> esperados{{"User-Agent", "PatchPesagem-Redsoft/1.0"},
                                                             {"X-API-KEY", "tok-abc"},
                                                             {"accept", "application/json"},
                                                             {"Content-Type", "application/json"}};
        QCOMPARE(nossos, esperados);

        // The caller gets the reply body as it came, without reformatting.
        QCOMPARE(retorno, QString::fromUtf8(resposta.corpo));
        QCOMPARE(c.status, QStringLiteral("OK"));
        // The extra parentheses keep the commas inside the braces from being taken as separators
        // between macro arguments.
        QCOMPARE((QStringList{c.sequencia, c.lote, c.data_abate, c.banda}), carcaca);
        const auto l = log();
        QCOMPARE(l.size(), 1);
        // QTEST needs the actual value in the column's own type, hence the conversion of each
        // database value before it is compared.
        QTEST(l[0][0].toInt(), "recurso");
        QTEST(l[0][1].toString(), "identificador");
        QTEST(l[0][2].toString(), "chave");
        QCOMPARE(l[0][3].toString(), QStringLiteral("Executada"));
        QCOMPARE(l[0][4].toString(), QString::fromUtf8(corpo));
        QCOMPARE(l[0][5].toString(), QString::fromUtf8(resposta.corpo));
        QCOMPARE(l[0][6].toString(), QStringLiteral("Operação realizada com sucesso!"));
        // A null contingency also converts to 0, so this accepts either an empty column or a zero.
        QCOMPARE(l[0][7].toInt(), 0);
    }

    // Every outcome of a call and the log row it leaves.
    void desfechos_data()
    {
        QTest::addColumn<QString>("operacao");
        QTest::addColumn<Resposta>("resposta");
        QTest::addColumn<QString>("situacao");
        QTest::addColumn<QString>("mensagem"); // the log's message starts with it
        QTest::addColumn<QString>("status");   // the carcass's; "=" is the message
        QTest::addColumn<QString>("sequencia");

        const QString ok = QStringLiteral("Operação realizada com sucesso!");
        // A 404 normally fails, but when the detail says the carcass already exists the creation
        // counts as done. The reply has no sequence, so the carcass keeps the 15 that was sent.
        QTest::newRow("já existe: feito") << "criarNovaCarcaca"
                                          << Resposta::json("{\"detail\":\"CARCASS ALREADY exists for 15\"}", 404)
                                          << "Executada" << ok << "OK" << "15";
        // When detail is a list, the message begins with the msg of its first entry, here "field
        // required". The loc member does not lead the text.
        QTest::newRow("detail em lista") << "atualizaPesoCarcaca"
                                         << Resposta::json("{\"detail\":[{\"loc\":[\"body\"],\"msg\":\"field required\"},"
                                                           "{\"msg\":\"segundo\"}]}", 422)
                                         << "Falha" << "field required" << "=" << "15";
        QTest::newRow("detail em texto") << "atualizaPesoCarcaca" << Resposta::json("{\"detail\":\"Sequência inexistente\"}", 404)
                                         << "Falha" << "Sequência inexistente" << "=" << "15";
        // Without a detail the message is made of the HTTP status and the body, so an unexpected
        // error can still be read in the log.
        QTest::newRow("500 sem detail") << "atualizaPesoCarcaca" << Resposta::json("{\"error\":\"interno\"}", 500) << "Falha"
                                        << "Redsoft respondeu HTTP 500: {\"error\":\"interno\"}" << "=" << "15";
        QTest::newRow("não é JSON") << "buscaTipificacaoLote" << Resposta::json("<html>bad gateway</html>", 502) << "Falha"
                                    << "Redsoft respondeu HTTP 502: <html>" << "=" << "";
        // Any other success status without "detail" is done, and tells the caller nothing.
        QTest::newRow("criar com 200") << "criarNovaCarcaca" << Resposta::json("{\"sequence\":1}", 200) << "Executada"
                                       << ok << "" << "";
        QTest::newRow("peso aceito: 202") << "atualizaPesoCarcaca" << Resposta::json("", 202) << "Executada" << ok << ""
                                          << "";
        QTest::newRow("peso sem conteúdo: 204") << "atualizaPesoCarcaca" << Resposta::json("", 204) << "Executada" << ok
                                                << "" << "";
        // A detail outweighs the success status: the same 202 that passes with an empty body
        // becomes a failure here, with the detail as its message.
        QTest::newRow("202 com detail") << "atualizaPesoCarcaca" << Resposta::json("{\"detail\":\"em fila\"}", 202)
                                        << "Falha" << "em fila" << "=" << "15";
        QTest::newRow("tipificação 204: nada lido") << "buscaTipificacaoLote" << Resposta::json("", 204) << "Executada"
                                                    << ok << "" << "";
        // Marks the upper end of the success range: 204 passes above, while 300 is already a
        // failure even with a harmless body.
        QTest::newRow("300 sem detail") << "atualizaPesoCarcaca" << Resposta::json("{}", 300) << "Falha"
                                        << "Redsoft respondeu HTTP 300" << "=" << "15";
        // Creation reads fields from its 201 reply, so a body that is valid JSON but not an object
        // is a failure. The sequence falls back to the 15 sent.
        QTest::newRow("criar sem objeto") << "criarNovaCarcaca" << Resposta::json("[1]", 201) << "Falha"
                                          << "Resposta do Redsoft não é um objeto JSON: [1]" << "=" << "15";
        // The scripted service receives the request and never answers. The wait ends through the
        // short limit that desfechos sets in the environment.
        QTest::newRow("sem resposta: tempo esgotado") << "atualizaPesoCarcaca" << Resposta::nenhuma() << "Falha"
                                                      << "Tempo de resposta esgotado" << "=" << "15";
        // Compare the rows above: a failed carcass operation returns the sequence it was given,
        // while a lot operation has none and returns it empty.
        QTest::newRow("lote: falha esvazia a sequência") << "atualizaPesoLote" << Resposta::json("{\"detail\":\"x\"}", 400)
                                                         << "Falha" << "x" << "=" << "";
    }
    void desfechos()
    {
        QFETCH(QString, operacao);
        QFETCH(Resposta, resposta);
        QFETCH(QString, situacao);
        QFETCH(QString, mensagem);
        QFETCH(QString, status);
        QFETCH(QString, sequencia);
        // Limits the wait for a reply to 300 ms, so the timeout row ends quickly. It is declared
        // before the client so that the value is in place whenever the client reads it.
        const EnvTemporario tempo("DRAVO_REDSOFT_RESPOSTA_MS", "300");
        // The same reply is scripted for the path of each operation named in the table, and chamar
        // then hits one of them. A row with another operation needs its path added here.
        for (const QByteArray &p : {QByteArray("/carcacas"), QByteArray("/carcacas/peso/2026-12-17/15/2"),
                                    QByteArray("/lotes/peso/2026-12-17/L7"), QByteArray("/tipificacao/lote/2026-12-17/L7")})
            f.servico->roteiro(p, {resposta});

        tRedsoftAPI api(f.base.get());
        QString retorno;
        // The body must not be empty: an update without one is refused before sending, as semEnvio
        // shows, and the request count below would be 0.
        const TCarcaca c = chamar(api, operacao, QStringLiteral("{\"weight\":1}"), retorno);

        // Holds for the timeout row as well, so a call that got no answer is not sent again.
        QCOMPARE(f.servico->recebidas.size(), 1);
        const auto l = log();
        QCOMPARE(l.size(), 1);
        QCOMPARE(l[0][3].toString(), situacao);
        const QString msg = l[0][6].toString();
        // A prefix is enough because some messages go on with the reply body. For the 502 row the
        // table stops at "<html>", and the rest of the page may follow.
        QVERIFY2(msg.startsWith(mensagem), qPrintable(msg));
        // With "=" the status must equal the whole logged message, not just the prefix, so the
        // caller and the log are held to the same text.
        QCOMPARE(c.status, status == QLatin1String("=") ? msg : status);
        QCOMPARE(c.sequencia, sequencia);
        if (resposta.semResposta) {
            // What the caller and the log get in place of a reply: valid JSON with the error.
            const QJsonObject o = QJsonDocument::fromJson(retorno.toUtf8()).object();
            QCOMPARE(o.value("status").toString(), QStringLiteral("error"));
            QCOMPARE(o.value("message").toString(), msg);
        } else {
            // A real reply is passed on unchanged even when the call failed; the error text goes
            // into the status and the log message instead.
            QCOMPARE(retorno, QString::fromUtf8(resposta.corpo));
        }
        QCOMPARE(l[0][5].toString(), retorno);
    }

    void servicoParado()
    {
        // Port 0 lets the system choose a free port. Closing the server straight away leaves a
        // known local port with no listener, so the connection is refused at once and the test
        // need not wait for a timeout.
        QTcpServer fechado;
        QVERIFY(fechado.listen(QHostAddress::LocalHost, 0));
        const quint16 porta = fechado.serverPort();
        fechado.close();
        f.tdb->exec("UPDATE DRAVO_MAT.INTEGRACAO_API SET URL = :u", {{"U", QStringLiteral("http://127.0.0.1:%1").arg(porta)}});

        tRedsoftAPI api(f.base.get());
        QString retorno;
        const TCarcaca c = api.atualizaPesoCarcaca("15", "2026-12-17", "1", "{\"weight\":1}", retorno);
        const QString erro = QStringLiteral("Conexão recusada por 127.0.0.1:%1").arg(porta);
        QCOMPARE(c.status, erro);
        // Compared as text, so the order of the two members and the lack of spaces count too.
        QCOMPARE(retorno, QStringLiteral("{\"status\":\"error\",\"message\":\"%1\"}").arg(erro));
        const auto l = log();
        QCOMPARE(l.size(), 1);
        QCOMPARE(l[0][3].toString(), QStringLiteral("Falha"));
        QCOMPARE(l[0][5].toString(), retorno);
        QCOMPARE(l[0][6].toString(), erro);
    }

    // Failures before anything is sent: logged only once the client has looked up a resource.
    void semEnvio()
    {
        // Only the search is scripted, as it is the one call in this test that should reach the
        // service.
        f.servico->roteiro("/tipificacao/carcaca/2026-12-17/15", {Resposta::json("{}", 200)});
        tRedsoftAPI api(f.base.get());
        QString retorno;
        // The empty body is caught before the resource is looked up. This new client therefore has
        // no resource id to log under, and the error reaches the caller alone. The sequence 15 is
        // still returned.
        TCarcaca c = api.atualizaPesoCarcaca("15", "2026-12-17", "1", QString(), retorno);
        QCOMPARE(c.status, QStringLiteral("JSON de Envio está vazio."));
        QCOMPARE(c.sequencia, QStringLiteral("15"));
        // This JSON has a single "Erro" member, unlike the "status" and "message" pair built when
        // a sent request gets no answer.
        QCOMPARE(retorno, QStringLiteral("{\"Erro\":\"JSON de Envio está vazio.\"}"));
        QVERIFY(log().isEmpty());

        // Run for its side effect: the search leaves resource 55 as the client's current one. The
        // same empty-body error that left no row before is now logged, under 55 rather than the
        // weight resource 52.
        api.buscaTipificacaoCarcaca("15", "2026-12-17", QString(), retorno);
        c = api.atualizaPesoCarcaca("15", "2026-12-17", "1", QString(), retorno);
        auto l = log();
        QCOMPARE(l.size(), 2);
        QCOMPARE(l[1][0].toInt(), 55); // the resource of the last lookup
        QCOMPARE(l[1][1].toString(), QStringLiteral("Carcaça: 2026-12-17/15-1"));
        QCOMPARE(l[1][3].toString(), QStringLiteral("Falha"));
        QCOMPARE(l[1][6].toString(), QStringLiteral("JSON de Envio está vazio."));

        // A resource the service row lacks.
        f.tdb->exec("DELETE FROM DRAVO_MAT.INTEGRACAO_RECURSO WHERE NOME_RECURSO = 'atualiza_peso_lote'");
        // The body is filled this time, so the call gets past the empty check and fails at the
        // lookup. An earlier search already gave the client a resource, which is why a third row
        // appears.
        c = api.atualizaPesoLote("L7", "2026-12-17", "{\"weight\":1}", retorno);
        // Compared letter by letter, so the spelling here has to match the client's text.
        const QString falta = QStringLiteral("Recurso atualiza_peso_lote não parametrizado na TalvorenAPI! Por farvor verifique");
        QCOMPARE(c.status, falta);
        l = log();
        QCOMPARE(l.size(), 3);
        QCOMPARE(l[2][6].toString(), falta);
        // One request in the whole test, the search; the three refused updates never reached the
        // service.
        QCOMPARE(f.servico->recebidas.size(), 1);
    }

    void autenticacao_data()
    {
        QTest::addColumn<Resposta>("resposta");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("token");
        QTest::addColumn<QString>("situacao");
        QTest::addColumn<QString>("mensagem");
        // A successful login logs an empty message, unlike the other operations with their fixed
        // success text. The token is read from the "X-Token" member.
        QTest::newRow("autenticado") << Resposta::json("{\"X-Token\":\"tk-segredo-1\",\"expires\":3600}") << "Autenticado"
                                     << "tk-segredo-1" << "Executada" << "";
        // On refusal the caller sees an empty status and token, and the reason goes to the log
        // from the "message" member. The logged state is "Falha na Execução", not the "Falha" of
        // the carcass operations.
        QTest::newRow("recusado") << Resposta::json("{\"message\":\"Senha inválida\"}", 401) << "" << "" << "Falha na Execução"
                                  << "Senha inválida";
    }
    void autenticacao()
    {
        QFETCH(Resposta, resposta);
        f.servico->roteiro("/auth", {resposta});
        tRedsoftAPI api(f.base.get());
        const TAutenticacao a = api.autenticacao("0001", "Estação");
        QTEST(a.status, "status");
        QTEST(a.token, "token");

        const RequisicaoRecebida &req = f.servico->recebidas.first();
        QCOMPARE(req.metodo, QByteArray("POST"));
        QCOMPARE(req.caminho, QByteArray("/auth"));
        QCOMPARE(req.corpo, QByteArray("{\"email\":\"red@frigorifico.example\",\"senha\":\"p4ss-secreta\",\"dominio\":\"frigorifico\"}"));
        // The login carries no API key, although the service row has a token that the other
        // operations send.
        QCOMPARE(req.cabecalho("X-API-KEY"), QByteArray());

        const auto l = log();
        QCOMPARE(l.size(), 1);
        QCOMPARE(l[0][0].toInt(), 57);
        QCOMPARE(l[0][1].toString(), QStringLiteral("Estação - 0001"));
        QCOMPARE(l[0][2].toString(), QStringLiteral("Estação 0001"));
        QTEST(l[0][3].toString(), "situacao");
        QTEST(l[0][6].toString(), "mensagem");
        // The wire gets the real password, as checked above, while the log gets the same body with
        // "***" in its place.
        QCOMPARE(l[0][4].toString(), QStringLiteral("{\"email\":\"red@frigorifico.example\",\"senha\":\"***\",\"dominio\":\"frigorifico\"}"));
        // Goes through all the selected columns, because a secret could also slip in through the
        // message or the stored reply. The token check has weight in the accepted row, where the
        // reply contains one.
        for (const QVariant &v : l[0]) {
            QVERIFY(!v.toString().contains("p4ss-secreta"));
            QVERIFY(!v.toString().contains("tk-segredo-1"));
        }
        // The JSON copies handed to the caller are masked like the log; the token itself is
        // available through a.token.
        QVERIFY(!a.jsonEnviado.contains("p4ss-secreta"));
        QVERIFY(!a.jsonRetorno.contains("tk-segredo-1"));
    }

    void tipificacao_data()
    {
        QTest::addColumn<QString>("resposta");
        QTest::addColumn<bool>("valida");
        QTest::addColumn<QStringList>("campos"); // sequence, slaughter_date, coverage, conformation, status, time
        // The reply's covering_code and conformation_code end up in coverage_id and
        // conformation_id. The sequence arrives as the number 15 and is returned as text.
        QTest::newRow("completa") << "{\"sequence\":15,\"slaughter_date\":\"2026-12-17\",\"covering_code\":2,"
                                     "\"conformation_code\":4,\"status\":\"OK\",\"process_time_seconds\":\"0.8\"}"
                                  << true << QStringList{"15", "2026-12-17", "2", "4", "OK", "0.8"};
        // Missing members are allowed: texts become empty and codes become 0, so a 0 can also mean
        // that the service sent no code.
        QTest::newRow("membros ausentes") << "{\"status\":\"PENDING\"}" << true << QStringList{"", "", "0", "0", "PENDING", ""};
        // A member that is present must have the right type. The text "2" is refused rather than
        // converted, and so is a numeric status in the next row.
        QTest::newRow("código em texto") << "{\"covering_code\":\"2\"}" << false << QStringList{};
        QTest::newRow("status numérico") << "{\"status\":1}" << false << QStringList{};
        QTest::newRow("lista") << "[{\"status\":\"OK\"}]" << false << QStringList{};
    }
    void tipificacao()
    {
        QFETCH(QString, resposta);
        QFETCH(bool, valida);
        // Invalid rows stop here, so their empty campos list is never compared.
        if (!valida) {
            QVERIFY_THROWS_EXCEPTION(EIntegracao, tRedsoftAPI::GetTypificationResponseDTO(resposta));
            return;
        }
        const TTypificationResponseDTO d = tRedsoftAPI::GetTypificationResponseDTO(resposta);
        QTEST((QStringList{d.sequence, d.slaughter_date, QString::number(d.coverage_id), QString::number(d.conformation_id),
                           d.status, d.process_time_seconds}),
              "campos");
    }
};

// A core application without a GUI is enough, as the tests use just network and database. The moc
// include that follows is needed because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TstRedsoft)
#include "tst_redsoft.moc"
