#pragma once
// Queries of the Talvoren client, on the library's database; each takes one bind and is
// closed and reopened for every use.

#include "platform/db/Query.h"

#include <memory>

class TDMTalvorenAPI {
public:
    explicit TDMTalvorenAPI(const QString &databaseName);
    ~TDMTalvorenAPI();

    std::unique_ptr<db::Query> Q_LinhaProducao;
    std::unique_ptr<db::Query> Q_LinhaProducaoOrdemCompra;
    std::unique_ptr<db::Query> Q_LinhaProducaoLote; // the lot's own line (through its order)
    std::unique_ptr<db::Query> Q_TalvorenApi_Contingencia;
    std::unique_ptr<db::Query> q_log_integracao;
    std::unique_ptr<db::Query> Q_InsereLog;
    std::unique_ptr<db::Query> q_lote_abate_cnpj;
    std::unique_ptr<db::Query> Q_recebimento_cnpj;
    std::unique_ptr<db::Query> q_carcaca_pesagem_lote;
    std::unique_ptr<db::Query> q_carcaca_pesagem;
    std::unique_ptr<db::Query> q_lote_abate;
    std::unique_ptr<db::Query> q_lote_abate_curral;
    std::unique_ptr<db::Query> q_recebimento_gado;
    std::unique_ptr<db::Query> q_recebimento_gado_item;
    std::unique_ptr<db::Query> q_recebimento_curral;
    std::unique_ptr<db::Query> q_recebimento_balancao;
    std::unique_ptr<db::Query> q_recebimento_nota_produtor;
    std::unique_ptr<db::Query> q_recebimento_nota_produtor_item;
    std::unique_ptr<db::Query> Q_OrdemCompraGado;
};
