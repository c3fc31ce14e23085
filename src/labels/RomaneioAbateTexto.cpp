/*
 * Prints the romaneio of one slaughter lot, or saves it as text: a page header, one line per
 * carcass with weights before and after the discount, and a summary by group with totals.
 * ImprimirRomaneioAbate opens the report, runs the three sections in order and then sends or saves
 * the result. The sections share the report pointer, the current line and a column offset, each
 * going on where the previous one stopped. VerificaQuebraPaginaRomaneio starts a new page with its
 * header when the line reaches the limit.
 */
#include "RomaneioAbateTexto.h"
#include "framework/U_DataModule_Library.h"

#include "RDprint.h"

#include "framework/Rotinas.h"
#include "platform/db/Query.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Numbers.h"

namespace {

// One romaneio at a time.
TRDprint *rd = nullptr;
int linhaAtual = 1;
// Added to the column of every Imp and ImpF call below; the sections set it to 0.
int coluna = 0;

const int kLinhaQuebra = 64;
const int kColunas = 90;

QString Sep() { return ReplicaCaractere(QLatin1Char('-'), kColunas); }
QString Fmt(const char *padrao, double v) { return rtl::FormatFloat(QString::fromLatin1(padrao), v); }
// A query without rows gives 0 here and empty text in S and D, so a lot that finds nothing still
// prints its captions and zero totals.
double F(db::DataSet &q, const char *c)
{
    return q.isEmpty() ? 0 : q.fieldByName(QString::fromUtf8(c)).asFloat();
}
QString S(db::DataSet &q, const char *c)
{
    return q.isEmpty() ? QString() : q.fieldByName(QString::fromUtf8(c)).asString();
}
QString D(db::DataSet &q, const char *c)
{
    // A NULL date prints as blank and is not formatted as a day.
    if (q.isEmpty() || q.fieldByName(QString::fromUtf8(c)).isNull())
        return QString();
    return rtl::FormatDateTime(QStringLiteral("dd/mm/yyyy"), q.fieldByName(QString::fromUtf8(c)).asDays());
}
void Imp(int col, const QString &t) { rd->Imp(linhaAtual, coluna + col, t); }
void ImpF(int col, const QString &t, TEstiloRD e) { rd->ImpF(linhaAtual, coluna + col, t, int(e)); }

// The tables and joins of the carcass and summary queries (inner joins: a carcass without
// weight class, quality or typification is not listed).
const char *const kOrigem = R"(  FROM DRAVO_PEC.CARCACA_PESAGEM C
  JOIN DRAVO_PEC.ESPECIE_GADO E ON C.ID_ESPECIE_GADO = E.ID_ESPECIE_GADO
  JOIN DRAVO_PEC.CLASSIFICACAO_PESAGEM CL ON C.ID_CLASSIFICACAO_PESAGEM = CL.ID_CLASSIFICACAO_PESAGEM
  JOIN DRAVO_PEC.QUALIDADE_CARCACA Q ON C.ID_QUALIDADE_CARCACA = Q.ID_QUALIDADE_CARCACA
  JOIN DRAVO_PEC.TIPIFICACAO_GADO T ON C.ID_TIPIFICACAO_GADO = T.ID_TIPIFICACAO_GADO
  LEFT JOIN DRAVO_PEC.REGISTRO_ABATE R ON R.ID_CARCACA_PESAGEM = C.ID_CARCACA_PESAGEM
  JOIN DRAVO_PEC.LOTE_ABATE LO ON LO.ID_LOTE_ABATE = C.ID_LOTE_ABATE
  JOIN DRAVO_PEC.ORDEM_COMPRA_GADO OC ON LO.ID_ORDEM_COMPRA_GADO = OC.ID_ORDEM_COMPRA_GADO
  JOIN DRAVO_PEC.PARAMETROS P ON P.CODIGO_EMPRESA = OC.CODIGO_EMPRESA
 WHERE C.ID_LOTE_ABATE = :ID_LOTE_ABATE)";

void VerificaQuebraPaginaRomaneio(double idLote);

