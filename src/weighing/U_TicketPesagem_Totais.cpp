// The lot totalisation of the weighing ticket: the totals read for a species or the whole lot,
// the subtotal every n carcasses and the lot's closing totals.

#include "U_TicketPesagem.h"
#include "U_TicketPesagem_p.h"
#include "framework/U_DataModule_Library.h"

#include "framework/Rotinas.h"
#include "framework/U_FuncoesBanco.h"
#include "platform/db/Query.h"
#include "platform/io/Printers.h"
#include "platform/rtl/Cp1252.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Numbers.h"

#include <limits>
#include <stdexcept>

using namespace ticket;

// ---------------------------------------------------------------------------------------
// Totalisation

void TTicketPesagem::PegaTotal() { PegaTotal(cab.idLote); }

// Sets primeira_cabeca and ultima_cabeca to the lowest and highest carcass id of the lot. The
// printed totals bind this pair, so it has to run before them. The aggregate has no GROUP BY, so
// it yields one row even for a lot without carcasses, with both ids null.
void TTicketPesagem::PegaTotal(const QVariant &lote)
{
    db::Query q(NomeDataBase);
    q.setSql(QStringLiteral("SELECT MIN(ID_CARCACA_PESAGEM) PRIMEIRA_CABECA, MAX(ID_CARCACA_PESAGEM) ULTIMA_CABECA "
                            "  FROM DRAVO_PEC.CARCACA_PESAGEM WHERE ID_LOTE_ABATE = :ID_LOTE_ABATE"));
    q.paramByName(QStringLiteral("ID_LOTE_ABATE")).setValue(lote);
    q.open();
    primeira_cabeca = q.fieldByName(QStringLiteral("PRIMEIRA_CABECA")).asFloat();
    ultima_cabeca = q.fieldByName(QStringLiteral("ULTIMA_CABECA")).asFloat();
}

// Runs kTotalizacao over the id range; species 0 takes in the whole lot. Three carcasses weighing
// 700 kg together give an average of 233.33 and, since the arroba figure divides the unrounded
// average by 15, 15.56. Pieces count 1 for a carcass whose species has PESAGEM 'U' and 2 for any
// other, so one such carcass and two others make 5.
TTotaisLote TTotaisLote::Ler(const QVariant &lote, const QVariant &especie, double primeira, double ultima)
{
    db::Query q(NomeDataBase);
    q.setSql(QString::fromUtf8(kTotalizacao));
    Vincula(q, lote, primeira, ultima, especie);
    q.open();
    TTotaisLote t;
    t.total = F(q, "Total Final");
    t.cabecas = F(q, "Qtde Cabeças");
    t.media = F(q, "Média");
    t.arroba = F(q, "Média Arroba");
    t.pecas = F(q, "Qtde Peças");
    return t;
}

// Returns one line per group of the chosen table, ordered by description. Species lines get only
// id and description; the others get description, quantity and weight, plus an average where the
// statement has one. The species statement has no placeholder for especie, so the argument has no
// effect there.
QList<TLinhaTotal> TotalPor(TTabelaTotal tabela, const QVariant &lote, const QVariant &especie, double primeira,
                            double ultima)
{
    db::Query q(NomeDataBase);
    switch (tabela) {
    case TTabelaTotal::Especie:
        q.setSql(QString::fromUtf8(kTotalEspecie));
        break;
    case TTabelaTotal::Classificacao:
        // kFiltroEspecie is the WHERE clause, so it has to stand between the joins and the GROUP
        // BY ending.
        q.setSql(QString::fromUtf8(kCalcTotalClassif) + QString::fromUtf8(kFiltroEspecie) + QString::fromUtf8(kCalcTotalClassifFim));
        break;
    case TTabelaTotal::Tipificacao:
        q.setSql(QString::fromUtf8(kTotalTipificacao) + QString::fromUtf8(kFiltroEspecie) + QString::fromUtf8(kTotalTipificacaoFim));
        break;
    case TTabelaTotal::Qualidade:
        q.setSql(QString::fromUtf8(kTotalQualidade) + QString::fromUtf8(kFiltroEspecie) + QString::fromUtf8(kTotalQualidadeFim));
        break;
    }
    Vincula(q, lote, primeira, ultima, especie);
    q.open();
    QList<TLinhaTotal> linhas;
    for (q.first(); !q.eof(); q.next()) {
        TLinhaTotal l;
        l.descricao = S(q, "DESCRICAO");
        if (tabela == TTabelaTotal::Especie) {
            // Column 0 is ID_ESPECIE_GADO, kept as a variant so that SubTotal can bind it back as
            // the species of its next queries.
            l.id = q.field(0).value();
        } else {
            l.quantidade = F(q, "Quantidade");
            l.peso = F(q, "Peso");
            // kTotalTipificacao selects no average, so the column is optional here and l.media
            // keeps its initial value without it.
            if (db::Field *m = q.findField(QStringLiteral("Média")))
                l.media = m->asFloat();
        }
        linhas << l;
    }
    return linhas;
}

