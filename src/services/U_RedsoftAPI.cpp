/*
 * Calls the Redsoft service over HTTP to create carcasses, send weights and read typification, and
 * logs the outcomes in the database. The carcass and lot operations describe their call in an
 * Operacao (URL builder, key, result callbacks) and hand it to Executar, which looks up the
 * resource, sends, judges the reply and logs. BuscarRecurso must come before a request, because it
 * sets the host, token and resource id that later steps read from members. Executar turns a failed
 * call into a status text in TCarcaca, while autenticacao and GetTypificationResponseDTO raise.
 */
#include "U_RedsoftAPI.h"

#include "EIntegracao.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/net/HttpClient.h"

#include <nlohmann/json.hpp>

#include <cmath>

using nlohmann::ordered_json;

namespace {

const QString Sucesso = QStringLiteral("Operação realizada com sucesso!");
// The log's message column holds 4000 characters; the whole reply is in its own column.
constexpr int LimiteMensagem = 3900;

QString texto(const std::string &s)
{
    return QString::fromStdString(s);
}

// Gives a null value instead of raising when the text does not parse or is not an object, so
// callers test is_object() first. "{}" passes, while an empty text, "[1]" and "12" come back as
// null.
ordered_json objetoDe(const QString &t)
{
    ordered_json j = ordered_json::parse(t.toStdString(), nullptr, false);
    if (j.is_discarded() || !j.is_object())
        return ordered_json();
    return j;
}

// A string member comes out without its quotes, any other kind as its JSON text: "abc" gives abc,
// 12 gives 12 and null gives the word null. A caller that wants null as empty has to test for it
// first, as autenticacao does with the token.
QString textoMembro(const ordered_json &v)
{
    return v.is_string() ? texto(v.get<std::string>()) : texto(v.dump());
}

// Unset, non-numeric, zero and negative values fall back to padrao. The variable is read for each
// request, so a change in the process environment counts from the next one.
int tempoDe(const char *variavel, int padrao)
{
    bool ok = false;
    const int v = qEnvironmentVariableIntValue(variavel, &ok);
    return ok && v > 0 ? v : padrao;
}

// A JSON text with every member named `nome` replaced by "***" (the log keeps no secret).
QString mascarado(const QString &json, const char *nome)
{
    ordered_json j = objetoDe(json);
    if (!j.is_object() || !j.contains(nome))
        return json;
    j[nome] = "***";
    return texto(j.dump());
}

QString falhaHttp(int status, const QString &resposta)
{
    // The status goes in first and the reply last, so a "%1" inside the reply is left as it is and
    // not taken for a place marker.
    return QStringLiteral("Redsoft respondeu HTTP %1: %2").arg(status).arg(resposta.left(LimiteMensagem));
}

} // namespace

int tRedsoftAPI::TempoConexaoMs()
{
    return tempoDe("DRAVO_REDSOFT_CONEXAO_MS", TempoConexaoPadraoMs);
}

int tRedsoftAPI::TempoRespostaMs()
{
    return tempoDe("DRAVO_REDSOFT_RESPOSTA_MS", TempoRespostaPadraoMs);
}

// dataBase is not owned: it is used at once for the configuration query and again by later calls,
// so it must be valid here and outlive the client.
tRedsoftAPI::tRedsoftAPI(db::Database *dataBase) : FDataBase(dataBase)
{
    LerConfiguracao(0);
}

tRedsoftAPI::~tRedsoftAPI() = default;

