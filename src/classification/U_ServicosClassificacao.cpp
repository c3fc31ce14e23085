/*
 * Exchanges data between the classification form and two outside services. After a save, the SQL
 * below gathers a carcass's data, one row per band for ECOTRACE and one per carcass for Redsoft,
 * and a client sends it. The quality query runs the other way: it parses the service's reply and
 * positions the form's quality list on the matching row, which is how the caller gets the answer.
 * The free functions take what they need from the form, whose methods at the end only forward to
 * them. The sending functions let exceptions reach the caller, while the quality query shows them
 * and cancels.
 */
#include "U_ServicosClassificacao.h"
#include "U_ClassificacaoFinal.h"
#include "U_Global_Library.h"
#include "U_LogClassificacao.h"
#include "U_RedsoftFireDacAPI.h"

#include "platform/db/Database.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/ui/AguardaServico.h"
#include "platform/ui/Guard.h"
#include "platform/ui/ProcessMessages.h"
#include "platform/rtl/DateTime.h"
#include "services/UFMXAutenticacao.h"
#include "services/UMetodosECOTRACE.h"
#include "services/U_TalvorenAPI.h"

#include <QComboBox>
#include <QLabel>
#include <nlohmann/json.hpp>

namespace classificacao {

namespace {

// Credentials and client of one call; both freed when the call ends.
struct ClienteEcotrace {
    // Must stay declared before the client: members are initialised in declaration order, and the
    // client's constructor arguments come from this object's host and port.
    TFMXAutenticacao credenciais;
    TFMXEcoTrace cliente;
    // The sends after a save pass 0 as idApi; the grading query passes the integration number from
    // the parameters.
    ClienteEcotrace(TF_ClassificacaoFinal &f, int idApi)
        : credenciais(Global_Library->DBXConnection, f.Empresa(), QStringLiteral("ECOTRACE"), idApi),
          cliente(credenciais.HOST(), credenciais.PORTA())
    {
        cliente.setCodigoEmpresaAutenticacao(f.Empresa());
        cliente.setIdApiIntegracao(idApi); // before the connection: the endpoints are looked up for it
        cliente.setSQLConexao(Global_Library->DBXConnection);
    }
};

// One row for one band of a record, or none unless CLASSIFICADO is 1. BANDA is 1 for A and 2 for
// B; an occurrence counts for band 1 unless it is marked 'B'. NR_SEQUENCIAL_FINAL is the lot's
// lowest sequence plus its pen quantities minus 1: a first sequence of 101 with pens of 30 and 20
// gives 101 + 50 - 1 = 150. PESO is -1 when DIF is 1, otherwise the band's weight, or 0 when there
// is none. Record 12345 gets the bar code R0000000012345.
const QString kSqlClassificacao = QStringLiteral(R"SQL(SELECT R.ID_QUALIDADE ID_ACABAMENTO,
       R.ID_TIPIFICACAO_CARCACA ID_CONFORMACAO,
       CASE WHEN EXISTS (SELECT 1 FROM DRAVO_PEC.REGISTRO_ABATE_OCORRENCIA RO
                          WHERE RO.ID_REGISTRO_ABATE = R.ID_REGISTRO_ABATE
                            AND DECODE(RO.BANDA, 'B', 2, 1) = :BANDA) THEN 1 ELSE 0 END ID_CONTUSAO,
       R.DATA_ABATE,
       R.ID_TIPIFICACAO ID_DESTINO_ABATE,
       DECODE(:BANDA, 1, R.PROCEDENCIA_CLASSFINAL, NVL(R.PROCEDENCIA_CLASSFINAL_B, R.PROCEDENCIA_CLASSFINAL)) ID_DESTINO_MERCADO,
       CASE WHEN R.SEXO = 'F' THEN 'F' WHEN INSTR(E.DESCRICAO, 'INT') > 0 THEN 'MI' ELSE 'MC' END ST_GENERO_ANIMAL,
       NVL(PR.CNPJ_PROPRIEDADE, F.CPF_CNPJ) ST_FORN_CPF_CNPJ,
       L.SEQUENCIA ID_ESCALA_ABATE,
       O.CODIGO_EMPRESA ID_EMPRESA_ABATE,
       NVL(PR.INSCRICAO_PRODUTOR, F.RG_INSCRICAO) ST_FORN_IE,
       0 ID_STATUS_INTEGRACAO,
       :BANDA NR_BANDA,
       R.ID_IDADE ID_MATURIDADE,
       O.ID_ORDEM_COMPRA_GADO || '-' || L.SEQUENCIA NR_LOTE_ABATE,
       R.ID_RACA,
       R.ID_REGISTRO_ABATE,
       R.ID_LOTE_ABATE,
       R.SEQUENCIA_ABATE NR_SEQUENCIAL,
       (SELECT MIN(X.SEQUENCIA_ABATE) FROM DRAVO_PEC.REGISTRO_ABATE X WHERE X.ID_LOTE_ABATE = L.ID_LOTE_ABATE)
         + (SELECT NVL(SUM(LC.QUANTIDADE), 0) FROM DRAVO_PEC.LOTE_ABATE_CURRAL LC WHERE LC.ID_LOTE_ABATE = :ID_LOTE_ABATE_1)
         - 1 NR_SEQUENCIAL_FINAL,
       R.NUMERO_BRINCO ST_SISBOV,
       R.TAG_RFID ST_CHIP,
       DECODE(:DIF, 1, 'S', 'N') IN_DIF,
       CASE WHEN :DIF = 1 THEN -1
            WHEN :BANDA = 1 THEN NVL(CP.PESO1, 0)
            ELSE NVL(CP.PESO2, 0) END PESO,
       'R' || LPAD(R.ID_REGISTRO_ABATE, 13, '0') COD_BARRA_IND
  FROM DRAVO_PEC.REGISTRO_ABATE R
 INNER JOIN DRAVO_PEC.LOTE_ABATE L ON L.ID_LOTE_ABATE = R.ID_LOTE_ABATE
 INNER JOIN DRAVO_PEC.ORDEM_COMPRA_GADO O ON O.ID_ORDEM_COMPRA_GADO = L.ID_ORDEM_COMPRA_GADO
  LEFT JOIN DRAVO_PEC.ESPECIE_GADO E ON E.ID_ESPECIE_GADO = R.ID_ESPECIE
  LEFT JOIN DRAVO_PEC.PROPRIEDADE_RURAL PR ON PR.ID_PROPRIEDADE_RURAL = O.ID_PROPRIEDADE_RURAL
  LEFT JOIN DRAVO_VEN.ENTIDADE F ON F.ID_ENTIDADE = O.ID_ENTIDADE_PECUARISTA
  LEFT JOIN DRAVO_PEC.CARCACA_PESAGEM CP ON CP.ID_CARCACA_PESAGEM = R.ID_CARCACA_PESAGEM
 WHERE R.ID_REGISTRO_ABATE = :ID_REGISTRO_ABATE
   AND L.ID_LOTE_ABATE = :ID_LOTE_ABATE_2
   AND R.CLASSIFICADO = 1)SQL");

// The cross join with the numbers 1 and 2 turns one weighed carcass into two rows, band 1 with
// PESO1 and then band 2 with PESO2. The inner join to the weighing gives a carcass without one no
// rows, so no request is made for it.
const QString kSqlPesoResgate = QStringLiteral(R"SQL(SELECT R.SEQUENCIA_ABATE SEQUENCIA, L.NUMERO_LOTE, B.BANDA CARCACA, R.DATA_ABATE,
       DECODE(B.BANDA, 1, CP.PESO1, CP.PESO2) PESO, R.ID_REGISTRO_ABATE,
       O.ID_ORDEM_COMPRA_GADO || '-' || L.SEQUENCIA ID_LOTE_ECOTRACE
  FROM DRAVO_PEC.REGISTRO_ABATE R
 INNER JOIN DRAVO_PEC.LOTE_ABATE L ON L.ID_LOTE_ABATE = R.ID_LOTE_ABATE
 INNER JOIN DRAVO_PEC.ORDEM_COMPRA_GADO O ON O.ID_ORDEM_COMPRA_GADO = L.ID_ORDEM_COMPRA_GADO
 INNER JOIN DRAVO_PEC.CARCACA_PESAGEM CP ON CP.ID_CARCACA_PESAGEM = R.ID_CARCACA_PESAGEM
 CROSS JOIN (SELECT 1 BANDA FROM DUAL UNION ALL SELECT 2 BANDA FROM DUAL) B
 WHERE R.ID_REGISTRO_ABATE = :ID_REGISTRO_ABATE
   AND R.ID_LOTE_ABATE = :ID_LOTE_ABATE
 ORDER BY B.BANDA)SQL");

// The new carcass for Redsoft; a record missing any of the inner joins has no row.
const QString kSqlCarcacaRedsoft = QStringLiteral(R"SQL(SELECT R.SEQUENCIA_ABATE SEQUENCE,
       CASE WHEN R.DATA_IDENTIFICACAO IS NOT NULL
            THEN TO_CHAR(R.DATA_IDENTIFICACAO, 'YYYY-MM-DD') || 'T' || TO_CHAR(R.DATA_IDENTIFICACAO, 'HH24:MI:SS') || '.000Z'
       END SLAUGHTER_DATETIME,
       R.SEXO SEX,
       RC.CODIGO_RACA BREED,
       L.NUMERO_LOTE LOT_NUMBER,
       TO_CHAR(EM.SIF) SIF_STATUS,
       DECODE(L.RASTREADO, 1, 'true', 'false') IS_TRACKED,
       CI.DESCRICAO CITY,
       CI.UF UF_ORIGIN,
       R.ID_IDADE AGE,
       PR.CNPJ_PROPRIEDADE CNPJ,
       PR.DESCRICAO FARM_NAME,
       NULL DOC_ID,
       NULL DOC_NUMBER,
       NULL SISBOV_ID,
       NULL FILIAL_ID,
       NULL PRODUCT_ID,
       TA.CODIGO COVERAGE_ID,
       NULL HANDLING_ID,
       NULL MATURITY_ID,
       NULL SEQUENCE_SERIE,
       TC.CODIGO CONFORMATION_ID,
       EN.CPF_CNPJ CPF
  FROM DRAVO_PEC.REGISTRO_ABATE R
 INNER JOIN DRAVO_PEC.LOTE_ABATE L ON L.ID_LOTE_ABATE = R.ID_LOTE_ABATE
 INNER JOIN DRAVO_PEC.ORDEM_COMPRA_GADO O ON O.ID_ORDEM_COMPRA_GADO = L.ID_ORDEM_COMPRA_GADO
 INNER JOIN DRAVO_FIS.EMPRESA EM ON EM.CODIGO_EMPRESA = O.CODIGO_EMPRESA
 INNER JOIN DRAVO_PEC.RACA RC ON RC.ID_RACA = R.ID_RACA
 INNER JOIN DRAVO_PEC.PROPRIEDADE_RURAL PR ON PR.ID_PROPRIEDADE_RURAL = O.ID_PROPRIEDADE_RURAL
 INNER JOIN DRAVO_FIN.CEP CE ON CE.CEP = PR.CEP
 INNER JOIN DRAVO_FIN.CIDADE CI ON CI.CODIGO = CE.CODIGO_CIDADE
 INNER JOIN DRAVO_VEN.ENTIDADE EN ON EN.ID_ENTIDADE = O.ID_ENTIDADE_PECUARISTA
  LEFT JOIN DRAVO_PEC.QUALIDADE_CARCACA QC ON QC.ID_QUALIDADE_CARCACA = R.ID_QUALIDADE
  LEFT JOIN DRAVO_PEC.TB_ACABAMENTO TA ON TA.ID_TB_ACABAMENTO = QC.ID_TB_ACABAMENTO
  LEFT JOIN DRAVO_PEC.TIPIFICACAO_CARCACA TP ON TP.ID_TIPIFICACAO_CARCACA = R.ID_TIPIFICACAO_CARCACA
  LEFT JOIN DRAVO_PEC.TB_CONFORMACAO TC ON TC.ID_TB_CONFORMACAO = TP.ID_TB_CONFORMACAO
 WHERE R.ID_REGISTRO_ABATE = :ID_REGISTRO_ABATE
   AND R.ID_LOTE_ABATE = :ID_LOTE_ABATE)SQL");

} // namespace

// A refusal returned as a status is only logged, so it does not stop the caller; an exception from
// the query or the client is not caught here.
void EnviaCarcacaRedsoft(double idRegistro, double idLote)
{
    tRedsoftFireDacAPI api(Global_Library->DBXConnection);
    db::Query q(NomeDBXConnection);
    q.setSql(kSqlCarcacaRedsoft);
    q.paramByName(QStringLiteral("ID_REGISTRO_ABATE")).setAsFloat(idRegistro);
    q.paramByName(QStringLiteral("ID_LOTE_ABATE")).setAsFloat(idLote);
    q.open();
    // This return also guards the lines below: the sequence is read from the current row, and
    // front() on an empty JSON array is undefined behaviour.
    if (q.isEmpty())
        return;
    QString retorno;
    // The client logs what it sent; a carcass refused before any lookup has no log row, so say it here.
    const QString sequencia = q.fieldByName(QStringLiteral("SEQUENCE")).asString();
    // The record is selected by its ID, so the first element is the whole carcass; the service
    // gets that single object, not the array around it.
    const QString corpo = QString::fromStdString(ConsultaParaJSON(q).front().dump());
    const TCarcaca c = api.criarNovaCarcaca(sequencia, corpo, retorno);
    if (c.status != QLatin1String("OK"))
        qCWarning(lcClassificacao).noquote() << "Redsoft: carcaça" << c.sequencia << "não criada:" << c.status;
}

// Takes the band just classified as "A", "B" or "AB" and decides from the record's stored flags
// which bands go out now. The flags are read from the database, so the save must have reached it
// before this is called.
void EnviaClassificacaoEcotrace(TF_ClassificacaoFinal &f, const QString &banda)
{
    ClienteEcotrace c(f, 0);
    const QVariant lote = f.cds_Registro->fieldByName(QStringLiteral("ID_LOTE_ABATE")).value();
    const QVariant registro = f.cds_Registro->fieldByName(QStringLiteral("ID_REGISTRO_ABATE")).value();
    // Sends one band with a fresh query. Both bands go through the same client, so its credentials
    // are set up once per call.
    auto envia = [&](int numeroBanda) {
        db::Query q(NomeDBXConnection);
        q.setSql(kSqlClassificacao);
        // The lot appears in two places in the SQL under two parameter names; both must get the
        // same value, or the final sequence would be computed from another lot's pens.
        q.paramByName(QStringLiteral("ID_LOTE_ABATE_1")).setValue(lote);
        q.paramByName(QStringLiteral("ID_LOTE_ABATE_2")).setValue(lote);
        q.paramByName(QStringLiteral("ID_REGISTRO_ABATE")).setValue(registro);
        // On a DIF terminal this makes the query answer IN_DIF 'S' and a weight of -1 in place of
        // the weighed value.
        q.paramByName(QStringLiteral("DIF")).setAsInteger(f.TerminalDIF() ? 1 : 0);
        q.paramByName(QStringLiteral("BANDA")).setAsInteger(numeroBanda);
        q.open();
        // Set again before each send because the client is shared: without it band 2 would go out
        // under the label of band 1.
        c.cliente.setIdentificador(QStringLiteral("Lote %1 - Sequêncial %2 - Banda %3")
                                       .arg(q.fieldByName(QStringLiteral("NR_LOTE_ABATE")).asString(),
                                            q.fieldByName(QStringLiteral("NR_SEQUENCIAL")).asString(),
                                            q.fieldByName(QStringLiteral("NR_BANDA")).asString()));
        c.cliente.EnviaClassificaoAbateEcotraceMETODO(&q);
    };
    // ECOTRACE takes a band only once band A is classified: a band B classified first goes with
    // band A, and meanwhile its wait is logged.
    db::Query estado(NomeDBXConnection);
    // NVL makes a flag that was never set read as 0, that is, not classified.
    estado.setSql(QStringLiteral(R"SQL(SELECT NVL(R.CLASSIFICADO, 0) CLASSIFICADO, NVL(R.CLASSIFICADO_BANDA_B, 0) CLASSIFICADO_BANDA_B,
       R.SEQUENCIA_ABATE
  FROM DRAVO_PEC.REGISTRO_ABATE R
 WHERE R.ID_REGISTRO_ABATE = :ID_REGISTRO_ABATE)SQL"));
    estado.paramByName(QStringLiteral("ID_REGISTRO_ABATE")).setValue(registro);
    estado.open();
    // A record that is not found counts as having neither band classified, so a "B" for it takes
    // the waiting path with an empty sequence instead of reading fields of an empty result.
    const bool bandaA = !estado.isEmpty() && estado.fieldByName(QStringLiteral("CLASSIFICADO")).asInteger() == 1;
    const bool bandaB = !estado.isEmpty() && estado.fieldByName(QStringLiteral("CLASSIFICADO_BANDA_B")).asInteger() == 1;
    // Nothing is sent on this path. The later call for "A" finds CLASSIFICADO_BANDA_B at 1 and
    // sends band 2 along with band 1, so the return loses no band.
    if (banda == QLatin1String("B") && !bandaA) {
        const QString sequencia = estado.isEmpty() ? QString() : estado.fieldByName(QStringLiteral("SEQUENCIA_ABATE")).asString();
        const QString mensagem = QStringLiteral("Banda B da sequência %1 classificada antes da banda A: será enviada ao "
                                                "ECOTRACE quando a banda A for classificada.")
                                     .arg(sequencia);
        c.cliente.setIdentificador(QStringLiteral("Lote %1 - Sequêncial %2 - Banda 2").arg(lote.toString(), sequencia));
        // Records the wait through the client under the record and band, in the form of a query
        // string: record 500 gives id_registro_abate=500&nr_banda=2.
        c.cliente.RegistraClassificacaoNaoEnviada(QStringLiteral("id_registro_abate=%1&nr_banda=2").arg(registro.toString()),
                                                  mensagem);
        qCWarning(lcClassificacao).noquote() << mensagem;
        return;
    }
    // Band 1 goes first in every case that gets here. "A" alone sends 1; "A" with band B already
    // classified, and "AB", send 1 and 2; "B" after band A sends 1 again and then 2.
    envia(1);
    if (banda == QLatin1String("B") || banda == QLatin1String("AB") || (banda == QLatin1String("A") && bandaB))
        envia(2);
}

// Sends the weights of both bands of a record, but only from a DIF terminal with
// MODO_CLASSIFICACAO_FINAL at 2; in other set-ups it returns before any client is created. The
// classification sent from such a terminal carries -1 as its weight, so the real weights travel by
// this call.
void AtualizaPesoResgateEcotrace(TF_ClassificacaoFinal &f, double idRegistro, double idLote)
{
    if (f.ParametroInt("MODO_CLASSIFICACAO_FINAL") != 2 || !f.TerminalDIF())
        return;
    ClienteEcotrace c(f, 0);
    db::Query q(NomeDBXConnection);
    q.setSql(kSqlPesoResgate);
    q.paramByName(QStringLiteral("ID_REGISTRO_ABATE")).setAsFloat(idRegistro);
    q.paramByName(QStringLiteral("ID_LOTE_ABATE")).setAsFloat(idLote);
    q.open();
    // One request per band: the client sends the current row only.
    for (q.first(); !q.eof(); q.next()) {
        // Each row gets its own label before its request, for example "Lote 12 - Banda 2 -
        // Sequência 101".
        c.cliente.setIdentificador(QStringLiteral("Lote %1 - Banda %2 - Sequência %3")
                                       .arg(q.fieldByName(QStringLiteral("NUMERO_LOTE")).asString(),
                                            q.fieldByName(QStringLiteral("CARCACA")).asString(),
                                            q.fieldByName(QStringLiteral("SEQUENCIA")).asString()));
        c.cliente.AtualizaPesoResgateEcotraceMETODO(&q);
    }
}

// Asks the grading service for the quality of one band and leaves cds_Qualidade on the row found.
// There are three normal ends: no integration configured (message, list untouched), no answer (the
// default quality is located) and a valid answer (the graded quality is located). Anything else is
// thrown as an exception and handled in one place at the bottom.
void ConsultaQualidadeAutomatica(TF_ClassificacaoFinal &f, const QString &sequencia, int banda, const QDate &data)
{
    try {
        // The parameters are opened on first use and stay open, since the Parametro and
        // ParametroInt calls below depend on them.
        if (!f.Q_Parametros->active()) {
            f.Q_Parametros->paramByName(QStringLiteral("EMPRESA")).setAsString(QString::number(f.Empresa()));
            f.Q_Parametros->open();
        }
        const int idApi = f.ParametroInt("ID_API_CLASS_AUTO_CARCACA");
        // A missing integration is a matter of configuration, not a refusal: the message is shown
        // and the function returns normally, so the caller goes on without an automatic quality.
        if (idApi == 0) {
            f.ExibeMensagem(QStringLiteral("Atenção! Api Classificação Automatizada 2.0 não informada nos Parâmetros de "
                                           "Matéria-Prima - Aba Abate - Rastreabilidade - Ponto de Controle"),
                            12);
            return;
        }
        // Common beginning of the error texts below, so that the operator sees which integration
        // failed by number and description.
        const QString falha = QStringLiteral("Atenção! Falha ao obter a Qualidade Automática! Verifique a integração ") +
                              QString::number(idApi) + QStringLiteral(" - ") +
                              f.Parametro("DESC_API_CLASS_AUTO_CARCACA").toString();
        QString retorno;
        {
            // The inner block ends the waiting notice as soon as the call is over. It uses the
            // same label that later shows the default-quality notice, so it must be gone before
            // that text is set.
            const ui::AguardaServico aguarda(f.lblAguardaServico,
                                             QStringLiteral("Aguardando a classificação automática da carcaça..."));
            ClienteEcotrace c(f, idApi);
            c.cliente.setIdentificador(QStringLiteral("Data Abate %1 - Sequêncial %2 - Banda %3")
                                           .arg(data.toString(QStringLiteral("dd/MM/yyyy")), sequencia,
                                                QString::number(banda)));
            try {
                c.cliente.ConsultaSequencialMETODO_IA(data.startOfDay(), sequencia, banda, retorno);
            } catch (const std::exception &e) {
                // A failed call is logged and then treated exactly like an empty reply, so a
                // service that is down leads to the default quality and does not stop the line.
                qCWarning(lcClassificacao) << "classificação automatizada sem resposta:" << e.what();
                retorno.clear();
            }
        }
        // The list may be closed here, because the failure path at the bottom closes it; locate
        // needs it open.
        if (!f.cds_Qualidade->active())
            f.cds_Qualidade->open();
        if (retorno.trimmed().isEmpty()) {
            // Without a configured default there is nothing to fall back on, so an empty reply
            // then becomes an error.
            const QVariant padrao = f.Parametro("ID_QUALIDADE_CARCACA_IA");
            if (padrao.isNull() || !padrao.isValid())
                throw std::runtime_error((falha + QStringLiteral("Erro: Retorno vazio.")).toStdString());
            // The default is looked up by the list's own key, ID_QUALIDADE_CARCACA, while the
            // service's grade further down is matched on ID_CLASSIFICACAO. The two numberings must
            // not be mixed.
            if (!f.cds_Qualidade->locate(QStringLiteral("ID_QUALIDADE_CARCACA"), {padrao}))
                throw std::runtime_error((QStringLiteral("Atenção! Qualidade da carcaça não localizada! ") + padrao.toString() +
                                          QStringLiteral(" - ") + f.Parametro("DESCR_QUAL_PADRAO_CARCACA").toString())
                                             .toStdString());
            // The operator sees that this carcass took the default, not the service's grading;
            // the line goes on (no box to answer). Hidden when the form is made ready again.
            f.lblAguardaServico->setText(QStringLiteral("qualidade padrão (serviço sem resposta)"));
            f.lblAguardaServico->setVisible(true);
            return;
        }
        nlohmann::json j;
        try {
            // Text that is not JSON is reported with the parser's message. It does not fall back
            // to the default, which is kept for a service that gave no answer.
            j = nlohmann::json::parse(retorno.toStdString());
        } catch (const std::exception &e) {
            throw std::runtime_error((falha + QStringLiteral(" Erro: ") + QString::fromUtf8(e.what())).toStdString());
        }
        if (!j.is_object())
            throw std::runtime_error((falha + QStringLiteral(" Erro: Retorno inválido.")).toStdString());
        // Only a boolean true in "code" marks a refusal: {"code": true, "message": "x"} ends with
        // x in the error, while a numeric or missing code passes on to the data check.
        if (j.contains("code") && j["code"].is_boolean() && j["code"].get<bool>()) {
            const std::string mensagem = j.contains("message") && j["message"].is_string() ? j["message"].get<std::string>() : "";
            throw std::runtime_error((falha + QStringLiteral(" Erro: ") + QString::fromStdString(mensagem)).toStdString());
        }
        if (!j.contains("data") || !j["data"].is_object())
            throw std::runtime_error((falha + QStringLiteral("Erro: Bloco Data não encontrado.")).toStdString());
        const nlohmann::json &d = j["data"];
        // The type tests keep get() from throwing on a missing or odd field. An absent gradingId
        // becomes 0, and the lookup below then decides whether such a row exists.
        const qint64 gradingId = d.contains("gradingId") && d["gradingId"].is_number() ? d["gradingId"].get<qint64>() : 0;
        const QString gradingName =
            d.contains("gradingName") && d["gradingName"].is_string() ? QString::fromStdString(d["gradingName"].get<std::string>())
                                                                      : QString();
        // A grade the list does not know is an error that names its id and description, so the
        // missing entry can be found.
        if (!f.cds_Qualidade->locate(QStringLiteral("ID_CLASSIFICACAO"), {gradingId}))
            throw std::runtime_error((QStringLiteral("Atenção! Qualidade da carcaça não localizada! ") +
                                      QString::number(gradingId) + QStringLiteral(" - ") + gradingName)
                                         .toStdString());
    } catch (const ui::SilentAbort &) {
        // Lets a silent cancel pass as it is, so that the next handler does not show it as an
        // error message.
        throw;
    } catch (const std::exception &e) {
        // After the message, the combo box is cleared and the list closed so that no quality from
        // an earlier carcass stays selected. Abort then cancels the caller's operation without a
        // second message.
        f.ExibeMensagem(QString::fromUtf8(e.what()), 12);
        f.DBLookupQualidade->setCurrentIndex(-1);
        f.cds_Qualidade->close();
        ui::Abort();
    }
}

} // namespace classificacao

// The namespace must be written out in this and the next three methods: inside the class the bare
// name finds the method itself and hides the free function.
void TF_ClassificacaoFinal::EnviaClassificacaoEcotrace(const QString &banda)
{
    classificacao::EnviaClassificacaoEcotrace(*this, banda);
}

void TF_ClassificacaoFinal::AtualizaPesoResgateEcotrace(double idRegistro, double idLote)
{
    classificacao::AtualizaPesoResgateEcotrace(*this, idRegistro, idLote);
}

void TF_ClassificacaoFinal::EnviaCarcacaRedsoft(double idRegistro, double idLote)
{
    classificacao::EnviaCarcacaRedsoft(idRegistro, idLote);
}

void TF_ClassificacaoFinal::ConsultaQualidadeAutomatica(const QString &sequencia, int banda, const QDate &data)
{
    classificacao::ConsultaQualidadeAutomatica(*this, sequencia, banda, data);
}
