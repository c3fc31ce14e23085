// DRAVO_PEC.PKG_CARCACA_PESAGEM: carcass weighings (stand-in).
//
// GERA_CARCACA_GRAXARIA(p_id_especie_gado, p_codigo_empresa, p_carcaca1, p_carcaca2,
//   p_id_qualidade_carcaca, p_id_tipificacao_gado, p_id_lote_abate, p_id_tipificacao_carcaca,
//   p_id_endereco_almoxarifado, p_id_registro_abate, p_estacao_trabalho): the carcass of an
//   animal sent whole to the rendering plant. Inserts a CARCACA_PESAGEM row without weights,
//   marked CONDENADO = 1, with the numbers given, and links the slaughter record to it. A
//   slaughter record that is missing, of another lot or already linked raises ORA-20001.

#include "platform/oracle/Oracle.h"
#include "platform/oracle/Package.h"

namespace oracle {

namespace {

void geraCarcacaGraxaria(Session &s, PackageArgs &a)
{
    const QVariant lote = a.value(6), registro = a.value(9);
    const QVariant ligado = s.value(QStringLiteral("SELECT NVL(ID_CARCACA_PESAGEM, 0) FROM DRAVO_PEC.REGISTRO_ABATE "
                                                   " WHERE ID_REGISTRO_ABATE = :R AND ID_LOTE_ABATE = :L"),
                                    {{QStringLiteral("R"), registro}, {QStringLiteral("L"), lote}});
    if (ligado.isNull())
        throw OracleError(QStringLiteral("ORA-20001: Registro de abate %1 não encontrado no lote %2.")
                              .arg(registro.toString(), lote.toString())
                              .toStdString());
    if (ligado.toDouble() != 0)
        throw OracleError(QStringLiteral("ORA-20001: Registro de abate %1 já possui carcaça.")
                              .arg(registro.toString())
                              .toStdString());
    const QVariant id = s.value(QStringLiteral("SELECT DRAVO_PEC.SQ_CARCACA_PESAGEM.NEXTVAL FROM DUAL"));
    // Linked before the insert: the host links a new carcass that no record holds yet to the
    // next classified record, which is not this animal.
    s.exec(QStringLiteral("UPDATE DRAVO_PEC.REGISTRO_ABATE SET ID_CARCACA_PESAGEM = :ID WHERE ID_REGISTRO_ABATE = :R"),
           {{QStringLiteral("ID"), id}, {QStringLiteral("R"), registro}});
    s.exec(QStringLiteral(
               "INSERT INTO DRAVO_PEC.CARCACA_PESAGEM (ID_CARCACA_PESAGEM, ID_LOTE_ABATE, CARCACA1, CARCACA2, PESO1, "
               "  PESO2, ID_ESPECIE_GADO, ID_QUALIDADE_CARCACA, ID_TIPIFICACAO_GADO, ID_TIPIFICACAO_CARCACA, "
               "  ID_ENDERECO_ALMOXARIFADO, NOME_TERMINAL, CONDENADO, IMPRESSO) "
               "VALUES (:ID, :L, :C1, :C2, 0, 0, :ESP, :QUAL, :TIP, :TIPC, :ENDE, :EST, 1, 0)"),
           {{QStringLiteral("ID"), id},
            {QStringLiteral("L"), lote},
            {QStringLiteral("C1"), a.value(2)},
            {QStringLiteral("C2"), a.value(3)},
            {QStringLiteral("ESP"), a.value(0)},
            {QStringLiteral("QUAL"), a.value(4)},
            {QStringLiteral("TIP"), a.value(5)},
            {QStringLiteral("TIPC"), a.value(7)},
            {QStringLiteral("ENDE"), a.value(8)},
            {QStringLiteral("EST"), a.value(10)}});
}

} // namespace

void registerPkgCarcacaPesagem(PackageRegistry &r)
{
    r.add(ProcedureDef{QStringLiteral("DRAVO_PEC.PKG_CARCACA_PESAGEM.GERA_CARCACA_GRAXARIA"), geraCarcacaGraxaria, 11,
                       11, true});
}

} // namespace oracle
