/*
 * Sends slaughterhouse data to the ECOTRACE service and logs the outcome. An operation sets
 * FIntegracao, looks up its endpoint into FServico, builds its body from a dataset and usually
 * hands it to Tentativas, which gets a token, sends, logs and repeats. Replies travel through
 * FMSGRetorno and failures as exceptions. The grading query uses its own login, a bearer token and
 * one deadline for all its attempts. Because these fields are shared between steps, an operation
 * must set them in order, and one object cannot run two operations at once.
 */
#include "UMetodosECOTRACE.h"

#include "EIntegracao.h"
#include "FMXUtils.h"
#include "UDeDadosParaJSON.h"
#include "platform/db/DataSet.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/net/HttpClient.h"
#include "platform/rtl/DateTime.h"

#include <nlohmann/json.hpp>

using nlohmann::ordered_json;

namespace {

constexpr int TempoLimiteMs = 1000;          // connect and read, per attempt
constexpr int TempoConexaoRESTMs = 60000;    // the grading service's own client
constexpr int TempoLeituraRESTMs = 30000;
constexpr int NumeroTentativas = 3;
// The whole grading query of one carcass (tokens and attempts): the line does not wait longer.
constexpr int PrazoConsultaIAMs = 4000;

// Logged in place of the usual success or failure text when the outcome at the service is unknown.
const QString SituacaoSemResposta = QStringLiteral("Sem Resposta");

const QString SocketErro = QStringLiteral("Socket Error - Servidor não Localizado");

QString texto(const std::string &s)
{
    return QString::fromStdString(s);
}

// A reply parsed as an object; null when it is not one.
ordered_json objetoDe(const QString &resposta)
{
    // With exceptions turned off, invalid text gives a discarded value instead of raising.
    ordered_json j = ordered_json::parse(resposta.toStdString(), nullptr, false);
    // The null value returned here answers false to contains(), so callers can test for members
    // without checking the kind first.
    if (j.is_discarded() || !j.is_object())
        return ordered_json();
    return j;
}

// A member as plain text: strings unquoted, anything else as JSON.
QString textoMembro(const ordered_json &v)
{
    // Dumping a string would keep its quotes and escapes, so strings are taken directly; the
    // number 12 gives "12" and true gives "true".
    if (v.is_string())
        return texto(v.get<std::string>());
    return texto(v.dump());
}

// Network failure as the operator reads it.
QString mensagemFalhaRede(const net::HttpResponse &r)
{
    // The text is searched as well as the failure kind, so both forms of a socket error reach the
    // operator as the same message.
    if (r.failure == net::HttpResponse::Failure::Socket || r.errorText.toUpper().contains(QLatin1String("SOCKET ERROR")))
        return SocketErro;
    return r.errorText;
}

// The same replacement as in mensagemFalhaRede, for errors that arrive as exceptions.
QString mensagemExcecao(const std::exception &e)
{
    const QString t = TextoExcecao(e);
    return t.toUpper().contains(QLatin1String("SOCKET ERROR")) ? SocketErro : t;
}

// Leaves exactly one slash at the joint whatever the settings contain: "base/" with
// "/auth/get-token" gives "base/auth/get-token".
QString juntarUrl(const QString &base, const QString &recurso)
{
    QString b = base;
    while (b.endsWith(QLatin1Char('/')))
        b.chop(1);
    QString r = recurso;
    while (r.startsWith(QLatin1Char('/')))
        r.remove(0, 1);
    return b + QLatin1Char('/') + r;
}

} // namespace

// Reads a success flag in any of the forms handled below. An empty result means the value says
// neither yes nor no, and the caller decides what that counts as: InserirLog takes it as failure
// for "success" and as refusal for "code".
std::optional<bool> SucessoEcoTrace(const ordered_json &AValor)
{
    if (AValor.is_boolean())
        return AValor.get<bool>();
    if (AValor.is_number())
        return AValor.get<double>() != 0;
    if (AValor.is_string()) {
        // Blanks around the word and letter case do not matter, so " Sim " counts as true.
        const QString t = texto(AValor.get<std::string>()).trimmed().toLower();
        static const QStringList sim{QStringLiteral("true"), QStringLiteral("1"), QStringLiteral("s"), QStringLiteral("sim"),
                                     QStringLiteral("t"), QStringLiteral("y"), QStringLiteral("yes")};
        static const QStringList nao{QStringLiteral("false"), QStringLiteral("0"), QStringLiteral("n"), QStringLiteral("nao"),
                                     QStringLiteral("não"), QStringLiteral("f"), QStringLiteral("no"), QString()};
        if (sim.contains(t))
            return true;
        if (nao.contains(t))
            return false;
    }
    return std::nullopt; // null, an object, an unknown word: the reply does not say
}

// Builds a reply in the shape of the service's own, so InserirLog can treat local errors and
// refusals alike: "success" marks the failure and "msg" becomes the logged message. Going through
// the JSON library keeps quotes and line breaks in the message from spoiling the text.
QString RetornoFalhaEcoTrace(const QString &AMensagem)
{
    ordered_json j = ordered_json::object();
    j["msg"] = AMensagem.toStdString();
    j["success"] = false;
    return texto(j.dump());
}

// Both arguments are ignored. The endpoint lookup is created by setDataBaseNameLog or
// setSQLConexao, and one of them must run before any operation, since the operations use
// FRecursoAPI without testing it.
TFMXEcoTrace::TFMXEcoTrace(const QString &, const QString &) {}

