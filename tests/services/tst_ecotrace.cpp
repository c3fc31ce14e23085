/*
 * Drives the ECOTRACE client from input query to HTTP request to log row, against a test database
 * and a scripted service. For each test, init opens the fixture, points the API row at the double
 * and registers the resource addresses; cleanup closes it. A typical test scripts replies with
 * roteiro, opens a query, calls one client method, then reads the requests with em and the log
 * with linhas or situacoes. Replies are scripted before the call, and the last one for a path
 * repeats, so a single scripted failure serves three tries.
 */
#include "Fixture.h"
#include "framework/U_DataModule_Library.h"
#include "services/EIntegracao.h"
#include "services/FMXUtils.h"
#include "services/UDeDadosParaJSON.h"
#include "services/UFMXAutenticacao.h"
#include "services/UFMXRecursosAPI.h"
#include "services/UMetodosECOTRACE.h"

#include <QElapsedTimer>
#include <QTimer>
#include <QtTest>

using nlohmann::ordered_json;

// The data functions store Resposta and QList<Resposta> in QVariant-based columns, which requires
// Resposta to be a declared metatype.
Q_DECLARE_METATYPE(Resposta)

namespace {
const QByteArray Token = "{\"token\":\"tk-123\"}";
const QByteArray Sucesso = "{\"success\":true,\"msg\":\"ok\"}";
}

class TstEcoTrace : public QObject {
    Q_OBJECT
    Fixture f;

    void recursos(const QString &base)
    {
        const QStringList nomes{"AtualizaPeso", "AtualizaPesoResgate", "CancelaPeso", "CancelaPesoMorto",
                                "EnviaClassificacaoAbate", "EnviaCorrelacionamentoAbate", "EscalaAbate",
                                "SolicitaCodigoBarras"};
        // The counter is raised before use, so AtualizaPeso gets id 11 and the last name gets 18.
        // Tests compare with 11, so a name added ahead of AtualizaPeso would break them.
        int id = 10;
        // Addresses are stored with blanks on both sides; recurso expects them back without, which
        // shows that the lookup trims them.
        for (const QString &n : nomes)
            f.tdb->exec("INSERT INTO DRAVO_MAT.INTEGRACAO_RECURSO VALUES (:id, 1, :n, :sp)",
                        {{"ID", ++id}, {"N", n}, {"SP", "  " + base + "/Ecotrace/" + n + " "}});
        // This resource is stored as a path without a host. The lookup returns it unchanged, and
        // the request still reaches the double, so the client has to join it to the API's base
        // URL.
        f.tdb->exec("INSERT INTO DRAVO_MAT.INTEGRACAO_RECURSO VALUES (30, 1, 'ConsultaSequencial', '/ia/sequencia')");
    }

    // Builds a new client on each call, so tests that call it twice carry nothing over between
    // calls except what is in the database and the double. The identifier set here is what
    // corpoAtualizaPeso later finds in the log's IDENTIFICADOR column.
    std::unique_ptr<TFMXEcoTrace> cliente()
    {
        auto c = std::make_unique<TFMXEcoTrace>(QString(), QString());
        c->setDataBaseNameLog("Data_Base");
        c->setCodigoEmpresaAutenticacao(1);
        c->setIdentificador("Teste");
        return c;
    }

    // Rows of weights with declared types the converters must follow.
    void pesos()
    {
        // PESO and PESO_INTEGER-style columns differ only in declared type: NUMBER(12,3) is sent
        // as a quoted two-decimal text, NUMBER(10) as a bare number.
        f.tdb->exec("CREATE TABLE DRAVO_PEC.PESO_TESTE (ID NUMBER(10), DATA_ABATE DATE, SEQUENCIA NUMBER(10), "
                    "CARCACA NUMBER(1), PESO NUMBER(12,3), PESO_INTEIRO NUMBER(10), ID_LOTE_ECOTRACE VARCHAR2(20))");
        f.tdb->exec("INSERT INTO DRAVO_PEC.PESO_TESTE VALUES (1, :d, 15, 1, 251.4, 251, 'L-77')",
                    {{"D", QDateTime(QDate(2024, 3, 15), QTime(10, 30))}});
        // Row 2 holds a null date and zero weights, for the case where a column exists but has no
        // useful value.
        f.tdb->exec("INSERT INTO DRAVO_PEC.PESO_TESTE VALUES (2, NULL, 16, 2, 0, 0, NULL)");
    }

private Q_SLOTS:
    // Qt Test calls this before every test function and every data row, so updates and extra
    // tables made by one row do not reach the next. The fixture must be opened first, because the
    // service URL written below comes from it.
    void init()
    {
        f.abrir();
        f.tdb->exec("INSERT INTO DRAVO_MAT.INTEGRACAO_API (ID_INTEGRACAO_API, NOME, URL, USUARIO, SENHA) "
                    "VALUES (1, 'ECOTRACE', :u, 'eco@frigorifico.example', 's3nh4')",
                    {{"U", f.servico->url()}});
        recursos(f.servico->url());
    }
    // Qt Test calls this after a failed row too, so the next init starts from a closed fixture.
    void cleanup() { f.fechar(); }

