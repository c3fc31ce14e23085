// DRAVO_PEC.PKG_HISTORICO_ANOMALIA: anomaly history of slaughter records (stand-in).
//
// PROCEDENCIA_REBAIXADA_CAMARA(p_id_camara, p_data_abate, p_banda) function: the destination a
// chamber's products are downgraded to on that day. The host's downgrade rules are not part
// of the stations: the stand-in knows none and returns NULL (the product keeps its origin).

#include "platform/oracle/Package.h"

namespace oracle {

namespace {

QVariant procedenciaRebaixadaCamara(Session &, const PackageArgs &) { return QVariant(); }

} // namespace

void registerPkgHistoricoAnomalia(PackageRegistry &r)
{
    r.add(FunctionDef{QStringLiteral("DRAVO_PEC.PKG_HISTORICO_ANOMALIA.PROCEDENCIA_REBAIXADA_CAMARA"),
                      procedenciaRebaixadaCamara, 3, 3, false, false});
}

} // namespace oracle
