// DRAVO_PCP.PKG_QUARTEIO: quartering of carcasses into stock (stand-in).
//
// ESTORNA_QUART_PESAGEM_CARCACA(p_id_carcaca_pesagem, p_opcao): reverses the quartering of a
//   weighed carcass. The plant's quartering stock is not kept here; the reversal is recorded
//   in DRAVO_PCP.QUARTEIO_ESTORNO, inside the caller's transaction, so a reversal that is
//   rolled back leaves no record of it.

#include "platform/oracle/Oracle.h"
#include "platform/oracle/Package.h"

namespace oracle {

namespace {

void estornaQuartPesagemCarcaca(Session &s, PackageArgs &a)
{
    if (a.value(0).isNull())
        throw OracleError(std::string("ORA-20001: Carcaça não informada para o estorno do quarteio."));
    s.exec(QStringLiteral("INSERT INTO DRAVO_PCP.QUARTEIO_ESTORNO (ID_CARCACA_PESAGEM, PARAMETRO, DATA_HORA, USUARIO) "
                          "VALUES (:ID, :OPCAO, SYSDATE, USER)"),
           {{QStringLiteral("ID"), a.value(0)}, {QStringLiteral("OPCAO"), a.value(1)}});
}

} // namespace

void registerPkgQuarteio(PackageRegistry &r)
{
    r.add(ProcedureDef{QStringLiteral("DRAVO_PCP.PKG_QUARTEIO.ESTORNA_QUART_PESAGEM_CARCACA"),
                       estornaQuartPesagemCarcaca, 2, 2, true});
}

} // namespace oracle
