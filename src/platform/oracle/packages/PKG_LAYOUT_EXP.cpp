// DRAVO_VEN.PKG_LAYOUT_EXP: label and export layouts (stand-in).
//
// SETAR_DATA_UTILIZACAO(id_layout_exp) procedure: stamps the database time (SYSDATE) as
// the last use of the layout, DRAVO_VEN.LAYOUT_EXP.DATA_ULTIMA_UTILIZACAO (// MarcaUsoLayoutExportacao). An unknown id changes nothing.

#include "platform/oracle/Package.h"

namespace oracle {

namespace {

void setarDataUtilizacao(Session &s, PackageArgs &args)
{
    s.exec(QStringLiteral("UPDATE DRAVO_VEN.LAYOUT_EXP SET DATA_ULTIMA_UTILIZACAO = SYSDATE "
                          "WHERE ID_LAYOUT_EXP = :ID"),
           {{QStringLiteral("ID"), args.value(0)}});
}

} // namespace

void registerPkgLayoutExp(PackageRegistry &r)
{
    r.add(ProcedureDef{QStringLiteral("DRAVO_VEN.PKG_LAYOUT_EXP.SETAR_DATA_UTILIZACAO"), setarDataUtilizacao, 1, 1, true});
}

} // namespace oracle