TTotaisLote TTicketPesagem::Totalizacao(const QVariant &especie) const
{
    return TTotaisLote::Ler(cab.idLote, especie, primeira_cabeca, ultima_cabeca);
}

// Prints the totals block in one of three shapes: a section per species, one combined table, or
// the table behind LAYOUT_D and LAYOUT_E. Total_geral picks the title and, for some layouts, the
// shape. PegaTotal must already have set the id range.
void TTicketPesagem::SubTotal(bool Total_geral)
{
    if (imprimir == 0)
        return;
    // On a final romaneio whose channel is already open, the lines join that stretch and the
    // caller closes it; otherwise this routine opens its own.
    Trecho t(ArqPrn, romaneioFinal == 0 || !ArqPrn.Aberto());
    const bool D = layout == QLatin1String("LAYOUT_D"), E = layout == QLatin1String("LAYOUT_E");
    Conferida(QString());
    Conferida(Separador());
    // Only LAYOUT_B to LAYOUT_E have this short total; any other layout prints nothing here even
    // with imprime_total at 1.
    if (imprime_total == 1) {
        const TTotaisLote g = Totalizacao(0);
        if (layout == QLatin1String("LAYOUT_B") || layout == QLatin1String("LAYOUT_C") || D) {
            ArqPrn.Escreve(QStringLiteral("Total Pecas: ") + Fmt("00000", g.pecas) + L(Peso(g.total), 15) +
                           QStringLiteral("  Kg") + QStringLiteral("    Media: ") + L(Peso(g.media), 8) +
                           QStringLiteral(" Kg") + L(Peso(g.arroba), 8) + QStringLiteral(" @"));
        } else if (E) {
            Linha(QStringLiteral("PECAS: ") + Fmt("00000", g.pecas));
            ArqPrn.Escreve(QStringLiteral("PESO: ") + L(Peso(g.total), 7) + QStringLiteral(" Kg") + QStringLiteral(" (MEDIA ") +
                           L(Peso(g.media), 6) + QStringLiteral(" Kg") + L(Peso(g.arroba), 4) + QStringLiteral(" @)"));
        }
    }
    Conferida(QString());
    // LAYOUT_E gets a plain title without control codes, and LAYOUT_D reads TOTAL GERAL even for a
    // lot total. The closing W0 and a0 codes pair with W1 and a1, so later lines do not inherit
    // the title's style.
    if (E)
        Conferida(QStringLiteral("RESUMO"));
    else
        Conferida(esc("@") + esc("a1") + esc("W1") + esc("!0") +
                  (Total_geral || D ? QStringLiteral("TOTAL GERAL") : QStringLiteral("TOTALIZACAO DE LOTE")) + esc("!0") +
                  esc("W0") + esc("a0"));
    // A lot total goes by species in every layout but D and E; a grand total does so only in A and
    // C. LAYOUT_B thus prints species sections with Total_geral false and the combined table with
    // it true.
    const bool porEspecie = (!Total_geral && !D && !E) ||
                            (Total_geral && (layout == QLatin1String("LAYOUT_A") || layout == QLatin1String("LAYOUT_C")));
    if (porEspecie) {
        // Each species costs four queries, its totals and three tables, on top of this list: two
        // species make 1 + 2 x 4 = 9.
        for (const TLinhaTotal &esp : TotalPor(TTabelaTotal::Especie, cab.idLote, 0, primeira_cabeca, ultima_cabeca)) {
            const TTotaisLote s = Totalizacao(esp.id);
            Conferida(QString());
            Conferida(esc("@") + esc("W1") + esc("!0") + esp.descricao + esc("!0") + esc("W0"));
            Conferida(Traco(74));
            Conferida(QStringLiteral("QUANT. DE ANIMAIS : ") + L(Fmt("00000", s.cabecas), 7) + L(QStringLiteral(" TOTAL : "), 10) +
                      L(Peso(s.total), 10) + L(QStringLiteral("Kg"), 3) + L(QStringLiteral(" MEDIA : "), 10) +
                      L(Peso(s.media), 10) + L(QStringLiteral("Kg"), 3));
            struct Tabela {
                TTabelaTotal qual;
                const char *titulo;
                bool media;
            };
            // This t hides the channel section of the same name until the loop ends. The media
            // flag drops the average from heading and rows alike, since the typification statement
            // has none.
            for (const Tabela &t : {Tabela{TTabelaTotal::Classificacao, "CLASSIFICACAO", true},
                                    Tabela{TTabelaTotal::Tipificacao, "TIPIFICACAO", false},
                                    Tabela{TTabelaTotal::Qualidade, "QUALIDADE", true}}) {
                Conferida(QString());
                Conferida(R(QString::fromLatin1(t.titulo), 15) + L(QStringLiteral("QTD."), 8) + L(QStringLiteral("PESO"), 15) +
                          (t.media ? L(QStringLiteral("MEDIA"), 15) : QString()));
                Conferida(Traco(74));
                for (const TLinhaTotal &l : TotalPor(t.qual, cab.idLote, esp.id, primeira_cabeca, ultima_cabeca))
                    Conferida(R(l.descricao, 15) + L(Fmt("0000", l.quantidade), 8) + L(Peso(l.peso), 15) +
                              (t.media ? L(Peso(l.media), 15) : QString()));
            }
            totalizou_lote = true;
        }
    } else if (!D && !E) {
        db::Query q(NomeDataBase);
        q.setSql(QString::fromUtf8(kTotalTodos) + QString::fromUtf8(kTodosJuncoes) + QString::fromUtf8(kTotalTodosFim));
        Vincula(q, cab.idLote, primeira_cabeca, ultima_cabeca);
        q.open();
        Conferida(QString());
        Conferida(R(QStringLiteral("ESPECIE"), 15) + R(QStringLiteral("CLASSIFICACAO"), 15) + R(QStringLiteral("TIPIFICACAO"), 12) +
                  L(QStringLiteral("QTD."), 6) + L(QStringLiteral("PESO"), 12) + L(QStringLiteral("MEDIA"), 12));
        Conferida(Traco(74));
        for (q.first(); !q.eof(); q.next())
            Conferida(R(S(q, "Espécie"), 15) + R(S(q, "Classificação"), 15) + R(S(q, "Tipificação"), 12) +
                      L(Fmt("0000", F(q, "Quantidade")), 6) + L(Peso(F(q, "Peso")), 12) + L(Peso(F(q, "Média")), 12));
        totalizou_lote = true;
    } else {
        db::Query q(NomeDataBase);
        q.setSql(QString::fromUtf8(kTotalLayoutD) + QString::fromUtf8(kTodosJuncoes) + QString::fromUtf8(kTotalLayoutDFim));
        Vincula(q, cab.idLote, primeira_cabeca, ultima_cabeca);
        q.open();
        Conferida(QString());
        if (E) {
            Conferida(Traco(40, '='));
            // The widths 8 + 8 + 2 + 6 + 8 + 8 fill the 40 columns of the rule. The 18 spaces
            // before the closing totals stand for the first three columns, so a change of width
            // has to be made there and in the rows too.
            Conferida(R(QStringLiteral("GENERO"), 8) + R(QStringLiteral("CLASS"), 8) + R(QStringLiteral("DT"), 2) +
                      L(QStringLiteral("QTDE"), 6) + L(QStringLiteral("PESO"), 8) + L(QStringLiteral("MED"), 8));
            Conferida(Traco(40, '='));
            for (q.first(); !q.eof(); q.next())
                Conferida(R(S(q, "Espécie"), 8) + R(S(q, "Classificação"), 8) + QStringLiteral("  ") +
                          L(Fmt("0000", F(q, "Quantidade")), 6) + L(Peso(F(q, "Peso")), 8) + L(Peso(F(q, "Média")), 8));
            Conferida(Traco(40, '='));
            // The loop left the query at its end. The overall totals repeat on every row, so the
            // first one is enough; without rows, zeros are printed.
            q.first();
            ArqPrn.Escreve(Espacos(18) + L(Fmt("0000", q.isEmpty() ? 0 : F(q, "QUANTIDADE_TOTAL")), 6) +
                           L(Peso(q.isEmpty() ? 0 : F(q, "PESO_TOTAL")), 8) + FIM + FIM + FIM);
            Conferida(Traco(40));
        } else {
            Conferida(R(QStringLiteral("ESPECIE"), 15) + R(QStringLiteral("CLASSIFICACAO"), 15) + R(QStringLiteral("TIPIFICACAO"), 12) +
                      R(QStringLiteral("QUALIDADE"), 10) + L(QStringLiteral("QTD."), 6) + L(QStringLiteral("PESO"), 10) +
                      L(QStringLiteral("MEDIA"), 10));
            Conferida(Traco(80));
            for (q.first(); !q.eof(); q.next())
                Conferida(R(S(q, "Espécie"), 15) + R(S(q, "Classificação"), 15) + R(S(q, "Tipificação"), 12) +
                          R(S(q, "Qualidade"), 10) + L(Fmt("0000", F(q, "Quantidade")), 6) + L(Peso(F(q, "Peso")), 10) +
                          L(Peso(F(q, "Média")), 10));
            totalizou_lote = true;
        }
    }
    // An explicit close can report a port error, which the destructor's FechaSemErro does not.
    if (romaneioFinal == 0)
        t.Fecha();
}

