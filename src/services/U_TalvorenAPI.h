#pragma once
// Client of the Talvoren integration API: weighings of a lot, the schedule of a date and the
// cattle receipt of an order, sent in full (PUT) or as a deletion (POST). The production line
// decides whether anything is sent and whether online or offline (built and logged only).
// Every call is logged through dravo_mat.pkg_integracao_log.inserir_log.

#include <QDate>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>

namespace db {
class Database;
class DataSet;
}
class TDMTalvorenAPI;

enum class tOperacao { tInsere, tDelete };
enum class tModoOperacao { tonline, toffline };

struct TResultado {
    bool result = false;
    QString jsonEnvio;
    QString jsonRetorno;
    QString mensagemRetorno;
    QString situacaoIntegracao;
};

class tTalvorenApi {
public:
    explicit tTalvorenApi(db::Database *dataBase);
    ~tTalvorenApi();

    TResultado integrarPesagensAbate(double id_lote_abate, const QDate &data_abate, tOperacao operacao);
    TResultado integrarEscalaAbate(const QDate &data_abate, tOperacao operacao);
    TResultado integrarRecebimentoGado(double id_ordem_compra_gado, tOperacao operacao);
    TResultado resolverIntegracao(double id_log);

    // integrarPesagensAbate in two steps, for a caller that must not hold a write transaction
    // while the service answers: the first reads the database and builds the body (as the
    // data stands at that moment); the second makes the call and writes only the call log.
    // Nothing prepared (line without integration) makes the second return an empty result.
    void prepararPesagensAbate(double id_lote_abate, const QDate &data_abate, tOperacao operacao);
    TResultado enviarPreparado();

    // Read time-out of a request.
    static constexpr int TempoLeituraMs = 120000;

private:
    void LerConfiguracao();
    bool BuscarRecurso(const QString &recurso);
    void BuscarContingencia(const QVariant &id_linha_producao);
    QString ExecutarRequisicao(const QString &corpo, bool put);
    void AvaliarRetorno(const QString &corpo, const QString &retorno, TResultado &r) const;
    void InserirLog(const QString &identificador, const QString &chave, const TResultado &r);
    void Preparar(const QString &recurso, bool put, const std::function<QString()> &corpo,
                  const QString &identificador, const QString &chave);
    void Enviar(TResultado &r);
    bool PrepararLinhaLote(double id_lote_abate);

    void enviarPesagensAbate(double id_lote_abate);
    void excluirPesagensAbate(double id_lote_abate);
    void enviarEscalaAbate(const QDate &data_abate);
    void excluirEscalaAbate(const QDate &data_abate);
    void enviarRecebimento(double id_ordem_compra_gado);
    void excluirRecebimento(double id_ordem_compra_gado);

    tModoOperacao FModoOperacao = tModoOperacao::tonline;
    db::Database *FDataBase = nullptr;
    QString FHost;
    quint16 FPorta = 0;
    QString FUsuario;
    QString FSenha;
    QString FServico;
    QString FServicoHost;
    int FServicoIdRecurso = 0;
    bool FResolve = false;
    QVariant FidTalvorenAPIContingencia;
    std::unique_ptr<TDMTalvorenAPI> FDM;

    struct Chamada {
        bool put = false;
        QString corpo;
        QString identificador;
        QString chave;
    };
    std::optional<Chamada> FChamada; // built, not sent yet
};

// Rows of a dataset as an array of objects: lower-case member names, nulls left out, dates as
// "yyyy-mm-dd hh:nn:ss".
nlohmann::ordered_json ConsultaParaJSON(db::DataSet &ds);
// The readable body text: two blanks per level, CRLF between lines.
QString TextoLegivel(const nlohmann::ordered_json &j);
