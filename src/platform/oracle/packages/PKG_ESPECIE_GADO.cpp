// DRAVO_PEC.PKG_ESPECIE_GADO.ESPECIE_GADO(id_ordem_compra_gado, id_propriedade_rural,
// id_lote_abate): the species of the animals received into the lot's pens, their descriptions
// joined by "/". DRAVO_PEC.PKG_CARCACA_PESAGEM.ATUALIZA_GENERO_ABATE(id_lote_abate): the species
// of the lot's next classified slaughter record that has no carcass, NULL when none.

#include "platform/oracle/Package.h"

namespace oracle {

namespace {

QVariant especieGado(Session &s, const PackageArgs &a)
{
    const QVariant v = s.value(QStringLiteral(
        "SELECT GROUP_CONCAT(DESCRICAO, '/') FROM (SELECT DISTINCT E.DESCRICAO"
        "  FROM DRAVO_PEC.LOTE_ABATE_CURRAL LC"
        "  JOIN DRAVO_PEC.ITEM_RECEBIMENTO_GADO I ON I.ID_ITEM_RECEBIMENTO_GADO = LC.ID_ITEM_RECEBIMENTO_GADO"
        "  JOIN DRAVO_PEC.ESPECIE_GADO E ON E.ID_ESPECIE_GADO = I.ID_ESPECIE_GADO"
        " WHERE LC.ID_LOTE_ABATE = :lote ORDER BY E.DESCRICAO)"),
        {{QStringLiteral("LOTE"), a.value(2)}});
    return v.isNull() || v.toString().isEmpty() ? QVariant() : v;
}

QVariant atualizaGeneroAbate(Session &s, const PackageArgs &a)
{
    return s.value(QStringLiteral("SELECT R.ID_ESPECIE FROM DRAVO_PEC.REGISTRO_ABATE R"
                                  " WHERE R.ID_LOTE_ABATE = :lote AND R.CLASSIFICADO = 1"
                                  "   AND R.ID_CARCACA_PESAGEM IS NULL"
                                  " ORDER BY R.DATA_CLASSIFICACAO, R.SEQUENCIA_ABATE"),
                   {{QStringLiteral("LOTE"), a.value(0)}});
}

} // namespace

void registerPkgEspecieGado(PackageRegistry &r)
{
    r.add(FunctionDef{QStringLiteral("DRAVO_PEC.PKG_ESPECIE_GADO.ESPECIE_GADO"), especieGado, 3, 3, false, false});
    r.add(FunctionDef{QStringLiteral("DRAVO_PEC.PKG_CARCACA_PESAGEM.ATUALIZA_GENERO_ABATE"), atualizaGeneroAbate, 1, 1,
                      false, false});
}

} // namespace oracle