    void autenticacaoUrl_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("porta");
        QTest::newRow("porta") << "https://eco.example.com:8443" << "eco.example.com" << "8443";
        QTest::newRow("caminho após a porta") << "https://eco.example.com:8443/api/v2" << "eco.example.com" << "8443/api/v";
        // With no colon after the scheme, the rest of the URL counts as host, path included, and
        // the port is empty.
        QTest::newRow("sem porta") << "https://eco.example.com/api" << "eco.example.com/api" << "";
        QTest::newRow("sem esquema") << "xeco.example.com:81" << "eco.example.com" << "81";
    }
    void autenticacaoUrl()
    {
        QFETCH(QString, url);
        // The update needs no WHERE: at this point the table holds just the row that init
        // inserted.
        f.tdb->exec("UPDATE DRAVO_MAT.INTEGRACAO_API SET URL = :u", {{"U", url}});
        const TFMXAutenticacao a(QStringLiteral("Data_Base"), 1, "ECOTRACE", 0);
        QTEST(a.HOST(), "host");
        QTEST(a.PORTA(), "porta");
        QCOMPARE(a.BASEURL(), url);
        // The fixture stores the company's CGC as 12.345.678/0001-90; the class returns the digits
        // alone, the form the token request sends.
        QCOMPARE(a.CNPJ(), QStringLiteral("12345678000190"));
        QCOMPARE(a.SENHA(), QStringLiteral("s3nh4"));
    }

    // Covers how the API row is chosen. A last argument of 0 searches by name, while a non-zero id
    // decides by itself: 7 finds the row 'Outro' even when the name given is ECOTRACE or the
    // unknown NADA.
    void autenticacaoServico()
    {
        f.tdb->exec("INSERT INTO DRAVO_MAT.INTEGRACAO_API (ID_INTEGRACAO_API, NOME, URL, USUARIO) "
                    "VALUES (7, 'Outro', 'http://outro:1', 'outro')");
        QCOMPARE(TFMXAutenticacao("Data_Base", 1, "ECOTRACE", 0).EMAIL(), QStringLiteral("eco@frigorifico.example"));
        QCOMPARE(TFMXAutenticacao("Data_Base", 1, "ECOTRACE", 7).EMAIL(), QStringLiteral("outro"));
        QCOMPARE(TFMXAutenticacao(f.base.get(), 1, "NADA", 7).HOST(), QStringLiteral("outro"));
        f.tdb->exec("UPDATE DRAVO_MAT.INTEGRACAO_API SET URL = '  ' WHERE ID_INTEGRACAO_API = 1");
        try {
            // The constructor that takes a database name reads and checks the row at once, so
            // building the temporary is enough to raise; QFAIL runs only if it does not.
            TFMXAutenticacao("Data_Base", 1, "ECOTRACE", 0);
            QFAIL("URL em branco aceita");
        } catch (const EIntegracao &e) {
            QCOMPARE(e.message(), QStringLiteral("Atenção! URL não informada na API ECOTRACE"));
        }
        // The connection form does not check the URL.
        QVERIFY(TFMXAutenticacao(f.base.get(), 1, "ECOTRACE", 0).BASEURL().trimmed().isEmpty());
    }

    void recurso()
    {
        f.tdb->exec("INSERT INTO DRAVO_MAT.INTEGRACAO_API (ID_INTEGRACAO_API, NOME) VALUES (7, 'Outro')");
        f.tdb->exec("INSERT INTO DRAVO_MAT.INTEGRACAO_RECURSO VALUES (70, 7, 'AtualizaPeso', 'http://outro/p')");
        // A registered resource whose address is only blanks must be reported in the same way as
        // one that is missing.
        f.tdb->exec("UPDATE DRAVO_MAT.INTEGRACAO_RECURSO SET STORED_PROCEDURE = '   ' WHERE NOME_RECURSO = 'CancelaPeso'");

        // The name is given in lower case while the table holds ECOTRACE, so the search has to
        // ignore case.
        TFMXRecursosAPI porNome("Data_Base", "ecotrace", 0);
        QCOMPARE(porNome.AtualizaPeso(), f.servico->url() + "/Ecotrace/AtualizaPeso");
        // The id belongs to the most recent lookup, here AtualizaPeso, so read it before asking
        // for another resource. The call to ConsultaSequencialIA below is a new lookup.
        QCOMPARE(porNome.ULTIMOIDINTEGRACAO(), 11);
        QCOMPARE(porNome.ConsultaSequencialIA(), QStringLiteral("/ia/sequencia"));
        TFMXRecursosAPI porId(f.base.get(), "ECOTRACE", 7);
        QCOMPARE(porId.AtualizaPeso(), QStringLiteral("http://outro/p"));
        try {
            porNome.CancelaPeso();
            QFAIL("recurso em branco aceito");
        } catch (const EIntegracao &e) {
            QCOMPARE(e.message(), QStringLiteral("CancelaPeso , Recurso não encontrado/não cadastrado"));
        }
        QVERIFY_THROWS_EXCEPTION(EIntegracao, porId.EscalaAbate());
        // porId had already resolved AtualizaPeso, but the failed search for EscalaAbate, which
        // API 7 does not have, leaves the last id at 0 instead of the earlier resource's.
        QCOMPARE(porId.ULTIMOIDINTEGRACAO(), 0);
    }

    void corpoAtualizaPeso_data()
    {
        QTest::addColumn<QString>("colunas");
        QTest::addColumn<int>("id");
        QTest::addColumn<QByteArray>("corpo");
        // The declared scale makes PESO a decimal, so 251.4 goes out as the text "251.40", with
        // two places although the column has three.
        QTest::newRow("decimal") << "DATA_ABATE, SEQUENCIA, CARCACA, PESO" << 1
                                 << QByteArray("{\"in_dt_abate\":\"2024-03-15\",\"in_nr_sequencial\":15,\"in_nr_banda\":1,\"in_peso\":\"251.40\"}");
        // The alias gives the integer column the name the client looks for. The value then leaves
        // as the number 251, which shows that the column type, not its name, picks the format.
        QTest::newRow("coluna inteira") << "DATA_ABATE, SEQUENCIA, CARCACA, PESO_INTEIRO AS PESO" << 1
                                        << QByteArray("{\"in_dt_abate\":\"2024-03-15\",\"in_nr_sequencial\":15,\"in_nr_banda\":1,\"in_peso\":251}");
        // A zero in a decimal column keeps the text form "0.00", and a null date becomes JSON null
        // rather than an empty text.
        QTest::newRow("zero e data nula") << "DATA_ABATE, SEQUENCIA, CARCACA, PESO" << 2
                                          << QByteArray("{\"in_dt_abate\":null,\"in_nr_sequencial\":16,\"in_nr_banda\":2,\"in_peso\":\"0.00\"}");
        // Columns absent from the query are tolerated: the date becomes null and the weight a bare
        // 0, unlike the "0.00" of a decimal column that is present.
        QTest::newRow("sem PESO nem DATA_ABATE") << "SEQUENCIA, CARCACA" << 1
                                                 << QByteArray("{\"in_dt_abate\":null,\"in_nr_sequencial\":15,\"in_nr_banda\":1,\"in_peso\":0}");
    }
    // Follows one weight update from query to request to log. Bodies are compared byte by byte, so
    // key order, spacing and number format are all part of what is checked.
    void corpoAtualizaPeso()
    {
        QFETCH(QString, colunas);
        QFETCH(int, id);
        QFETCH(QByteArray, corpo);
        pesos();
        f.servico->roteiro("/Ecotrace/Autenticacao", {Resposta::json(Token)});
        f.servico->roteiro("/Ecotrace/AtualizaPeso", {Resposta::json(Sucesso)});
        db::Query q(NomeDataBase);
        q.setSql("SELECT " + colunas + " FROM DRAVO_PEC.PESO_TESTE WHERE ID = :id");
        q.paramByName("id").setAsInteger(id);
        q.open();
        auto c = cliente();
        QVERIFY(c->AtualizaPesoEcotraceMETODO(&q));

        const auto req = f.servico->em("/Ecotrace/AtualizaPeso");
        QCOMPARE(req.size(), 1);
        QCOMPARE(req[0].metodo, QByteArray("POST"));
        QCOMPARE(req[0].corpo, corpo);
        // The token comes from the scripted authentication reply and travels bare in this header;
        // the grading service gets it as a Bearer value instead.
        QCOMPARE(req[0].cabecalho("x-access-token"), QByteArray("tk-123"));
        QCOMPARE(req[0].cabecalho("Content-type"), QByteArray("application/json"));
        QCOMPARE(req[0].cabecalho("Cache-Control"), QByteArray("no-cache"));

        const auto tok = f.servico->em("/Ecotrace/Autenticacao");
        QCOMPARE(tok.size(), 1);
        QCOMPARE(tok[0].corpo, QByteArray("{\"cnpj\":\"12345678000190\",\"email\":\"eco@frigorifico.example\",\"password\":\"s3nh4\"}"));

        const auto log = f.linhas("SELECT ID_INTEGRACAO_RECURSO, CHAVE, SITUACAO, JSON_ENVIO, MENSAGEM_RETORNO, "
                                  "IDENTIFICADOR FROM DRAVO_MAT.INTEGRACAO_LOG", 6);
        QCOMPARE(log.size(), 1);
        // Resource id and CHAVE both hold 11, the id that recursos gave to AtualizaPeso.
        QCOMPARE(log[0][0].toInt(), 11);
        QCOMPARE(log[0][1].toInt(), 11);
        QCOMPARE(log[0][2].toString(), QStringLiteral("Executada"));
        // The log keeps exactly the body that was sent, so a failed call can be compared with what
        // the service received.
        QCOMPARE(log[0][3].toString().toUtf8(), corpo);
        // The message is the "msg" of the scripted reply, not a text of the client.
        QCOMPARE(log[0][4].toString(), QStringLiteral("ok"));
        QCOMPARE(log[0][5].toString(), QStringLiteral("Teste"));
    }

    void escape_data()
    {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QString>("json");
        QTest::newRow("acentos e blanco") << "São Paulo" << "\"S\\u00E3o\\u0020Paulo\"";
        QTest::newRow("aspas e barra invertida") << "a\"b\\c" << "\"a\\\"b\\\\c\"";
        // A slash is escaped only right after "<": in "</x> a/b" the first becomes \/ and the
        // second stays as it is.
        QTest::newRow("barra só após <") << "</x> a/b" << "\"\\u003C\\/x\\u003E\\u0020a/b\"";
        // Control characters that have a short JSON form use it; the others, such as 0x01, take
        // the four-digit form.
        QTest::newRow("controles") << "\b\t\n\f\r\x01" << "\"\\b\\t\\n\\f\\r\\u0001\"";
        // These marks, letters and digits pass through unchanged, which is why the e-mail address
        // appears unescaped in the token request.
        QTest::newRow("sem escape") << "az@!$'()*-._09" << "\"az@!$'()*-._09\"";
        QTest::newRow("pontuação") << "1,5;#" << "\"1\\u002C5\\u003B\\u0023\"";
    }
    void escape()
    {
        QFETCH(QString, texto);
        QFETCH(QString, json);
        QCOMPARE(EscreverJSON(ordered_json(texto.toStdString())), json);
    }

    void replaceHex_data()
    {
        QTest::addColumn<QString>("entrada");
        QTest::addColumn<QString>("saida");
        // The input holds a literal backslash, u and four hex digits, as in a reply's raw text;
        // the function turns the six characters into the single é.
        QTest::newRow("é") << "Jos\\u00E9" << "José";
        QTest::newRow("acima de FF") << "\\u20AC\\u0020x" << "€ x";
        // Neither sequence has four hex digits after the u (one contains G, the other stops after
        // 12), so both must come back untouched.
        QTest::newRow("sem quatro dígitos") << "a\\u00Gz\\u12" << "a\\u00Gz\\u12";
        QTest::newRow("barra invertida escapada") << "C:\\\\users" << "C:\\\\users";
    }
    void replaceHex()
    {
        QFETCH(QString, entrada);
        QTEST(TFMXUtils::ReplaceHexToString(entrada), "saida");
    }

    // Sends a schedule made of two queries: the schedule row becomes an object in an array, and
    // the invoice rows become its notas_fiscais list. The test table has just five columns, so
    // most fields of the expected body show the default for an absent column.
    void escalaAbate()
    {
        f.tdb->exec("CREATE TABLE DRAVO_PEC.ESCALA_TESTE (SEQUENCIA NUMBER(10), DATA_ABATE DATE, "
                    "PROPRIEDADE_RURAL VARCHAR2(60), QUANTIDADE NUMBER(10), ID_LOTE_ECOTRACE VARCHAR2(20))");
        f.tdb->exec("INSERT INTO DRAVO_PEC.ESCALA_TESTE VALUES (1, :d, 'Fazenda São \"J\"', 20, 'L1')",
                    {{"D", QDateTime(QDate(2024, 3, 15), QTime(0, 0))}});
        f.tdb->exec("CREATE TABLE DRAVO_PEC.NF_TESTE (CHAVE_ACESSO VARCHAR2(44), NUMERO_NOTA_FISCAL_PRODUTOR VARCHAR2(10), "
                    "SERIE VARCHAR2(3))");
        f.tdb->exec("INSERT INTO DRAVO_PEC.NF_TESTE VALUES ('3524', '123', '1')");
        // The null SERIE must reach the body as an empty text, not as JSON null.
        f.tdb->exec("INSERT INTO DRAVO_PEC.NF_TESTE VALUES ('3525', '124', NULL)");
        f.servico->roteiro("/Ecotrace/Autenticacao", {Resposta::json(Token)});
        f.servico->roteiro("/Ecotrace/EscalaAbate", {Resposta::json(Sucesso)});
        db::Query escala(NomeDataBase), notas(NomeDataBase);
        escala.setSql("SELECT * FROM DRAVO_PEC.ESCALA_TESTE");
        escala.open();
        notas.setSql("SELECT * FROM DRAVO_PEC.NF_TESTE");
        notas.open();
        QVERIFY(cliente()->EscalaAbateEcotraceMETODO(&escala, &notas));
        // Absent texts become "" and absent dates null. SEQUENCIA 1 is sent as the text "1", while
        // QUANTIDADE 20 stays a number. Unlike the escaped bodies of other calls, accents and
        // blanks go out as plain UTF-8, and only the quotes are escaped.
        const QByteArray esperado =
            "[{\"nr_op\":\"\",\"dt_abate\":\"2024-03-15\",\"cnpj_emp_destino\":\"\",\"faz_nome\":\"Fazenda São \\\"J\\\"\","
            "\"faz_num_car\":\"\",\"faz_num_incra\":\"\",\"faz_num_lar_lau\":\"\",\"faz_num_licenca_ambiental\":\"\","
            "\"faz_num_licenca_operacao\":\"\",\"faz_num_nirf\":\"\",\"faz_num_sisbov\":\"\",\"faz_endereco\":\"\","
            "\"faz_cidade\":\"\",\"faz_estado\":\"\",\"faz_cep\":\"\",\"nr_lote_abate\":\"L1\",\"nr_escala_abate\":\"1\","
            "\"nr_seq_abate\":\"\",\"nr_currais\":\"\",\"mercado\":\"\",\"qtde\":20,\"tipo_animal\":\"\",\"gtas\":\"\","
            "\"prod_nome_razaosocial\":\"\",\"prod_cpf_cnpj\":\"\",\"prod_num_ie\":\"\",\"prod_rg\":\"\",\"prod_rg_orgaoemissor\":\"\","
            "\"prod_dt_nascimento\":null,\"prod_endereco\":\"\",\"prod_cidade\":\"\",\"prod_estado\":\"\",\"prod_cep\":\"\","
            "\"prod_email\":\"\",\"dt_alteracao_escala\":null,\"id_monitoramento\":\"\","
            "\"notas_fiscais\":[{\"chave\":\"3524\",\"numero\":\"123\",\"serie\":\"1\"},{\"chave\":\"3525\",\"numero\":\"124\",\"serie\":\"\"}]}]";
        const auto req = f.servico->em("/Ecotrace/EscalaAbate");
        QCOMPARE(req.size(), 1);
        QCOMPARE(QString::fromUtf8(req[0].corpo), QString::fromUtf8(esperado));

        // An empty schedule sends nothing and logs why.
        db::Query vazia(NomeDataBase);
        vazia.setSql("SELECT * FROM DRAVO_PEC.ESCALA_TESTE WHERE 1 = 0");
        vazia.open();
        QVERIFY(!cliente()->EscalaAbateEcotraceMETODO(&vazia, &notas));
        // The double still holds the request from the first call, so a count of 1 means the second
        // call added none.
        QCOMPARE(f.servico->em("/Ecotrace/EscalaAbate").size(), 1);
        QCOMPARE(f.situacoes().last(), QStringLiteral("Falha na Execução"));
    }

    void tentativas_data()
    {
        QTest::addColumn<QList<Resposta>>("respostas");
        QTest::addColumn<bool>("resultado");
        QTest::addColumn<QStringList>("situacoes");
        QTest::addColumn<QString>("mensagem");
        const QString falha = QStringLiteral("Falha na Execução");
        // Two refused tries and then a success give three log rows in that order. The method
        // returns true, and the last row carries the message of the reply that succeeded.
        QTest::newRow("falha, falha, sucesso")
            << QList<Resposta>{Resposta::json("{\"error\":\"fora do ar\"}", 500), Resposta::json("{\"message\":\"m\"}", 503),
                               Resposta::json(Sucesso)}
            << true << QStringList{falha, falha, "Executada"} << "ok";
        // One scripted reply answers all three tries. It has no text field, so its numeric code is
        // used as the message: 42 becomes "42".
        QTest::newRow("três falhas, só code")
            << QList<Resposta>{Resposta::json("{\"code\":42}", 400)} << false << QStringList{falha, falha, falha} << "42";
        // When the body cannot be parsed, its raw text serves as the message, while the reply
        // stored in the log must still be valid JSON.
        QTest::newRow("corpo não JSON") << QList<Resposta>{Resposta::json("quebrou", 500)} << false
                                        << QStringList{falha, falha, falha} << "quebrou";
        // The service answered, so the call is not repeated and the method returns true. Only the
        // log status tells that the service refused the update, so callers cannot take true to
        // mean accepted.
        QTest::newRow("sucesso falso do serviço")
            << QList<Resposta>{Resposta::json("{\"success\":false,\"msg\":\"sequência inexistente\"}")} << true
            << QStringList{falha} << QString::fromUtf8("sequência inexistente");
    }
    void tentativas()
    {
        QFETCH(QList<Resposta>, respostas);
        QFETCH(bool, resultado);
        QFETCH(QStringList, situacoes);
        QFETCH(QString, mensagem);
        pesos();
        f.servico->roteiro("/Ecotrace/Autenticacao", {Resposta::json(Token)});
        f.servico->roteiro("/Ecotrace/AtualizaPeso", respostas);
        db::Query q(NomeDataBase);
        q.setSql("SELECT * FROM DRAVO_PEC.PESO_TESTE WHERE ID = 1");
        q.open();
        QCOMPARE(cliente()->AtualizaPesoEcotraceMETODO(&q), resultado);
        // Each try asks for a new token, so the number of authentication requests equals the
        // number of log rows: three for three tries, one when the first is answered.
        QCOMPARE(f.servico->em("/Ecotrace/Autenticacao").size(), situacoes.size());
        QCOMPARE(f.situacoes(), situacoes);
        // Newest row first, so log[0] is the final try, the one whose message is expected.
        const auto log = f.linhas("SELECT MENSAGEM_RETORNO, JSON_RETORNO FROM DRAVO_MAT.INTEGRACAO_LOG "
                                  "ORDER BY ID_INTEGRACAO_LOG DESC", 2);
        QCOMPARE(log[0][0].toString(), mensagem);
        // Every stored reply is valid JSON and carries no credential.
        for (const auto &l : log) {
            // With exceptions switched off, parse returns a discarded value for bad JSON, so the
            // check fails cleanly instead of throwing out of the test.
            QVERIFY(!ordered_json::parse(l[1].toString().toStdString(), nullptr, false).is_discarded());
            QVERIFY(!l[1].toString().contains("s3nh4") && !l[1].toString().contains("tk-123"));
        }
    }

    // This call reports its third failure by raising EIntegracao with the service's text, where
    // the weight update returns false. Callers must therefore be ready to catch it.
    void correlacaoLevantaNaTerceira()
    {
        f.tdb->exec("CREATE TABLE DRAVO_PEC.COR_TESTE (nr_sequencial NUMBER(10), st_forn_ie VARCHAR2(20))");
        f.tdb->exec("INSERT INTO DRAVO_PEC.COR_TESTE VALUES (5, 'IE 1')");
        f.servico->roteiro("/Ecotrace/Autenticacao", {Resposta::json(Token)});
        f.servico->roteiro("/Ecotrace/EnviaCorrelacionamentoAbate", {Resposta::json("{\"error\":\"x \\\"y\\\"\"}", 500)});
        db::Query q(NomeDataBase);
        q.setSql("SELECT * FROM DRAVO_PEC.COR_TESTE");
        q.open();
        try {
            cliente()->EnviaCorrelacionamentoAbateEcotraceMETODO(&q);
            QFAIL("a terceira falha não levantou");
        } catch (const EIntegracao &e) {
            QCOMPARE(e.message(), QStringLiteral("x \"y\""));
        }
        const auto req = f.servico->em("/Ecotrace/EnviaCorrelacionamentoAbate");
        QCOMPARE(req.size(), 3);
        QCOMPARE(req[0].corpo, QByteArray("{\"v_dt_abate\":null,\"v_forn_cpf_cnpj\":\"\",\"v_forn_ie\":\"IE\\u00201\",\"v_forn_nfes\":\"\","
                                          "\"v_nr_lote_abate\":\"\",\"v_nr_sequencial\":5,\"v_nr_sequencial_final\":0,\"v_nr_escala_abate\":0}"));
        // All three tries are logged although the last one raises, so the log row has to be
        // written before the exception leaves.
        QCOMPARE(f.situacoes().size(), 3);
        // The quote in the service's message still gives a valid stored reply.
        QCOMPARE(f.linhas("SELECT JSON_RETORNO FROM DRAVO_MAT.INTEGRACAO_LOG", 1)[0][0].toString(),
                 QStringLiteral("{\"msg\":\"x \\\"y\\\"\",\"success\":false}"));
    }

    void servicoMudo()
    {
        pesos();
        // Silence at the token step means the weight itself is never sent, so repeating is
        // harmless and all three tries are used.
        f.servico->roteiro("/Ecotrace/Autenticacao", {Resposta::nenhuma()});
        db::Query q(NomeDataBase);
        q.setSql("SELECT * FROM DRAVO_PEC.PESO_TESTE WHERE ID = 1");
        q.open();
        int disparos = 0;
        QTimer relogio;
        connect(&relogio, &QTimer::timeout, [&] { ++disparos; });
        // The timer fires only if the client runs an event loop while it waits. Twenty ticks at
        // 100 ms need about two seconds, which fits within the five-second limit on the three
        // tries together.
        relogio.start(100);
        QElapsedTimer t;
        t.start();
        QVERIFY(!cliente()->AtualizaPesoEcotraceMETODO(&q));
        QVERIFY2(t.elapsed() < 5000, qPrintable(QString::number(t.elapsed())));
        QVERIFY(disparos >= 20); // the caller's timers kept running
        QCOMPARE(f.servico->em("/Ecotrace/Autenticacao").size(), 3);
        QCOMPARE(f.situacoes().size(), 3);
        QVERIFY(f.linhas("SELECT MENSAGEM_RETORNO FROM DRAVO_MAT.INTEGRACAO_LOG", 1)[0][0].toString()
                    .startsWith("Autenticação falhou: "));
    }

    // A weight update whose body reached the service but got no answer in time: sent once,
    // logged as unanswered; the token request before it (harmless to repeat) still has its tries.
    void semResposta_data()
    {
        QTest::addColumn<Resposta>("resposta");
        // The answer arrives at 1500 ms, after the 1000 ms limit quoted in the message below, so
        // it must be treated like no answer at all.
        QTest::newRow("responde após 1,5 s") << Resposta::atrasada(Sucesso, 1500);
        QTest::newRow("nunca responde") << Resposta::nenhuma();
    }
    void semResposta()
    {
        QFETCH(Resposta, resposta);
        pesos();
        f.servico->roteiro("/Ecotrace/Autenticacao", {Resposta::json(Token)});
        f.servico->roteiro("/Ecotrace/AtualizaPeso", {resposta});
        db::Query q(NomeDataBase);
        q.setSql("SELECT * FROM DRAVO_PEC.PESO_TESTE WHERE ID = 1");
        q.open();
        QVERIFY(!cliente()->AtualizaPesoEcotraceMETODO(&q));
        // A repeat could register the same weight twice, so an unanswered update is sent once, and
        // its own status keeps it apart from a plain failure.
        QCOMPARE(f.servico->em("/Ecotrace/AtualizaPeso").size(), 1);
        QCOMPARE(f.situacoes(), QStringList{"Sem Resposta"});
        const QString mensagem = f.linhas("SELECT MENSAGEM_RETORNO FROM DRAVO_MAT.INTEGRACAO_LOG", 1)[0][0].toString();
        QVERIFY2(mensagem.startsWith("sem resposta; pode ter sido registrada (Tempo de resposta esgotado (1000 ms)"),
                 qPrintable(mensagem));
    }

    // A read may be asked again: the barcode request keeps its three tries when the service is mute.
    void semRespostaLeituraRepete()
    {
        f.tdb->exec("CREATE TABLE DRAVO_PEC.CB_TESTE (ID_CARCACA_PESAGEM NUMBER(10), dt_abate DATE, "
                    "nr_sequencial NUMBER(10), nr_lote_abate VARCHAR2(10), nr_lado NUMBER(1))");
        f.tdb->exec("INSERT INTO DRAVO_PEC.CB_TESTE VALUES (900, NULL, 12, '5', 1)");
        f.servico->roteiro("/Ecotrace/Autenticacao", {Resposta::json(Token)});
        f.servico->roteiro("/Ecotrace/SolicitaCodigoBarras", {Resposta::nenhuma()});
        db::Query q(NomeDataBase);
        q.setSql("SELECT * FROM DRAVO_PEC.CB_TESTE");
        q.open();
        QVERIFY(!cliente()->SolicitaCodigoBarrasEcotraceMETODO(&q));
        QCOMPARE(f.servico->em("/Ecotrace/SolicitaCodigoBarras").size(), 3);
        // The list constructor repeats the text three times. A silent read is logged as an
        // ordinary failure on each try, not as "Sem Resposta", since nothing can have been
        // registered.
        QCOMPARE(f.situacoes(), QStringList(3, QStringLiteral("Falha na Execução")));
    }

    // The service's "success" in each JSON form it is seen to use.
    void sucessoEmQualquerForma_data()
    {
        QTest::addColumn<QByteArray>("valor");
        QTest::addColumn<QString>("situacao");
        const QString falha = QStringLiteral("Falha na Execução");
        QTest::newRow("false") << QByteArray("false") << falha;
        QTest::newRow("0") << QByteArray("0") << falha;
        QTest::newRow("\"False\"") << QByteArray("\"False\"") << falha;
        QTest::newRow("\"false\"") << QByteArray("\"false\"") << falha;
        QTest::newRow("\"0\"") << QByteArray("\"0\"") << falha;
        QTest::newRow("\"\"") << QByteArray("\"\"") << falha;
        // A null success counts as failure, just like false, zero, the empty text and the texts
        // for false or zero in the rows above.
        QTest::newRow("null") << QByteArray("null") << falha;
        QTest::newRow("true") << QByteArray("true") << "Executada";
        QTest::newRow("1") << QByteArray("1") << "Executada";
        QTest::newRow("\"True\"") << QByteArray("\"True\"") << "Executada";
        QTest::newRow("\"1\"") << QByteArray("\"1\"") << "Executada";
    }
    void sucessoEmQualquerForma()
    {
        QFETCH(QByteArray, valor);
        QFETCH(QString, situacao);
        pesos();
        f.servico->roteiro("/Ecotrace/Autenticacao", {Resposta::json(Token)});
        // The value is pasted into the reply as raw JSON, so quotes in the row's bytes decide its
        // type: 0 arrives as a number, "0" as a text.
        f.servico->roteiro("/Ecotrace/AtualizaPeso", {Resposta::json("{\"success\":" + valor + ",\"msg\":\"m\"}")});
        db::Query q(NomeDataBase);
        q.setSql("SELECT * FROM DRAVO_PEC.PESO_TESTE WHERE ID = 1");
        q.open();
        // The result is true for the refused forms as well, because the service did answer; the
        // form of "success" changes only the logged status.
        QVERIFY(cliente()->AtualizaPesoEcotraceMETODO(&q));
        QCOMPARE(f.situacoes(), QStringList{situacao});
    }

    // The grading's answer has no "success": its "code" and "data" say how it went, and it is logged.
    void consultaSequencialRegistraResposta_data()
    {
        QTest::addColumn<QByteArray>("resposta");
        QTest::addColumn<QString>("situacao");
        QTest::addColumn<QString>("mensagem");
        // Here a false "code" means that the grading worked, and the logged message is the
        // gradingName inside "data".
        QTest::newRow("classificada") << QByteArray("{\"code\":false,\"data\":{\"gradingId\":3,\"gradingName\":\"Gorda\"}}")
                                      << "Executada" << "Gorda";
        // A true "code" marks a refusal, and the message then comes from the reply's "message"
        // field.
        QTest::newRow("recusada") << QByteArray("{\"code\":true,\"message\":\"sequência desconhecida\"}")
                                  << QString::fromUtf8("Falha na Execução") << QString::fromUtf8("sequência desconhecida");
    }
    void consultaSequencialRegistraResposta()
    {
        QFETCH(QByteArray, resposta);
        QFETCH(QString, situacao);
        QFETCH(QString, mensagem);
        f.servico->roteiro("/auth/get-token", {Resposta::json(Token)});
        f.servico->roteiro("/ia/sequencia", {Resposta::json(resposta)});
        QString retorno;
        QVERIFY(cliente()->ConsultaSequencialMETODO_IA(QDateTime(QDate(2024, 3, 5), QTime(9, 0)), "15", 1, retorno));
        const auto log = f.linhas("SELECT SITUACAO, MENSAGEM_RETORNO, JSON_ENVIO FROM DRAVO_MAT.INTEGRACAO_LOG", 3);
        QCOMPARE(log.size(), 1);
        QCOMPARE(log[0][0].toString(), situacao);
        QCOMPARE(log[0][1].toString(), mensagem);
        // A GET has no body, so the log's JSON_ENVIO holds the query string. The time of day,
        // 9:00, is dropped from the date.
        QCOMPARE(log[0][2].toString(), QStringLiteral("sequenceNr=15&sideNr=1&slaughterDt=2024-03-05"));
    }

    // A mute grading service costs the carcass a few seconds, not the REST client's minute.
    void consultaSequencialMudaTemPrazo()
    {
        // The grading service has its own token path. It answers here, so the wait being measured
        // is that of the grading request.
        f.servico->roteiro("/auth/get-token", {Resposta::json(Token)});
        f.servico->roteiro("/ia/sequencia", {Resposta::nenhuma()});
        QElapsedTimer t;
        t.start();
        QString retorno;
        QVERIFY(!cliente()->ConsultaSequencialMETODO_IA(QDateTime(QDate(2024, 3, 5), QTime(9, 0)), "15", 1, retorno));
        QVERIFY2(t.elapsed() < 15000, qPrintable(QString::number(t.elapsed())));
        // The output argument is left empty on failure, so a caller can tell that there is no
        // grading to read.
        QVERIFY(retorno.isEmpty());
        QVERIFY(!f.situacoes().isEmpty());
    }

    void servidorNaoLocalizado()
    {
        pesos();
        // A port that was just free: nothing listens there, the connection is refused.
        QTcpServer livre;
        QVERIFY(livre.listen(QHostAddress::LocalHost, 0));
        // The port has to be read before close, since a server that is not listening reports port
        // 0.
        const quint16 porta = livre.serverPort();
        livre.close();
        f.tdb->exec("UPDATE DRAVO_MAT.INTEGRACAO_API SET URL = :u", {{"U", QString("http://127.0.0.1:%1").arg(porta)}});
        db::Query q(NomeDataBase);
        q.setSql("SELECT * FROM DRAVO_PEC.PESO_TESTE WHERE ID = 1");
        q.open();
        QVERIFY(!cliente()->AtualizaPesoEcotraceMETODO(&q));
        // The refused connection is met at the token step, so its text follows the authentication
        // prefix.
        QCOMPARE(f.linhas("SELECT MENSAGEM_RETORNO FROM DRAVO_MAT.INTEGRACAO_LOG", 1)[0][0].toString(),
                 QStringLiteral("Autenticação falhou: Socket Error - Servidor não Localizado"));
    }

    void codigoBarras()
    {
        f.tdb->exec("CREATE TABLE DRAVO_PEC.CB_TESTE (ID_CARCACA_PESAGEM NUMBER(10), dt_abate DATE, "
                    "nr_sequencial NUMBER(10), nr_lote_abate VARCHAR2(10), nr_lado NUMBER(1))");
        f.tdb->exec("INSERT INTO DRAVO_PEC.CB_TESTE VALUES (900, :d, 12, '5', 1)",
                    {{"D", QDateTime(QDate(2024, 3, 15), QTime(0, 0))}});
        // This reply carries msg as an object and has no tipo_selo.
        const QByteArray semSelo =
            "{\"success\":true,\"msg\":{\"dt_abate\":\"2024-03-15T00:00:00\",\"cod_barra\":\"789\",\"nr_sequencial\":12,"
            "\"nr_lote_abate\":\"5\",\"pesoVivo\":\"450.5\",\"pesoPagadoria\":\"240\",\"nr_lado\":1}}";
        // Here msg is a text that itself contains JSON, so the client must parse it a second time
        // to reach the fields, tipo_selo among them.
        const QByteArray completo =
            "{\"success\":true,\"msg\":\"{\\\"dt_abate\\\":\\\"2024-03-15T00:00:00\\\",\\\"cod_barra\\\":\\\"789\\\",\\\"nr_sequencial\\\":12,"
            "\\\"nr_lote_abate\\\":\\\"5\\\",\\\"tipo_selo\\\":\\\"A\\\",\\\"pesoVivo\\\":\\\"450.5\\\",\\\"pesoPagadoria\\\":\\\"240\\\",\\\"nr_lado\\\":1}\"}";
        f.servico->roteiro("/Ecotrace/Autenticacao", {Resposta::json(Token)});
        // The first reply says success yet is logged as a failure and asked again; the second
        // completes the call, which gives two requests, two log rows and one stored barcode.
        f.servico->roteiro("/Ecotrace/SolicitaCodigoBarras", {Resposta::json(semSelo), Resposta::json(completo)});
        db::Query q(NomeDataBase);
        q.setSql("SELECT * FROM DRAVO_PEC.CB_TESTE");
        q.open();
        QVERIFY(cliente()->SolicitaCodigoBarrasEcotraceMETODO(&q));

        const auto req = f.servico->em("/Ecotrace/SolicitaCodigoBarras");
        QCOMPARE(req.size(), 2);
        QCOMPARE(req[0].metodo, QByteArray("GET"));
        // The carcass id 900 is not part of the question; it comes from the input query and is
        // used only as the key of the stored row.
        QCOMPARE(req[0].query, QByteArray("in_dt_abate=2024-03-15&in_nr_sequencial=12&in_nr_lote_abate=5&in_nr_lado=1"));
        QVERIFY(req[0].corpo.isEmpty());
        const auto gravado = f.linhas("SELECT ID_CARCACA_PESAGEM, CODIGO_BARRA, DATA_ABATE, TIPO_SELO, PESO_CARCACA, "
                                      "NUMERO_LADO FROM DRAVO_PEC.CARCACA_PESAGEM_ECOTRACE", 6);
        QCOMPARE(gravado.size(), 1);
        QCOMPARE(gravado[0][0].toInt(), 900);
        QCOMPARE(gravado[0][1].toString(), QStringLiteral("789"));
        // The reply's 2024-03-15T00:00:00 is stored as day, month and year with slashes, without
        // the time.
        QCOMPARE(gravado[0][2].toString(), QStringLiteral("15/03/2024"));
        QCOMPARE(gravado[0][3].toString(), QStringLiteral("A"));
        QCOMPARE(gravado[0][4].toDouble(), 0.0);
        QCOMPARE(gravado[0][5].toString(), QStringLiteral("1"));
        const auto log = f.linhas("SELECT SITUACAO, IDENTIFICADOR, MENSAGEM_RETORNO, JSON_ENVIO FROM DRAVO_MAT.INTEGRACAO_LOG "
                                  "ORDER BY ID_INTEGRACAO_LOG", 4);
        QCOMPARE(log.size(), 2);
        QCOMPARE(log[0][0].toString(), QStringLiteral("Falha na Execução"));
        QCOMPARE(log[0][3].toString().toUtf8(), semSelo); // the reply that had arrived
        QCOMPARE(log[1][0].toString(), QStringLiteral("Executada"));
        // The sequence, side and lot replace the identifier "Teste" that cliente had set, so the
        // log row can be traced to its carcass.
        QCOMPARE(log[1][1].toString(), QStringLiteral("Sequência: 12 Banda: 1 Lote: 5"));
        // On success msg holds data rather than a sentence, so the client logs a fixed text.
        QCOMPARE(log[1][2].toString(), QStringLiteral("Código Solicitado com Sucesso"));
    }

    void consultaSequencial()
    {
        f.servico->roteiro("/auth/get-token", {Resposta::json(Token)});
        // The 404 uses up one try and the next reply succeeds, so two requests are expected and
        // the method still returns true.
        f.servico->roteiro("/ia/sequencia", {Resposta::json("{\"message\":\"sem carcaça\"}", 404), Resposta::json("{\"grade\":\"A\"}")});
        auto c = cliente();
        QString retorno;
        QVERIFY(c->ConsultaSequencialMETODO_IA(QDateTime(QDate(2024, 3, 5), QTime(9, 0)), "15", 2, retorno));
        // The caller receives the successful reply's body exactly as it came, with nothing left of
        // the failed try.
        QCOMPARE(retorno, QStringLiteral("{\"grade\":\"A\"}"));
        const auto req = f.servico->em("/ia/sequencia");
        QCOMPARE(req.size(), 2);
        QCOMPARE(req[0].query, QByteArray("sequenceNr=15&sideNr=2&slaughterDt=2024-03-05"));
        QCOMPARE(req[0].cabecalho("Authorization"), QByteArray("Bearer tk-123"));
        // This token request has only e-mail and password, without the cnpj that the ECOTRACE
        // authentication sends.
        QCOMPARE(f.servico->em("/auth/get-token")[0].corpo,
                 QByteArray("{\"email\":\"eco@frigorifico.example\",\"password\":\"s3nh4\"}"));
        // The message for a failed grading try combines the path, the HTTP status and the
        // service's own text.
        QCOMPARE(f.linhas("SELECT MENSAGEM_RETORNO FROM DRAVO_MAT.INTEGRACAO_LOG", 1)[0][0].toString(),
                 QString::fromUtf8("O Serviço (/ia/sequencia) falhou. Código: 404 Mensagem: sem carcaça"));
    }

    void cancelaPesoMorto()
    {
        f.servico->roteiro("/Ecotrace/Autenticacao", {Resposta::json("{\"error\":\"credenciais\"}", 401)});
        auto c = cliente();
        QVERIFY(!c->CancelaPesoMortoEcotraceMETODO());
        // Without a token the cancellation itself must never leave the client.
        QCOMPARE(f.servico->em("/Ecotrace/CancelaPesoMorto").size(), 0);
        QCOMPARE(f.situacoes().size(), 4); // three tries, then the missing token

        // Scripting the path again replaces the 401 reply. The same client object then succeeds,
        // so a failed authentication leaves nothing behind that blocks later calls.
        f.servico->roteiro("/Ecotrace/Autenticacao", {Resposta::json(Token)});
        f.servico->roteiro("/Ecotrace/CancelaPesoMorto", {Resposta::json(Sucesso)});
        QVERIFY(c->CancelaPesoMortoEcotraceMETODO());
        const auto req = f.servico->em("/Ecotrace/CancelaPesoMorto");
        QCOMPARE(req.size(), 1);
        QCOMPARE(req[0].metodo, QByteArray("POST"));
        // The cancellation takes no input query and is a POST with an empty body.
        QVERIFY(req[0].corpo.isEmpty());
    }
};

QTEST_MAIN(TstEcoTrace)
#include "tst_ecotrace.moc"
