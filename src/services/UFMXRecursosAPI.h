#pragma once
// Endpoint lookup of one outside service: one prepared statement over
// DRAVO_MAT.INTEGRACAO_RECURSO, the resource name its only bind.

#include <QString>
#include <memory>

namespace db {
class Database;
class Query;
}

class TFMXRecursosAPI {
public:
    // Service chosen by name (any case) when AIDAPI is 0, else by id.
    TFMXRecursosAPI(const QString &ADBNAME, const QString &ANomeAPI, int AIDAPI);
    TFMXRecursosAPI(db::Database *ASQLConnection, const QString &ANomeAPI, int AIDAPI);
    ~TFMXRecursosAPI();

    QString DBNAME() const { return FDBNAME; }
    void setDBNAME(const QString &v) { FDBNAME = v; }
    QString NOMEAPI() const { return FNOMEAPI; }
    void setNOMEAPI(const QString &v) { FNOMEAPI = v; }
    // Resource id of the last lookup; 0 when it found nothing.
    int ULTIMOIDINTEGRACAO() const { return FULTIMOIDINTEGRACAO; }
    void setULTIMOIDINTEGRACAO(int v) { FULTIMOIDINTEGRACAO = v; }
    db::Database *SQLConnection = nullptr;
    bool IsDBX = false;

    // Endpoint text of each operation; a missing or blank one raises.
    QString AtualizaPeso();
    QString AtualizaPesoResgate();
    QString CancelaPeso();
    QString CancelaPesoMorto();
    QString ConsultaSequencialIA();
    QString EnviaClassificacaoAbate();
    QString EnviaCorrelacionamentoAbate();
    QString EscalaAbate();
    QString SolicitaCodigoBarras();

    QString BuscarRecurso(const QString &ANomeRecurso);

private:
    void Preparar(const QString &databaseName, int AIDAPI);

    QString FDBNAME;
    QString FNOMEAPI;
    int FULTIMOIDINTEGRACAO = 0;
    std::unique_ptr<db::Query> FBuscaRecurso;
};
