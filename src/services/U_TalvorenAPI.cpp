/*
 * Sends slaughter weighings, slaughter schedules and cattle receipts to the Talvoren service as
 * JSON and logs the outcome. The integrar routines read the production line's flags, set the mode
 * and contingency, and call an enviar or excluir routine; that builds the request through Preparar
 * and leaves it in FChamada. Enviar then takes it from there, sends it when online, evaluates the
 * reply, logs it and raises on failure. resolverIntegracao repeats a logged call from its
 * identifier and key. Mode, contingency, endpoint and FChamada are members, so two operations on
 * one object must not overlap.
 */
#include "U_TalvorenAPI.h"

#include "EIntegracao.h"
#include "U_DataModuleTalvorenAPI.h"
#include "framework/U_FuncoesBanco.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/net/HttpClient.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Numbers.h"

#include <cmath>

using nlohmann::ordered_json;

namespace {

// Has to stay in upper case, as it is compared with UPPER(NOME) in the lookups and with an
// upper-cased name in resolverIntegracao.
const QString NomeServico = QStringLiteral("TALVORENAPI");

// Whole ids go out as integers, as the service stores them.
ordered_json numero(double v)
{
    // Below 9e15 a double still holds every whole number exactly, so the conversion loses nothing:
    // 1234.0 goes out as 1234. A fraction such as 12.5, or a larger value, stays a double.
    if (std::floor(v) == v && std::fabs(v) < 9e15)
        return qint64(v);
    return v;
}

// This text becomes the log key, which resolverIntegracao turns back into a number with
// StrToFloat, so the two have to stay a matching pair.
QString chaveDecimal(double v)
{
    return rtl::FloatToStr(v);
}

// The formats here use mm for the month and nn for the minutes, unlike the Qt formats in
// ConsultaParaJSON, where MM is the month and mm the minutes.
QString dataTexto(const QDate &d, const QString &formato)
{
    return rtl::FormatDateTime(formato, rtl::toDays(d));
}

// Runs a data-module query for one bind value.
db::Query &abrir(db::Query &q, const QVariant &valor)
{
    // The query may still be open from an earlier use, so it is closed before its bind changes.
    // The returned reference is the shared query itself: opening it again for another value
    // replaces the rows an earlier caller was reading.
    q.close();
    q.params().first().setValue(valor);
    q.open();
    return q;
}

// The date is bound as a date and time at the start of its local day.
QVariant dataBind(const QDate &d)
{
    return QVariant(d.startOfDay());
}

// Resolving is switched off when the repeated call ends, also on failure.
struct Resolvendo {
    bool &flag;
    explicit Resolvendo(bool &f) : flag(f) { flag = true; }
    ~Resolvendo() { flag = false; }
};

} // namespace

// Turns each row into an object with lower-case column names in the order of the query. An empty
// result gives [], and two columns of the same name leave only the later non-null value.
ordered_json ConsultaParaJSON(db::DataSet &ds)
{
    ordered_json linhas = ordered_json::array();
    for (ds.first(); !ds.eof(); ds.next()) {
        ordered_json obj = ordered_json::object();
        for (int i = 0; i < ds.fieldCount(); ++i) {
            db::Field &f = ds.field(i);
            // A null column is left out of the object and not written as null, so rows of one
            // query can have different members.
            if (f.isNull())
                continue;
            const std::string nome = f.fieldName().toLower().toStdString();
            switch (f.dataType()) {
            case db::FieldType::String:
                obj[nome] = f.asString().toStdString();
                break;
            case db::FieldType::Float:
                obj[nome] = f.asFloat();
                break;
            case db::FieldType::Integer:
                obj[nome] = f.asInteger();
                break;
            case db::FieldType::DateTime:
                obj[nome] = f.asDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toStdString();
                break;
            case db::FieldType::Unknown: {
                // An expression column without a declared type: its value says what it is.
                const QVariant v = f.value();
                // The string test comes before the integer one because QVariant can also convert a
                // string to an integer, which would turn text into a number. A byte array converts
                // too, hence its exclusion; such a value is left out.
                if (v.typeId() == QMetaType::QString)
                    obj[nome] = v.toString().toStdString();
                else if (v.typeId() == QMetaType::Double)
                    obj[nome] = v.toDouble();
                else if (v.canConvert<qint64>() && v.typeId() != QMetaType::QByteArray)
                    obj[nome] = v.toLongLong();
                break;
            }
            default:
                break;
            }
        }
        linhas.push_back(std::move(obj));
    }
    return linhas;
}