TFMXEcoTrace::~TFMXEcoTrace() = default;

// Switches to working by database name and drops the connection. The lookup takes the value
// FIdApiIntegracao has at this moment.
void TFMXEcoTrace::setDataBaseNameLog(const QString &v)
{
    if (v == FDataBaseNameLog)
        return;
    FDataBaseNameLog = v;
    FRecursoAPI.reset();
    FRecursoAPI = std::make_unique<TFMXRecursosAPI>(v, QStringLiteral("ECOTRACE"), FIdApiIntegracao);
    FSQLConnection = nullptr;
    IsDBX = false;
}

// Switches to working on a connection and forgets the database name. A null connection leaves no
// lookup and no database name, so InserirLog then writes nothing.
void TFMXEcoTrace::setSQLConexao(db::Database *v)
{
    if (v == FSQLConnection)
        return;
    FDataBaseNameLog.clear();
    FSQLConnection = v;
    IsDBX = true;
    FRecursoAPI.reset();
    if (v)
        FRecursoAPI = std::make_unique<TFMXRecursosAPI>(v, QStringLiteral("ECOTRACE"), FIdApiIntegracao);
}

// Name of the database for the log and the barcode inserts, from whichever of the two sources is
// active.
QString TFMXEcoTrace::NomeBanco() const
{
    if (IsDBX)
        return FSQLConnection ? FSQLConnection->databaseName() : QString();
    return FDataBaseNameLog;
}

// Built anew for each call, so the settings are read from the database each time and a change
// there applies to the next token. Working by name also raises when the URL is blank; working on a
// connection does not.
TFMXAutenticacao TFMXEcoTrace::Credenciais(int idApi) const
{
    if (IsDBX && FSQLConnection)
        return TFMXAutenticacao(FSQLConnection, FCodigoEmpresaAutenticacao, QStringLiteral("ECOTRACE"), idApi);
    return TFMXAutenticacao(FDataBaseNameLog, FCodigoEmpresaAutenticacao, QStringLiteral("ECOTRACE"), idApi);
}

// ---------------------------------------------------------------------------------------
// Tokens

QString TFMXEcoTrace::AutenticacaoExceptionEcoTraceMETODO()
{
    QString token;
    // Id 0 selects the settings by the service name, not by FIdApiIntegracao.
    const TFMXAutenticacao aut = Credenciais(0);
    ordered_json corpo = ordered_json::object();
    corpo["cnpj"] = aut.CNPJ().toStdString();
    corpo["email"] = aut.EMAIL().toStdString();
    corpo["password"] = aut.SENHA().toStdString();

    net::HttpRequest req;
    req.method = "POST";
    req.url = QUrl(aut.BASEURL() + QStringLiteral("/Ecotrace/Autenticacao"));
    req.headers = {{"Cache-Control", "no-cache"}, {"Content-Type", "application/json"}};
    req.body = QByteArray::fromStdString(corpo.dump());
    req.connectTimeoutMs = TempoLimiteMs;
    req.readTimeoutMs = TempoLimiteMs;
    // Overwrites the method shared with ExecutarRequisicao; a caller that wants another one must
    // set it after getting the token.
    FMetodo = "POST";
    const net::HttpResponse r = net::send(req);
    if (!r.answered())
        throw EIntegracao(QStringLiteral("Autenticação falhou: ") + mensagemFalhaRede(r));
    const QString resposta = QString::fromUtf8(r.body);
    // The service answered with an error: its "error" text is preferred, then "message", then the
    // raw reply. A reply that is not an object goes straight to the last.
    if (r.httpError()) {
        const ordered_json j = objetoDe(resposta);
        if (j.contains("error"))
            throw EIntegracao(textoMembro(j["error"]));
        if (j.contains("message"))
            throw EIntegracao(textoMembro(j["message"]));
        throw EIntegracao(QStringLiteral("Autenticação falhou: ") + resposta);
    }
    FUltimaRespostaToken = resposta;
    // An empty reply gives an empty token without raising; any other reply has to carry "token".
    if (!resposta.isEmpty()) {
        const ordered_json j = objetoDe(resposta);
        if (!j.contains("token"))
            throw EIntegracao(QStringLiteral("Resposta de autenticação inválida: ") + resposta);
        token = textoMembro(j["token"]);
    }
    return token;
}

