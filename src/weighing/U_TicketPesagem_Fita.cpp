// The weighing tape (one piece per write on "LPT1") and the slaughter extract.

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
// Tape and slaughter extract

// Each piece of the tape opens "LPT1", writes and closes it.
void TTicketPesagem::Fita1(const QString &texto)
{
    // Escreve only collects text and the port gets it at Fecha, so closing after each piece puts a
    // half line on the tape as soon as band 1 is weighed. A port that refuses it throws out of
    // here to the print routine's caller.
    ArqConf.Atribui(QStringLiteral("LPT1"));
    ArqConf.Abre();
    ArqConf.Escreve(texto);
    ArqConf.Fecha();
}

void TTicketPesagem::ImprimeCabecalhoFita1(double agora)
{
    // A user whose imprimir is 0 gets no tape; each tape routine makes this check for itself,
    // before it builds or queries anything.
    if (imprimir == 0)
        return;
    QString x = FIM + Traco(45, '=') + FIM;
    x += QStringLiteral("Data do Abate: ") + R(Data(cab.dataInicio), 10) + FIM;
    x += QStringLiteral(" ") + R(Hora(cab.dataInicio), 6) + QStringLiteral("Linha de Producao: ") + cab.linhaProducao + FIM;
    x += FIM;
    // `agora` is the moment of printing, while the date and time above come from the lot's start.
    x += QStringLiteral("Usuario: ") + usuario.left(12) + Espacos(6) + R(Data(agora), 10) + QStringLiteral(" ") + R(Hora(agora), 10) + FIM;
    x += Traco(45) + FIM;
    Fita1(x);
}

void TTicketPesagem::ImprimeCabecalhoLoteFita1()
{
    if (imprimir == 0)
        return;
    Fita1(R(QStringLiteral("No. Lote: "), 11) + R(cab.numeroLote, 4) + Espacos(10) + R(QStringLiteral("Sequencia: "), 10) +
                    R(cab.sequencia, 4) + FIM);
}

void TTicketPesagem::ImprimePesosCarcaca1Fita1(const TCarcacaTicket &c)
{
    if (imprimir == 0)
        return;
    // No line end is written: the row stays open after " | " until ImprimePesosCarcaca2Fita1
    // completes it. Any other tape piece sent in between would land on this same row.
    Fita1(NumeroCarcaca(c, c.numero1, 4) + QStringLiteral(" ") + L(Fmt("000.0", c.peso1), 6) + QStringLiteral(" | "));
}

void TTicketPesagem::ImprimePesosCarcaca2Fita1(const TCarcacaTicket &c)
{
    if (imprimir == 0)
        return;
    QString x;
    // A carcass weighed once has no second number or weight, so its row goes straight to the
    // total. The closing part must still be printed for it, since it carries the line end.
    if (!c.Unica())
        x = L(Fmt("0000", c.numero2), 4) + QStringLiteral(" ") + L(Fmt("000.0", c.peso2), 6);
    const QString sigla = Sigla(c.idTipificacao);
    x += QStringLiteral(" | = ") + L(Fmt("000.0", c.total), 6) + QStringLiteral(" ") + (sigla.isEmpty() ? QStringLiteral(" ") : L(sigla, 2)) +
         QStringLiteral(" ") + R(c.especie.left(8), 8) + FIM;
    Fita1(x);
}

void TTicketPesagem::ImprimeSubTotalFita1()
{
    if (imprimir == 0)
        return;
    // Species 0 means all of them. The id range is used as the weighing left it, with no PegaTotal
    // first.
    const TTotaisLote g = Totalizacao(0);
    Fita1(Traco(45) + FIM + QStringLiteral("Lote: ") + R(cab.numeroLote, 4) + QStringLiteral(" Pecas: ") + Fmt("000", g.pecas) +
                    QStringLiteral("   Peso: ") + L(Fmt("#,###,##0.0", g.total), 7) + QStringLiteral(" Kg") + FIM + Traco(45) + FIM);
}