QString TextoLegivel(const ordered_json &j)
{
    QString t = QString::fromStdString(j.dump(2));
    // JSON writes a line break inside a string as an escape, so this replaces only the breaks of
    // the layout and leaves the data unchanged.
    t.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    return t;
}

// LerConfiguracao raises on a URL without a valid port, so creating the client can fail. dataBase
// is not owned and must outlive the object, since later lookups use it.
tTalvorenApi::tTalvorenApi(db::Database *dataBase) : FDataBase(dataBase)
{
    FDM = std::make_unique<TDMTalvorenAPI>(dataBase->databaseName());
    LerConfiguracao();
}

tTalvorenApi::~tTalvorenApi() = default;

void tTalvorenApi::LerConfiguracao()
{
    db::Query q(FDataBase->databaseName());
    q.setSql(QStringLiteral("SELECT URL, USUARIO, SENHA FROM DRAVO_MAT.INTEGRACAO_API WHERE NOME = :NOME"));
    q.paramByName(QStringLiteral("NOME")).setAsString(NomeServico);
    q.open();
    if (q.isEmpty())
        return;
    const QString url = q.fieldByName(QStringLiteral("URL")).asString();
    // The first colon belongs to the scheme, the second precedes the port. FHost gets the part
    // before the second, and all that follows must be a number: "8080" passes, "8080/" does not.
    const int primeiro = int(url.indexOf(QLatin1Char(':')));
    const int segundo = primeiro >= 0 ? int(url.indexOf(QLatin1Char(':'), primeiro + 1)) : -1;
    FHost = segundo >= 0 ? url.left(segundo) : url;
    bool ok = false;
    const int porta = segundo >= 0 ? url.mid(segundo + 1).toInt(&ok) : 0;
    // ok is still false when there is no second colon, so a URL without a port raises here too.
    // Port 0 is accepted, and ExecutarRequisicao then sets no port.
    if (!ok || porta < 0 || porta > 65535)
        throw EIntegracao(QStringLiteral("Porta de comunicação não detectada na url TalvorenAPI\" Por favor verifique"));
    FPorta = quint16(porta);
    FUsuario = q.fieldByName(QStringLiteral("USUARIO")).asString();
    FSenha = q.fieldByName(QStringLiteral("SENHA")).asString();
}

// Has three outcomes: true with id, path and endpoint set; an exception when the API is registered
// but the resource is not; false when the API has no row at all, in which case Preparar makes no
// call and nothing is logged.
bool tTalvorenApi::BuscarRecurso(const QString &recurso)
{
    db::Query q(FDataBase->databaseName());
    q.setSql(QStringLiteral(
        "SELECT R.ID_INTEGRACAO_RECURSO, R.ID_INTEGRACAO_API, R.NOME_RECURSO, R.STORED_PROCEDURE\n"
        "  FROM DRAVO_MAT.INTEGRACAO_RECURSO R\n"
        "  JOIN DRAVO_MAT.INTEGRACAO_API A ON A.ID_INTEGRACAO_API = R.ID_INTEGRACAO_API\n"
        " WHERE UPPER(A.NOME) = :NOME_API\n"
        "   AND R.NOME_RECURSO = :NOME_RECURSO\n"
        " ORDER BY R.ID_INTEGRACAO_RECURSO"));
    q.paramByName(QStringLiteral("NOME_API")).setAsString(NomeServico);
    q.paramByName(QStringLiteral("NOME_RECURSO")).setAsString(recurso);
    q.open();
    if (!q.isEmpty()) {
        FServicoIdRecurso = int(q.fieldByName(QStringLiteral("ID_INTEGRACAO_RECURSO")).asInteger());
        FServico = q.fieldByName(QStringLiteral("STORED_PROCEDURE")).asString();
        FServicoHost = FHost + FServico;
        return true;
    }
    FServico.clear();
    db::Query api(FDataBase->databaseName());
    api.setSql(QStringLiteral("SELECT COUNT(*) AS N FROM DRAVO_MAT.INTEGRACAO_API WHERE UPPER(NOME) = :NOME"));
    api.paramByName(QStringLiteral("NOME")).setAsString(NomeServico);
    api.open();
    if (api.fieldByName(QStringLiteral("N")).asInteger() > 0)
        throw EIntegracao(QStringLiteral("Recurso ") + recurso +
                          QStringLiteral(" não parametrizado na TalvorenAPI! Por forvor verifique"));
    return false;
}