// idApi 0 selects by the name REDSOFT, another value selects by row id. Only the first row is
// read, so among several the lowest id wins. When there is no row, the members keep what they
// held.
void tRedsoftAPI::LerConfiguracao(int idApi)
{
    db::Query q(FDataBase->databaseName());
    q.setSql(QStringLiteral(R"(SELECT URL, USUARIO, SENHA, DOMINIO, TOKEN
  FROM DRAVO_MAT.INTEGRACAO_API
 WHERE (UPPER(NOME) = 'REDSOFT' AND :ID_INTEGRACAO_API = 0)
    OR ID_INTEGRACAO_API = :ID_INTEGRACAO_API
 ORDER BY ID_INTEGRACAO_API)"));
    q.paramByName(QStringLiteral("ID_INTEGRACAO_API")).setAsInteger(idApi);
    q.open();
    if (q.isEmpty())
        return;
    FHost = q.fieldByName(QStringLiteral("URL")).asString();
    // The first colon belongs to the scheme, the second, if there is one, precedes the port. FHost
    // keeps the whole URL with its port, because BuscarRecurso appends the resource path straight
    // to it.
    const int primeiro = int(FHost.indexOf(QLatin1Char(':')));
    const int segundo = primeiro >= 0 ? int(FHost.indexOf(QLatin1Char(':'), primeiro + 1)) : -1;
    FPorta = segundo >= 0 ? FHost.mid(segundo + 1) : QString();
    FUsuario = q.fieldByName(QStringLiteral("USUARIO")).asString();
    FSenha = q.fieldByName(QStringLiteral("SENHA")).asString();
    FDominio = q.fieldByName(QStringLiteral("DOMINIO")).asString();
    FToken = q.fieldByName(QStringLiteral("TOKEN")).asString();
}

// Finds the resource regardless of case and outer blanks; among duplicates the lowest id wins. A
// missing resource raises when a REDSOFT row exists. Without such a row the routine returns with
// FServico empty and leaves the resource id and URL alone.
void tRedsoftAPI::BuscarRecurso(const QString &recurso)
{
    db::Query q(FDataBase->databaseName());
    q.setSql(QStringLiteral(R"(SELECT IR.ID_INTEGRACAO_RECURSO, IR.ID_INTEGRACAO_API, IR.NOME_RECURSO, IR.STORED_PROCEDURE
  FROM DRAVO_MAT.INTEGRACAO_RECURSO IR, DRAVO_MAT.INTEGRACAO_API IA
 WHERE IR.ID_INTEGRACAO_API = IA.ID_INTEGRACAO_API
   AND UPPER(IA.NOME) = 'REDSOFT'
   AND UPPER(TRIM(IR.NOME_RECURSO)) = UPPER(TRIM(:NOME_RECURSO))
 ORDER BY IR.ID_INTEGRACAO_RECURSO)"));
    q.paramByName(QStringLiteral("NOME_RECURSO")).setAsString(recurso);
    q.open();
    if (!q.isEmpty()) {
        // The API row that owns the resource is loaded first: FHost and FToken must come from it
        // before FServicoHost is joined from the host and the path kept in STORED_PROCEDURE.
        LerConfiguracao(int(q.fieldByName(QStringLiteral("ID_INTEGRACAO_API")).asInteger()));
        FServicoIdRecurso = int(q.fieldByName(QStringLiteral("ID_INTEGRACAO_RECURSO")).asInteger());
        FServico = q.fieldByName(QStringLiteral("STORED_PROCEDURE")).asString();
        FServicoHost = FHost + FServico;
        return;
    }
    FServico.clear();
    db::Query api(FDataBase->databaseName());
    api.setSql(QStringLiteral(R"(SELECT COUNT(*) FROM DRAVO_MAT.INTEGRACAO_API WHERE UPPER(NOME) = 'REDSOFT')"));
    api.open();
    if (api.field(0).asInteger() > 0)
        throw EIntegracao(QStringLiteral("Recurso ") + recurso +
                          QStringLiteral(" não parametrizado na TalvorenAPI! Por farvor verifique"));
}

// Hands back what came without judging it: an HTTP error status is returned with its body, just
// like a success. A transport failure does not raise here either; it sets transporte and puts a
// small JSON object in corpo, so there is still a reply text to log.
tRedsoftAPI::Requisicao tRedsoftAPI::ExecutarRequisicao(const QString &url, const QString &corpo, Tipo tipo,
                                                        const QString &chaveApi) const
{
    net::HttpRequest req;
    req.url = QUrl(url, QUrl::TolerantMode);
    req.headers = {{"User-Agent", FAgenteUsuario},
                   {"X-API-KEY", chaveApi.toUtf8()},
                   {"accept", "application/json"},
                   {"Content-Type", "application/json"}};
    // Only POST and PUT carry corpo. A GET leaves it out, although Executar still logs that text
    // as jsonEnvio.
    if (tipo == Tipo::Post || tipo == Tipo::Put) {
        req.method = tipo == Tipo::Post ? "POST" : "PUT";
        req.body = corpo.toUtf8();
    } else {
        req.method = "GET";
    }
    req.connectTimeoutMs = TempoConexaoMs();
    req.readTimeoutMs = TempoRespostaMs();
    const net::HttpResponse r = net::send(req);
    Requisicao out;
    if (!r.answered()) {
        out.transporte = true;
        out.erro = r.errorText;
        ordered_json j = ordered_json::object();
        j["status"] = "error";
        j["message"] = r.errorText.toStdString();
        out.corpo = texto(j.dump());
        return out;
    }
    out.status = r.status;
    out.corpo = QString::fromUtf8(r.body);
    return out;
}

// Runs one operation from the body check to the log. An exception inside the try becomes a failed
// result, so callers must look at c.status instead of expecting an error to be raised. InserirLog
// stands outside the try, so a database error while logging does reach the caller.
TCarcaca tRedsoftAPI::Executar(const Operacao &op, const QString &jsonEnvio, QString &jsonRetorno)
{
    TCarcaca c;
    TResultado r;
    QString chave = op.chave;
    r.jsonEnvio = jsonEnvio;
    QString resposta;
    // Separates a failure before the request returned from one after it. Before, the caller and
    // the log get an object with the single member Erro; after, they get the text
    // ExecutarRequisicao returned, even if that text caused the failure.
    bool recebeu = false;
    try {
        if (op.exigeCorpo && jsonEnvio.isEmpty()) {
            c.sequencia.clear();
            throw EIntegracao(QStringLiteral("JSON de Envio está vazio."));
        }
        if (op.chaveDoCorpo)
            chave = op.chaveDoCorpo(jsonEnvio);
        if (!chave.isEmpty()) {
            BuscarRecurso(op.recurso);
            // The URL can only be built now that BuscarRecurso has set FServicoHost, which is why
            // Operacao carries a function and not a finished URL.
            const Requisicao q = ExecutarRequisicao(op.url(FServicoHost), jsonEnvio, op.tipo, FToken);
            resposta = q.corpo;
            recebeu = true;
            // No answer is a failure of the call, not a done one.
            if (q.transporte)
                throw EIntegracao(q.erro);
            // With so201 a 200 goes to the other branch, where op.sucesso is not called and the
            // reply is only searched for "detail".
            const bool ok = op.so201 ? q.status == 201 : (q.status == 200 || q.status == 201);
            if (ok) {
                // A success callback that reads members relies on this check and does not test for
                // an object itself.
                if (op.leResposta && !objetoDe(resposta).is_object())
                    throw EIntegracao(QStringLiteral("Resposta do Redsoft não é um objeto JSON: ") +
                                      resposta.left(LimiteMensagem));
                op.sucesso(c, resposta);
                c.status = QStringLiteral("OK");
            } else {
                const ordered_json j = objetoDe(resposta);
                if (j.is_object() && j.contains("detail")) {
                    c.sequencia = op.entradaDetalhe;
                    c.status = QStringLiteral("ERROR");
                    // The detail may be a list or a single value. For [{"msg":"value missing"}]
                    // the error is: value missing. For an empty list, or a first element without
                    // msg, the JSON text of the whole list becomes the error, "[]" in the empty
                    // case.
                    const ordered_json &detalhe = j["detail"];
                    if (detalhe.is_array()) {
                        const ordered_json primeiro = detalhe.empty() ? ordered_json() : detalhe.front();
                        throw EIntegracao(primeiro.is_object() && primeiro.contains("msg") ? textoMembro(primeiro["msg"])
                                                                                           : textoMembro(detalhe));
                    }
                    const QString t = textoMembro(detalhe);
                    // A detail with "Carcass already" in it, in any letter case, counts as done,
                    // so sending the same carcass again ends with status OK. This holds for the
                    // single-value form only; a list has raised before this point.
                    if (!t.contains(QLatin1String("Carcass already"), Qt::CaseInsensitive))
                        throw EIntegracao(t);
                    c.status = QStringLiteral("OK");
                } else if (q.status < 200 || q.status > 299) {
                    throw EIntegracao(falhaHttp(q.status, resposta));
                }
                // Another success status (202, 204) without "detail" is done and sets no
                // carcass field.
            }
        }
        r.result = true;
        r.situacaoIntegracao = QStringLiteral("Executada");
        r.mensagemRetorno = Sucesso;
    } catch (const std::exception &e) {
        const QString erro = TextoExcecao(e);
        // The callback fills the carcass first, then the error text replaces the ERROR set for a
        // detail reply. c.status keeps the full text; the cut applies to the log's message.
        op.falha(c);
        c.status = erro;
        r.result = false;
        r.situacaoIntegracao = QStringLiteral("Falha");
        r.mensagemRetorno = erro.left(LimiteMensagem);
        if (!recebeu) {
            ordered_json j = ordered_json::object();
            j["Erro"] = erro.toStdString();
            resposta = texto(j.dump());
        }
    }
    r.chave = chave;
    r.situacao = r.situacaoIntegracao;
    r.jsonRetorno = resposta;
    jsonRetorno = resposta;
    // The id stays 0 until a lookup has succeeded, and without it the log row has no resource to
    // point to. Such a failure is seen only by the caller, in c.status and jsonRetorno.
    if (FServicoIdRecurso != 0)
        InserirLog(op.identificador, r);
    return c;
}

// Every value goes as a bind, so JSON with quotes needs no escaping. The situation is read from
// situacaoIntegracao; the situacao that callers fill with the same text is not used here.
void tRedsoftAPI::InserirLog(const QString &identificador, const TResultado &r)
{
    db::Query q(FDataBase->databaseName());
    q.setSql(QStringLiteral(R"(BEGIN
  dravo_mat.pkg_integracao_log.inserir_log(:p_id_integracao_recurso, :p_identificador, :p_chave, :p_situacao,
    :p_jsonenvio, :p_jsonretorno, :p_mensagemretorno, :p_resolve_pendencia, :p_id_talvorenapi_contingencia);
END;)"));
    q.paramByName(QStringLiteral("p_id_integracao_recurso")).setAsInteger(FServicoIdRecurso);
    q.paramByName(QStringLiteral("p_identificador")).setAsString(identificador);
    q.paramByName(QStringLiteral("p_chave")).setAsString(r.chave);
    q.paramByName(QStringLiteral("p_situacao")).setAsString(r.situacaoIntegracao);
    q.paramByName(QStringLiteral("p_jsonenvio")).setAsString(r.jsonEnvio);
    q.paramByName(QStringLiteral("p_jsonretorno")).setAsString(r.jsonRetorno);
    q.paramByName(QStringLiteral("p_mensagemretorno")).setAsString(r.mensagemRetorno);
    q.paramByName(QStringLiteral("p_resolve_pendencia")).setAsInteger(0);
    q.paramByName(QStringLiteral("p_id_talvorenapi_contingencia")).setAsInteger(0);
    q.execSQL();
}

// ---------------------------------------------------------------------------------------
// Operations

TCarcaca tRedsoftAPI::criarNovaCarcaca(const QString &sequencia, const QString &jsonEnvio, QString &jsonRetorno)
{
    return Executar(OperacaoCriarNovaCarcaca(sequencia), jsonEnvio, jsonRetorno);
}

// Only describes the call and sends nothing, so a derived client can change fields of the result
// before giving it to Executar.
tRedsoftAPI::Operacao tRedsoftAPI::OperacaoCriarNovaCarcaca(const QString &sequencia) const
{
    Operacao op;
    op.recurso = QStringLiteral("cria_nova_carcaca");
    op.tipo = Tipo::Post;
    op.url = [](const QString &e) { return e; };
    op.chave = sequencia;
    op.identificador = QStringLiteral("Carcaça - ") + op.chave;
    op.so201 = true;
    op.leResposta = true;
    op.sucesso = [](TCarcaca &c, const QString &resposta) {
        const ordered_json j = objetoDe(resposta);
        // The sequence comes from the reply, not from the argument: the number 123 gives "123",
        // and the string "0123" keeps its zero. When the reply has no such member, c.sequencia
        // stays empty.
        if (j.contains("sequence")) {
            const ordered_json &s = j["sequence"];
            c.sequencia = s.is_number_integer() ? QString::number(s.get<qint64>()) : textoMembro(s);
        }
        if (j.contains("laughter_datetime"))
            c.data_abate = textoMembro(j["laughter_datetime"]);
    };
    op.falha = [sequencia](TCarcaca &c) { c.sequencia = sequencia; };
    op.entradaDetalhe = sequencia;
    return op;
}

TCarcaca tRedsoftAPI::atualizaPesoCarcaca(const QString &sequencia, const QString &dataAbate, const QString &banda,
                                          const QString &jsonEnvio, QString &jsonRetorno)
{
    return Executar(OperacaoAtualizaPesoCarcaca(sequencia, dataAbate, banda), jsonEnvio, jsonRetorno);
}

tRedsoftAPI::Operacao tRedsoftAPI::OperacaoAtualizaPesoCarcaca(const QString &sequencia, const QString &dataAbate,
                                                               const QString &banda) const
{
    Operacao op;
    op.recurso = QStringLiteral("atualiza_peso_carcaca");
    op.tipo = Tipo::Put;
    // The lambda copies the three strings, so the Operacao stays usable after the caller's
    // arguments are gone. With sequencia 123 and banda A the path added to the endpoint is the
    // date, then 123, then A, each after a slash.
    op.url = [=](const QString &e) {
        return e + QLatin1Char('/') + dataAbate + QLatin1Char('/') + sequencia + QLatin1Char('/') + banda;
    };
    // The key holds date and sequence but not the side, so both sides of a carcass share it; the
    // side appears only in identificador, after a hyphen.
    op.chave = dataAbate + QLatin1Char('/') + sequencia;
    op.identificador = QStringLiteral("Carcaça: ") + op.chave + QLatin1Char('-') + banda;
    op.sucesso = [=](TCarcaca &c, const QString &) {
        c.sequencia = sequencia;
        c.data_abate = dataAbate;
        c.banda = banda;
    };
    op.falha = [sequencia](TCarcaca &c) { c.sequencia = sequencia; };
    op.entradaDetalhe = sequencia;
    return op;
}

TCarcaca tRedsoftAPI::atualizaPesoLote(const QString &lote, const QString &dataAbate, const QString &jsonEnvio,
                                       QString &jsonRetorno)
{
    Operacao op;
    op.recurso = QStringLiteral("atualiza_peso_lote");
    op.tipo = Tipo::Put;
    op.url = [=](const QString &e) { return e + dataAbate + QLatin1Char('/') + lote; };
    op.chave = lote;
    op.identificador = QStringLiteral("Carcaça - ") + op.chave;
    op.sucesso = [=](TCarcaca &c, const QString &) {
        c.lote = lote;
        c.data_abate = dataAbate;
    };
    // For a "detail" reply Executar has already put entradaDetalhe, here the lot, in sequencia.
    // Clearing it keeps a failed lot from looking like a carcass number.
    op.falha = [lote](TCarcaca &c) {
        c.lote = lote;
        c.sequencia.clear();
    };
    op.entradaDetalhe = lote;
    return Executar(op, jsonEnvio, jsonRetorno);
}

// The one id serves as path, log key and returned sequencia, and the caller gets it back on
// success and on failure alike.
TCarcaca tRedsoftAPI::atualizaTipificacao(const QString &id, const QString &jsonEnvio, QString &jsonRetorno)
{
    Operacao op;
    op.recurso = QStringLiteral("atualiza_tipificacao");
    op.tipo = Tipo::Put;
    op.url = [=](const QString &e) { return e + QLatin1Char('/') + id; };
    op.chave = id;
    op.identificador = QStringLiteral("Carcaça - ") + op.chave;
    op.sucesso = [id](TCarcaca &c, const QString &) { c.sequencia = id; };
    op.falha = [id](TCarcaca &c) { c.sequencia = id; };
    op.entradaDetalhe = id;
    return Executar(op, jsonEnvio, jsonRetorno);
}

// The carcass returned only confirms the call; the typification itself is in jsonRetorno, to be
// read with GetTypificationResponseDTO. As leResposta stays false, a 200 whose body is not JSON
// still counts as a success here and raises only in that parser.
TCarcaca tRedsoftAPI::buscaTipificacaoCarcaca(const QString &sequencia, const QString &dataAbate,
                                              const QString &jsonEnvio, QString &jsonRetorno)
{
    Operacao op;
    op.recurso = QStringLiteral("busca_tipificacao_carcaca");
    op.tipo = Tipo::Get;
    op.url = [=](const QString &e) { return e + QLatin1Char('/') + dataAbate + QLatin1Char('/') + sequencia; };
    op.chave = sequencia;
    op.identificador = QStringLiteral("Carcaça - ") + op.chave;
    // A query may come with an empty jsonEnvio, which Executar would otherwise refuse before
    // sending.
    op.exigeCorpo = false;
    op.sucesso = [=](TCarcaca &c, const QString &) {
        c.sequencia = sequencia;
        c.data_abate = dataAbate;
    };
    op.falha = [sequencia](TCarcaca &c) { c.sequencia = sequencia; };
    op.entradaDetalhe = sequencia;
    return Executar(op, jsonEnvio, jsonRetorno);
}

// Works like the carcass query but is keyed by lot. The log gets the lot alone as its key; the
// date shows only in the URL and in c.data_abate.
TCarcaca tRedsoftAPI::buscaTipificacaoLote(const QString &lote, const QString &dataAbate, const QString &jsonEnvio,
                                           QString &jsonRetorno)
{
    Operacao op;
    op.recurso = QStringLiteral("busca_tipificacao_lote");
    op.tipo = Tipo::Get;
    op.url = [=](const QString &e) { return e + QLatin1Char('/') + dataAbate + QLatin1Char('/') + lote; };
    op.chave = lote;
    op.identificador = QStringLiteral("Carcaça - ") + op.chave;
    op.exigeCorpo = false;
    op.sucesso = [=](TCarcaca &c, const QString &) {
        c.lote = lote;
        c.data_abate = dataAbate;
    };
    op.falha = [lote](TCarcaca &c) { c.lote = lote; };
    op.entradaDetalhe = lote;
    return Executar(op, jsonEnvio, jsonRetorno);
}

// Logs in on its own path, without Executar, so a transport failure or a reply that is not an
// object raises to the caller and leaves no log row. A refused login does not raise: it is logged
// and returned with smessage.
TAutenticacao tRedsoftAPI::autenticacao(const QString &chave, const QString &prefixo)
{
    TAutenticacao a;
    BuscarRecurso(QStringLiteral("autenticacao"));
    ordered_json corpo = ordered_json::object();
    corpo["email"] = FUsuario.toStdString();
    corpo["senha"] = FSenha.toStdString();
    corpo["dominio"] = FDominio.toStdString();
    const QString envio = texto(corpo.dump());
    // The credentials travel in the body and the X-API-KEY header goes out empty.
    const Requisicao q = ExecutarRequisicao(FServicoHost, envio, Tipo::Post, QString());
    if (q.transporte)
        throw EIntegracao(QStringLiteral("Autenticação REDSOFT - ") + q.erro);
    const ordered_json j = objetoDe(q.corpo);
    if (!j.is_object())
        throw EIntegracao(QStringLiteral("Autenticação REDSOFT - resposta sem objeto JSON (HTTP %1)").arg(q.status));
    // Neither the password nor the token goes further than this routine's caller.
    a.jsonEnviado = mascarado(envio, "senha");
    a.jsonRetorno = mascarado(q.corpo, "X-Token");
    // The token decides, not the HTTP status: a missing, null or empty X-Token is a refused login.
    // FToken is left alone, so later operations go on using the token from the table while the new
    // one goes to the caller in a.token.
    const QString token = j.contains("X-Token") && !j["X-Token"].is_null() ? textoMembro(j["X-Token"]) : QString();
    TResultado r;
    // With prefixo LOTE and chave 55 the key is "LOTE 55", while the identifier passed to
    // InserirLog is "LOTE - 55".
    r.chave = prefixo + QLatin1Char(' ') + chave;
    r.jsonEnvio = a.jsonEnviado;
    r.jsonRetorno = a.jsonRetorno;
    if (!token.isEmpty()) {
        a.status = QStringLiteral("Autenticado");
        a.token = token;
        r.result = true;
        r.situacaoIntegracao = QStringLiteral("Executada");
    } else {
        a.smessage = j.contains("message") ? textoMembro(j["message"]) : QString();
        r.situacaoIntegracao = QStringLiteral("Falha na Execução");
        r.mensagemRetorno = a.smessage.left(LimiteMensagem);
    }
    r.situacao = r.situacaoIntegracao;
    InserirLog(prefixo + QStringLiteral(" - ") + chave, r);
    return a;
}

// Missing and null members become an empty text or 0, but a member of another type raises, so a
// changed reply format is noticed instead of being read as 0.
TTypificationResponseDTO tRedsoftAPI::GetTypificationResponseDTO(const QString &jsonRetorno)
{
    const ordered_json j = objetoDe(jsonRetorno);
    if (!j.is_object())
        throw EIntegracao(QStringLiteral("Resposta de tipificação do Redsoft não é um objeto JSON: ") +
                          jsonRetorno.left(LimiteMensagem));
    auto tipoErrado = [](const char *nome) {
        return EIntegracao(QStringLiteral("Resposta de tipificação do Redsoft: o campo \"%1\" tem tipo inválido")
                               .arg(QLatin1String(nome)));
    };
    auto textoDe = [&](const char *nome) {
        if (!j.contains(nome) || j[nome].is_null())
            return QString();
        if (!j[nome].is_string())
            throw tipoErrado(nome);
        return texto(j[nome].get<std::string>());
    };
    auto inteiroDe = [&](const char *nome) -> qint64 {
        if (!j.contains(nome) || j[nome].is_null())
            return 0;
        const ordered_json &v = j[nome];
        if (v.is_number_integer())
            return v.get<qint64>();
        // A float counts as an integer when it has no fraction: 3 and 3.0 both give 3, while 3.5
        // and the string "3" raise.
        if (v.is_number_float() && std::floor(v.get<double>()) == v.get<double>())
            return qint64(v.get<double>());
        throw tipoErrado(nome);
    };
    TTypificationResponseDTO d;
    // Tested apart from the other numbers so that an absent sequence stays empty and does not turn
    // into "0".
    d.sequence = j.contains("sequence") && !j["sequence"].is_null() ? QString::number(inteiroDe("sequence")) : QString();
    d.slaughter_date = textoDe("slaughter_date");
    d.coverage_id = int(inteiroDe("covering_code"));
    d.conformation_id = int(inteiroDe("conformation_code"));
    d.status = textoDe("status");
    d.process_time_seconds = textoDe("process_time_seconds");
    return d;
}
