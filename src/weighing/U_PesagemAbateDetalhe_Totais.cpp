// Lot and day totals and the summary grids of the weighing form. A weighed band counts half a
// head, a weighed single-weighing carcass one head. The two totals rows are kept as pending
// changes only: the band-1 save advances them on screen, the next refresh replaces them.

#include "U_PesagemAbateDetalhe.h"
#include "U_PesagemAbateDetalhe_p.h"
#include "framework/U_DataModule_Library.h"

#include "U_PesagemAbate.h"

#include "platform/db/Query.h"
#include "platform/ui/DBGrid.h"
#include "platform/rtl/Numbers.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// Heads of one carcass row C with species E.
const char *const kCabecas =
    "(CASE WHEN NVL(C.PESO1, 0) > 0 THEN CASE WHEN E.PESAGEM = 'U' THEN 1 ELSE 0.5 END ELSE 0 END"
    " + CASE WHEN NVL(C.PESO2, 0) > 0 THEN 0.5 ELSE 0 END)";
// A carcass counts as weighed in the grids.
const char *const kPesada = "NVL(C.PESO1, 0) > 0 AND (E.PESAGEM = 'U' OR NVL(C.PESO2, 0) > 0)";

// The query is only built here: its parameters are bound and it is opened in RecarregaGrids.
// `dono` is handed to the query as its owner and `nome` becomes its object name.
db::Query *consulta(QObject *dono, const char *nome, const QString &sql)
{
    auto *q = new db::Query(NomeDataBase, dono);
    q->setObjectName(QLatin1String(nome));
    q->setSql(sql);
    return q;
}

// Expands the placeholders, so a text that uses them must name the carcass table C and, where the
// species is read, E. With <CABECAS>, a carcass with both bands weighed gives 0.5 + 0.5 = 1, with
// band 1 alone 0.5, and a species with PESAGEM 'U' gives 1 from its first weight. When E is
// left-joined and has no row, the comparison with 'U' is not true and the bands count as halves.
QString sql(const char *texto)
{
    return QString::fromUtf8(texto)
        .replace(QStringLiteral("<CABECAS>"), QString::fromUtf8(kCabecas))
        .replace(QStringLiteral("<PESADA>"), QString::fromUtf8(kPesada));
}

} // namespace