// Keeps a null when the line has no contingency row; InserirLog writes that as 0. The value stays
// in the member until another operation sets it.
void tTalvorenApi::BuscarContingencia(const QVariant &id_linha_producao)
{
    db::Query &q = abrir(*FDM->Q_TalvorenApi_Contingencia, id_linha_producao);
    FidTalvorenAPIContingencia = q.isEmpty() ? QVariant() : q.fieldByName(QStringLiteral("ID_TALVORENAPI_CONTINGENCIA")).value();
    q.close();
}

// Does not raise on a failed request but returns text starting with "Erro na requisição". That is
// not JSON, so AvaliarRetorno takes it as a failure and uses it as the message. In this document
// PUT sends data and POST removes it.
QString tTalvorenApi::ExecutarRequisicao(const QString &corpo, bool put)
{
    // The request goes to the configured host and port; the endpoint text may bring its own port.
    QUrl url(FServicoHost, QUrl::TolerantMode);
    if (url.port() < 0 && FPorta > 0)
        url.setPort(FPorta);
    net::HttpRequest req;
    req.method = put ? "PUT" : "POST";
    req.url = url;
    req.headers = {{"Content-Type", "application/json"},
                   {"Authorization", net::basicAuthorization(FUsuario, FSenha)}};
    req.body = corpo.toUtf8();
    req.readTimeoutMs = TempoLeituraMs;
    const net::HttpResponse r = net::send(req);
    const QString falha = QStringLiteral("Erro na requisição ") + FServico + QStringLiteral(": ");
    if (!r.answered())
        return falha + r.errorText;
    if (r.httpError())
        return falha + QString::fromUtf8(r.body);
    return QString::fromUtf8(r.body);
}

void tTalvorenApi::AvaliarRetorno(const QString &corpo, const QString &retorno, TResultado &r) const
{
    r.jsonEnvio = corpo;
    r.jsonRetorno = retorno;
    r.mensagemRetorno.clear();
    const ordered_json j = ordered_json::parse(retorno.toStdString(), nullptr, false);
    // A reply that is empty, not an object, lacks result or status, or has a null result is a
    // failure with the raw text as its message.
    if (retorno.trimmed().isEmpty() || j.is_discarded() || !j.is_object() || !j.contains("result") ||
        !j.contains("status") || j["result"].is_null()) {
        r.result = false;
        r.mensagemRetorno = retorno;
    } else {
        // Only the number 1 means success: 1 and 1.0 pass, while true and "1" count as failure.
        // For {"result":0,"status":"lote fechado"} the result is false and the message is: lote
        // fechado.
        r.result = j["result"].is_number() && j["result"].get<double>() == 1;
        const ordered_json &status = j["status"];
        if (!status.is_null())
            r.mensagemRetorno = status.is_string() ? QString::fromStdString(status.get<std::string>())
                                                   : QString::fromStdString(status.dump());
    }
    if (r.result)
        r.situacaoIntegracao = FResolve ? QStringLiteral("Resolvido") : QStringLiteral("Executada");
    else
        r.situacaoIntegracao = QStringLiteral("Falha na Execução");
    // Must stay last. Offline nothing was sent, so the empty reply has just been judged a failure;
    // this turns it into a success marked Offline, and Enviar does not raise.
    if (FModoOperacao == tModoOperacao::toffline) {
        r.result = true;
        r.situacaoIntegracao = QStringLiteral("Offline");
    }
}

// Q_InsereLog is reused for every record, so all its binds are set each time and none is left over
// from the previous one. The identifier and key stored here are what resolverIntegracao later
// needs to repeat the call.
void tTalvorenApi::InserirLog(const QString &identificador, const QString &chave, const TResultado &r)
{
    db::Query &q = *FDM->Q_InsereLog;
    q.paramByName(QStringLiteral("p_id_integracao_recurso")).setAsInteger(FServicoIdRecurso);
    q.paramByName(QStringLiteral("p_identificador")).setAsString(identificador);
    q.paramByName(QStringLiteral("p_chave")).setAsString(chave);
    q.paramByName(QStringLiteral("p_situacao")).setAsString(r.situacaoIntegracao);
    q.paramByName(QStringLiteral("p_jsonenvio")).setAsString(r.jsonEnvio);
    q.paramByName(QStringLiteral("p_jsonretorno")).setAsString(r.jsonRetorno);
    q.paramByName(QStringLiteral("p_mensagemretorno")).setAsString(r.mensagemRetorno);
    q.paramByName(QStringLiteral("p_resolve_pendencia")).setAsInteger(0);
    const QVariant cont = FidTalvorenAPIContingencia.isNull() ? QVariant(0) : FidTalvorenAPIContingencia;
    q.paramByName(QStringLiteral("p_id_talvorenapi_contingencia")).setValue(cont);
    q.execSQL();
}

