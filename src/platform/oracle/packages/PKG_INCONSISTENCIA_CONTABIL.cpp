// DRAVO_FIS.PKG_INCONSISTENCIA_CONTABIL: accounting inconsistencies of the on-line
// accounting integration (stand-in).
//
// GRAVA_INCONSISTENCIA  procedure: records the inconsistencies the integration has queued
//                       (DRAVO_FIS.INCONSISTENCIA_CONTABIL_PENDENTE) in
//                       DRAVO_FIS.INCONSISTENCIA_CONTABILIZACAO.
// ZERA_INCONSISTENCIA   procedure: empties the queue.

#include "platform/oracle/Package.h"

namespace oracle {

namespace {

void gravaInconsistencia(Session &s, PackageArgs &)
{
    s.exec(QStringLiteral("INSERT INTO DRAVO_FIS.INCONSISTENCIA_CONTABILIZACAO "
                          "(CODIGO_EMPRESA, DATA, CHAVE, ESPECIE, DOCUMENTO, DESCRICAO_ERRO) "
                          "SELECT CODIGO_EMPRESA, DATA, CHAVE, ESPECIE, DOCUMENTO, DESCRICAO_ERRO "
                          "FROM DRAVO_FIS.INCONSISTENCIA_CONTABIL_PENDENTE"));
}

void zeraInconsistencia(Session &s, PackageArgs &)
{
    s.exec(QStringLiteral("DELETE FROM DRAVO_FIS.INCONSISTENCIA_CONTABIL_PENDENTE"));
}

} // namespace

void registerPkgInconsistenciaContabil(PackageRegistry &r)
{
    r.add(ProcedureDef{QStringLiteral("DRAVO_FIS.PKG_INCONSISTENCIA_CONTABIL.GRAVA_INCONSISTENCIA"), gravaInconsistencia, 0, 0, true});
    r.add(ProcedureDef{QStringLiteral("DRAVO_FIS.PKG_INCONSISTENCIA_CONTABIL.ZERA_INCONSISTENCIA"), zeraInconsistencia, 0, 0, true});
}

} // namespace oracle
