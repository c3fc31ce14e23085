// DRAVO_PEC.PKG_REGISTRO_ABATE: slaughter records (stand-in).
//
// ESTORNAR_CLASSIFICACAO_FINAL(p_id_registro_abate, p_banda): undoes the final classification
//   of one band of a record: "A" and "AB" clear the record's classification marks, "B" those
//   of band B. A record that is missing, an unknown band or a band already weighed raises
//   ORA-20001 and changes nothing.

#include "platform/oracle/Oracle.h"
#include "platform/oracle/Package.h"

namespace oracle {

namespace {

// The band check, the existence check and the weight check each throw before the UPDATE is
// reached, so a refused call has written nothing. Keep the UPDATE last.
void estornarClassificacaoFinal(Session &s, PackageArgs &a)
{
    const QVariant registro = a.value(0);
    // Blanks and case are ignored, so " b " means band B. A NULL band becomes an empty text and is
    // refused as invalid.
    const QString banda = a.value(1).toString().trimmed().toUpper();
    if (banda != QStringLiteral("A") && banda != QStringLiteral("B") && banda != QStringLiteral("AB"))
        throw OracleError(QStringLiteral("ORA-20001: Banda inválida para o estorno da classificação: %1.")
                              .arg(a.value(1).toString())
                              .toStdString());
    // "AB" takes the same path as "A": PESO1 is the weight tested and the columns without a band
    // suffix are cleared.
    const bool bandaB = banda == QStringLiteral("B");
    // One query answers two questions. The LEFT JOIN with NVL gives 0 for a record that has no
    // weighing yet, so a NULL result is left to mean that the record itself was not found. An
    // inner join would report unweighed records as missing.
    const QVariant pesado = s.value(QStringLiteral("SELECT NVL(%1, 0) FROM DRAVO_PEC.REGISTRO_ABATE R "
                                                   "  LEFT JOIN DRAVO_PEC.CARCACA_PESAGEM CP "
                                                   "    ON CP.ID_CARCACA_PESAGEM = R.ID_CARCACA_PESAGEM "
                                                   " WHERE R.ID_REGISTRO_ABATE = :R")
                                        .arg(bandaB ? QStringLiteral("CP.PESO2") : QStringLiteral("CP.PESO1")),
                                    {{QStringLiteral("R"), registro}});
    if (pesado.isNull())
        throw OracleError(QStringLiteral("ORA-20001: Registro de abate %1 não encontrado.").arg(registro.toString()).toStdString());
    // A weight of 0 counts as not weighed; 118.5 in the tested column refuses the reversal.
    if (pesado.toDouble() != 0)
        throw OracleError(QStringLiteral("ORA-20001: A banda %1 do registro de abate %2 já foi pesada; "
                                         "a classificação não pode ser estornada.")
                              .arg(banda, registro.toString())
                              .toStdString());
    // Both statements use the same bind :R. Reversing a band that is not classified just writes
    // the same zeros and NULLs again.
    s.exec(bandaB ? QStringLiteral("UPDATE DRAVO_PEC.REGISTRO_ABATE SET CLASSIFICADO_BANDA_B = 0, CLASSIFICADO_DIF_BANDA_B = 0, "
                                   "DATA_CLASS_BANDA_B = NULL, USUARIO_CLASS_BANDA_B = NULL WHERE ID_REGISTRO_ABATE = :R")
                  : QStringLiteral("UPDATE DRAVO_PEC.REGISTRO_ABATE SET CLASSIFICADO = 0, CLASSIFICADO_DIF = 0, "
                                   "DATA_CLASSIFICACAO = NULL, USUARIO_CLASSIFICACAO = NULL WHERE ID_REGISTRO_ABATE = :R"),
           {{QStringLiteral("R"), registro}});
}

} // namespace

void registerPkgRegistroAbate(PackageRegistry &r)
{
    r.add(ProcedureDef{QStringLiteral("DRAVO_PEC.PKG_REGISTRO_ABATE.ESTORNAR_CLASSIFICACAO_FINAL"),
                       estornarClassificacaoFinal, 2, 2, true});
}

} // namespace oracle