// corpo is a function so that its queries run only once the resource is found. It runs before
// Preparar returns, which lets the callers capture their arguments by reference, and the text sent
// later shows the data as it was at this moment.
void tTalvorenApi::Preparar(const QString &recurso, bool put, const std::function<QString()> &corpo,
                            const QString &identificador, const QString &chave)
{
    // Dropped first, so that an exception in the lookup or in the body leaves no earlier call
    // behind for Enviar to send.
    FChamada.reset();
    if (!BuscarRecurso(recurso))
        return;
    FChamada = Chamada{put, corpo(), identificador, chave};
}

void tTalvorenApi::Enviar(TResultado &r)
{
    if (!FChamada)
        return;
    // The call is copied and cleared before the request, so an error further on cannot make a
    // second Enviar send it again.
    const Chamada c = *FChamada;
    FChamada.reset();
    QString retorno;
    if (FModoOperacao == tModoOperacao::tonline)
        retorno = ExecutarRequisicao(c.corpo, c.put);
    AvaliarRetorno(c.corpo, retorno, r);
    // Logged before the raise below, so a failed call is on record too. A failure with an empty
    // message does not raise; the caller sees it only in r.result.
    InserirLog(c.identificador, c.chave, r);
    if (!r.result && !r.mensagemRetorno.isEmpty())
        throw EIntegracao(r.mensagemRetorno);
}

// The three queries take the same lot id and fill one array each. The identifier text is compared
// literally in resolverIntegracao, so a change on one side alone would stop logged calls from
// being repeated.
void tTalvorenApi::enviarPesagensAbate(double id)
{
    Preparar(QStringLiteral("PesagemAbate"), true, [&] {
        ordered_json j = ordered_json::object();
        j["cnpj"] = ConsultaParaJSON(abrir(*FDM->q_lote_abate_cnpj, id));
        j["lote_abate"] = ConsultaParaJSON(abrir(*FDM->q_carcaca_pesagem_lote, id));
        j["carcaca_pesagem"] = ConsultaParaJSON(abrir(*FDM->q_carcaca_pesagem, id));
        return TextoLegivel(j);
    }, QStringLiteral("enviarPesagensAbate (id_lote_abate)"), chaveDecimal(id));
}

void tTalvorenApi::excluirPesagensAbate(double id)
{
    // A removal carries only the lot id. It uses the same resource as the sending and differs by
    // the method, chosen by the false argument.
    Preparar(QStringLiteral("PesagemAbate"), false, [&] {
        ordered_json j = ordered_json::object();
        j["id_lote_abate"] = numero(id);
        return TextoLegivel(j);
    }, QStringLiteral("excluirPesagensAbate (id_lote_abate)"), chaveDecimal(id));
}

// The key is the date as dd/mm/yyyy, which dataChave in resolverIntegracao reads back; the body's
// queries get the date itself.
void tTalvorenApi::enviarEscalaAbate(const QDate &data)
{
    Preparar(QStringLiteral("EscalaAbate"), true, [&] {
        ordered_json j = ordered_json::object();
        j["lote_abate"] = ConsultaParaJSON(abrir(*FDM->q_lote_abate, dataBind(data)));
        j["lote_abate_curral"] = ConsultaParaJSON(abrir(*FDM->q_lote_abate_curral, dataBind(data)));
        return TextoLegivel(j);
    }, QStringLiteral("enviarEscalaAbate (Data Abate)"), dataTexto(data, QStringLiteral("dd/mm/yyyy")));
}

