// DRAVO_MAT.PKG_INTEGRACAO_LOG: the call log of the outside services (stand-in).
//
// INSERIR_LOG(p_id_integracao_recurso, p_identificador, p_chave, p_situacao, p_jsonenvio,
//   p_jsonretorno, p_mensagemretorno, p_resolve_pendencia, p_id_talvorenapi_contingencia):
//   one row of DRAVO_MAT.INTEGRACAO_LOG stamped with SYSDATE; the key goes to CHAVE_CARACTER
//   and, when it is a number, to CHAVE too.
// INSERIR_LOG_ECOTRACE(id_integracao_recurso, datahora, identificador, chave, situacao,
//   json_envio, json_retorno, mensagem_retorno): one row whose time is the workstation's
//   "dd/mm/yyyy  hh:mm:ss" text.

#include "platform/oracle/Package.h"

#include <QDateTime>

namespace oracle {

namespace {

// Converts by way of the text, so a number and its string form give the same result. The text is
// read with '.' as the decimal point: " 123 " gives 123, while "A12" and an empty text give NULL
// instead of an error.
QVariant numeroOuNulo(const QVariant &v)
{
    if (v.isNull())
        return QVariant();
    bool ok = false;
    const double d = v.toString().trimmed().toDouble(&ok);
    return ok ? QVariant(d) : QVariant();
}

// Shared by both procedures, so each bind list below must supply all ten names. A NULL :DH makes
// NVL take the database clock, which is how a caller asks for SYSDATE.
const QString Insert = QStringLiteral(
    "INSERT INTO DRAVO_MAT.INTEGRACAO_LOG (ID_INTEGRACAO_LOG, ID_INTEGRACAO_RECURSO, DATA_HORA, IDENTIFICADOR, CHAVE,"
    " CHAVE_CARACTER, SITUACAO, JSON_ENVIO, JSON_RETORNO, MENSAGEM_RETORNO, RESOLVE_PENDENCIA,"
    " ID_TALVORENAPI_CONTINGENCIA, USUARIO)"
    " VALUES (DRAVO_MAT.SEQ_INTEGRACAO_LOG.NEXTVAL, :REC, NVL(:DH, SYSDATE), :IDENT, :CHAVE, :CHAVE_C, :SIT, :ENVIO,"
    " :RETORNO, :MSG, :RESOLVE, :CONT, USER)");

void inserirLog(Session &s, PackageArgs &a)
{
    // DH is bound as NULL to get the SYSDATE stamp. The key is bound twice: "12" fills CHAVE and
    // CHAVE_CARACTER, while "A12" leaves CHAVE NULL and survives only in CHAVE_CARACTER.
    s.insertAutonomous(QStringLiteral("DRAVO_MAT.INTEGRACAO_LOG"), Insert, {{QStringLiteral("REC"), a.value(0)},
                    {QStringLiteral("DH"), QVariant()},
                    {QStringLiteral("IDENT"), a.value(1)},
                    {QStringLiteral("CHAVE"), numeroOuNulo(a.value(2))},
                    {QStringLiteral("CHAVE_C"), a.value(2).isNull() ? QVariant() : QVariant(a.value(2).toString())},
                    {QStringLiteral("SIT"), a.value(3)},
                    {QStringLiteral("ENVIO"), a.value(4)},
                    {QStringLiteral("RETORNO"), a.value(5)},
                    {QStringLiteral("MSG"), a.value(6)},
                    {QStringLiteral("RESOLVE"), a.value(7)},
                    {QStringLiteral("CONT"), a.value(8)}});
}

void inserirLogEcotrace(Session &s, PackageArgs &a)
{
    // HH is the 24-hour clock, and the format has two blanks between date and time. A NULL or
    // unreadable text yields an invalid QDateTime, bound below as NULL, so the row gets SYSDATE
    // and is still written.
    const QDateTime dh = QDateTime::fromString(a.value(1).toString(), QStringLiteral("dd/MM/yyyy  HH:mm:ss"));
    // This call has no arguments for the last two columns, so RESOLVE is fixed at 0 and CONT at
    // NULL.
    s.insertAutonomous(QStringLiteral("DRAVO_MAT.INTEGRACAO_LOG"), Insert, {{QStringLiteral("REC"), a.value(0)},
                    {QStringLiteral("DH"), dh.isValid() ? QVariant(dh) : QVariant()},
                    {QStringLiteral("IDENT"), a.value(2)},
                    {QStringLiteral("CHAVE"), numeroOuNulo(a.value(3))},
                    {QStringLiteral("CHAVE_C"), QVariant()},
                    {QStringLiteral("SIT"), a.value(4)},
                    {QStringLiteral("ENVIO"), a.value(5)},
                    {QStringLiteral("RETORNO"), a.value(6)},
                    {QStringLiteral("MSG"), a.value(7)},
                    {QStringLiteral("RESOLVE"), 0},
                    {QStringLiteral("CONT"), QVariant()}});
}

} // namespace

void registerPkgIntegracaoLog(PackageRegistry &r)
{
    // The argument counts follow the positions the handlers read: inserirLog goes up to index 8,
    // hence 9, and inserirLogEcotrace up to index 7, hence 8.
    r.add(ProcedureDef{QStringLiteral("DRAVO_MAT.PKG_INTEGRACAO_LOG.INSERIR_LOG"), inserirLog, 9, 9, true});
    r.add(ProcedureDef{QStringLiteral("DRAVO_MAT.PKG_INTEGRACAO_LOG.INSERIR_LOG_ECOTRACE"), inserirLogEcotrace, 8, 8, true});
}

} // namespace oracle
