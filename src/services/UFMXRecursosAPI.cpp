/*
 * Finds the endpoint text registered for each operation of a service. Both constructors prepare
 * one query through Preparar, and the operation methods only pass their resource name to
 * BuscarRecurso, which runs it again. Each lookup also records the resource id, which the call log
 * reads afterwards, so the lookup has to come before the log entry it belongs to.
 */
#include "UFMXRecursosAPI.h"

#include "EIntegracao.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"

TFMXRecursosAPI::TFMXRecursosAPI(const QString &ADBNAME, const QString &ANomeAPI, int AIDAPI)
    : FDBNAME(ADBNAME), FNOMEAPI(ANomeAPI)
{
    // Preparar binds FNOMEAPI, so the initialiser list must have filled it. A later setNOMEAPI
    // does not reach the prepared query.
    Preparar(ADBNAME, AIDAPI);
}

TFMXRecursosAPI::TFMXRecursosAPI(db::Database *ASQLConnection, const QString &ANomeAPI, int AIDAPI)
    : SQLConnection(ASQLConnection), IsDBX(true), FNOMEAPI(ANomeAPI)
{
    Preparar(ASQLConnection->databaseName(), AIDAPI);
}

// Defined here, where db::Query is a complete type; the header only declares it, and unique_ptr
// needs the full type to delete it.
TFMXRecursosAPI::~TFMXRecursosAPI() = default;

void TFMXRecursosAPI::Preparar(const QString &databaseName, int AIDAPI)
{
    // Name and id are fixed for the object's life; only the resource name is bound per call.
    FBuscaRecurso = std::make_unique<db::Query>(databaseName);
    // With id 0 the first half matches by service name; with another id that half yields nothing
    // and the second half matches by id. ORDER BY 1 puts the lowest resource id first, the row
    // BuscarRecurso takes.
    FBuscaRecurso->setSql(QStringList{
        QStringLiteral("SELECT R.ID_INTEGRACAO_RECURSO, R.ID_INTEGRACAO_API, R.NOME_RECURSO, R.STORED_PROCEDURE"),
        QStringLiteral("  FROM DRAVO_MAT.INTEGRACAO_RECURSO R"),
        QStringLiteral("  JOIN DRAVO_MAT.INTEGRACAO_API A ON A.ID_INTEGRACAO_API = R.ID_INTEGRACAO_API"),
        QStringLiteral(" WHERE UPPER(A.NOME) = UPPER(:NOME_API) AND :ID_API = 0"),
        QStringLiteral("   AND R.NOME_RECURSO = :NOME_RECURSO"),
        QStringLiteral("UNION"),
        QStringLiteral("SELECT R.ID_INTEGRACAO_RECURSO, R.ID_INTEGRACAO_API, R.NOME_RECURSO, R.STORED_PROCEDURE"),
        QStringLiteral("  FROM DRAVO_MAT.INTEGRACAO_RECURSO R"),
        QStringLiteral("  JOIN DRAVO_MAT.INTEGRACAO_API A ON A.ID_INTEGRACAO_API = R.ID_INTEGRACAO_API"),
        QStringLiteral(" WHERE R.ID_INTEGRACAO_API = :ID_API"),
        QStringLiteral("   AND R.NOME_RECURSO = :NOME_RECURSO"),
        QStringLiteral("ORDER BY 1"),
    });
    FBuscaRecurso->paramByName(QStringLiteral("NOME_API")).setAsString(FNOMEAPI);
    FBuscaRecurso->paramByName(QStringLiteral("ID_API")).setAsInteger(AIDAPI);
}

QString TFMXRecursosAPI::BuscarRecurso(const QString &ANomeRecurso)
{
    FBuscaRecurso->close();
    FBuscaRecurso->paramByName(QStringLiteral("NOME_RECURSO")).setAsString(ANomeRecurso);
    FBuscaRecurso->open();
    QString servico;
    // Reset before reading, so a failed lookup does not leave the id of the previous resource for
    // the log.
    FULTIMOIDINTEGRACAO = 0;
    if (!FBuscaRecurso->isEmpty()) {
        FBuscaRecurso->first();
        FULTIMOIDINTEGRACAO = int(FBuscaRecurso->fieldByName(QStringLiteral("ID_INTEGRACAO_RECURSO")).asInteger());
        servico = FBuscaRecurso->fieldByName(QStringLiteral("STORED_PROCEDURE")).asString().trimmed();
    }
    FBuscaRecurso->close();
    // A row with a blank endpoint raises like a missing row, but its id has already been recorded.
    if (servico.isEmpty())
        throw EIntegracao(QStringLiteral("%1 , Recurso não encontrado/não cadastrado").arg(ANomeRecurso));
    return servico;
}

// These names must equal NOME_RECURSO letter for letter, capitals included: unlike the service
// name, they are not folded in the query.
QString TFMXRecursosAPI::AtualizaPeso() { return BuscarRecurso(QStringLiteral("AtualizaPeso")); }
QString TFMXRecursosAPI::AtualizaPesoResgate() { return BuscarRecurso(QStringLiteral("AtualizaPesoResgate")); }
QString TFMXRecursosAPI::CancelaPeso() { return BuscarRecurso(QStringLiteral("CancelaPeso")); }
QString TFMXRecursosAPI::CancelaPesoMorto() { return BuscarRecurso(QStringLiteral("CancelaPesoMorto")); }
// The registered resource name has no "IA" suffix, unlike the method.
QString TFMXRecursosAPI::ConsultaSequencialIA() { return BuscarRecurso(QStringLiteral("ConsultaSequencial")); }
QString TFMXRecursosAPI::EnviaClassificacaoAbate() { return BuscarRecurso(QStringLiteral("EnviaClassificacaoAbate")); }
QString TFMXRecursosAPI::EnviaCorrelacionamentoAbate()
{
    return BuscarRecurso(QStringLiteral("EnviaCorrelacionamentoAbate"));
}
QString TFMXRecursosAPI::EscalaAbate() { return BuscarRecurso(QStringLiteral("EscalaAbate")); }
QString TFMXRecursosAPI::SolicitaCodigoBarras() { return BuscarRecurso(QStringLiteral("SolicitaCodigoBarras")); }