void TTicketPesagem::ImprimeRomaneioFita2()
{
    if (imprimir == 0)
        return;
    {
        // A lot without carcasses returns here, before LPT2 is touched, so no empty extract comes
        // out.
        db::Query q(NomeDataBase);
        q.setSql(QStringLiteral("SELECT COUNT(*) FROM DRAVO_PEC.CARCACA_PESAGEM WHERE ID_LOTE_ABATE = :ID_LOTE_ABATE"));
        q.paramByName(QStringLiteral("ID_LOTE_ABATE")).setValue(cab.idLote);
        q.open();
        if (q.field(0).asFloat() <= 0)
            return;
    }
    // The pair counter is shared with the ticket and is not restored afterwards: three rows take
    // it to 2, 1, 2 and leave it at 2.
    ReiniciaPar();
    db::Query aux(NomeDataBase);
    aux.setSql(QString::fromUtf8(kAuxiliar));
    aux.paramByName(QStringLiteral("ID_LOTE_ABATE")).setValue(cab.idLote);
    aux.open();
    ArqConf2.Atribui(QStringLiteral("LPT2"));
    Trecho t(ArqConf2, true);
    QString x = Traco(45) + FIM + FIM + Traco(45, '=') + FIM;
    x += QStringLiteral("EXTRATO DE ABATE    ") + R(cab.empresa, 20) + FIM;
    x += QStringLiteral("Usuario: ") + usuario.left(12) + QStringLiteral("  ") + R(Data(cab.dataInicio), 10) + QStringLiteral(" ") +
         R(Hora(cab.dataInicio), 6) + FIM;
    x += Traco(45, '=') + FIM;
    x += R(QStringLiteral("LOTE : "), 8) + R(cab.numeroLote, 4) + FIM;
    x += LinhasProdutor(cab);
    x += Traco(45) + FIM;
    ArqConf2.Escreve(x);
    for (aux.first(); !aux.eof(); aux.next()) {
        AvancaPar();
        // A fresh record for each row keeps values from leaking between carcasses. The
        // typification stays unset, as the extract does not print it.
        TCarcacaTicket c;
        c.numero1 = F(aux, "CARCACA1");
        c.numero2 = F(aux, "CARCACA2");
        c.peso1 = F(aux, "PESO1");
        c.peso2 = F(aux, "Peso2");
        c.total = F(aux, "Total");
        c.especie = S(aux, "Espécie");
        c.pesagemUnica = S(aux, "PESAGEM_UNICA");
        QString linha = NumeroCarcaca(c, c.numero1, 4) + QStringLiteral(" ") + L(Fmt("000.0", c.peso1), 6) + QStringLiteral(" | ");
        if (!c.Unica())
            linha += L(Fmt("0000", c.numero2), 4) + QStringLiteral(" ") + L(Fmt("000.0", c.peso2), 6);
        linha += L(QStringLiteral(" = "), 4) + L(Fmt("000.0", c.total), 7) + QStringLiteral(" ") + R(c.especie.left(5), 5) + FIM;
        ArqConf2.Escreve(linha);
    }
    // Must run before Totalizacao and Vincula, which both depend on the range. It widens the range
    // to the whole lot, wherever the weighing started, and the ticket keeps that range afterwards.
    PegaTotal();
    const TTotaisLote g = Totalizacao(0);
    x = Traco(45) + FIM;
    x += QStringLiteral("PECAS: ") + Fmt("0000", g.pecas) + FIM;
    x += QStringLiteral("PESO: ") + L(Peso(g.total), 7) + QStringLiteral(" Kg") + QStringLiteral(" (MEDIA ") + L(Peso(g.media), 6) +
         QStringLiteral(" Kg") + L(Peso(g.arroba), 4) + QStringLiteral(" @)") + FIM;
    x += FIM + QStringLiteral("RESUMO") + FIM;
    db::Query q(NomeDataBase);
    q.setSql(QString::fromUtf8(kTotalLayoutD) + QString::fromUtf8(kTodosJuncoes) + QString::fromUtf8(kTotalLayoutDFim));
    // The same lot and range as the totals above, so the summary counts the same carcasses.
    Vincula(q, cab.idLote, primeira_cabeca, ultima_cabeca);
    q.open();
    x += Traco(45, '=') + FIM;
    x += R(QStringLiteral("GENERO"), 8) + R(QStringLiteral("CLASS"), 8) + R(QStringLiteral("DT"), 2) + L(QStringLiteral("QTDE"), 6) +
         L(QStringLiteral("PESO"), 8) + L(QStringLiteral("MED"), 8) + FIM;
    x += Traco(45, '=') + FIM;
    // The two blanks fill the DT column, keeping the figures under their headings.
    for (q.first(); !q.eof(); q.next())
        x += R(S(q, "Espécie"), 8) + R(S(q, "Classificação"), 8) + QStringLiteral("  ") + L(Fmt("0000", F(q, "Quantidade")), 6) +
             L(Peso(F(q, "Peso")), 8) + L(Peso(F(q, "Média")), 8) + FIM;
    x += Traco(45, '=') + FIM;
    // The loop left the query past its last row, and the grand totals are columns read from the
    // first one. With no rows, zeros are printed.
    q.first();
    // 18 blanks span the 8 + 8 + 2 columns of GENERO, CLASS and DT, so the totals fall under QTDE
    // and PESO, with the same widths of 6 and 8.
    x += Espacos(18) + L(Fmt("0000", q.isEmpty() ? 0 : F(q, "QUANTIDADE_TOTAL")), 6) +
         L(Fmt("###,##0.0", q.isEmpty() ? 0 : F(q, "PESO_TOTAL")), 8) + FIM;
    x += FIM + FIM + Traco(45, '.') + FIM;
    for (int i = 0; i < 8; ++i)
        x += FIM;
    ArqConf2.Escreve(x);
    // The header, carcass rows and summary have only been collected so far; closing sends them to
    // LPT2 in one piece.
    t.Fecha();
}