// Builds the total and summary queries and the widgets that show them, without reading any data.
// It must run before RecarregaGrids, AvancarTotais or MostraTotais, which use these queries and
// labels unchecked. A grid reads the columns as the SQL names them, so an alias is also a heading
// on screen, and renaming one also breaks the fieldByName calls that use it.
void TF_PesagemAbateDetalhe::CriarTotais()
{
    // The left joins keep the lot's row while it has no carcass, and the CASE then gives 0 instead
    // of dividing by a zero count. The averages divide by carcass rows, not by heads: 240 and 260
    // kg give 250 kg, and 250 / 15 gives 16.67 @. "Restantes" starts from the bound :QUANTIDADE:
    // 40 heads with 12.5 weighed and 1 in "Graxaria" leave 26.5. The species comes from the
    // classification first, then from the carcass itself.
    d->Q_Total = consulta(this, "Q_Total", sql(R"(SELECT L.ID_LOTE_ABATE,
       NVL(SUM(<CABECAS>), 0) "Pesadas",
       :QUANTIDADE - NVL(SUM(<CABECAS>), 0) - NVL(L.QTDE_GRAXA_BOI, 0) - NVL(L.QTDE_GRAXA_VACA, 0) "Restantes",
       NVL(SUM(NVL(C.PESO1, 0) + NVL(C.PESO2, 0)), 0) " Total Peso",
       NVL(L.QTDE_GRAXA_BOI, 0) + NVL(L.QTDE_GRAXA_VACA, 0) "Graxaria",
       CASE WHEN NVL(SUM(NVL(C.PESO1, 0) + NVL(C.PESO2, 0)), 0) = 0 THEN 0
            ELSE ROUND(SUM(NVL(C.PESO1, 0) + NVL(C.PESO2, 0)) / COUNT(C.ID_CARCACA_PESAGEM), 2) END "Média Kg",
       CASE WHEN NVL(SUM(NVL(C.PESO1, 0) + NVL(C.PESO2, 0)), 0) = 0 THEN 0
            ELSE ROUND(SUM(NVL(C.PESO1, 0) + NVL(C.PESO2, 0)) / COUNT(C.ID_CARCACA_PESAGEM) / 15, 2) END "Média @"
  FROM DRAVO_PEC.LOTE_ABATE L
  LEFT JOIN DRAVO_PEC.CARCACA_PESAGEM C ON C.ID_LOTE_ABATE = L.ID_LOTE_ABATE
  LEFT JOIN DRAVO_PEC.CLASSIFICACAO_PESAGEM CP ON CP.ID_CLASSIFICACAO_PESAGEM = C.ID_CLASSIFICACAO_PESAGEM
  LEFT JOIN DRAVO_PEC.ESPECIE_GADO E ON E.ID_ESPECIE_GADO = NVL(CP.ID_ESPECIE_GADO, C.ID_ESPECIE_GADO)
 WHERE L.ID_LOTE_ABATE = :ID_LOTE_ABATE
 GROUP BY L.ID_LOTE_ABATE, L.QTDE_GRAXA_BOI, L.QTDE_GRAXA_VACA)"));
    // Heads and weighed carcasses are summed in separate subqueries per lot. Joined side by side,
    // a lot with 2 pens and 30 carcasses would count each carcass twice and each pen 30 times. The
    // inner select aggregates without GROUP BY, so a day without lots still gives one row of
    // zeros.
    d->Q_TotalDia = consulta(this, "Q_TotalDia", sql(R"(SELECT T.CABECAS, T.PESADAS, T.GRAXARIA,
       T.CABECAS - T.PESADAS - T.GRAXARIA RESTANTES
  FROM (SELECT NVL(SUM((SELECT NVL(SUM(LC.QUANTIDADE), 0) FROM DRAVO_PEC.LOTE_ABATE_CURRAL LC
                          WHERE LC.ID_LOTE_ABATE = L.ID_LOTE_ABATE)), 0) CABECAS,
               NVL(SUM((SELECT NVL(SUM(<CABECAS>), 0)
                          FROM DRAVO_PEC.CARCACA_PESAGEM C
                          LEFT JOIN DRAVO_PEC.ESPECIE_GADO E ON E.ID_ESPECIE_GADO = C.ID_ESPECIE_GADO
                         WHERE C.ID_LOTE_ABATE = L.ID_LOTE_ABATE)), 0) PESADAS,
               NVL(SUM(NVL(L.QTDE_GRAXA_BOI, 0) + NVL(L.QTDE_GRAXA_VACA, 0)), 0) GRAXARIA
          FROM DRAVO_PEC.LOTE_ABATE L, DRAVO_PEC.ORDEM_COMPRA_GADO O
         WHERE O.ID_ORDEM_COMPRA_GADO = L.ID_ORDEM_COMPRA_GADO
           AND L.DATA = :DATA_ABATE
           AND O.ID_LINHA_PRODUCAO = :ID_LINHA_PRODUCAO) T)"));
    // Both rows are aggregates with no table row behind them, so the edit and post in
    // AvancarTotais must stay in the cache and not be sent to the database.
    for (db::Query *q : {d->Q_Total, d->Q_TotalDia})
        q->setCachedUpdates(true);
    // With the parameter at 1 a carcass weighed in both bands enters twice, once under each band's
    // grading, and the factor 0.5 makes the two entries one head again. A 250 kg carcass graded
    // differently per band shows 0.5 head, 125 kg and an average of 125 on each of the two lines.
    // With another value the second select gives no rows and the factor is 1. UNION ALL is needed:
    // a plain UNION would merge carcasses of equal grading and weight.
    d->Q_Tipificacao = consulta(this, "Q_Tipificacao", sql(R"(SELECT X.DESCRICAO "Tipificação",
       COUNT(*) * DECODE(:utiliza_desclassificacao_banda, 1, 0.5, 1) "Cabeças",
       SUM(X.PESO) * DECODE(:utiliza_desclassificacao_banda, 1, 0.5, 1) "Total",
       ROUND(SUM(X.PESO) / COUNT(*), 2) * DECODE(:utiliza_desclassificacao_banda, 1, 0.5, 1) "Média"
  FROM (SELECT T.DESCRICAO, NVL(C.PESO1, 0) + NVL(C.PESO2, 0) PESO
          FROM DRAVO_PEC.CARCACA_PESAGEM C
          JOIN DRAVO_PEC.TIPIFICACAO_GADO T ON T.ID_TIPIFICACAO_GADO = C.ID_TIPIFICACAO_GADO
          LEFT JOIN DRAVO_PEC.ESPECIE_GADO E ON E.ID_ESPECIE_GADO = C.ID_ESPECIE_GADO
         WHERE C.ID_LOTE_ABATE = :ID_LOTE_ABATE AND <PESADA>
        UNION ALL
        SELECT T.DESCRICAO, NVL(C.PESO1, 0) + NVL(C.PESO2, 0) PESO
          FROM DRAVO_PEC.CARCACA_PESAGEM C
          JOIN DRAVO_PEC.TIPIFICACAO_GADO T ON T.ID_TIPIFICACAO_GADO = C.ID_TIPIFICACAO_GADO_B
         WHERE C.ID_LOTE_ABATE = :ID_LOTE_ABATE AND :utiliza_desclassificacao_banda = 1
           AND NVL(C.PESO1, 0) > 0 AND NVL(C.PESO2, 0) > 0) X
 GROUP BY X.DESCRICAO
 ORDER BY 1)"));
    // The inner join leaves out carcasses without a classification, so the heads here can add up
    // to less than the lot's weighed ones. A group has at least one row, so the division by
    // COUNT(*) cannot meet zero.
    d->Q_Classificacao = consulta(this, "Q_Classificacao", sql(R"(SELECT CP.DESCRICAO "Classificação", COUNT(*) "Cabeças",
       SUM(NVL(C.PESO1, 0) + NVL(C.PESO2, 0)) "Total",
       ROUND(SUM(NVL(C.PESO1, 0) + NVL(C.PESO2, 0)) / COUNT(*), 2) "Média"
  FROM DRAVO_PEC.CARCACA_PESAGEM C
  JOIN DRAVO_PEC.CLASSIFICACAO_PESAGEM CP ON CP.ID_CLASSIFICACAO_PESAGEM = C.ID_CLASSIFICACAO_PESAGEM
  LEFT JOIN DRAVO_PEC.ESPECIE_GADO E ON E.ID_ESPECIE_GADO = C.ID_ESPECIE_GADO
 WHERE C.ID_LOTE_ABATE = :ID_LOTE_ABATE AND <PESADA>
 GROUP BY CP.DESCRICAO
 ORDER BY 1)"));
    // The general line averages over carcasses, not over the species' averages: two of 200 kg and
    // one of 260 kg of another species give 660 / 3 = 220, not 230. It comes back even for a lot
    // with nothing weighed, where NVL turns the null average into 0. ORDEM, the fourth column,
    // keeps it after the species.
    d->Q_Media = consulta(this, "Q_Media", sql(R"(SELECT E.DESCRICAO MEDIA,
       NVL(ROUND(AVG(NVL(C.PESO1, 0) + NVL(C.PESO2, 0)), 2), 0) KG,
       NVL(ROUND(AVG(NVL(C.PESO1, 0) + NVL(C.PESO2, 0)) / 15, 2), 0) ARROBA, 1 ORDEM
  FROM DRAVO_PEC.CARCACA_PESAGEM C JOIN DRAVO_PEC.ESPECIE_GADO E ON E.ID_ESPECIE_GADO = C.ID_ESPECIE_GADO
 WHERE C.ID_LOTE_ABATE = :ID_LOTE_ABATE AND <PESADA>
 GROUP BY E.DESCRICAO
UNION ALL
SELECT 'Média Geral', NVL(ROUND(AVG(NVL(C.PESO1, 0) + NVL(C.PESO2, 0)), 2), 0),
       NVL(ROUND(AVG(NVL(C.PESO1, 0) + NVL(C.PESO2, 0)) / 15, 2), 0), 2
  FROM DRAVO_PEC.CARCACA_PESAGEM C JOIN DRAVO_PEC.ESPECIE_GADO E ON E.ID_ESPECIE_GADO = C.ID_ESPECIE_GADO
 WHERE C.ID_LOTE_ABATE = :ID_LOTE_ABATE AND <PESADA>
 ORDER BY 4, 1)"));
    // Same shape as Q_Media, split by sex as well. The ORDER BY goes by position, so a column
    // added before ORDEM must also change the 7, or the general line leaves the bottom.
    d->Q_MediaSexo = consulta(this, "Q_MediaSexo", sql(R"(SELECT E.DESCRICAO ESPECIE, E.SEXO, COUNT(*) CABECAS,
       SUM(NVL(C.PESO1, 0) + NVL(C.PESO2, 0)) KG,
       ROUND(SUM(NVL(C.PESO1, 0) + NVL(C.PESO2, 0)) / COUNT(*), 2) MEDIA_KG,
       ROUND(SUM(NVL(C.PESO1, 0) + NVL(C.PESO2, 0)) / COUNT(*) / 15, 2) MEDIA_ARROBA, 1 ORDEM
  FROM DRAVO_PEC.CARCACA_PESAGEM C JOIN DRAVO_PEC.ESPECIE_GADO E ON E.ID_ESPECIE_GADO = C.ID_ESPECIE_GADO
 WHERE C.ID_LOTE_ABATE = :ID_LOTE_ABATE AND <PESADA>
 GROUP BY E.DESCRICAO, E.SEXO
UNION ALL
SELECT 'Média Geral', NULL, COUNT(*), NVL(SUM(NVL(C.PESO1, 0) + NVL(C.PESO2, 0)), 0),
       NVL(ROUND(SUM(NVL(C.PESO1, 0) + NVL(C.PESO2, 0)) / COUNT(*), 2), 0),
       NVL(ROUND(SUM(NVL(C.PESO1, 0) + NVL(C.PESO2, 0)) / COUNT(*) / 15, 2), 0), 2
  FROM DRAVO_PEC.CARCACA_PESAGEM C JOIN DRAVO_PEC.ESPECIE_GADO E ON E.ID_ESPECIE_GADO = C.ID_ESPECIE_GADO
 WHERE C.ID_LOTE_ABATE = :ID_LOTE_ABATE AND <PESADA>
 ORDER BY 7, 1, 2)"));
    // There is no weight filter here: a carcass counts as soon as its row exists, unlike in the
    // other grids. The left joins keep carcasses without a nomenclature, grouped as 'Sem Linha'.
    d->Q_Nomenclatura = consulta(this, "Q_Nomenclatura", sql(R"(SELECT X.NOMENCLATURA, X.QUANTIDADE,
       ROUND(X.QUANTIDADE / NULLIF(X.TOTAL, 0), 2) PERCENTUAL, 1 ORDEM
  FROM (SELECT NVL(N.DESCRICAO, 'Sem Linha') NOMENCLATURA, COUNT(*) QUANTIDADE,
               (SELECT COUNT(*) FROM DRAVO_PEC.CARCACA_PESAGEM C2 WHERE C2.ID_LOTE_ABATE = :ID_LOTE_ABATE) TOTAL
          FROM DRAVO_PEC.CARCACA_PESAGEM C
          LEFT JOIN DRAVO_PEC.REGISTRO_ABATE R ON R.ID_CARCACA_PESAGEM = C.ID_CARCACA_PESAGEM
          LEFT JOIN DRAVO_PEC.NOMENCLATURA_ABATE N ON N.ID_NOMENCLATURA_ABATE = R.ID_NOMENCLATURA_ABATE
         WHERE C.ID_LOTE_ABATE = :ID_LOTE_ABATE
         GROUP BY NVL(N.DESCRICAO, 'Sem Linha')) X
UNION ALL
SELECT 'Total Lote', COUNT(*), 100, 2 FROM DRAVO_PEC.CARCACA_PESAGEM C WHERE C.ID_LOTE_ABATE = :ID_LOTE_ABATE
 ORDER BY 4, 1)"));

    // The summary panels beside the carcass grid, each shown by its weighing parameter.
    PanelResumo = new QWidget(Client);
    // The object name differs from the member's, so a lookup by name has to ask for "Panel2".
    PanelResumo->setObjectName(QStringLiteral("Panel2"));
    auto *faixa = new QHBoxLayout(PanelResumo);
    // Each summary gets its own named container, so hiding the container takes its contents along.
    // The returned layout is where the caller puts them.
    auto painel = [this, faixa](const char *nome) {
        auto *w = new QWidget(PanelResumo);
        w->setObjectName(QLatin1String(nome));
        auto *caixa = new QVBoxLayout(w);
        caixa->setContentsMargins(0, 0, 0, 0);
        faixa->addWidget(w);
        return caixa;
    };
    QVBoxLayout *rotulos = painel("pnlResumoLote");
    // Adding the labels to the layout below moves them from PanelResumo into pnlResumoLote, so
    // they show and hide with that panel.
    LabelResumoLote = new QLabel(PanelResumo);
    LabelResumoLote->setObjectName(QStringLiteral("LabelResumoLote"));
    LabelResumoDia = new QLabel(PanelResumo);
    LabelResumoDia->setObjectName(QStringLiteral("LabelResumoDia"));
    rotulos->addWidget(LabelResumoLote);
    rotulos->addWidget(LabelResumoDia);
    rotulos->addStretch(1);
    // Captures `painel` by reference, so it can be used only while this method runs. The grids are
    // created in the order in which they stand from left to right.
    auto grade = [this, &painel](const char *nomePainel, const char *nome, db::Query *q) {
        auto *g = new ui::DBGrid(PanelResumo);
        g->setObjectName(QLatin1String(nome));
        g->setDataSet(q);
        painel(nomePainel)->addWidget(g);
        return g;
    };
    GridTipificacao = grade("pnlTipificacao", "GridTipificacao", d->Q_Tipificacao);
    GridClassificacao = grade("pnlClassificacao", "GridClassificacao", d->Q_Classificacao);
    GridMedia = grade("pnlEspecie", "GridMedia", d->Q_Media);
    GridMediaSexo = grade("pnlSexo", "GridMediaSexo", d->Q_MediaSexo);
    GridNomenclatura = grade("pnlNomenclatura", "GridNomenclatura", d->Q_Nomenclatura);
    // Weights and averages of the summaries with one decimal, set on the fields at each open.
    auto umaCasa = [](db::Query *q, std::initializer_list<const char *> campos) {
        // The names are copied into a QList because the array behind an initializer_list is gone
        // once the call ends, while this handler runs at later opens. The pointers themselves stay
        // valid since they point to string literals.
        q->afterOpen = [campos = QList<const char *>(campos)](db::DataSet &ds) {
            for (const char *c : campos)
                ds.fieldByName(QString::fromUtf8(c)).setDisplayFormat(QStringLiteral("#######0.0"));
        };
    };
    umaCasa(d->Q_Tipificacao, {"Total", "Média"});
    umaCasa(d->Q_Classificacao, {"Total", "Média"});
    umaCasa(d->Q_MediaSexo, {"MEDIA_KG", "KG", "MEDIA_ARROBA"});
    // ORDEM serves only the sorting that puts the total line last.
    for (ui::DBGrid *g : {GridMedia, GridMediaSexo, GridNomenclatura})
        g->hideField(QStringLiteral("ORDEM"));
    if (auto *raiz = qobject_cast<QVBoxLayout *>(Client->layout()))
        raiz->addWidget(PanelResumo);
}

// After this returns, the totals may still be the old ones. Code that needs them at once calls
// RecarregaGrids directly.
void TF_PesagemAbateDetalhe::AtualizaGrids()
{
    // Read-only: a band's save (with what follows its commit) refreshes them once, at its end,
    // so the write lock is not held for them and a band rolled back is never shown.
    if (d->gravacao.adiarGrids())
        return;
    RecarregaGrids();
}

// Closes each query, binds it to the current lot and opens it again, then redraws the labels. A
// new query needs its parameters bound here before its open. The half heads posted by
// AvancarTotais go with the closed rows, so they are not added on top of what the database now
// counts.
void TF_PesagemAbateDetalhe::RecarregaGrids()
{
    const QVariant lote = Lote(QStringLiteral("Lote"));
    const int desclass = int(Par("UTILIZA_DESCLASSIFICACAO_BANDA"));
    d->Q_Tipificacao->close();
    d->Q_Tipificacao->paramByName(QStringLiteral("ID_LOTE_ABATE")).setValue(lote);
    d->Q_Tipificacao->paramByName(QStringLiteral("utiliza_desclassificacao_banda")).setAsInteger(desclass);
    d->Q_Tipificacao->open();
    d->Q_Classificacao->close();
    d->Q_Classificacao->paramByName(QStringLiteral("ID_LOTE_ABATE")).setValue(lote);
    d->Q_Classificacao->open();
    d->Q_Total->close();
    d->Q_Total->paramByName(QStringLiteral("ID_LOTE_ABATE")).setValue(lote);
    // The lot's heads come from the current lot row here, while LerCabecasLote sums the pens in
    // the database, so the two can differ until that row is read again.
    d->Q_Total->paramByName(QStringLiteral("QUANTIDADE")).setAsFloat(db::Field::variantToFloat(Lote(QStringLiteral("Cabeças"))));
    d->Q_Total->open();
    d->Q_TotalDia->close();
    // The day's summary follows the date and production line of the selected lot, not today's
    // date.
    d->Q_TotalDia->paramByName(QStringLiteral("DATA_ABATE")).setValue(Lote(QStringLiteral("DATA_ABATE")));
    d->Q_TotalDia->paramByName(QStringLiteral("ID_LINHA_PRODUCAO")).setValue(Lote(QStringLiteral("ID_LINHA_PRODUCAO")));
    d->Q_TotalDia->open();
    for (db::Query *q : {d->Q_Media, d->Q_MediaSexo, d->Q_Nomenclatura}) {
        q->close();
        q->paramByName(QStringLiteral("ID_LOTE_ABATE")).setValue(lote);
        q->open();
    }
    MostraTotais();
}

void TF_PesagemAbateDetalhe::AvancarTotais()
{
    // AtualizaGrids would not do here: while a save defers the grids it returns without opening
    // anything.
    if (!d->Q_Total->active())
        RecarregaGrids(); // the totals are advanced now, in the save
    // The two queries spell their aliases differently, hence the names carried with each.
    for (auto [q, pesadas, restantes] :
         {std::tuple{d->Q_Total, "Pesadas", "Restantes"}, std::tuple{d->Q_TotalDia, "PESADAS", "RESTANTES"}}) {
        // Q_Total has no row when the lot is not found, and there is then nothing to edit.
        if (q->isEmpty())
            continue;
        q->edit();
        q->fieldByName(QString::fromUtf8(pesadas)).setAsFloat(q->fieldByName(QString::fromUtf8(pesadas)).asFloat() + 0.5);
        q->fieldByName(QString::fromUtf8(restantes)).setAsFloat(q->fieldByName(QString::fromUtf8(restantes)).asFloat() - 0.5);
        q->post();
    }
    MostraTotais();
}

// Reads the rows as they stand in the queries, pending half heads included, so it has to be called
// after every change to them.
void TF_PesagemAbateDetalhe::MostraTotais()
{
    // A closed or empty query shows as zeros instead of failing on a missing row.
    auto n = [](db::Query *q, const char *c) {
        return q->active() && !q->isEmpty() ? q->fieldByName(QString::fromUtf8(c)).asFloat() : 0.0;
    };
    // The heads are written without a fixed format so that a half stays visible, as in 12.5. The
    // leading space in " Total Peso" belongs to the alias in Q_Total and must match it.
    LabelResumoLote->setText(
        QStringLiteral("Resumo do Lote\nPesadas: %1\nRestantes: %2\nGraxaria: %3\nTotal Peso: %4\nMédia Kg: %5\nMédia @: %6")
            .arg(rtl::FloatToStr(n(d->Q_Total, "Pesadas")), rtl::FloatToStr(n(d->Q_Total, "Restantes")),
                 rtl::FloatToStr(n(d->Q_Total, "Graxaria")),
                 rtl::FormatFloat(QStringLiteral("##,###,##0.0"), n(d->Q_Total, " Total Peso")),
                 rtl::FormatFloat(QStringLiteral("##,###,##0.00"), n(d->Q_Total, "Média Kg")),
                 rtl::FormatFloat(QStringLiteral("##,###,##0.00"), n(d->Q_Total, "Média @"))));
    LabelResumoDia->setText(QStringLiteral("Resumo do Dia\nCabeças: %1\nPesadas: %2\nGraxaria: %3\nRestantes: %4")
                                .arg(rtl::FloatToStr(n(d->Q_TotalDia, "CABECAS")), rtl::FloatToStr(n(d->Q_TotalDia, "PESADAS")),
                                     rtl::FloatToStr(n(d->Q_TotalDia, "GRAXARIA")),
                                     rtl::FloatToStr(n(d->Q_TotalDia, "RESTANTES"))));
}

// The lot's heads, read from the database, not from the lot list's row nor the totals on
// screen: another station may have weighed or recorded rendering-plant heads. `alem` is the
// carcass whose heads are left out (the one being saved).
TF_PesagemAbateDetalhe::CabecasLote TF_PesagemAbateDetalhe::LerCabecasLote(double alem)
{
    db::Query q(NomeDataBase);
    // PESADAS adds half heads, INICIADAS counts a carcass whole once either band has a weight. Ten
    // finished carcasses and one with band 1 alone give 10.5 and 11. :ALEM acts on INICIADAS only:
    // passing the half carcass's id makes it 10, while PESADAS stays 10.5.
    q.setSql(sql(R"(SELECT NVL((SELECT SUM(LC.QUANTIDADE) FROM DRAVO_PEC.LOTE_ABATE_CURRAL LC
                    WHERE LC.ID_LOTE_ABATE = L.ID_LOTE_ABATE), 0) CABECAS,
       NVL((SELECT SUM(<CABECAS>)
              FROM DRAVO_PEC.CARCACA_PESAGEM C
              LEFT JOIN DRAVO_PEC.ESPECIE_GADO E ON E.ID_ESPECIE_GADO = C.ID_ESPECIE_GADO
             WHERE C.ID_LOTE_ABATE = L.ID_LOTE_ABATE), 0) PESADAS,
       (SELECT COUNT(*) FROM DRAVO_PEC.CARCACA_PESAGEM C
         WHERE C.ID_LOTE_ABATE = L.ID_LOTE_ABATE
           AND C.ID_CARCACA_PESAGEM <> :ALEM
           AND (NVL(C.PESO1, 0) > 0 OR NVL(C.PESO2, 0) > 0)) INICIADAS,
       NVL(L.QTDE_GRAXA_BOI, 0) + NVL(L.QTDE_GRAXA_VACA, 0) GRAXARIA
  FROM DRAVO_PEC.LOTE_ABATE L
 WHERE L.ID_LOTE_ABATE = :ID_LOTE_ABATE)"));
    q.paramByName(QStringLiteral("ID_LOTE_ABATE")).setValue(Lote(QStringLiteral("Lote")));
    q.paramByName(QStringLiteral("ALEM")).setAsFloat(alem);
    q.open();
    CabecasLote c;
    // For a lot that is not found the struct goes back as constructed, and the caller is not told.
    if (q.isEmpty())
        return c;
    c.cabecas = q.fieldByName(QStringLiteral("CABECAS")).asFloat();
    c.pesadas = q.fieldByName(QStringLiteral("PESADAS")).asFloat();
    c.iniciadas = q.fieldByName(QStringLiteral("INICIADAS")).asFloat();
    c.graxaria = q.fieldByName(QStringLiteral("GRAXARIA")).asFloat();
    return c;
}

// Queries the database at each call, so the result can differ from "Restantes" on screen. 40
// heads, 12.5 weighed and 1 in GRAXARIA give 26.5. It is not cut at zero: more heads weighed than
// the pens hold give a negative number.
double TF_PesagemAbateDetalhe::RestantesLote()
{
    const CabecasLote c = LerCabecasLote();
    return c.cabecas - c.pesadas - c.graxaria;
}
