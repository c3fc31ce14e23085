#pragma once
// Client of the Redsoft carcass-typification service: carcasses, their weights and the
// typification the service determines. Every request carries the service's API key; every
// operation is logged through dravo_mat.pkg_integracao_log.inserir_log. A client lives for one
// call; requests block the caller's thread (no user input) within the two time-outs.

#include "U_TalvorenAPI.h"

#include <QString>
#include <functional>

namespace db {
class Database;
}

// The outcome of an operation for its caller.
struct TCarcaca {
    QString sequencia;
    QString lote;
    QString data_abate;
    QString banda;
    QString status;
};

struct TTypificationResponseDTO {
    QString sequence;
    QString slaughter_date;
    int coverage_id = 0;
    int conformation_id = 0;
    QString status;
    QString process_time_seconds;
};

struct TAutenticacao {
    QString status;
    QString smessage;
    QString token;
    QString jsonEnviado;
    QString jsonRetorno;
};

class tRedsoftAPI {
public:
    // The log record of one operation: the Talvoren client's, with the key and the situation.
    struct TResultado : ::TResultado {
        QString chave;
        QString situacao;
    };

    // Time-outs of a request, in milliseconds: DRAVO_REDSOFT_CONEXAO_MS and
    // DRAVO_REDSOFT_RESPOSTA_MS when set to a positive whole number, else these.
    static constexpr int TempoConexaoPadraoMs = 30000;
    static constexpr int TempoRespostaPadraoMs = 30000;
    static int TempoConexaoMs();
    static int TempoRespostaMs();

    explicit tRedsoftAPI(db::Database *dataBase);
    virtual ~tRedsoftAPI();
    tRedsoftAPI(const tRedsoftAPI &) = delete;
    tRedsoftAPI &operator=(const tRedsoftAPI &) = delete;

    virtual TCarcaca criarNovaCarcaca(const QString &sequencia, const QString &jsonEnvio, QString &jsonRetorno);
    virtual TCarcaca atualizaPesoCarcaca(const QString &sequencia, const QString &dataAbate, const QString &banda,
                                 const QString &jsonEnvio, QString &jsonRetorno);
    TCarcaca atualizaPesoLote(const QString &lote, const QString &dataAbate, const QString &jsonEnvio,
                              QString &jsonRetorno);
    TCarcaca atualizaTipificacao(const QString &id, const QString &jsonEnvio, QString &jsonRetorno);
    TCarcaca buscaTipificacaoCarcaca(const QString &sequencia, const QString &dataAbate, const QString &jsonEnvio,
                                     QString &jsonRetorno);
    TCarcaca buscaTipificacaoLote(const QString &lote, const QString &dataAbate, const QString &jsonEnvio,
                                  QString &jsonRetorno);
    TAutenticacao autenticacao(const QString &chave, const QString &prefixo);

    // Raises EIntegracao for a reply that is not an object or a member of the wrong type.
    static TTypificationResponseDTO GetTypificationResponseDTO(const QString &jsonRetorno);

    // The resource id and the URL of the last successful lookup.
    int ServicoIdRecurso() const { return FServicoIdRecurso; }
    QString ServicoHost() const { return FServicoHost; }

protected:
    enum class Tipo { Post = 0, Get = 1, Put = 2 };
    struct Requisicao {
        int status = 0;
        QString corpo;
        bool transporte = false; // no answer: status 0, corpo is the error object
        QString erro;            // the transport error's text
    };
    struct Operacao {
        QString recurso;
        Tipo tipo = Tipo::Get;
        std::function<QString(const QString &endpoint)> url;
        QString chave;
        // When set, the key is taken from the body before anything is sent; an error fails the call.
        std::function<QString(const QString &corpo)> chaveDoCorpo;
        QString identificador;
        bool exigeCorpo = true;
        bool so201 = false;
        bool leResposta = false; // the success path reads the reply
        // Carcass fields of a success (the reply parsed when leResposta) and of a failure.
        std::function<void(TCarcaca &, const QString &resposta)> sucesso;
        std::function<void(TCarcaca &)> falha;
        QString entradaDetalhe; // sequencia of a "detail" reply
    };

    // The operations as the weighing station sends them; a variant adjusts them.
    Operacao OperacaoCriarNovaCarcaca(const QString &sequencia) const;
    Operacao OperacaoAtualizaPesoCarcaca(const QString &sequencia, const QString &dataAbate, const QString &banda) const;
    TCarcaca Executar(const Operacao &op, const QString &jsonEnvio, QString &jsonRetorno);

    QByteArray FAgenteUsuario = "PatchPesagem-Redsoft/1.0";

private:
    void LerConfiguracao(int idApi);
    void BuscarRecurso(const QString &recurso);
    Requisicao ExecutarRequisicao(const QString &url, const QString &corpo, Tipo tipo, const QString &chaveApi) const;
    void InserirLog(const QString &identificador, const TResultado &r);

    db::Database *FDataBase = nullptr;
    QString FHost;
    QString FPorta;
    QString FUsuario;
    QString FSenha;
    QString FDominio;
    QString FToken;
    QString FServico;
    QString FServicoHost;
    int FServicoIdRecurso = 0;
};