void tTalvorenApi::excluirEscalaAbate(const QDate &data)
{
    Preparar(QStringLiteral("EscalaAbate"), false, [&] {
        ordered_json j = ordered_json::object();
        j["data_abate"] = dataTexto(data, QStringLiteral("yyyy-mm-dd hh:nn:ss")).toStdString();
        return TextoLegivel(j);
    }, QStringLiteral("excluirEscalaAbate (Data Abate)"), dataTexto(data, QStringLiteral("dd/mm/yyyy")));
}

// All seven arrays come from the same purchase order id and are sent even when empty, as [].
void tTalvorenApi::enviarRecebimento(double id)
{
    Preparar(QStringLiteral("Recebimento"), true, [&] {
        ordered_json j = ordered_json::object();
        j["cnpj"] = ConsultaParaJSON(abrir(*FDM->Q_recebimento_cnpj, id));
        j["recebimento"] = ConsultaParaJSON(abrir(*FDM->q_recebimento_gado, id));
        j["recebimento_item"] = ConsultaParaJSON(abrir(*FDM->q_recebimento_gado_item, id));
        j["recebimento_curral"] = ConsultaParaJSON(abrir(*FDM->q_recebimento_curral, id));
        j["recebimento_pesagens"] = ConsultaParaJSON(abrir(*FDM->q_recebimento_balancao, id));
        j["recebimento_npr"] = ConsultaParaJSON(abrir(*FDM->q_recebimento_nota_produtor, id));
        j["recebimento_npr_item"] = ConsultaParaJSON(abrir(*FDM->q_recebimento_nota_produtor_item, id));
        return TextoLegivel(j);
    }, QStringLiteral("enviarRecebimento (Ordem Compra Gado)"), chaveDecimal(id));
}

void tTalvorenApi::excluirRecebimento(double id)
{
    Preparar(QStringLiteral("Recebimento"), false, [&] {
        // The body carries the integration id read from the order, not the id passed in, and null
        // when there is none. The log key stays the id passed in, so a repeat can run this query
        // again.
        db::Query &q = abrir(*FDM->Q_OrdemCompraGado, id);
        ordered_json j = ordered_json::object();
        const db::Field &f = q.fieldByName(QStringLiteral("ID_ORDEM_COMPRA_INTEGRACAO"));
        j["id_ordem_compra_gado"] = q.isEmpty() || f.isNull() ? ordered_json() : numero(f.asFloat());
        return TextoLegivel(j);
    }, QStringLiteral("excluirRecebimento (Ordem Compra Gado)"), chaveDecimal(id));
}

// Returns false when the lot has no line or its line does not use the integration; the caller then
// prepares nothing. Otherwise mode and contingency are set, where flag 0 means online and another
// value offline.
bool tTalvorenApi::PrepararLinhaLote(double id_lote_abate)
{
    // The lot's own production line decides: the flags are per line.
    db::Query &q = abrir(*FDM->Q_LinhaProducaoLote, id_lote_abate);
    if (q.isEmpty() || !UtilizaIntegracaoApi(q))
        return false;
    FModoOperacao = ModoOperacaoIntegracao(q) == 0 ? tModoOperacao::tonline : tModoOperacao::toffline;
    BuscarContingencia(q.fieldByName(QStringLiteral("id_linha_producao")).value());
    return true;
}

void tTalvorenApi::prepararPesagensAbate(double id_lote_abate, const QDate &, tOperacao operacao)
{
    // Without this, a lot whose line is not integrated would leave an earlier prepared call for
    // enviarPreparado to send.
    FChamada.reset();
    if (!PrepararLinhaLote(id_lote_abate))
        return;
    if (operacao == tOperacao::tInsere)
        enviarPesagensAbate(id_lote_abate);
    else
        excluirPesagensAbate(id_lote_abate);
}

// Completes prepararPesagensAbate, whose body is already built. No other operation may run on this
// object in between, because mode, endpoint and contingency are read from the members at this
// point. With nothing prepared, r comes back as constructed.
TResultado tTalvorenApi::enviarPreparado()
{
    TResultado r;
    Enviar(r);
    return r;
}

TResultado tTalvorenApi::integrarPesagensAbate(double id_lote_abate, const QDate &data_abate, tOperacao operacao)
{
    prepararPesagensAbate(id_lote_abate, data_abate, operacao);
    return enviarPreparado();
}