// Ends a lot's totals with a summary over all species, printed only when the range holds more than
// one. LAYOUT_E prints nothing here but still sets totalizou_lote; with imprimir at 0 the routine
// leaves before setting it.
void TTicketPesagem::ImprimeTotalizacao()
{
    if (imprimir == 0)
        return;
    if (layout != QLatin1String("LAYOUT_E")) {
        Trecho t(ArqPrn, romaneioFinal == 0 || !ArqPrn.Aberto());
        Conferida(QString());
        db::Query q(NomeDataBase);
        q.setSql(QStringLiteral("SELECT COUNT(DISTINCT ID_ESPECIE_GADO) QTDE FROM DRAVO_PEC.CARCACA_PESAGEM "
                                "WHERE ID_LOTE_ABATE = :ID_LOTE_ABATE AND ID_CARCACA_PESAGEM BETWEEN :PRIMEIRA_CABECA AND :ULTIMA_CABECA"));
        Vincula(q, cab.idLote, primeira_cabeca, ultima_cabeca);
        q.open();
        if (q.field(0).asFloat() > 1) {
            const TTotaisLote g = Totalizacao(0);
            Linha(esc("@") + esc("W1") + esc("!0") + QStringLiteral("RESUMO") + esc("!0") + esc("W0"));
            // Outside a reprint the heading is sent before the page break and the channel is
            // opened again for the summary. A reprint stays in one stretch, which FechaReimpressao
            // closes.
            if (!reimpressao) {
                ArqPrn.Fecha();
                ArqPrn.Abre();
            }
            QuebraPaginaTicket();
            Conferida(Separador());
            Conferida(QString());
            ArqPrn.Escreve(QStringLiteral("QUANT. DE ANIMAIS : ") + L(Fmt("00000", g.cabecas), 7) + L(QStringLiteral(" TOTAL : "), 10) +
                           L(Peso(g.total), 10) + L(QStringLiteral("Kg"), 3) + L(QStringLiteral(" MEDIA : "), 10) +
                           L(Peso(g.media), 10) + L(QStringLiteral("Kg"), 3));
        }
        // With subtotalizar set, no form feed follows the totals.
        if (!subtotalizar)
            ArqPrn.Escreve(FF);
        if (!reimpressao)
            t.Fecha();
    }
    totalizou_lote = true;
}