// Requests the same token as AutenticacaoExceptionEcoTraceMETODO, but repeats up to three times,
// logs each failure and returns empty text instead of raising. After a complete failure
// FUltimaRespostaToken holds the last failure text, which CancelaPesoMortoEcotraceMETODO logs.
QString TFMXEcoTrace::AutenticacaoEcoTraceMETODO()
{
    QString resposta;
    for (int t = 0; t < NumeroTentativas; ++t) {
        try {
            // Settings are read inside the try, so a missing URL or a database error also counts
            // as a failed attempt.
            const TFMXAutenticacao aut = Credenciais(0);
            ordered_json corpo = ordered_json::object();
            corpo["cnpj"] = aut.CNPJ().toStdString();
            corpo["email"] = aut.EMAIL().toStdString();
            corpo["password"] = aut.SENHA().toStdString();
            net::HttpRequest req;
            req.method = "POST";
            req.url = QUrl(aut.BASEURL() + QStringLiteral("/Ecotrace/Autenticacao"));
            req.headers = {{"Cache-Control", "no-cache"}, {"Content-Type", "application/json"}};
            req.body = QByteArray::fromStdString(corpo.dump());
            req.connectTimeoutMs = TempoLimiteMs;
            req.readTimeoutMs = TempoLimiteMs;
            FMetodo = "POST";
            const net::HttpResponse r = net::send(req);
            if (!r.answered())
                throw EIntegracao(mensagemFalhaRede(r));
            if (r.httpError())
                throw EIntegracao(QString::fromUtf8(r.body));
            resposta = QString::fromUtf8(r.body);
            break;
        } catch (const std::exception &e) {
            ordered_json falha;
            // Dumping the message as a JSON value supplies its quotes and escapes; the rest of the
            // object is fixed text.
            resposta = QStringLiteral("{\"msg\": ") + texto(ordered_json(mensagemExcecao(e).toStdString()).dump()) +
                       QStringLiteral(", \"success\": false}");
            InserirLog(QStringLiteral("Não foi possível autenticar o serviço. Verifique as credenciais cadastradas. "),
                       resposta);
            FUltimaRespostaToken = resposta;
            // Emptied because text left here would be taken for a token reply after the last
            // attempt.
            resposta.clear();
        }
    }
    if (resposta.isEmpty())
        return QString();
    FUltimaRespostaToken = resposta;
    const ordered_json j = objetoDe(resposta);
    // Outside the loop: a reply without "token" is neither repeated nor logged here, but raised to
    // the caller.
    if (!j.contains("token"))
        throw EIntegracao(QStringLiteral("Resposta de autenticação inválida: ") + resposta);
    return textoMembro(j["token"]);
}

// Token for the grading service: settings chosen by FIdApiIntegracao, no tax number in the body,
// and a path joined with juntarUrl. It leaves FMetodo and FUltimaRespostaToken alone.
QString TFMXEcoTrace::AutenticacaoExceptionEcoTraceMETODO_IA()
{
    const TFMXAutenticacao aut = Credenciais(FIdApiIntegracao);
    ordered_json corpo = ordered_json::object();
    corpo["email"] = aut.EMAIL().toStdString();
    corpo["password"] = aut.SENHA().toStdString();

    net::HttpRequest req;
    req.method = "POST";
    req.url = QUrl(juntarUrl(aut.BASEURL(), QStringLiteral("/auth/get-token")));
    req.headers = {{"Content-Type", "application/json"}};
    req.body = QByteArray::fromStdString(corpo.dump());
    // Both limits shrink with the time left for the carcass, so the token request cannot use its
    // full standard wait during a grading query.
    req.connectTimeoutMs = LimiteIA(TempoConexaoRESTMs);
    req.readTimeoutMs = LimiteIA(TempoLeituraRESTMs);
    const net::HttpResponse r = net::send(req);
    if (!r.answered())
        throw EIntegracao(r.errorText);
    const QString resposta = QString::fromUtf8(r.body);
    // Any status but 200 is a failure, other success codes included.
    if (r.status != 200) {
        if (resposta.isEmpty())
            throw EIntegracao(QStringLiteral("Autenticação falhou. Código: %1 Mensagem:  Erro desconhecido").arg(r.status));
        const ordered_json j = objetoDe(resposta);
        throw EIntegracao(QStringLiteral("Autenticação falhou. Código: %1 Mensagem: ").arg(r.status) +
                          (j.contains("message") ? textoMembro(j["message"]) : QString()));
    }
    const ordered_json j = objetoDe(resposta);
    // A reply without "token" gives empty text rather than an error.
    return j.contains("token") ? textoMembro(j["token"]) : QString();
}

// ---------------------------------------------------------------------------------------
// Requests

bool TFMXEcoTrace::ExecutarRequisicao(const QString &AToken, const QString &AEnvio)
{
    FSemResposta = false;
    net::HttpRequest req;
    req.method = FMetodo;
    req.headers = {{"Cache-Control", "no-cache"}, {"Content-type", "application/json"}, {"x-access-token", AToken.toUtf8()}};
    req.connectTimeoutMs = TempoLimiteMs;
    req.readTimeoutMs = TempoLimiteMs;
    // A GET carries AEnvio as the query string of the URL; with other methods it is the body, in
    // UTF-8.
    if (FMetodo == "GET") {
        req.url = QUrl(FServico + QLatin1Char('?') + AEnvio, QUrl::TolerantMode);
    } else {
        req.url = QUrl(FServico, QUrl::TolerantMode);
        req.body = AEnvio.toUtf8();
    }
    const net::HttpResponse r = net::send(req);
    QString mensagem;
    if (!r.answered()) {
        mensagem = mensagemFalhaRede(r);
        // A body the service received may have been recorded: it is not sent again. A read
        // (GET) may be asked again.
        FSemResposta = !r.mayRepeat(FMetodo == "GET");
    } else if (r.httpError()) {
        // The raw reply is the fallback; "error", "message" and "code" replace it in that order,
        // the first one present winning.
        mensagem = QString::fromUtf8(r.body);
        const ordered_json j = objetoDe(mensagem);
        if (j.contains("error"))
            mensagem = textoMembro(j["error"]);
        else if (j.contains("message"))
            mensagem = textoMembro(j["message"]);
        else if (j.contains("code"))
            mensagem = textoMembro(j["code"]);
    } else {
        // FMSGRetorno is written on success only, and the method never returns false: each failure
        // leaves through the exception below.
        FMSGRetorno = QString::fromUtf8(r.body);
        return true;
    }
    // Closing the schedule is the one operation whose error text gets an explanation for the
    // operator in front of it.
    if (FIntegracao == TIntegracao::tiEscalaAbate)
        mensagem = QStringLiteral("Não foi possível fechar a Escala de Abate porque houve falha na comunicação! "
                                  "Por favor, contacte o Setor de TI!\r") +
                   mensagem;
    throw EIntegracao(mensagem);
}