// Works by date and not by lot: the line comes from the slaughter date. A date without a line, or
// with one not integrated, returns before a call is prepared or logged.
TResultado tTalvorenApi::integrarEscalaAbate(const QDate &data_abate, tOperacao operacao)
{
    TResultado r;
    db::Query &q = abrir(*FDM->Q_LinhaProducao, dataBind(data_abate));
    if (q.isEmpty() || !UtilizaIntegracaoApi(q))
        return r;
    FModoOperacao = ModoOperacaoIntegracao(q) == 0 ? tModoOperacao::tonline : tModoOperacao::toffline;
    BuscarContingencia(q.fieldByName(QStringLiteral("id_linha_producao")).value());
    if (operacao == tOperacao::tInsere)
        enviarEscalaAbate(data_abate);
    else
        excluirEscalaAbate(data_abate);
    Enviar(r);
    return r;
}

TResultado tTalvorenApi::integrarRecebimentoGado(double id_ordem_compra_gado, tOperacao operacao)
{
    TResultado r;
    db::Query &q = abrir(*FDM->Q_LinhaProducaoOrdemCompra, id_ordem_compra_gado);
    if (q.isEmpty() || !UtilizaIntegracaoApi(q))
        return r;
    // Checked before anything is prepared, so an order without its integration id raises with
    // nothing sent and no log row, for sending and removal alike.
    if (q.fieldByName(QStringLiteral("id_ordem_compra_integracao")).isNull())
        throw EIntegracao(QStringLiteral("Ordem de Compra Integração não Informada!"));
    FModoOperacao = ModoOperacaoIntegracao(q) == 0 ? tModoOperacao::tonline : tModoOperacao::toffline;
    BuscarContingencia(q.fieldByName(QStringLiteral("id_linha_producao")).value());
    if (operacao == tOperacao::tInsere)
        enviarRecebimento(id_ordem_compra_gado);
    else
        excluirRecebimento(id_ordem_compra_gado);
    Enviar(r);
    return r;
}

// Rebuilds the body from the current data instead of resending the logged JSON, and its outcome is
// logged as a further record. An unknown log id, or a record of another API, returns r without a
// call.
TResultado tTalvorenApi::resolverIntegracao(double id_log)
{
    TResultado r;
    db::Query &q = abrir(*FDM->q_log_integracao, id_log);
    if (q.isEmpty())
        return r;
    const QString identificador = q.fieldByName(QStringLiteral("IDENTIFICADOR")).asString();
    const QString nomeApi = q.fieldByName(QStringLiteral("NOMEAPI")).asString();
    const QString chave = q.fieldByName(QStringLiteral("CHAVE")).asString();
    // The contingency is the one stored with the log record, not looked up again from the line.
    // These values are copied out before the query is closed.
    FidTalvorenAPIContingencia = q.fieldByName(QStringLiteral("ID_TALVORENAPI_CONTINGENCIA")).value();
    q.close();
    // A repeat goes out online even if the line is set to offline.
    FModoOperacao = tModoOperacao::tonline;
    // Has to live until Enviar returns, since AvaliarRetorno reads FResolve to log "Resolvido" in
    // place of "Executada".
    Resolvendo resolvendo(FResolve);
    if (nomeApi.toUpper() != NomeServico)
        return r;
    // The key is converted only in the branch that needs it, because a date key would not parse as
    // a number, nor a number as a date.
    auto numeroChave = [&] { return rtl::StrToFloat(chave.trimmed()); };
    auto dataChave = [&] { return rtl::fromDays(rtl::StrToDate(chave.trimmed())).date(); };
    FChamada.reset();
    if (identificador == QLatin1String("enviarPesagensAbate (id_lote_abate)"))
        enviarPesagensAbate(numeroChave());
    else if (identificador == QLatin1String("excluirPesagensAbate (id_lote_abate)"))
        excluirPesagensAbate(numeroChave());
    else if (identificador == QLatin1String("enviarEscalaAbate (Data Abate)"))
        enviarEscalaAbate(dataChave());
    else if (identificador == QLatin1String("excluirEscalaAbate (Data Abate)"))
        excluirEscalaAbate(dataChave());
    else if (identificador == QLatin1String("enviarRecebimento (Ordem Compra Gado)"))
        enviarRecebimento(numeroChave());
    else if (identificador == QLatin1String("excluirRecebimento (Ordem Compra Gado)"))
        excluirRecebimento(numeroChave());
    // An identifier that matches none of the branches leaves FChamada empty, and Enviar then does
    // nothing.
    Enviar(r);
    return r;
}
