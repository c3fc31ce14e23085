// DRAVO_PEC.PKG_LOTE_ABATE: slaughter lots (stand-in).
//
// ENCERRAR_PESAGEM(p_id_lote_abate, p_codigo_empresa): closes the lot's weighing, stamping
//   DATA_ENCERRAMENTO with SYSDATE and USUARIO_ENCERRAMENTO with USER.
// LIBERAR_PESAGEM(p_id_lote_abate, p_codigo_empresa): opens a closed lot again (both columns
//   cleared).
// A lot that is not in LOTE_ABATE for that company raises ORA-20001.

#include "platform/oracle/Oracle.h"
#include "platform/oracle/Package.h"

namespace oracle {

namespace {

void alteraLote(Session &s, const PackageArgs &a, const QString &set)
{
    const int n = s.exec(QStringLiteral("UPDATE DRAVO_PEC.LOTE_ABATE SET ") + set +
                             QStringLiteral(" WHERE ID_LOTE_ABATE = :ID AND NVL(CODIGO_EMPRESA, :EMPRESA) = :EMPRESA"),
                         {{QStringLiteral("ID"), a.value(0)}, {QStringLiteral("EMPRESA"), a.value(1)}});
    if (n == 0)
        throw OracleError(QStringLiteral("ORA-20001: Lote de abate %1 não encontrado.")
                              .arg(a.value(0).toString())
                              .toStdString());
}

void encerrarPesagem(Session &s, PackageArgs &a)
{
    alteraLote(s, a, QStringLiteral("DATA_ENCERRAMENTO = SYSDATE, USUARIO_ENCERRAMENTO = USER"));
}

void liberarPesagem(Session &s, PackageArgs &a)
{
    alteraLote(s, a, QStringLiteral("DATA_ENCERRAMENTO = NULL, USUARIO_ENCERRAMENTO = NULL"));
}

} // namespace

void registerPkgLoteAbate(PackageRegistry &r)
{
    r.add(ProcedureDef{QStringLiteral("DRAVO_PEC.PKG_LOTE_ABATE.ENCERRAR_PESAGEM"), encerrarPesagem, 2, 2, true});
    r.add(ProcedureDef{QStringLiteral("DRAVO_PEC.PKG_LOTE_ABATE.LIBERAR_PESAGEM"), liberarPesagem, 2, 2, true});
}

} // namespace oracle