bool TFMXEcoTrace::ExecutarRequisicaoREST(const QString &AToken, const QString &AQuery)
{
    // Settings are read again for this request, because the endpoint here is relative to the base
    // URL, while ExecutarRequisicao uses FServico as the complete address.
    const TFMXAutenticacao aut = Credenciais(FIdApiIntegracao);
    net::HttpRequest req;
    req.method = "GET";
    req.url = QUrl(juntarUrl(aut.BASEURL(), FServico) + QLatin1Char('?') + AQuery, QUrl::TolerantMode);
    req.headers = {{"Authorization", "Bearer " + AToken.toUtf8()}};
    req.connectTimeoutMs = LimiteIA(TempoConexaoRESTMs);
    req.readTimeoutMs = LimiteIA(TempoLeituraRESTMs);
    const net::HttpResponse r = net::send(req);
    if (!r.answered())
        throw EIntegracao(r.errorText);
    const QString resposta = QString::fromUtf8(r.body);
    // As with the grading token, only 200 is accepted; the error names the endpoint and the
    // status, and adds the "message" of the reply if there is one.
    if (r.status != 200) {
        const QString inicio = QStringLiteral("O Serviço (") + FServico + QStringLiteral(") falhou. Código: ") +
                               QString::number(r.status);
        if (resposta.isEmpty())
            throw EIntegracao(inicio + QStringLiteral(" Mensagem: Erro desconhecido"));
        const ordered_json j = objetoDe(resposta);
        throw EIntegracao(inicio + QStringLiteral(" Mensagem: ") +
                          (j.contains("message") ? textoMembro(j["message"]) : QString()));
    }
    FMSGRetorno = resposta;
    return true;
}

// Sends one body up to three times and writes a log row for each outcome. ARaiseNaTerceira decides
// how the final failure reaches the caller: as the exception, or as a false result.
bool TFMXEcoTrace::Tentativas(const QString &AEnvio, bool ARaiseNaTerceira)
{
    for (int t = 1; t <= NumeroTentativas; ++t) {
        try {
            // A new token is requested for each attempt, so an expired one is not reused. An
            // authentication failure uses up an attempt as well.
            const QString token = AutenticacaoExceptionEcoTraceMETODO();
            if (FIntegracao != TIntegracao::tiCodigoDeBarra)
                FMetodo = "POST";
            ExecutarRequisicao(token, AEnvio);
            // InserirLog swallows the errors of its database work, so a failed log row cannot turn
            // a delivered request into another attempt.
            InserirLog(AEnvio, FMSGRetorno);
            return true;
        } catch (const std::exception &e) {
            if (FSemResposta) {
                // Sent, never answered: logged as such and not repeated.
                const QString mensagem = QStringLiteral("sem resposta; pode ter sido registrada (") + TextoExcecao(e) +
                                         QLatin1Char(')');
                InserirLog(AEnvio, RetornoFalhaEcoTrace(mensagem), SituacaoSemResposta);
                if (ARaiseNaTerceira)
                    throw EIntegracao(mensagem);
                return false;
            }
            // Written before the rethrow, so the last failure is in the log even when it is also
            // raised. Three failures leave three rows.
            InserirLog(AEnvio, RetornoFalhaEcoTrace(TextoExcecao(e)));
            if (t == NumeroTentativas && ARaiseNaTerceira)
                throw;
        }
    }
    return false;
}

// Without a deadline the standard limit applies. Otherwise it is the time left, between 1 ms and
// the standard: with 1500 ms left a limit of 60000 becomes 1500, and an expired deadline gives 1
// instead of 0.
int TFMXEcoTrace::LimiteIA(int APadraoMs) const
{
    if (FPrazoIA.isForever())
        return APadraoMs;
    return int(qBound<qint64>(1, FPrazoIA.remainingTime(), qint64(APadraoMs)));
}

// Returns false so that an operation can log and leave in a single statement.
bool TFMXEcoTrace::LogSemDataSet(const QString &ARotina, const QString &AMensagem)
{
    InserirLog(QStringLiteral("Problema com a geração do JSON em ") + ARotina, RetornoFalhaEcoTrace(AMensagem));
    return false;
}

// ---------------------------------------------------------------------------------------
// Operations

