#pragma once
// Client of the ECOTRACE traceability service. A fresh token is requested before every call;
// each call is tried up to three times and every attempt is logged in the integration log.
// Calls block the caller's thread (bounded by the 1000 ms time-outs); no thread is started.

#include "UFMXAutenticacao.h"
#include "UFMXRecursosAPI.h"

#include <QByteArray>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QList>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <optional>

#include <nlohmann/json.hpp>

namespace db {
class DataSet;
class Database;
}

enum class TIntegracao {
    tiCorrelacionamento,
    tiClassificacaoAbate,
    tiCodigoDeBarra,
    tiPesoResgate,
    tiEscalaAbate,
    tiCancelaPeso,
    tiCancelaPesoMorto,
    tiAtualizaPeso,
    tiConsultaSequencialIA,
};

class TFMXEcoTrace {
public:
    // Both arguments are ignored: address and credentials come from the integration tables.
    // The port stays text (a URL may have none, or a path after it).
    explicit TFMXEcoTrace(const QString &ABaseURL = QString(), const QString &APorta = QString());
    ~TFMXEcoTrace();

    QString JSONEnvio() const { return FJSONEnvio; }
    void setJSONEnvio(const QString &v) { FJSONEnvio = v; }
    QString MSGRetorno() const { return FMSGRetorno; }
    void setMSGRetorno(const QString &v) { FMSGRetorno = v; }
    QString DataBaseNameLog() const { return FDataBaseNameLog; }
    void setDataBaseNameLog(const QString &v);
    db::Database *SQLConexao() const { return FSQLConnection; }
    void setSQLConexao(db::Database *v);
    bool IsDBX = false;
    int CodigoEmpresaAutenticacao() const { return FCodigoEmpresaAutenticacao; }
    void setCodigoEmpresaAutenticacao(int v) { FCodigoEmpresaAutenticacao = v; }
    int IdApiIntegracao() const { return FIdApiIntegracao; }
    void setIdApiIntegracao(int v) { FIdApiIntegracao = v; }
    QString SeqCodBarras() const { return FSeqCodBarras; }
    void setSeqCodBarras(const QString &v) { FSeqCodBarras = v; }
    QString LoteCodBarras() const { return FLoteCodBarras; }
    void setLoteCodBarras(const QString &v) { FLoteCodBarras = v; }
    QString BandaCodBarras() const { return FBandaCodBarras; }
    void setBandaCodBarras(const QString &v) { FBandaCodBarras = v; }
    QString Identificador() const { return FIdentificador; }
    void setIdentificador(const QString &v) { FIdentificador = v; }
    bool verificaAPIECOTRace() const { return FverificaAPIECOTRace; }
    void setverificaAPIECOTRace(bool v) { FverificaAPIECOTRace = v; }

    bool SolicitaCodigoBarrasEcotraceMETODO(db::DataSet *ADataSet);
    // When set, the barcode request checks each reply but stores nothing: the rows wait in
    // CodigosBarrasRecebidos() for the caller's own short transaction (GravarCodigosBarras).
    void setAdiaGravacaoCodigoBarras(bool v) { FAdiaGravacao = v; }
    QList<QVariantMap> CodigosBarrasRecebidos() const { return FCodigosRecebidos; }
    // Stores rows of CodigosBarrasRecebidos() in DRAVO_PEC.CARCACA_PESAGEM_ECOTRACE.
    static void GravarCodigosBarras(const QString &ABanco, const QList<QVariantMap> &ACodigos);
    bool AtualizaPesoEcotraceMETODO(db::DataSet *ADataSet);
    bool AtualizaPesoResgateEcotraceMETODO(db::DataSet *ADataSet);
    bool CancelaPesoEcotraceMETODO(db::DataSet *ADataSet);
    bool EnviaClassificaoAbateEcotraceMETODO(db::DataSet *ADataSet);
    // A classification that cannot be sent now, logged as a failure of its operation.
    void RegistraClassificacaoNaoEnviada(const QString &AEnvio, const QString &AMensagem);
    bool ConsultaSequencialMETODO_IA(const QDateTime &ADataAbate, const QString &ASequencia, int ABanda,
                                     QString &ARetorno);
    bool EscalaAbateEcotraceMETODO(db::DataSet *ADataSet, db::DataSet *ANotaFiscalDS);
    bool EnviaCorrelacionamentoAbateEcotraceMETODO(db::DataSet *ADataSet);
    bool CancelaPesoMortoEcotraceMETODO();

    // Tolerant token request: up to three tries, never raises for a failed request.
    QString AutenticacaoEcoTraceMETODO();
    // One try; raises on failure.
    QString AutenticacaoExceptionEcoTraceMETODO();
    // Token of the automated grading; raises on failure.
    QString AutenticacaoExceptionEcoTraceMETODO_IA();

private:
    TFMXAutenticacao Credenciais(int idApi) const;
    void RecriarRecursoAPI();
    QString NomeBanco() const;

    bool ExecutarRequisicao(const QString &AToken, const QString &AEnvio);
    bool ExecutarRequisicaoREST(const QString &AToken, const QString &AQuery);
    // Up to three attempts of one call; true on the first success.
    bool Tentativas(const QString &AEnvio, bool ARaiseNaTerceira);
    void GravarCodigoBarras(db::DataSet &ADataSet, const QString &ARetorno);
    // The situation follows the reply's "success" unless one is given.
    void InserirLog(const QString &AEnvio, const QString &ARetorno, const QString &ASituacao = QString());
    // A grading request's time-out within what is left of the carcass's grading.
    int LimiteIA(int APadraoMs) const;
    bool LogSemDataSet(const QString &ARotina, const QString &AMensagem);

    bool FisMSGCodigoBarras = false;
    bool FAdiaGravacao = false;
    QList<QVariantMap> FCodigosRecebidos;
    QString FSeqCodBarras;
    QString FLoteCodBarras;
    QString FBandaCodBarras;
    QString FIdentificador;
    bool FverificaAPIECOTRace = false;
    QByteArray FMetodo = "GET"; // method the next request uses
    QString FJSONEnvio;
    QString FMSGRetorno;
    QString FServico;
    QString FDataBaseNameLog;
    std::unique_ptr<TFMXRecursosAPI> FRecursoAPI;
    int FCodigoEmpresaAutenticacao = 0;
    int FIdApiIntegracao = 0;
    db::Database *FSQLConnection = nullptr;
    TIntegracao FIntegracao = TIntegracao::tiCorrelacionamento;
    QString FUltimaRespostaToken;
    bool FSemResposta = false;      // the last request went out and got no answer
    QDeadlineTimer FPrazoIA{QDeadlineTimer::Forever};
};

// The failure reply the log stores: {"msg":"...","success":false}.
QString RetornoFalhaEcoTrace(const QString &AMensagem);
// A reply's "success" (or the grading's "code") in any JSON form: true, 1, "True", "1", "S"
// ...; false, 0, "False", "0", "N", "" ...; nothing for null or another word.
std::optional<bool> SucessoEcoTrace(const nlohmann::ordered_json &AValor);