void ImprimeCabecalhoRomaneio(double idLote)
{
    linhaAtual = 1;
    coluna = 0;
    db::Query q(NomeDataBase);
    q.setSql(QStringLiteral(R"(SELECT emp.razao_social RAZAO_EMPRESA, l.numero_lote LOTE, trunc(sysdate) DATA_IMPRESSA,
       o.data_abate, p.nome PECUARISTA, trim(user) USUARIO, e.nome ASSESSOR, PR.DESCRICAO FAZENDA,
       CI.DESCRICAO CIDADE, O.ID_ORDEM_COMPRA_GADO CONTRATO
  FROM dravo_pec.ordem_compra_gado o
  JOIN dravo_pec.lote_abate l ON o.id_ordem_compra_gado = l.id_ordem_compra_gado
  JOIN dravo_fis.empresa emp ON emp.codigo_empresa = o.codigo_empresa
  JOIN dravo_pec.propriedade_rural pr ON PR.ID_PROPRIEDADE_RURAL = O.ID_PROPRIEDADE_RURAL
  LEFT JOIN DRAVO_FIN.CEP CEP ON CEP.CEP = PR.CEP
  LEFT JOIN DRAVO_FIN.CIDADE CI ON CEP.CODIGO_CIDADE = CI.CODIGO
  LEFT JOIN dravo_ven.entidade e ON e.id_entidade = o.id_entidade_acessor
  LEFT JOIN dravo_ven.entidade p ON o.id_entidade_proprietario = p.id_entidade
 WHERE l.id_lote_abate = :id_lote_abate)"));
    q.paramByName(QStringLiteral("id_lote_abate")).setAsFloat(idLote);
    q.open();
    ImpF(2, S(q, "RAZAO_EMPRESA"), TEstiloRD::expandido);
    linhaAtual = 2;
    ImpF(25, QStringLiteral("ROMANEIO DE ABATE"), TEstiloRD::expandido);
    linhaAtual = 3;
    Imp(1, QStringLiteral("LOTE......:"));
    Imp(13, Fmt("00000", S(q, "LOTE").toDouble()));
    Imp(20, QStringLiteral("DATA:"));
    Imp(27, D(q, "DATA_ABATE"));
    Imp(50, QStringLiteral("IMPRESSO EM:"));
    Imp(63, D(q, "DATA_IMPRESSA"));
    linhaAtual = 4;
    Imp(1, QStringLiteral("PECUARISTA:"));
    // 36 characters from column 13 end at 48, which leaves a blank before the caption at 50.
    Imp(13, S(q, "PECUARISTA").left(36));
    Imp(50, QStringLiteral("USUARIO....:"));
    Imp(63, S(q, "USUARIO"));
    linhaAtual = 5;
    Imp(1, QStringLiteral("FAZENDA...:"));
    Imp(13, S(q, "FAZENDA").left(36));
    Imp(50, QStringLiteral("CIDADE.....:"));
    Imp(63, S(q, "CIDADE").left(24));
    linhaAtual = 6;
    Imp(1, QStringLiteral("COMPRADOR.:"));
    Imp(13, S(q, "ASSESSOR").left(36));
    Imp(50, QStringLiteral("CONTRATO...:"));
    Imp(63, S(q, "CONTRATO"));
    linhaAtual = 7;
    Imp(1, Sep());
    linhaAtual = 8;
}

// kOrigem ends in the WHERE clause of the inner query, so the text after it has to close the
// parenthesis. The order by slaughter sequence is applied outside.
void ImprimeCarcacasRomaneio(double idLote)
{
    db::Query q(NomeDataBase);
    // A carcass without a discount keeps its whole weight.
    q.setSql(QStringLiteral(R"(SELECT TMP.*, ROUND(TMP.PESO_TOTAL_DESCONTADO / 15 ,2 ) PESO_ARROBA
  FROM (SELECT R.SEQUENCIA_ABATE, E.DESCRICAO ESPECIE, C.PESO1, C.PESO2, (C.PESO2 + C.PESO1) PESO_TOTAL,
               C.PESO1 - ROUND(((C.PESO1 * NVL(C.PERCENTUAL_DESCONTO_PESO, 0)) /100),2) PESO1_DESCONTADO,
               C.PESO2 - ROUND(((C.PESO2 * NVL(C.PERCENTUAL_DESCONTO_PESO, 0)) /100),2) PESO2_DESCONTADO,
               (C.PESO2 + C.PESO1) - ROUND((((C.PESO2 + C.PESO1) * NVL(C.PERCENTUAL_DESCONTO_PESO, 0)) /100),2) PESO_TOTAL_DESCONTADO,
               T.DESCRICAO CLASSIFICACAO, CL.DESCRICAO FAIXA_PESO
)") + QString::fromUtf8(kOrigem) + QStringLiteral(R"() tmp
 ORDER BY tmp.SEQUENCIA_ABATE)"));
    q.paramByName(QStringLiteral("ID_LOTE_ABATE")).setAsFloat(idLote);
    q.open();
    linhaAtual = 8;
    coluna = 0;
    Imp(1, QStringLiteral("SEQ"));
    Imp(5, QStringLiteral("DESCRICAO"));
    Imp(15, QStringLiteral("BANDA1"));
    Imp(22, QStringLiteral("BANDA2"));
    Imp(29, QStringLiteral("PESO"));
    // The bold columns repeat the captions of the plain ones: 15 to 29 hold the weights as
    // recorded, 36 to 50 the same weights after the discount.
    ImpF(36, QStringLiteral("BANDA1"), TEstiloRD::negrito);
    ImpF(43, QStringLiteral("BANDA2"), TEstiloRD::negrito);
    ImpF(50, QStringLiteral("PESO"), TEstiloRD::negrito);
    Imp(57, QStringLiteral("@/CAB"));
    Imp(63, QStringLiteral("DESTINO"));
    Imp(73, QStringLiteral("CLASSIFICACAO"));
    ++linhaAtual;
    Imp(1, Sep());
    ++linhaAtual;
    for (q.first(); !q.eof(); q.next()) {
        Imp(1, Fmt("000", F(q, "SEQUENCIA_ABATE")));
        Imp(5, S(q, "ESPECIE").left(10));
        Imp(15, Fmt("000.00", F(q, "PESO1")));
        Imp(22, Fmt("000.00", F(q, "PESO2")));
        Imp(29, Fmt("000.00", F(q, "PESO_TOTAL")));
        ImpF(36, Fmt("000.00", F(q, "PESO1_DESCONTADO")), TEstiloRD::negrito);
        ImpF(43, Fmt("000.00", F(q, "PESO2_DESCONTADO")), TEstiloRD::negrito);
        // The total is rounded on its own and need not equal the two halves added up. Two halves
        // of 100.20 with a 2% discount print 98.20 each, but the total is 200.40 - 4.01 = 196.39;
        // divided by 15 that gives 13.09 in the next column.
        ImpF(50, Fmt("000.00", F(q, "PESO_TOTAL_DESCONTADO")), TEstiloRD::negrito);
        Imp(57, Fmt("00.00", F(q, "PESO_ARROBA")));
        // The aliases of this query differ from those of the summary: here CLASSIFICACAO is the
        // typification, printed under DESTINO, and FAIXA_PESO is the weight class, printed under
        // CLASSIFICACAO. The summary query calls the same two columns DESTINO and CLASSIFICACAO.
        Imp(63, S(q, "CLASSIFICACAO").left(9));
        Imp(73, S(q, "FAIXA_PESO").left(17));
        ++linhaAtual;
        VerificaQuebraPaginaRomaneio(idLote);
    }
    Imp(1, Sep());
    ++linhaAtual;
}

// Carcasses are grouped by species, weight class, typification and discount, so one percentage
// holds for a whole group and is applied to its summed weight. Rounding once per group can differ
// from the list above: three carcasses of 200.40 at 2% give 601.20 - 12.02 = 589.18, while their
// list lines add up to 589.17.
void ImprimeResumoRomaneio(double idLote)
{
    db::Query q(NomeDataBase);
    q.setSql(QStringLiteral(R"(SELECT TMP.*,
       SUM(TMP.QTDE_CABECAS) OVER () QTDE_CABECAS_TOTAL,
       SUM(TMP.PESO_BRUTO) OVER () PESO_BRUTO_TOTAL,
       SUM(TMP.PESO_BRUTO) OVER () - SUM(TMP.PESO_LIQUIDO) OVER () QUEBRA_PESO_TOTAL,
       SUM(TMP.PESO_LIQUIDO) OVER () PESO_LIQUIDO_TOTAL,
       ROUND(SUM(TMP.PESO_LIQUIDO) OVER () / SUM(TMP.QTDE_CABECAS) OVER (), 2) MEDIA_KG_TOTAL
  FROM (SELECT T.ESPECIE, T.CLASSIFICACAO, T.DESTINO, T.DESCONTO,
               COUNT(*) QTDE_CABECAS,
               SUM(T.PESO_TOTAL) PESO_BRUTO,
               ROUND(SUM(T.PESO_TOTAL) * T.DESCONTO / 100, 2) QUEBRA_PESO,
               SUM(T.PESO_TOTAL) - ROUND(SUM(T.PESO_TOTAL) * T.DESCONTO / 100, 2) PESO_LIQUIDO,
               ROUND((SUM(T.PESO_TOTAL) - ROUND(SUM(T.PESO_TOTAL) * T.DESCONTO / 100, 2)) / COUNT(*), 2) MEDIA_KG,
               ROUND(ROUND((SUM(T.PESO_TOTAL) - ROUND(SUM(T.PESO_TOTAL) * T.DESCONTO / 100, 2)) / COUNT(*), 2) / 15, 2) MEDIA_KG_ARROBA
          FROM (SELECT R.SEQUENCIA_ABATE, E.DESCRICAO ESPECIE, C.PESO1, C.PESO2, C.PESO1 + C.PESO2 PESO_TOTAL,
                       T.DESCRICAO DESTINO, CL.DESCRICAO CLASSIFICACAO, NVL(C.PERCENTUAL_DESCONTO_PESO, 0) DESCONTO
)") + QString::fromUtf8(kOrigem) + QStringLiteral(R"() T
         GROUP BY T.ESPECIE, T.CLASSIFICACAO, T.DESTINO, T.DESCONTO) TMP
 ORDER BY TMP.ESPECIE)"));
    q.paramByName(QStringLiteral("ID_LOTE_ABATE")).setAsFloat(idLote);
    q.open();
    VerificaQuebraPaginaRomaneio(idLote);
    q.first();
    // Leaves one blank line between the closing rule of the list and the title.
    ++linhaAtual;
    coluna = 0;
    ImpF(36, QStringLiteral("RESUMO DO ROMANEIO"), TEstiloRD::negrito);
    ++linhaAtual;
    Imp(1, QStringLiteral("ESPECIE"));
    Imp(9, QStringLiteral("DESTINO"));
    Imp(19, QStringLiteral("CLASSIFICACAO"));
    Imp(37, QStringLiteral("CBCS"));
    Imp(42, QStringLiteral("PESO BRUTO"));
    Imp(54, QStringLiteral("QUEBRA"));
    Imp(62, QStringLiteral("PESO LIQUIDO"));
    Imp(76, QStringLiteral("MED. KG"));
    Imp(84, QStringLiteral("MED. @"));
    ++linhaAtual;
    for (; !q.eof(); q.next()) {
        // Checked before the row, so the break also covers the title and captions printed just
        // above without a check.
        VerificaQuebraPaginaRomaneio(idLote);
        Imp(1, S(q, "ESPECIE").left(8));
        Imp(9, S(q, "DESTINO").left(9));
        Imp(19, S(q, "CLASSIFICACAO").left(17));
        Imp(37, Fmt("0000", F(q, "QTDE_CABECAS")));
        Imp(42, Fmt("0000.00", F(q, "PESO_BRUTO")));
        Imp(54, Fmt("000.00", F(q, "QUEBRA_PESO")));
        Imp(62, Fmt("0000.00", F(q, "PESO_LIQUIDO")));
        Imp(76, Fmt("000.00", F(q, "MEDIA_KG")));
        Imp(84, Fmt("00.00", F(q, "MEDIA_KG_ARROBA")));
        ++linhaAtual;
    }
    Imp(1, Sep());
    ++linhaAtual;
    // The total line may move to a new page by itself, after the rule that closes the rows.
    VerificaQuebraPaginaRomaneio(idLote);
    // The window totals are the same on every row: the last one gives them.
    if (!q.isEmpty())
        q.last();
    ImpF(19, QStringLiteral("TOTAL:"), TEstiloRD::negrito);
    Imp(37, Fmt("0000", F(q, "QTDE_CABECAS_TOTAL")));
    Imp(42, Fmt("0000.00", F(q, "PESO_BRUTO_TOTAL")));
    Imp(54, Fmt("000.00", F(q, "QUEBRA_PESO_TOTAL")));
    Imp(62, Fmt("0000.00", F(q, "PESO_LIQUIDO_TOTAL")));
    Imp(76, Fmt("000.00", F(q, "MEDIA_KG_TOTAL")));
}

void VerificaQuebraPaginaRomaneio(double idLote)
{
    // The header sets the line back to 8, so one call adds at most one page.
    if (linhaAtual < kLinhaQuebra)
        return;
    rd->Novapagina();
    rd->Imp(1, 1, QString());
    ImprimeCabecalhoRomaneio(idLote);
}

} // namespace

void ImprimirRomaneioAbate(TRDprint &componente, bool imprimir, const QString &nomeArquivo, double idLote)
{
    // Set before any section runs, because Imp and ImpF write through this pointer.
    rd = &componente;
    componente.TamanhoQteLinhas = 66;
    componente.TamanhoQteColunas = 90;
    componente.UsaGerenciadorImpr = true;
    componente.TamanhoQteLPP = TEspacoLinhasRD::Seis;
    // At 12 characters per inch the 90 columns take 7.5 inches; at 10 they would need 9.
    componente.FonteTamanhoPadrao = TPassoRD::S12cpp;
    componente.Abrir();
    // Closes the report and clears rd on every way out, also when a query or the output throws. It
    // runs after Setup or gerarTXT, which still need the pages that Fechar discards.
    struct Fecha {
        TRDprint &c;
        ~Fecha()
        {
            c.Fechar();
            rd = nullptr;
        }
    } fecha{componente};
    ImprimeCabecalhoRomaneio(idLote);
    ImprimeCarcacasRomaneio(idLote);
    ImprimeResumoRomaneio(idLote);
    // Nothing reaches the printer or the file until all sections are complete, so a failing query
    // leaves no partial romaneio behind. If the operator cancels the file name, the call ends
    // without an error.
    if (imprimir)
        componente.Setup();
    else
        componente.gerarTXT(nomeArquivo);
}
