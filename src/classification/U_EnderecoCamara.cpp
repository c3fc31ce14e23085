/*
 * Decides whether a carcass may be stored at an address and shows how full the address's chamber
 * is. The validation functions query the database, tell the operator the reason when they refuse,
 * and return false. The destination check has two halves: VerificaDestinoCamara asks the operator
 * and leaves the answer as a child object of the form, and GravaDestinoCamara later repeats the
 * evaluation, consumes that answer and writes the motives only if nothing changed. The capacity
 * panel reads the current row of cds_Endereco, so that list must stand on the right address before
 * the panel is refreshed.
 */
#include "U_EnderecoCamara.h"
#include "U_ClassificacaoFinalMotivo.h"
#include "U_ClassificacaoFinal.h"
#include "U_Global_Library.h"
#include "U_LogClassificacao.h"
#include "U_Mensagem7.h"

#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/rtl/Numbers.h"
#include "platform/ui/FocusRouter.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <memory>
#include <utility>

namespace classificacao {

namespace {

// Classified records without weighing at the address (band mode: also the B halves, as pairs).
const QString kSqlPosicoes = QStringLiteral(R"SQL(SELECT T.*,
       T.NUMERO_POSICOES - (T.QUANTIDADE_ENDERECADA + T.QTDE_ENDERECADA) NUMERO_POSICOES_DISPONIVEL
  FROM (SELECT E.ID_CAMARA, E.DESCRICAO, E.BUSCA, E.ALOCADO, E.TIPO_ENDERECO, E.CODIGO_ALMOXARIFADO,
               NVL(E.NUMERO_POSICOES, 0) NUMERO_POSICOES,
               NVL(E.MODO_ARMAZENAGEM,'C') MODO_ARMAZENAGEM,
               NVL(E.PERMITE_MISTURAR_PRODUTOS,1) PERMITE_MISTURAR_PRODUTOS,
               CASE WHEN :MODO_CLASSIFICACAO_FINAL <> 0 THEN
                 (SELECT COUNT(*)
                    FROM DRAVO_PEC.REGISTRO_ABATE R
                    LEFT JOIN DRAVO.V_POSICAO_ETIQUETA P ON R.ID_CARCACA_PESAGEM = P.ID
                   WHERE R.ID_ENDERECO_ALMOXARIFADO = E.ID_ENDERECO_ALMOXARIFADO
                     AND NVL(P.TIPO,'G') = 'G'
                     AND P.DATA_ABATE >= (TRUNC(SYSDATE) - 30)
                     AND NVL(P.LIBERADO_SAIDA,0) = 0)
               ELSE 0 END QUANTIDADE_ENDERECADA,
               CASE WHEN :MODO_CLASSIFICACAO_FINAL = 0 THEN
                 TRUNC(((SELECT COUNT(*) FROM DRAVO_PEC.REGISTRO_ABATE R
                          WHERE R.ID_ENDERECO_ALMOXARIFADO = E.ID_ENDERECO_ALMOXARIFADO
                            AND R.CLASSIFICADO = 1
                            AND R.ID_CARCACA_PESAGEM IS NULL)
                      + DECODE(:UTILIZA_DESCLASSIFICACAO_BANDA, 1,
                               (SELECT COUNT(*) FROM DRAVO_PEC.REGISTRO_ABATE R
                                 WHERE R.ID_ENDERECO_ALMOXARIFADO_B = E.ID_ENDERECO_ALMOXARIFADO
                                   AND R.CLASSIFICADO_BANDA_B = 1
                                   AND R.ID_CARCACA_PESAGEM IS NULL), 0))
                      / DECODE(:UTILIZA_DESCLASSIFICACAO_BANDA, 1, 2, 1))
               ELSE 0 END QTDE_ENDERECADA
          FROM DRAVO_MAT.ENDERECO_ALMOXARIFADO E
         WHERE E.ID_ENDERECO_ALMOXARIFADO = :ID_ENDERECO
           AND E.ATIVO = 1) T)SQL");

// Occupation of the chamber that owns the address, for one slaughter day. In band mode each half
// has its own address column, so both are counted and the sum is divided by 2: 81 A halves and 80
// B halves give 80.5, and a capacity of 100 leaves 19.5. With band mode off only the first column
// counts and the divisor is 1. A null address matches no row.
const QString kSqlCamara = QStringLiteral(R"SQL(SELECT T.CAMARA, T.CAPACIDADE, T.ENDERECADO, T.CAPACIDADE - T.ENDERECADO RESTANTE
  FROM (SELECT CA.NUMERO_CAMARA || ' - ' || CA.DESCRICAO CAMARA, NVL(CA.CAPACIDADE, 0) CAPACIDADE,
               ((SELECT COUNT(*) FROM DRAVO_PEC.REGISTRO_ABATE R, DRAVO_MAT.ENDERECO_ALMOXARIFADO X
                  WHERE R.ID_ENDERECO_ALMOXARIFADO = X.ID_ENDERECO_ALMOXARIFADO
                    AND X.ID_CAMARA = CA.ID_CAMARA
                    AND R.DATA_ABATE = :data_abate)
              + DECODE(:utiliza_desclassificacao_banda, 1,
                       (SELECT COUNT(*) FROM DRAVO_PEC.REGISTRO_ABATE R, DRAVO_MAT.ENDERECO_ALMOXARIFADO X
                         WHERE R.ID_ENDERECO_ALMOXARIFADO_B = X.ID_ENDERECO_ALMOXARIFADO
                           AND X.ID_CAMARA = CA.ID_CAMARA
                           AND R.DATA_ABATE = :data_abate), 0))
              / DECODE(:utiliza_desclassificacao_banda, 1, 2, 1) ENDERECADO
          FROM DRAVO_MAT.CAMARA CA, DRAVO_MAT.ENDERECO_ALMOXARIFADO E
         WHERE E.ID_CAMARA = CA.ID_CAMARA
           AND E.ID_ENDERECO_ALMOXARIFADO = :id_endereco_almoxarifado) T)SQL");

// Reads the number as a float so that the half carcasses of band mode are not cut off.
QString texto(const db::Field &f) { return rtl::FloatToStr(f.asFloat()); }

// The panel's query is created on first use and found again by its object name on later calls, so
// the name must stay the same in both places. The form is its parent and destroys it. The SQL is
// set once, which leaves callers to close, bind and open.
db::Query &painel(TF_ClassificacaoFinal &f)
{
    auto *q = f.findChild<db::Query *>(QStringLiteral("CDS_Camara"), Qt::FindDirectChildrenOnly);
    if (!q) {
        q = new db::Query(NomeDBXConnection, &f);
        q->setObjectName(QStringLiteral("CDS_Camara"));
        q->setSql(kSqlCamara);
    }
    return *q;
}

} // namespace

// A chamber without a capacity counts as 0 and so its addresses are not listed. A chamber with no
// opening history, or with a null LIBERADA, counts as released through the outer NVL. The result
// follows the storage sequence, so the first row after an open is the first address in that order.
QString SqlListaEnderecos()
{
    return QStringLiteral(R"SQL(SELECT E.ID_CAMARA, E.ID_ENDERECO_ALMOXARIFADO, E.DESCRICAO, E.CODIGO_ALMOXARIFADO, E.SEQUENCIA_ARMAZENAGEM
  FROM DRAVO_MAT.ENDERECO_ALMOXARIFADO E
 INNER JOIN DRAVO_MAT.CAMARA CA ON CA.ID_CAMARA = E.ID_CAMARA AND CA.ATIVO = 1
 INNER JOIN DRAVO_MAT.ALMOXARIFADO A ON A.CODIGO_ALMOXARIFADO = CA.CODIGO_ALMOXARIFADO
 WHERE E.ATIVO = 1
   AND A.CODIGO_EMPRESA = :CODIGO_EMPRESA
   AND NVL(CA.CAPACIDADE, 0) > (SELECT COUNT(*) FROM DRAVO_PEC.REGISTRO_ABATE R
                                 WHERE R.ID_ENDERECO_ALMOXARIFADO = E.ID_ENDERECO_ALMOXARIFADO
                                   AND R.DATA_ABATE = :DATA_ABATE)
   AND NVL((SELECT H.LIBERADA FROM DRAVO_PEC.HISTORICO_ABERTURA_CAMARA H
             WHERE H.ID_CAMARA = CA.ID_CAMARA
               AND H.DATA = (SELECT MAX(H2.DATA) FROM DRAVO_PEC.HISTORICO_ABERTURA_CAMARA H2
                              WHERE H2.ID_CAMARA = CA.ID_CAMARA AND TRUNC(H2.DATA) <> :DATA_ABATE)), 1) = 1
 ORDER BY E.SEQUENCIA_ARMAZENAGEM)SQL");
}

void ReabreListaEnderecos(TF_ClassificacaoFinal &f)
{
    db::Query &l = *f.cds_Endereco;
    l.close();
    // The default statement is installed only when the list has none, so a text already set on
    // cds_Endereco is kept. Such a text must still have the two parameters bound below.
    if (l.sql().join(QString()).trimmed().isEmpty())
        l.setSql(SqlListaEnderecos());
    l.paramByName(QStringLiteral("CODIGO_EMPRESA")).setAsInteger(f.Empresa());
    l.paramByName(QStringLiteral("DATA_ABATE")).setAsDate(f.DataAbate());
    // Opening puts the list on another row, and the panel follows the list's row. The wrapper
    // keeps the panel still during the open; callers that want it refreshed do so afterwards.
    f.SemMoverPainelCamara([&l] { l.open(); });
}

void AbreListaEnderecos(TF_ClassificacaoFinal &f)
{
    ReabreListaEnderecos(f);
    // With no address shown the panel keeps what it showed.
    if (!f.DBEditEndereco->text().isEmpty())
        AtualizaPainelCamara(f);
}

// Returns the chamber's remaining capacity as well as filling the panel, and CapacidadeCamara
// decides on that value. The 0 returned when no chamber is found therefore reads the same as a
// full chamber. The value may be fractional or negative: capacity 80 with 80.5 stored gives -0.5.
double AtualizaPainelCamara(TF_ClassificacaoFinal &f)
{
    db::Query &c = painel(f);
    c.close();
    c.paramByName(QStringLiteral("data_abate")).setAsDate(f.DataAbate());
    c.paramByName(QStringLiteral("utiliza_desclassificacao_banda")).setAsInteger(f.ParametroInt("UTILIZA_DESCLASSIFICACAO_BANDA"));
    // The address comes from the list's current row and not from the edit's text. A closed or
    // empty list binds null, which finds no chamber and leads to the bare caption.
    const QVariant endereco = f.cds_Endereco->active() && !f.cds_Endereco->isEmpty()
                                  ? f.cds_Endereco->fieldByName(QStringLiteral("ID_ENDERECO_ALMOXARIFADO")).value()
                                  : QVariant();
    c.paramByName(QStringLiteral("id_endereco_almoxarifado")).setValue(endereco);
    c.open();
    if (c.isEmpty()) {
        f.pnlCamara->setText(QStringLiteral("Câmara:"));
        return 0;
    }
    f.pnlCamara->setText(QStringLiteral("Câmara: ") + c.fieldByName(QStringLiteral("CAMARA")).asString() +
                         QStringLiteral("   Capacidade: ") + texto(c.fieldByName(QStringLiteral("CAPACIDADE"))) +
                         QStringLiteral("   Endereçado: ") + texto(c.fieldByName(QStringLiteral("ENDERECADO"))) +
                         QStringLiteral("   Restante: ") + texto(c.fieldByName(QStringLiteral("RESTANTE"))));
    return c.fieldByName(QStringLiteral("RESTANTE")).asFloat();
}

void ReabrePainelCamara(TF_ClassificacaoFinal &f)
{
    // Only a display: a failure here must not keep the save from printing or resetting.
    try {
        // Closing first drops the earlier figures, and with no address shown the query simply
        // stays closed. The close is inside the try because it too must not let an exception reach
        // the save.
        painel(f).close();
        if (f.DBEditEndereco->text().isEmpty())
            f.pnlCamara->setText(QStringLiteral("Câmara:"));
        else
            AtualizaPainelCamara(f);
    } catch (const std::exception &e) {
        // Falls back to the bare caption, so figures from before the save are not left on the
        // screen as if they were current.
        f.pnlCamara->setText(QStringLiteral("Câmara:"));
        qCWarning(lcClassificacao) << "painel da câmara não atualizado:" << e.what();
    }
}

// Adds the panel refresh to what already happens when the address or age edit loses focus. Call it
// once per form: a second call would wrap the first wrapper, and each exit would then refresh the
// panel twice.
void LigaPainelCamara(TF_ClassificacaoFinal &f)
{
    ui::FocusRouter *foco = ui::FocusRouter::of(&f);
    for (QWidget *edit : {static_cast<QWidget *>(f.DBEditEndereco), static_cast<QWidget *>(f.DBEditIdade)}) {
        // The earlier handler is captured by value because setExit replaces it in the router. It
        // runs before the refresh, so the panel sees the list row that the handler leaves behind.
        const ui::FocusRouter::Handler anterior = foco->exitHandler(edit);
        foco->setExit(edit, [&f, anterior](QWidget *sender) {
            if (anterior)
                anterior(sender);
            if (f.cds_Endereco->active())
                AtualizaPainelCamara(f);
        });
    }
}

// Refuses only when the address is blocked now (SITUACAO) and has a blocking entry in its history
// (TIPO). An address that was blocked once and has since left situation B passes. Rows come newest
// first and only the first is read, so the message gives the latest motive.
bool F_ValidaEnderecamentoBloqueado(TF_ClassificacaoFinal &f, const QVariant &endereco)
{
    db::Query q(NomeDBXConnection);
    q.setSql(QStringLiteral(R"SQL(SELECT H.TIPO, MB.DESCRICAO
  FROM DRAVO_MAT.HISTORICO_BLOQUEIO_ENDERECO H
 INNER JOIN DRAVO_MAT.MOTIVO_BLOQUEIO_ENDERECO MB ON MB.ID_MOTIVO_BLOQUEIO_ENDERECO = H.ID_MOTIVO_BLOQUEIO_ENDERECO
 INNER JOIN DRAVO_MAT.ENDERECO_ALMOXARIFADO E ON E.ID_ENDERECO_ALMOXARIFADO = H.ID_ENDERECO_ALMOXARIFADO
 WHERE H.ID_ENDERECO_ALMOXARIFADO = :ID_ENDERECO_ALMOXARIFADO
   AND H.TIPO = 'B'
   AND E.SITUACAO = 'B'
 ORDER BY H.DATA DESC)SQL"));
    q.paramByName(QStringLiteral("ID_ENDERECO_ALMOXARIFADO")).setValue(endereco);
    q.open();
    if (!q.isEmpty() && q.fieldByName(QStringLiteral("TIPO")).asString() == QLatin1String("B")) {
        f.ExibeMensagem(QStringLiteral("Endereço não pode ser utilizado porque ele está bloqueado \rpelo Motivo: \"") +
                            q.fieldByName(QStringLiteral("DESCRICAO")).asString() + QStringLiteral("\" !"),
                        12);
        return false;
    }
    return true;
}

// Checks that the species has a product and that this product may join what is already at the
// address. The species comes before the address here, the reverse of the form's method, and both
// are QVariant, so the compiler will not notice a swap.
bool F_ValidaEndereco(TF_ClassificacaoFinal &f, const QVariant &especie, const QVariant &endereco)
{
    db::Query p(NomeDBXConnection);
    p.setSql(QStringLiteral(R"SQL(SELECT NVL(PR.SEQUENCIAL_PRODUTO,0) SEQUENCIAL_PRODUTO,
       EG.ID_ESPECIE_GADO||' - '||EG.DESCRICAO DESCRICAO_ESPECIE_GADO
  FROM DRAVO_PEC.ESPECIE_GADO EG
  LEFT JOIN DRAVO_VEN.PRODUTO PR ON PR.SEQUENCIAL_PRODUTO = EG.SEQUENCIAL_PRODUTO
 WHERE EG.ID_ESPECIE_GADO = :ID_ESPECIE_GADO)SQL"));
    p.paramByName(QStringLiteral("ID_ESPECIE_GADO")).setValue(especie);
    p.open();
    const double produto = p.isEmpty() ? 0 : p.fieldByName(QStringLiteral("SEQUENCIAL_PRODUTO")).asFloat();
    // Zero covers both an unknown species and a species without a product, since the left join and
    // NVL turn the missing product into 0. With no row at all the message goes out without a
    // species name.
    if (produto == 0) {
        f.ExibeMensagem(QStringLiteral("Produto não parametrizado na Espécie de Gado ") +
                            (p.isEmpty() ? QString() : p.fieldByName(QStringLiteral("DESCRICAO_ESPECIE_GADO")).asString()) +
                            QStringLiteral("\r") + QStringLiteral("! Por favor, verifique!"),
                        12);
        return false;
    }
    db::Query m(NomeDBXConnection);
    // Groups the pieces at the address by product, leaving out the incoming product, so any row is
    // a conflict. The first branch takes records without weighing; the other two apply in band
    // mode and take weighed records whose A or B half still has no weight, using the weighing's
    // address. The EXISTS empties the result unless the address is active and forbids mixing. With
    // 12 pieces of product 7 stored there, an incoming 7 finds nothing, while an incoming 9 finds
    // one row with quantity 12.
    m.setSql(QStringLiteral(R"SQL(SELECT T.SEQUENCIAL_PRODUTO, T.CODIGO_PRODUTO, T.DESCRICAO, COUNT(*) QUANTIDADE_ENDERECADA
  FROM (SELECT PR.SEQUENCIAL_PRODUTO, PR.CODIGO_PRODUTO, PR.DESCRICAO
          FROM DRAVO_PEC.REGISTRO_ABATE R
         INNER JOIN DRAVO_PEC.ESPECIE_GADO EG ON EG.ID_ESPECIE_GADO = R.ID_ESPECIE
         INNER JOIN DRAVO_VEN.PRODUTO PR ON PR.SEQUENCIAL_PRODUTO = EG.SEQUENCIAL_PRODUTO
         WHERE R.CLASSIFICADO = 1
           AND R.ID_CARCACA_PESAGEM IS NULL
           AND R.ID_ENDERECO_ALMOXARIFADO = :ID_ENDERECO
        UNION ALL
        SELECT PR.SEQUENCIAL_PRODUTO, PR.CODIGO_PRODUTO, PR.DESCRICAO
          FROM DRAVO_PEC.REGISTRO_ABATE R
         INNER JOIN DRAVO_PEC.CARCACA_PESAGEM CP ON CP.ID_CARCACA_PESAGEM = R.ID_CARCACA_PESAGEM
         INNER JOIN DRAVO_PEC.ESPECIE_GADO EG ON EG.ID_ESPECIE_GADO = CP.ID_ESPECIE_GADO
         INNER JOIN DRAVO_VEN.PRODUTO PR ON PR.SEQUENCIAL_PRODUTO = EG.SEQUENCIAL_PRODUTO
         WHERE :UTILIZA_DESCLASSIFICACAO_BANDA = 1
           AND R.CLASSIFICADO = 1
           AND NVL(CP.PESO1,0) = 0
           AND CP.ID_ENDERECO_ALMOXARIFADO = :ID_ENDERECO
        UNION ALL
        SELECT PR.SEQUENCIAL_PRODUTO, PR.CODIGO_PRODUTO, PR.DESCRICAO
          FROM DRAVO_PEC.REGISTRO_ABATE R
         INNER JOIN DRAVO_PEC.CARCACA_PESAGEM CP ON CP.ID_CARCACA_PESAGEM = R.ID_CARCACA_PESAGEM
         INNER JOIN DRAVO_PEC.ESPECIE_GADO EG ON EG.ID_ESPECIE_GADO = CP.ID_ESPECIE_GADO
         INNER JOIN DRAVO_VEN.PRODUTO PR ON PR.SEQUENCIAL_PRODUTO = EG.SEQUENCIAL_PRODUTO
         WHERE :UTILIZA_DESCLASSIFICACAO_BANDA = 1
           AND R.CLASSIFICADO_BANDA_B = 1
           AND NVL(CP.PESO2,0) = 0
           AND CP.ID_ENDERECO_ALMOXARIFADO = :ID_ENDERECO) T
 WHERE EXISTS (SELECT 1 FROM DRAVO_MAT.ENDERECO_ALMOXARIFADO E
                WHERE E.ID_ENDERECO_ALMOXARIFADO = :ID_ENDERECO
                  AND E.ATIVO = 1
                  AND E.PERMITE_MISTURAR_PRODUTOS = 0)
   AND T.SEQUENCIAL_PRODUTO <> :SEQUENCIAL_PRODUTO
 GROUP BY T.SEQUENCIAL_PRODUTO, T.CODIGO_PRODUTO, T.DESCRICAO)SQL"));
    // Records without weighing are counted once whatever the band mode (they were counted twice
    // with band mode off, which doubled the pieces the message names).
    m.paramByName(QStringLiteral("UTILIZA_DESCLASSIFICACAO_BANDA")).setAsInteger(f.ParametroInt("UTILIZA_DESCLASSIFICACAO_BANDA"));
    m.paramByName(QStringLiteral("ID_ENDERECO")).setValue(endereco);
    m.paramByName(QStringLiteral("SEQUENCIAL_PRODUTO")).setAsFloat(produto);
    m.open();
    if (!m.isEmpty()) {
        // Only the first conflicting product is named, even when the address holds several.
        f.ExibeMensagem(QStringLiteral("Já existem ") + texto(m.fieldByName(QStringLiteral("QUANTIDADE_ENDERECADA"))) +
                            QStringLiteral(" Peças do Produto ") + m.fieldByName(QStringLiteral("CODIGO_PRODUTO")).asString() +
                            QStringLiteral(" - ") + m.fieldByName(QStringLiteral("DESCRICAO")).asString() + QStringLiteral("\r") +
                            QStringLiteral("  endereçadas neste endereço, e não é permitido misturar Produtos! Por favor, verifique!"),
                        12);
        return false;
    }
    return true;
}

// Applies the address's own rules in order: it exists and is active, it stores pieces and not
// pallets, and it has room for its type. The first rule that fails gives the message. Types other
// than U and C have no room test here.
bool PosicoesCamara(TF_ClassificacaoFinal &f, const QVariant &endereco)
{
    db::Query q(NomeDBXConnection);
    q.setSql(kSqlPosicoes);
    q.paramByName(QStringLiteral("ID_ENDERECO")).setValue(endereco);
    // In band mode the count of unweighed halves is divided by 2 and truncated: 3 A halves and 2 B
    // halves give 5 / 2 = 2 pieces. A single half counts as 0, so an address of type U still
    // accepts the second half.
    q.paramByName(QStringLiteral("UTILIZA_DESCLASSIFICACAO_BANDA")).setAsInteger(f.ParametroInt("UTILIZA_DESCLASSIFICACAO_BANDA"));
    // Selects which of the two counts is computed. Zero counts classified records without
    // weighing; any other value counts weighed carcasses slaughtered in the last 30 days and not
    // yet released for exit.
    q.paramByName(QStringLiteral("MODO_CLASSIFICACAO_FINAL")).setAsInteger(f.ParametroInt("MODO_CLASSIFICACAO_FINAL"));
    q.open();
    auto recusa = [&f](const QString &t) {
        f.ExibeMensagem(t, 12);
        return false;
    };
    // Shows the refusal through the form's panel message, where recusa uses ExibeMensagem. Both
    // return false, so a check can refuse and leave in one statement.
    auto recusaNoPainel = [&f](const QString &t) {
        f.MensagemPainel(t);
        return false;
    };
    // The statement filters on ATIVO = 1, so an inactive address arrives here just like one that
    // does not exist.
    if (q.isEmpty())
        return recusaNoPainel(QStringLiteral("Operação não permitida! Endereço não localizado ou não disponível!"));
    const QString tipo = q.fieldByName(QStringLiteral("TIPO_ENDERECO")).asString();
    const QString descricao = q.fieldByName(QStringLiteral("DESCRICAO")).asString();
    // The mode leaves one of the two counts at 0, so the sum is simply the count in use.
    const double enderecadas =
        q.fieldByName(QStringLiteral("QUANTIDADE_ENDERECADA")).asFloat() + q.fieldByName(QStringLiteral("QTDE_ENDERECADA")).asFloat();
    if (q.fieldByName(QStringLiteral("MODO_ARMAZENAGEM")).asString() != QLatin1String("C"))
        return recusa(QStringLiteral("Não é permitido endereçar Peças em Endereços configurados\r para Armazenar Pallets! "
                                     "Por favor, verifique!"));
    if (tipo == QLatin1String("U") && enderecadas >= 1)
        return recusa(QStringLiteral("Operação não permitida! O Endereço \"") + descricao +
                      QStringLiteral("\" é do tipo Único e já existe um Peças endereçado!"));
    // Looks at the address's own flag after the count, so an address of type U can be refused as
    // allocated even when no piece was counted there.
    if (q.fieldByName(QStringLiteral("ALOCADO")).asInteger() == 1 && tipo == QLatin1String("U"))
        return recusaNoPainel(QStringLiteral("Operação não permitida! Endereço já alocado!"));
    // At least one whole position must be free before this piece is stored: 10 positions with 9
    // taken leave 1 and pass, with 10 taken they leave 0 and are refused.
    if (tipo == QLatin1String("C") && q.fieldByName(QStringLiteral("NUMERO_POSICOES_DISPONIVEL")).asFloat() < 1)
        return recusa(QStringLiteral("Operação não permitida! O Endereço \"") + descricao +
                      QStringLiteral("\" é do tipo Coletivo com Capacidade para ") +
                      texto(q.fieldByName(QStringLiteral("NUMERO_POSICOES"))) + QStringLiteral(" Peças, e já existem ") +
                      rtl::FloatToStr(enderecadas) + QStringLiteral(" Peças endereçadas!"));
    return true;
}

// Tests the chamber's remaining capacity through the panel, so a call also changes what the
// operator sees. Anything above 0 passes, including the half place that band mode can leave.
bool CapacidadeCamara(TF_ClassificacaoFinal &f)
{
    // The panel reads the list's row, so the list is first moved to the record's address. Without
    // this the capacity tested could belong to another chamber.
    if (f.cds_Endereco->active() && !f.EnderecoAtual().isNull())
        f.cds_Endereco->locate(QStringLiteral("ID_ENDERECO_ALMOXARIFADO"), {f.EnderecoAtual()});
    if (AtualizaPainelCamara(f) > 0)
        return true;
    f.ExibeMensagem(QStringLiteral("Capacidade da Câmara Esgotada! "), 18);
    // Reopening lets the list reflect the present occupation, but it loses the row. The list is
    // therefore moved to the record's address again and the panel refreshed once more before focus
    // returns to the address.
    AbreListaEnderecos(f);
    if (!f.EnderecoAtual().isNull())
        f.cds_Endereco->locate(QStringLiteral("ID_ENDERECO_ALMOXARIFADO"), {f.EnderecoAtual()});
    AtualizaPainelCamara(f);
    f.DBEditEndereco->setFocus();
    return false;
}

namespace {

// A slaughter destination as the comparison needs it. Priority 0 stands for no destination, and
// avaliaDestino relies on that to choose its fallbacks.
struct Destino {
    double prioridade = 0;
    QString descricao;
    QString sigla;
};

// A null id, an unknown id and a destination without a priority all come back with priority 0, so
// callers need no separate test for a missing one.
Destino destino(const QVariant &id)
{
    Destino d;
    if (id.isNull() || !id.isValid())
        return d;
    db::Query q(NomeDBXConnection);
    q.setSql(QStringLiteral("SELECT NVL(D.PRIORIDADE, 0) PRIORIDADE, D.DESCRICAO, D.SIGLA FROM DRAVO_PEC.DESTINO_ABATE D "
                            "WHERE D.ID_DESTINO_ABATE = :ID_DESTINO_ABATE"));
    q.paramByName(QStringLiteral("ID_DESTINO_ABATE")).setValue(id);
    q.open();
    if (!q.isEmpty())
        d = {q.field(0).asFloat(), q.field(1).asString(), q.field(2).asString()};
    return d;
}

// What the chamber destination check finds for one carcass band going to one address: the
// question to ask (empty: none) and the downgrade it leads to. It is worked out from the
// edited record before the save's transaction (where the operator is asked) and again inside
// it, after the apply; the save goes on only when both agree.
struct AvaliacaoDestino {
    QVariant endereco, registro;
    QString banda;
    bool liberada = true;
    QString pergunta;
    double prioridadeProduto = 0;
    QString sigla;       // destination the motives must disqualify for
    QString siglaCamara; // the chamber's lowest destination
    // The question's text takes part, so a changed destination description also counts as a
    // different decision. liberada is left out: it only causes a warning and does not affect what
    // is saved.
    bool mesmaDecisao(const AvaliacaoDestino &o) const
    {
        return endereco == o.endereco && registro == o.registro && banda == o.banda && pergunta == o.pergunta &&
               prioridadeProduto == o.prioridadeProduto && sigla == o.sigla && siglaCamara == o.siglaCamara;
    }
};

// Compares the carcass's destination with the lowest one already at the address. It reads the
// database afresh on each call and asks nothing itself, so it can run both before and during the
// save. cds_Registro must stand on the record being saved.
AvaliacaoDestino avaliaDestino(TF_ClassificacaoFinal &f, const QVariant &endereco)
{
    AvaliacaoDestino a;
    a.endereco = endereco;
    a.registro = f.cds_Registro->fieldByName(QStringLiteral("ID_REGISTRO_ABATE")).value();
    a.banda = f.BandaAtual();
    // With no address there is nothing to compare: the result has no question and counts as
    // released.
    if (endereco.isNull() || !endereco.isValid())
        return a;
    QVariant camara;
    {
        db::Query q(NomeDBXConnection);
        q.setSql(QStringLiteral(R"SQL(SELECT E.ID_CAMARA,
       (SELECT H.LIBERADA FROM DRAVO_PEC.HISTORICO_ABERTURA_CAMARA H
         WHERE H.ID_CAMARA = E.ID_CAMARA
           AND H.DATA = (SELECT MAX(H2.DATA) FROM DRAVO_PEC.HISTORICO_ABERTURA_CAMARA H2
                          WHERE H2.ID_CAMARA = E.ID_CAMARA AND TRUNC(H2.DATA) <> :DATA_ABATE)) LIBERADA
  FROM DRAVO_MAT.ENDERECO_ALMOXARIFADO E
 WHERE E.ID_ENDERECO_ALMOXARIFADO = :ID_ENDERECO)SQL"));
        q.paramByName(QStringLiteral("DATA_ABATE")).setAsDate(f.DataAbate());
        q.paramByName(QStringLiteral("ID_ENDERECO")).setValue(endereco);
        q.open();
        if (!q.isEmpty()) {
            camara = q.field(0).value();
            // No opening history or a null flag counts as released; only an explicit 0 makes the
            // caller warn.
            a.liberada = q.field(1).isNull() || q.field(1).asInteger() != 0;
        }
    }
    // The lowest destination of the other records at the address, and how many share it.
    Destino camaraDestino;
    double registros = 0;
    {
        db::Query q(NomeDBXConnection);
        // The smallest priority comes first, and only that row is used. The record itself is
        // excluded from both halves of the union, so its own newly applied destination cannot
        // change the answer between the two evaluations.
        q.setSql(QStringLiteral(R"SQL(SELECT NVL(D.PRIORIDADE, 0) PRIORIDADE, D.SIGLA, D.DESCRICAO
  FROM DRAVO_PEC.DESTINO_ABATE D
 WHERE D.ATIVO = 1
   AND D.TIPO_DESTINO = 'P'
   AND D.ID_DESTINO_ABATE IN (SELECT R.PROCEDENCIA_CLASSFINAL FROM DRAVO_PEC.REGISTRO_ABATE R
                               WHERE R.DATA_ABATE = :DATA_ABATE
                                 AND R.ID_ENDERECO_ALMOXARIFADO = :ID_ENDERECO
                                 AND R.ID_REGISTRO_ABATE <> :ID_REGISTRO_ABATE
                              UNION
                              SELECT R.PROCEDENCIA_CLASSFINAL_B FROM DRAVO_PEC.REGISTRO_ABATE R
                               WHERE R.DATA_ABATE = :DATA_ABATE
                                 AND R.ID_ENDERECO_ALMOXARIFADO_B = :ID_ENDERECO
                                 AND R.ID_REGISTRO_ABATE <> :ID_REGISTRO_ABATE)
 ORDER BY D.PRIORIDADE)SQL"));
        q.paramByName(QStringLiteral("DATA_ABATE")).setAsDate(f.DataAbate());
        q.paramByName(QStringLiteral("ID_ENDERECO")).setValue(endereco);
        q.paramByName(QStringLiteral("ID_REGISTRO_ABATE")).setValue(a.registro);
        q.open();
        // This statement returns the abbreviation before the description, the reverse of the one
        // in destino, which is why the indexes 2 and 1 are crossed here.
        if (!q.isEmpty())
            camaraDestino = {q.field(0).asFloat(), q.field(2).asString(), q.field(1).asString()};
        // This carcass counts as stored there: before the apply it is not yet, after it it is.
        db::Query c(NomeDBXConnection);
        c.setSql(QStringLiteral(R"SQL(SELECT COUNT(*) + 1 FROM DRAVO_PEC.REGISTRO_ABATE R
 WHERE R.DATA_ABATE = :DATA_ABATE
   AND R.ID_REGISTRO_ABATE <> :ID_REGISTRO_ABATE
   AND (R.ID_ENDERECO_ALMOXARIFADO = :ID_ENDERECO OR R.ID_ENDERECO_ALMOXARIFADO_B = :ID_ENDERECO))SQL"));
        c.paramByName(QStringLiteral("DATA_ABATE")).setAsDate(f.DataAbate());
        c.paramByName(QStringLiteral("ID_ENDERECO")).setValue(endereco);
        c.paramByName(QStringLiteral("ID_REGISTRO_ABATE")).setValue(a.registro);
        c.open();
        registros = c.field(0).asFloat();
    }
    // Alone at the address, the carcass has nothing to conflict with: no other record gives 0 + 1
    // = 1 and ends here, while two others give 3 and go on.
    if (registros <= 1)
        return a;
    Destino rebaixado;
    {
        db::Query q(NomeDBXConnection);
        q.setSql(QStringLiteral("SELECT DRAVO_PEC.pkg_historico_anomalia.procedencia_rebaixada_camara(:ID_CAMARA, :DATA_ABATE, "
                                ":BANDA) ID_DESTINO_ABATE FROM DUAL"));
        q.paramByName(QStringLiteral("ID_CAMARA")).setValue(camara);
        q.paramByName(QStringLiteral("DATA_ABATE")).setAsDate(f.DataAbate());
        q.paramByName(QStringLiteral("BANDA")).setAsString(f.BandaAtual());
        q.open();
        // A null from the package function becomes priority 0, which later makes the carcass's own
        // destination the one compared.
        rebaixado = destino(q.field(0).value());
    }
    Destino origem;
    {
        db::Query q(NomeDBXConnection);
        // Only band B reads the B column; A and the joint AB both read the first one.
        q.setSql(QStringLiteral("SELECT DECODE(:BANDA, 'B', R.PROCEDENCIA_CLASSFINAL_B, R.PROCEDENCIA_CLASSFINAL) FROM "
                                "DRAVO_PEC.REGISTRO_ABATE R WHERE R.ID_REGISTRO_ABATE = :ID_REGISTRO_ABATE"));
        q.paramByName(QStringLiteral("BANDA")).setAsString(f.BandaAtual());
        q.paramByName(QStringLiteral("ID_REGISTRO_ABATE")).setValue(a.registro);
        q.open();
        origem = destino(q.isEmpty() ? QVariant() : q.field(0).value());
    }
    // Each side has a fallback to the carcass's own destination: the product side when there is no
    // downgraded destination, and the chamber side when no other record there has one with a
    // priority. When both fall back, the priorities are equal and no question arises.
    Destino produto = rebaixado.prioridade != 0 ? rebaixado : origem;
    const Destino noCamara = camaraDestino.prioridade != 0 ? camaraDestino : origem;
    a.sigla = noCamara.sigla;
    a.siglaCamara = noCamara.sigla;
    // The first case has the chamber below the product: chamber 2 and product 5 ask whether
    // everything stored there may be downgraded. Otherwise the carcass's own destination is
    // tested: own 2 and chamber 5, with no downgraded destination, ask about this carcass alone.
    // Equal priorities ask nothing.
    if (noCamara.prioridade < produto.prioridade) {
        a.pergunta = QStringLiteral("Produto não atende requisitos do destino definido para esta câmara ( ") + noCamara.descricao +
                     QStringLiteral("  ). ") + QStringLiteral("\r") +
                     QStringLiteral("Todos os produtos endereçados nesta câmara serão desclassificados ( ") + produto.descricao +
                     QStringLiteral(" ),") + QStringLiteral("\r") + QStringLiteral(" deseja continuar?");
    } else if (origem.prioridade < noCamara.prioridade) {
        a.pergunta = QStringLiteral("Produto habilitado para ") + origem.descricao +
                     QStringLiteral(", não atende requisitos do destino para esta câmara ") + QStringLiteral("\r") +
                     QStringLiteral("Este produto será desclassificado ( ") + produto.descricao +
                     QStringLiteral(" ),  deseja continuar?");
        // The question already holds the product's description, so this changes only the priority
        // handed on. With own 2 and chamber 5 it becomes 5, and the motives are then asked for the
        // carcass's own destination, not the chamber's.
        produto.prioridade = noCamara.prioridade;
        a.sigla = origem.sigla;
    }
    // Filled in even when there is no question, so a priority that changes between the two
    // evaluations is still noticed by mesmaDecisao.
    a.prioridadeProduto = produto.prioridade;
    return a;
}

// The operator's answer, kept on the form from the question to the save's transaction.
class DecisaoDestino : public QObject {
public:
    // The object name is the key by which decisao finds the answer again, so both must use the
    // same text.
    explicit DecisaoDestino(QObject *dono) : QObject(dono) { setObjectName(QStringLiteral("DecisaoDestinoCamara")); }
    AvaliacaoDestino avaliacao;
    QStringList motivos;
};

DecisaoDestino *decisao(TF_ClassificacaoFinal &f)
{
    // The class has no Q_OBJECT, which findChild needs to search for a type of its own. It is
    // therefore looked up by name as a plain QObject and then cast; with no answer stored the
    // result is null.
    return dynamic_cast<DecisaoDestino *>(
        f.findChild<QObject *>(QStringLiteral("DecisaoDestinoCamara"), Qt::FindDirectChildrenOnly));
}

const QString kDestinoAlterado = QStringLiteral("A câmara deste endereço foi alterada por outro posto enquanto a "
                                                "classificação era confirmada. Classifique a carcaça novamente.");

} // namespace

// Returns false when the operator cancels the question or leaves the motives without confirming,
// with focus back on the address. On true an answer is always left on the form, even when nothing
// had to be asked.
bool VerificaDestinoCamara(TF_ClassificacaoFinal &f, const QVariant &endereco)
{
    // Removes the answer of an earlier attempt, so a cancelled question cannot leave an old one
    // behind and the lookup by name cannot find two. Deleting null does nothing.
    delete decisao(f);
    const AvaliacaoDestino a = avaliaDestino(f, endereco);
    // This is a warning only; the check goes on and can still succeed.
    if (!a.liberada)
        f.ExibeMensagem(QStringLiteral("Atenção! Câmara não esta liberada no Sistema"), 12);
    QStringList motivos;
    if (!a.pergunta.isEmpty()) {
        auto *m = new TF_Mensagem7(&f);
        m->Panel1->setText(a.pergunta);
        m->btnCancelar->show();
        m->exec();
        // The answer is copied out before the dialog is deleted.
        const bool confirmado = m->vConfirmado;
        delete m;
        if (!confirmado) {
            f.DBEditEndereco->setFocus();
            return false;
        }
        TF_ClassificacaoFinalMotivo motivo(&f);
        // The motives window receives the priority just below the product's: with a product
        // priority of 5 it gets 4.
        motivo.vPrioridade = a.prioridadeProduto - 1;
        motivo.vSiglaDestino = a.sigla;
        motivo.vDataAbate = f.DataAbate();
        motivo.vEndereco = endereco;
        motivo.vRegistro = a.registro;
        motivo.vBanda = f.BandaAtual();
        motivo.vSiglaDestinoCamara = a.siglaCamara;
        motivo.exec();
        if (!motivo.vOK) {
            f.DBEditEndereco->setFocus();
            return false;
        }
        motivos = motivo.vMotivos;
    }
    // Stored also when there was no question, because GravaDestinoCamara refuses when it finds no
    // answer. The form is the parent and destroys it if the save never takes it.
    auto *d = new DecisaoDestino(&f);
    d->avaliacao = a;
    d->motivos = motivos;
    return true;
}

// Must follow a successful VerificaDestinoCamara for the same record, address and band, since all
// three are compared. It opens no dialog for a new decision; it either confirms the earlier one or
// refuses.
bool GravaDestinoCamara(TF_ClassificacaoFinal &f)
{
    // Takes ownership of the answer, which is destroyed on every way out and so removed from the
    // form. One answer serves one save attempt; another attempt needs a new check.
    std::unique_ptr<DecisaoDestino> d(decisao(f));
    const AvaliacaoDestino agora = avaliaDestino(f, f.EnderecoAtual());
    // What the operator answered no longer holds (another station stored a carcass there, or
    // moved one away): asking again would keep the database locked, so the save is refused.
    if (!d || !agora.mesmaDecisao(d->avaliacao)) {
        f.ExibeMensagem(kDestinoAlterado, 12);
        return false;
    }
    // Both evaluations agree that nothing needs downgrading, so there are no motives to write.
    if (agora.pergunta.isEmpty())
        return true;
    // The downgrade was confirmed, so at least one motive row has to be written. Zero is treated
    // like a changed chamber and refuses the save.
    if (TF_ClassificacaoFinalMotivo::GravaMotivos(f.DataAbate(), f.EnderecoAtual(), agora.registro, agora.banda, agora.sigla,
                                                  d->motivos) == 0) {
        f.ExibeMensagem(kDestinoAlterado, 12);
        return false;
    }
    return true;
}

} // namespace classificacao

bool TF_ClassificacaoFinal::F_ValidaEnderecamentoBloqueado(const QVariant &endereco)
{
    return classificacao::F_ValidaEnderecamentoBloqueado(*this, endereco);
}

// Takes the address first, whereas the function it calls takes the species first. Keep the
// crossing when changing either signature.
bool TF_ClassificacaoFinal::F_ValidaEndereco(const QVariant &endereco, const QVariant &especie)
{
    return classificacao::F_ValidaEndereco(*this, especie, endereco);
}

bool TF_ClassificacaoFinal::PosicoesCamara(const QVariant &endereco)
{
    return classificacao::PosicoesCamara(*this, endereco);
}

bool TF_ClassificacaoFinal::CapacidadeCamara()
{
    return classificacao::CapacidadeCamara(*this);
}

bool TF_ClassificacaoFinal::VerificaDestinoCamara(const QVariant &endereco)
{
    return classificacao::VerificaDestinoCamara(*this, endereco);
}

bool TF_ClassificacaoFinal::GravaDestinoCamara()
{
    return classificacao::GravaDestinoCamara(*this);
}