bool TFMXEcoTrace::SolicitaCodigoBarrasEcotraceMETODO(db::DataSet *ADataSet)
{
    FIntegracao = TIntegracao::tiCodigoDeBarra;
    // The lookup also sets the resource id written to the log, so it precedes every InserirLog of
    // the operation. If it raises, the caller gets the exception and no row is written.
    FServico = FRecursoAPI->SolicitaCodigoBarras();
    FisMSGCodigoBarras = true;
    // Drops codes kept by an earlier run, so the list holds only those of this call.
    FCodigosRecebidos.clear();
    bool algum = false;
    if (ADataSet) {
        for (ADataSet->first(); !ADataSet->eof(); ADataSet->next()) {
            QString query;
            try {
                const ordered_json obj = LinhaParaJSON(*ADataSet, ListaCodigoBarras());
                // The parts are read by the member names of ListaCodigoBarras, giving for instance
                // in_dt_abate=2024-03-05&in_nr_sequencial=12&in_nr_lote_abate=7&in_nr_lado=1.
                query = QStringLiteral("in_dt_abate=") + textoMembro(obj["in_dt_abate"]) +
                        QStringLiteral("&in_nr_sequencial=") + textoMembro(obj["in_nr_sequencial"]) +
                        QStringLiteral("&in_nr_lote_abate=") + textoMembro(obj["in_nr_lote_abate"]) +
                        QStringLiteral("&in_nr_lado=") + textoMembro(obj["in_nr_lado"]);
                // These three labels are joined by InserirLog into the identifier of the row, so
                // they must be set before the first attempt is logged.
                FSeqCodBarras = QStringLiteral("Sequência: ") + textoMembro(obj["in_nr_sequencial"]);
                FLoteCodBarras = QStringLiteral(" Lote: ") + textoMembro(obj["in_nr_lote_abate"]);
                FBandaCodBarras = QStringLiteral(" Banda: ") + textoMembro(obj["in_nr_lado"]);
            } catch (const std::exception &e) {
                InserirLog(QStringLiteral("Ocorreu uma exceção na rotina de \"SolicitaCodigoBarrasEcotraceMETODO\". "),
                           RetornoFalhaEcoTrace(TextoExcecao(e)));
                // Leaves the row loop, not just this row: the rows after it are not requested.
                break;
            }
            // A loop of its own instead of Tentativas, because storing the code is part of the
            // attempt: a reply without the expected members, or a failed insert, is logged and the
            // code is asked for again.
            for (int t = 1; t <= NumeroTentativas; ++t) {
                bool chegou = false;
                try {
                    const QString token = AutenticacaoExceptionEcoTraceMETODO();
                    // Set after the token, since authentication has just changed the method to
                    // POST.
                    FMetodo = "GET";
                    ExecutarRequisicao(token, query);
                    chegou = true;
                    GravarCodigoBarras(*ADataSet, FMSGRetorno);
                    InserirLog(query, FMSGRetorno);
                    algum = true;
                    break;
                } catch (const std::exception &e) {
                    // Once a reply has arrived the fault lies in reading or storing it, so the
                    // reply is logged in the place of the query.
                    InserirLog(chegou ? FMSGRetorno : query, RetornoFalhaEcoTrace(TextoExcecao(e)));
                }
            }
        }
    }
    FisMSGCodigoBarras = false;
    // True if at least one row got its code, even when others failed.
    return algum;
}

bool TFMXEcoTrace::AtualizaPesoEcotraceMETODO(db::DataSet *ADataSet)
{
    FIntegracao = TIntegracao::tiAtualizaPeso;
    // Looked up before the dataset is tested, so that the row written by LogSemDataSet carries
    // this operation's resource id.
    FServico = FRecursoAPI->AtualizaPeso();
    if (!ADataSet)
        return LogSemDataSet(QStringLiteral("AtualizaPesoEcotraceMETODO"),
                             QStringLiteral("Não foi possível gerar o JSON em AtualizaPesoEcotraceMETODO."));
    QString corpo;
    // Takes the row the dataset stands on; the caller positions it.
    DataSetParaJSON(ADataSet, ListaAtualizaPeso(), corpo);
    return Tentativas(corpo, false);
}

// The same flow as AtualizaPesoEcotraceMETODO, with another endpoint and the lot added to the
// body.
bool TFMXEcoTrace::AtualizaPesoResgateEcotraceMETODO(db::DataSet *ADataSet)
{
    FIntegracao = TIntegracao::tiPesoResgate;
    FServico = FRecursoAPI->AtualizaPesoResgate();
    if (!ADataSet)
        return LogSemDataSet(QStringLiteral("AtualizaPesoResgateMETODO"),
                             QStringLiteral("Não foi possível gerar o JSON em AtualizaPesoResgateMETODO."));
    QString corpo;
    DataSetParaJSON(ADataSet, ListaPesoResgate(), corpo);
    return Tentativas(corpo, false);
}

bool TFMXEcoTrace::CancelaPesoEcotraceMETODO(db::DataSet *ADataSet)
{
    FIntegracao = TIntegracao::tiCancelaPeso;
    FServico = FRecursoAPI->CancelaPeso();
    if (!ADataSet)
        return LogSemDataSet(QStringLiteral("CancelaPesoEcotraceMETODO"),
                             QStringLiteral("Não foi possível gerar o JSON em CancelaPesoEcotraceMETODO."));
    // The cancellation refers to the last row, wherever the cursor stood before.
    ADataSet->last();
    QString corpo;
    DataSetParaJSON(ADataSet, ListaCancelaPeso(), corpo);
    return Tentativas(corpo, false);
}

