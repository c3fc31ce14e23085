// DRAVO.SET_NLS_PARAMETERS: sets the session's NLS parameters in the host database.
// Stand-in: nothing to do; the stand-in's NLS behaviour is fixed (see OraDate.h and
// OraNumber.h: decimal '.', group ',', Brazilian Portuguese names, DD/MM/YYYY).

#include "platform/oracle/Package.h"

namespace oracle {

namespace {
void setNlsParameters(Session &, PackageArgs &) {}
} // namespace

void registerSetNlsParameters(PackageRegistry &r)
{
    r.add(ProcedureDef{QStringLiteral("DRAVO.SET_NLS_PARAMETERS"), setNlsParameters, 0, 0, false});
}

} // namespace oracle