bool TFMXEcoTrace::EnviaClassificaoAbateEcotraceMETODO(db::DataSet *ADataSet)
{
    FIntegracao = TIntegracao::tiClassificacaoAbate;
    FServico = FRecursoAPI->EnviaClassificacaoAbate();
    // Unlike the other operations, a null dataset is not logged here.
    if (!ADataSet)
        return false;
    bool algum = false;
    // Starts at the current row without going back to the first, so rows before the cursor are not
    // sent. Each row is a request with its own attempts, and a failed row does not stop the next.
    for (; !ADataSet->eof(); ADataSet->next()) {
        QString corpo;
        DataSetParaJSON(ADataSet, ListaClassificacaoAbate(), corpo);
        if (Tentativas(corpo, false))
            algum = true;
    }
    return algum;
}

// Logs a classification that was held back, without sending anything. It goes through the same
// failure shape as a refused call.
void TFMXEcoTrace::RegistraClassificacaoNaoEnviada(const QString &AEnvio, const QString &AMensagem)
{
    FIntegracao = TIntegracao::tiClassificacaoAbate;
    FServico = FRecursoAPI->EnviaClassificacaoAbate(); // the log row names the operation's resource
    InserirLog(AEnvio, RetornoFalhaEcoTrace(AMensagem));
}

bool TFMXEcoTrace::ConsultaSequencialMETODO_IA(const QDateTime &ADataAbate, const QString &ASequencia, int ABanda,
                                              QString &ARetorno)
{
    FIntegracao = TIntegracao::tiConsultaSequencialIA;
    // Cleared at the start, so a false result always comes with empty text.
    ARetorno.clear();
    FServico = FRecursoAPI->ConsultaSequencialIA();
    // Gives for instance sequenceNr=12&sideNr=1&slaughterDt=2024-03-05; the time of day is
    // dropped.
    const QString query = QStringLiteral("sequenceNr=") + ASequencia + QStringLiteral("&sideNr=") +
                          QString::number(ABanda) + QStringLiteral("&slaughterDt=") +
                          ADataAbate.date().toString(QStringLiteral("yyyy-MM-dd"));
    // A few seconds per carcass in all: a mute service must not hold the line.
    FPrazoIA = QDeadlineTimer(PrazoConsultaIAMs);
    // Its destructor lifts the deadline on every way out, return or exception. A deadline left
    // behind would keep shortening the limits LimiteIA gives to later calls.
    struct Fim {
        QDeadlineTimer &prazo;
        ~Fim() { prazo = QDeadlineTimer(QDeadlineTimer::Forever); }
    } fim{FPrazoIA};
    // Ends at three attempts or at the deadline, whichever comes first. If the first attempt takes
    // 3000 ms, the next one has about 1000 left for both token and query.
    for (int t = 1; t <= NumeroTentativas && !FPrazoIA.hasExpired(); ++t) {
        try {
            const QString token = AutenticacaoExceptionEcoTraceMETODO_IA();
            ExecutarRequisicaoREST(token, query);
            ARetorno = FMSGRetorno;
            InserirLog(query, FMSGRetorno);
            return true;
        } catch (const std::exception &e) {
            InserirLog(query, RetornoFalhaEcoTrace(TextoExcecao(e)));
        }
    }
    return false;
}

// Unlike the classification, all rows go in one request, as an array, so they are accepted or
// refused together and the attempts repeat the whole array.
bool TFMXEcoTrace::EscalaAbateEcotraceMETODO(db::DataSet *ADataSet, db::DataSet *ANotaFiscalDS)
{
    FIntegracao = TIntegracao::tiEscalaAbate;
    FServico = FRecursoAPI->EscalaAbate();
    QStringList objetos;
    if (ADataSet) {
        for (ADataSet->first(); !ADataSet->eof(); ADataSet->next()) {
            QString notas;
            // Reads the invoice dataset from its first row again for each schedule row.
            DataSetParaJSONArray(ANotaFiscalDS, ListaNotasFiscais(), notas);
            // A null invoice dataset gives empty text, which DataSetParaJSON could not parse as
            // the nested array.
            if (notas.isEmpty())
                notas = QStringLiteral("[]");
            QString obj;
            DataSetParaJSON(ADataSet, ListaEscalaAbate(), obj, notas, true);
            objetos << obj;
        }
    }
    // Covers a null dataset and one without rows, so an empty array is never sent.
    if (objetos.isEmpty())
        return LogSemDataSet(QStringLiteral("EscalaAbateEcotraceMETODO"),
                             QStringLiteral("Não foi possível gerar o JSON em EscalaAbateEcotraceMETODO."));
    const QString corpo = QLatin1Char('[') + TFMXUtils::ReplaceHexToString(objetos.join(QLatin1Char(','))) +
                          QLatin1Char(']');
    return Tentativas(corpo, false);
}

bool TFMXEcoTrace::EnviaCorrelacionamentoAbateEcotraceMETODO(db::DataSet *ADataSet)
{
    FIntegracao = TIntegracao::tiCorrelacionamento;
    // This operation's failure reply carries "success" as the text "false".
    auto falha = [this](const QString &mensagem) {
        ordered_json j = ordered_json::object();
        j["msg"] = mensagem.toStdString();
        j["success"] = "false";
        InserirLog(QStringLiteral("Problema com a geração do JSON em EnviaCorrelacionamentoAbateMETODO"),
                   texto(j.dump()));
        return false;
    };
    // Here a missing endpoint is logged and answered with false, where other operations let the
    // exception through.
    try {
        FServico = FRecursoAPI->EnviaCorrelacionamentoAbate();
    } catch (const std::exception &e) {
        return falha(TextoExcecao(e));
    }
    if (!ADataSet)
        return falha(QStringLiteral("Não foi possível gerar o JSON em EnviaCorrelacionamentoAbateMETODO."));
    QString corpo;
    DataSetParaJSON(ADataSet, ListaCorrelacionamento(), corpo);
    // The one caller that asks Tentativas to raise: the final failure reaches the user of this
    // method as an exception, while problems before sending only return false.
    return Tentativas(corpo, true);
}

bool TFMXEcoTrace::CancelaPesoMortoEcotraceMETODO()
{
    FIntegracao = TIntegracao::tiCancelaPesoMorto;
    FServico = FRecursoAPI->CancelaPesoMorto();
    // Emptied so that the row logged below cannot show the token reply of an earlier operation.
    FUltimaRespostaToken.clear();
    // The non-raising form: it has already tried three times and logged each failure before giving
    // back empty text.
    const QString token = AutenticacaoEcoTraceMETODO();
    if (token.isEmpty()) {
        InserirLog(QStringLiteral("Problema com a geração do Token"), FUltimaRespostaToken);
        return false;
    }
    FMetodo = "POST";
    // Sent once, with an empty body and outside Tentativas: there is no repetition and no log row,
    // and a failure is raised to the caller.
    return ExecutarRequisicao(token, QString());
}

// ---------------------------------------------------------------------------------------
// Barcode storage and the call log

void TFMXEcoTrace::GravarCodigoBarras(db::DataSet &ADataSet, const QString &ARetorno)
{
    // When working on a connection nothing is stored, and the reply is not checked either.
    if (IsDBX)
        return;
    const ordered_json resposta = objetoDe(ARetorno);
    ordered_json msg;
    // "msg" may be an object or a text that itself contains one; both end up as an object, and
    // anything else is refused below.
    if (resposta.contains("msg")) {
        msg = resposta["msg"];
        if (msg.is_string())
            msg = objetoDe(texto(msg.get<std::string>()));
    }
    if (!msg.is_object())
        throw EIntegracao(QStringLiteral("Resposta sem os dados do código de barras: ") + ARetorno);
    // A missing member raises, which makes the calling loop log the reply and ask again. It
    // captures msg by reference, so it must not outlive it.
    auto membro = [&msg](const char *nome) {
        if (!msg.contains(nome))
            throw EIntegracao(QStringLiteral("Resposta sem o campo %1").arg(QLatin1String(nome)));
        return textoMembro(msg[nome]);
    };

    // Reorders the date for the insert: "2024-03-05T00:00:00" loses its time, becomes "2024/03/05"
    // and ends as "05/03/2024". The positions assume a four-digit year and two-digit month and
    // day.
    QString data = membro("dt_abate");
    const int t = int(data.indexOf(QLatin1Char('T')));
    if (t >= 0)
        data = data.left(t);
    data.replace(QLatin1Char('-'), QLatin1Char('/'));
    data = data.mid(8, 2) + QLatin1Char('/') + data.mid(5, 2) + QLatin1Char('/') + data.mid(0, 4);

    // The keys are the bind names of the INSERT in GravarCodigosBarras; a key added or renamed
    // here has to be changed there as well.
    QVariantMap linha;
    linha[QStringLiteral("ID_CARCACA_PESAGEM")] = ADataSet.fieldByName(QStringLiteral("ID_CARCACA_PESAGEM")).asString();
    linha[QStringLiteral("CODIGO_BARRA")] = membro("cod_barra");
    linha[QStringLiteral("DATA_ABATE")] = data;
    linha[QStringLiteral("SEQUENCIAL")] = membro("nr_sequencial");
    linha[QStringLiteral("NUMERO_LOTE_ABATE")] = membro("nr_lote_abate");
    linha[QStringLiteral("TIPO_SELO")] = membro("tipo_selo");
    linha[QStringLiteral("PESO_VIVO")] = membro("pesoVivo");
    // The only optional member: absent it counts as 0.0, as a number it is stored as such, and
    // otherwise its text is used.
    if (msg.contains("pesoCarcaca")) {
        const ordered_json &p = msg["pesoCarcaca"];
        linha[QStringLiteral("PESO_CARCACA")] = p.is_number() ? QVariant(p.get<double>()) : QVariant(textoMembro(p));
    } else {
        linha[QStringLiteral("PESO_CARCACA")] = 0.0;
    }
    linha[QStringLiteral("PESO_PAGADORIA")] = membro("pesoPagadoria");
    linha[QStringLiteral("NUMERO_LADO")] = membro("nr_lado");
    // With deferred storage the row is only collected, ready for a later call to
    // GravarCodigosBarras.
    if (FAdiaGravacao)
        FCodigosRecebidos << linha;
    else
        GravarCodigosBarras(NomeBanco(), {linha});
}

void TFMXEcoTrace::GravarCodigosBarras(const QString &ABanco, const QList<QVariantMap> &ACodigos)
{
    if (ACodigos.isEmpty())
        return;
    // One statement serves all rows; each row binds its values by key and runs it again, so each
    // map needs all ten names.
    db::Query q(ABanco);
    q.setSql(QStringList{
        QStringLiteral("INSERT INTO DRAVO_PEC.CARCACA_PESAGEM_ECOTRACE"),
        QStringLiteral("  (ID_CARCACA_PESAGEM, CODIGO_BARRA, DATA_ABATE, SEQUENCIAL, NUMERO_LOTE_ABATE, TIPO_SELO,"),
        QStringLiteral("   PESO_VIVO, PESO_CARCACA, PESO_PAGADORIA, NUMERO_LADO)"),
        QStringLiteral("VALUES"),
        QStringLiteral("  (:ID_CARCACA_PESAGEM, :CODIGO_BARRA, :DATA_ABATE, :SEQUENCIAL, :NUMERO_LOTE_ABATE, :TIPO_SELO,"),
        QStringLiteral("   :PESO_VIVO, :PESO_CARCACA, :PESO_PAGADORIA, :NUMERO_LADO)"),
    });
    for (const QVariantMap &linha : ACodigos) {
        for (auto it = linha.cbegin(); it != linha.cend(); ++it)
            q.paramByName(it.key()).setValue(it.value());
        q.execSQL();
    }
}

// Works out from the reply whether the call succeeded and which message to show, then hands one
// row to the database procedure. ASituacao, when given, replaces the situation derived from the
// reply.
void TFMXEcoTrace::InserirLog(const QString &AEnvio, const QString &ARetorno, const QString &ASituacao)
{
    // Without reply text or a database name there is nothing to record, or nowhere to record it.
    if (ARetorno.trimmed().isEmpty())
        return;
    if (NomeBanco().isEmpty())
        return;
    try {
        QVariant jsonRetorno;
        QString mensagem;
        // Assumed until the reply proves otherwise, so text that is not a JSON object is logged as
        // a failure, with the whole text as message.
        bool falhou = true;
        const ordered_json j = objetoDe(ARetorno);
        if (j.is_object()) {
            jsonRetorno = ARetorno;
            if (j.contains("success")) {
                // Whatever form the service writes it in (false, 0, "False", "0"): a refusal is a failure.
                falhou = !SucessoEcoTrace(j["success"]).value_or(false);
            } else if (FIntegracao == TIntegracao::tiConsultaSequencialIA) {
                // The grading answers with "code" (true: refused) and its "data".
                falhou = (j.contains("code") && SucessoEcoTrace(j["code"]).value_or(true)) || !j.contains("data");
                // Message of a grading reply: its own "message", else the name of the grade, else
                // the whole reply. It is usually filled here, so the general choice below is
                // skipped.
                if (j.contains("message"))
                    mensagem = textoMembro(j["message"]);
                else if (j.contains("data") && j["data"].is_object() && j["data"].contains("gradingName"))
                    mensagem = textoMembro(j["data"]["gradingName"]);
                else
                    mensagem = ARetorno;
            } else {
                // An object without "success" from another operation writes no row.
                return;
            }
            // Takes "msg" first. Without it, a connection logs the whole reply, while working by
            // name falls back to "error" and writes no row if that is absent too.
            if (mensagem.isEmpty()) {
                if (j.contains("msg"))
                    mensagem = textoMembro(j["msg"]);
                else if (IsDBX)
                    mensagem = ARetorno;
                else if (j.contains("error"))
                    mensagem = textoMembro(j["error"]);
                else
                    return;
            }
        } else {
            mensagem = ARetorno;
        }
        QString identificador = FIdentificador;
        // A barcode row is identified by sequence, side and lot instead of FIdentificador, and a
        // success gets a fixed message because its "msg" holds the data, not a sentence.
        if (FIntegracao == TIntegracao::tiCodigoDeBarra) {
            identificador = FSeqCodBarras + FBandaCodBarras + FLoteCodBarras;
            if (!falhou)
                mensagem = QStringLiteral("Código Solicitado com Sucesso");
        }
        // Set explicitly because the date goes to the procedure as text, which must not vary with
        // the regional settings.
        rtl::FormatSettings fs;
        fs.DateSeparator = u'/';
        fs.TimeSeparator = u':';

        db::Query q(NomeBanco());
        q.setSql(QStringLiteral(
            "BEGIN dravo_mat.pkg_integracao_log.inserir_log_ecotrace(:id_integracao_recurso, :datahora, "
            ":identificador, :chave, :situacao, :json_envio, :json_retorno, :mensagem_retorno); END;"));
        // The id left by the operation's own lookup, or 0 if there is none. It is passed both as
        // resource and as key.
        const int recurso = FRecursoAPI ? FRecursoAPI->ULTIMOIDINTEGRACAO() : 0;
        q.paramByName(QStringLiteral("id_integracao_recurso")).setAsInteger(recurso);
        q.paramByName(QStringLiteral("datahora")).setAsString(rtl::FormatDateTime(QStringLiteral("dd/mm/yyyy  hh:nn:ss"), rtl::now(), fs));
        q.paramByName(QStringLiteral("identificador")).setAsString(identificador);
        q.paramByName(QStringLiteral("chave")).setAsInteger(recurso);
        q.paramByName(QStringLiteral("situacao"))
            .setAsString(!ASituacao.isEmpty() ? ASituacao
                         : falhou             ? QStringLiteral("Falha na Execução")
                                              : QStringLiteral("Executada"));
        q.paramByName(QStringLiteral("json_envio")).setAsString(AEnvio);
        // Stays a null value when the reply was not a JSON object; its text is then found only in
        // the message.
        q.paramByName(QStringLiteral("json_retorno")).setValue(jsonRetorno);
        q.paramByName(QStringLiteral("mensagem_retorno")).setAsString(mensagem);
        q.execSQL();
    } catch (...) {
        // The log never stops the call it records.
    }
}
