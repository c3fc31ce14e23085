// The weighing ticket: its printer channel, the lot header and carcass data read for it, and
// the ticket lines: the header, each band as it is saved and the catch-up of the lines not
// printed yet. The totals are in U_TicketPesagem_Totais.cpp, the tape and the slaughter
// extract in U_TicketPesagem_Fita.cpp.

#include "U_TicketPesagem.h"
#include "U_TicketPesagem_p.h"
#include "framework/U_DataModule_Library.h"

#include "framework/Rotinas.h"
#include "framework/U_Log.h"
#include "framework/U_FuncoesBanco.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/io/Printers.h"
#include "platform/rtl/Cp1252.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Numbers.h"
#include "platform/ui/Dialogs.h"

#include <QHash>
#include <QScopeGuard>

#include <algorithm>
#include <limits>
#include <stdexcept>

using namespace ticket;

// ---------------------------------------------------------------------------------------
// Channel

void TCanalImpressora::Abre()
{
    // Opening drops whatever text was collected and not sent, so a ticket part starts from an
    // empty buffer.
    m_texto.clear();
    m_aberto = true;
}

// Text is collected in memory; nothing reaches the port until Fecha sends it in one piece. Writing
// to a closed channel throws instead of losing the text, so a caller has to open the channel
// first.
void TCanalImpressora::Escreve(const QString &texto)
{
    if (!m_aberto)
        throw std::runtime_error(QStringLiteral("Porta de impressão %1 não está aberta.").arg(m_porta).toStdString());
    m_texto += texto;
}

// Sends the collected text as Windows-1252 bytes in one append to the port. Closing a closed
// channel does nothing, and closing with no text sends nothing, leaving m_linhaAberta and m_envios
// as the last real send left them.
void TCanalImpressora::Fecha()
{
    if (!m_aberto)
        return;
    // State and buffer are cleared before the send, so a printer error leaves the channel closed
    // and empty. A retry has to write the text again; nothing of the failed part can slip into the
    // next one.
    m_aberto = false;
    const QByteArray bytes = rtl::toCp1252(m_texto);
    m_texto.clear();
    if (bytes.isEmpty())
        return;
    try {
        io::sendToPort(m_porta, bytes, io::FileWrite::Append);
    } catch (const io::PrinterError &erro) {
        throw std::runtime_error(QStringLiteral("Não foi possível imprimir na porta \"%1\": %2")
                                     .arg(m_porta, QString::fromUtf8(erro.what()))
                                     .toStdString());
    }
    // Reached only after a successful send, so both fields describe the paper and not the buffer.
    // A band-1 part such as a number and a weight has no line feed at its end and leaves the line
    // open; a finished row closes it.
    m_linhaAberta = !bytes.endsWith('\n');
    ++m_envios;
}

// For paths that must not throw: Fecha has already closed and emptied the channel when its send
// fails, so swallowing the error still leaves the channel ready to be opened again.
void TCanalImpressora::FechaSemErro() noexcept
{
    try {
        Fecha();
    } catch (...) {
    }
}

// ---------------------------------------------------------------------------------------
// Data

TCabecalhoLote TCabecalhoLote::Ler(const QVariant &idLote, const QString &linhaProducao)
{
    db::Query q(NomeDataBase);
    // The head count is summed in a subquery so that several corral rows do not multiply the lot's
    // row. The purchase order is an inner join, so a lot without one gives no row at all, while a
    // missing rancher, property, city, species, destination or company just leaves its fields
    // empty.
    q.setSql(QStringLiteral(R"(SELECT LA.ID_LOTE_ABATE "Lote", LA.NUMERO_LOTE, PEC.NOME "Pecuarista",
       PR.DESCRICAO "Propriedade Rural", CI.DESCRICAO "Cidade", CI.UF "UF",
       NVL((SELECT SUM(LC.QUANTIDADE) FROM DRAVO_PEC.LOTE_ABATE_CURRAL LC
             WHERE LC.ID_LOTE_ABATE = LA.ID_LOTE_ABATE), 0) "Cabeças",
       NVL(LA.DATA_INICIO, LA.DATA) DATA_INICIO, ESP.DESCRICAO "Espécie", D.DESCRICAO DESCRICAO_DESTINO,
       OC.OBSERVACAO OBSERVACOES, EMP.RAZAO_SOCIAL "Razao_Social_Empresa", LA.SEQUENCIA "Sequência"
  FROM DRAVO_PEC.LOTE_ABATE LA
  JOIN DRAVO_PEC.ORDEM_COMPRA_GADO OC ON OC.ID_ORDEM_COMPRA_GADO = LA.ID_ORDEM_COMPRA_GADO
  LEFT JOIN DRAVO_VEN.ENTIDADE PEC ON PEC.ID_ENTIDADE = OC.ID_ENTIDADE_PECUARISTA
  LEFT JOIN DRAVO_PEC.PROPRIEDADE_RURAL PR ON PR.ID_PROPRIEDADE_RURAL = OC.ID_PROPRIEDADE_RURAL
  LEFT JOIN DRAVO_FIN.CEP CEP ON CEP.CEP = PR.CEP
  LEFT JOIN DRAVO_FIN.CIDADE CI ON CI.CODIGO = CEP.CODIGO_CIDADE
  LEFT JOIN DRAVO_PEC.ESPECIE_GADO ESP ON ESP.ID_ESPECIE_GADO = LA.ID_ESPECIE_GADO
  LEFT JOIN DRAVO_PEC.DESTINO_ABATE D ON D.ID_DESTINO_ABATE = LA.ID_DESTINO_ABATE
  LEFT JOIN DRAVO_FIS.EMPRESA EMP ON EMP.CODIGO_EMPRESA = OC.CODIGO_EMPRESA
 WHERE LA.ID_LOTE_ABATE = :ID_LOTE_ABATE)"));
    q.paramByName(QStringLiteral("ID_LOTE_ABATE")).setValue(idLote);
    q.open();
    TCabecalhoLote c;
    c.idLote = idLote;
    c.linhaProducao = linhaProducao;
    // With no row the header still carries the lot's id and the production line, which the
    // reservations and marks need; the other fields keep their initial values.
    if (q.isEmpty())
        return c;
    c.numeroLote = S(q, "NUMERO_LOTE");
    c.pecuarista = S(q, "Pecuarista");
    c.propriedade = S(q, "Propriedade Rural");
    c.cidade = S(q, "Cidade");
    c.uf = S(q, "UF");
    c.cabecas = S(q, "Cabeças");
    // A null date becomes 0, so the day number is defined in either case.
    c.dataInicio = q.fieldByName(QStringLiteral("DATA_INICIO")).isNull() ? 0 : q.fieldByName(QStringLiteral("DATA_INICIO")).asDays();
    c.especie = S(q, "Espécie");
    c.destino = S(q, "DESCRICAO_DESTINO");
    c.observacoes = S(q, "OBSERVACOES");
    c.empresa = S(q, "Razao_Social_Empresa");
    c.sequencia = S(q, "Sequência");
    return c;
}

// Builds a carcass from the current row of `q` without moving it. Columns are looked up with
// findField, so a query that lacks one gives 0 or an empty text instead of an error, and a
// misspelt column name would show up as blanks on the ticket.
TCarcacaTicket TCarcacaTicket::De(db::DataSet &q)
{
    TCarcacaTicket c;
    auto f = [&](const char *n) {
        db::Field *x = q.findField(QString::fromUtf8(n));
        return x ? x->asFloat() : 0.0;
    };
    auto s = [&](const char *n) {
        db::Field *x = q.findField(QString::fromUtf8(n));
        return x ? x->asString() : QString();
    };
    c.id = f("ID_CARCACA_PESAGEM");
    c.numero1 = f("Número Carcaça1");
    c.numero2 = f("Número Carcaça2");
    c.peso1 = f("Peso");
    c.peso2 = f("Peso2");
    c.total = f("Total");
    c.especie = s("Espécie");
    c.pesagemUnica = s("PESAGEM_UNICA");
    c.tipificacao = s("Tipificação");
    c.qualidade = s("Qualidade");
    c.classificacao = s("Classificação");
    if (db::Field *t = q.findField(QStringLiteral("ID_TIPIFICACAO_GADO")))
        c.idTipificacao = t->value();
    return c;
}

// Gives the short code of a grading, and its description when asked. A null id, an unknown id and
// the code "N" all give an empty text. The description is cleared first, so it is empty on each of
// those early returns too.
QString TTicketPesagem::Sigla(const QVariant &idTipificacao, QString *descricao)
{
    if (descricao)
        descricao->clear();
    if (idTipificacao.isNull())
        return QString();
    db::Query q(NomeDataBase);
    q.setSql(QStringLiteral("select sigla, descricao from dravo_pec.tipificacao_gado where id_tipificacao_gado = :id_tipificacao_gado"));
    q.paramByName(QStringLiteral("id_tipificacao_gado")).setValue(idTipificacao);
    q.open();
    if (q.isEmpty() || S(q, "SIGLA") == QLatin1String("N"))
        return QString();
    if (descricao)
        *descricao = S(q, "DESCRICAO");
    return S(q, "SIGLA");
}

// ---------------------------------------------------------------------------------------
// Ticket lines

void TTicketPesagem::Linha(const QString &texto)
{
    // Text that goes straight to ArqPrn.Escreve is not counted in qde_linha, so a line that
    // matters to the page length belongs here or has to be counted by its caller.
    ArqPrn.Escreve(texto + FIM);
    ++qde_linha;
}

// The page check comes after the line, so a break falls between two lines and the count includes
// the line just written.
void TTicketPesagem::Conferida(const QString &texto)
{
    Linha(texto);
    QuebraPaginaTicket();
}

// At 57 counted lines the page is passed with blank feeds and the count starts again at 0. The
// carcass lines do not come through here: ImprimePesosCarcaca1 has limits of its own on the same
// counter.
void TTicketPesagem::QuebraPaginaTicket()
{
    if (qde_linha >= 57) {
        for (int i = 0; i < 3; ++i)
            ArqPrn.Escreve(QStringLiteral("\n") + FIM);
        qde_linha = 0;
    }
}

QString TTicketPesagem::Separador() const
{
    if (layout == QLatin1String("LAYOUT_D"))
        return Traco(80);
    if (layout == QLatin1String("LAYOUT_E"))
        return Traco(40);
    return Traco(74);
}

// A carcass weighed in one piece prints a running number instead of its own: after a header,
// single pieces numbered 7 and 9 come out as 0001 and 0002. Each call for such a carcass advances
// the counter, so call it once per printed line.
QString TTicketPesagem::NumeroCarcaca(const TCarcacaTicket &c, double numero, int n)
{
    if (!c.Unica())
        return L(Fmt("0000", numero), n);
    ++sequencia_unica;
    return L(Fmt("0000", sequencia_unica), n);
}

// Tells whether two carcasses share a row. LAYOUT_A pairs them both as they are weighed and in the
// catch-up; LAYOUT_K pairs them as they are weighed but gives each a full row in the catch-up
// (`anterior` true).
bool TTicketPesagem::Pares(bool anterior) const
{
    return layout == QLatin1String("LAYOUT_A") || (!anterior && layout == QLatin1String("LAYOUT_K"));
}

// Prints the lot's header, or nothing when `imprimir` is 0. Outside LAYOUT_E it adds eight lines
// to qde_linha, seven in LAYOUT_K, which has no destination line, so the page limits of the
// carcass lines take the header into account.
void TTicketPesagem::ImprimeCabecalho()
{
    if (imprimir == 0)
        return;
    Trecho t(ArqPrn, !reimpressao);
    // The running numbers of single-piece carcasses belong to one ticket, so each printed header
    // restarts them.
    sequencia_unica = 0;
    const bool extrato = layout == QLatin1String("LAYOUT_E");
    // The modes set before the company's name are switched back by W0 and a0 after it; without
    // them they would carry on into the lines below. This line is not counted in qde_linha.
    if (layout == QLatin1String("LAYOUT_A") || layout == QLatin1String("LAYOUT_K"))
        ArqPrn.Escreve(esc("@") + esc("a1") + esc("W1") + esc("!0") + cab.empresa + esc("W0") + esc("a0") + FIM);
    if (!extrato) {
        Linha(QString());
        Linha(QStringLiteral("PECUARISTA : ") + R(cab.pecuarista, 48) + R(QStringLiteral(" LOTE  : "), 10) + R(cab.numeroLote, 9));
        Linha(QStringLiteral("PROPRIEDADE: ") + R(cab.propriedade, 20) + R(QStringLiteral(" CIDADE: "), 10) + R(cab.cidade, 27) +
              R(QStringLiteral(" UF: "), 7) + R(cab.uf, 4));
        Linha(QStringLiteral("QUANTIDADE : ") + R(cab.cabecas, 20) + QStringLiteral("DATA ") + R(Data(cab.dataInicio), 23) +
              R(QStringLiteral("HORA "), 6) + R(Hora(cab.dataInicio), 10));
        Linha(QStringLiteral("GENERO     : ") + R(cab.especie, 40));
        if (layout != QLatin1String("LAYOUT_K"))
            Linha(QStringLiteral("DESTINO    : ") + R(cab.destino, 40));
        Linha(QStringLiteral("OBS        : ") + R(cab.observacoes, 40));
        Linha(Separador());
    } else {
        // The LAYOUT_E header is built as one text and written directly, so none of its lines
        // enter qde_linha.
        QString x = Traco(40) + FIM + FIM + Traco(40, '=') + FIM;
        x += QStringLiteral("EXTRATO DE ABATE    ") + R(cab.empresa, 20) + FIM;
        x += Traco(40, '=') + FIM;
        x += QStringLiteral("usuario: ") + usuario.left(12) + QStringLiteral("  ") + R(Data(cab.dataInicio), 10) +
             QStringLiteral(" ") + R(Hora(cab.dataInicio), 6) + FIM;
        // The fill routine trims the literal's leading blanks: "LOTE  :" starts the line.
        x += R(Espacos(56) + QStringLiteral("LOTE  : "), 36) + R(cab.numeroLote, 4) + FIM;
        x += LinhasProdutor(cab);
        x += Traco(40) + FIM;
        ArqPrn.Escreve(x);
    }
    ArqPrn.Escreve(FIM);
    t.Fecha();
}

// Prints the band-1 half of a carcass line and leaves the row open; the band-2 half, or a feed
// written by the caller, ends it. In pair layouts BandaTicket decides the place: 2 starts a new
// row, 1 goes on beside the carcass already there.
void TTicketPesagem::ImprimePesosCarcaca1(const TCarcacaTicket &c, bool anterior)
{
    if (imprimir == 0)
        return;
    // The channel is handled here only when no caller has it open. Called from within
    // ImprimeAnteriores, this part joins the caller's text and both bands of a carcass leave in
    // one send.
    Trecho t(ArqPrn, !reimpressao && !ArqPrn.Aberto());
    const QString numero = NumeroCarcaca(c, c.numero1, 4);
    const QString peso = L(Fmt("000.0", c.peso1), 6);
    if (Pares(anterior)) {
        if (BandaTicket == 2) {
            ArqPrn.Escreve(FIM);
            ++qde_linha;
        }
        if (qde_linha > 58) {
            ArqPrn.Escreve(FF);
            qde_linha = 1;
        }
        ArqPrn.Escreve(numero + peso);
    } else if (layout == QLatin1String("LAYOUT_E")) {
        if (++qde_linha > 54) {
            ArqPrn.Escreve(Traco(40) + FIM);
            qde_linha = 1;
        }
        ArqPrn.Escreve(numero + QStringLiteral(" ") + peso + QStringLiteral(" | "));
    } else {
        if (++qde_linha > 54) {
            ArqPrn.Escreve(FF);
            qde_linha = 1;
        }
        ArqPrn.Escreve(numero + QStringLiteral("  ") + peso + Espacos(layout == QLatin1String("LAYOUT_B") ? 18 : 8));
    }
    t.Fecha();
}

// Prints the rest of a carcass line: band 2, the total and the grading columns of the layout. It
// adds nothing to qde_linha because it stays on the row that ImprimePesosCarcaca1 counted.
void TTicketPesagem::ImprimePesosCarcaca2(const TCarcacaTicket &c, bool anterior)
{
    if (imprimir == 0)
        return;
    Trecho t(ArqPrn, !reimpressao && !ArqPrn.Aberto());
    const bool unica = c.Unica();
    const QString total = L(Fmt("000.0", c.total), 7);
    // A single-piece carcass has no second band, so this part is left out and its total follows
    // the first weight directly.
    auto banda2 = [&](int n, const QString &entre) {
        return unica ? QString() : L(Fmt("0000", c.numero2), n) + entre + L(Fmt("000.0", c.peso2), 6);
    };
    QString x;
    if (Pares(anterior)) {
        const QString sigla = Sigla(c.idTipificacao);
        // The pair form has no line end, which keeps the row open for the next carcass. The widths
        // asked for add up to 28 columns here and 10 in band 1, so two carcasses take 76 columns
        // of a row.
        x = banda2(5, QString()) + L(QStringLiteral("="), 2) + total + L(c.especie.left(2), 3) +
            (sigla.isEmpty() ? QStringLiteral("  ") : L(sigla, 2)) + Espacos(3);
    } else if (layout == QLatin1String("LAYOUT_B") || (!anterior && layout == QLatin1String("LAYOUT_D"))) {
        QString descricao;
        const QString sigla = Sigla(c.idTipificacao, &descricao);
        // The short code serves here only as the test: when Sigla returns nothing, which includes
        // the code "N", the description is replaced by two blanks.
        x = banda2(4, QStringLiteral("  ")) + L(QStringLiteral(" = "), 4) + total + QStringLiteral("  ") +
            R(c.especie.left(10), 10) + (sigla.isEmpty() ? QStringLiteral("  ") : L(descricao.left(10), 10)) + FIM;
    } else if (layout == QLatin1String("LAYOUT_E")) {
        x = banda2(4, QStringLiteral(" ")) + L(QStringLiteral(" = "), 4) + total + QStringLiteral(" ") + R(c.especie.left(5), 5) + FIM;
    } else {
        // The full form, with grading, quality and classification. The catch-up of LAYOUT_D and
        // LAYOUT_K comes here too, since both use their own forms only for the carcass being
        // weighed.
        x = banda2(4, QStringLiteral("  ")) + L(QStringLiteral(" = "), 4) + total + QStringLiteral("  ") +
            R(c.especie.left(10), 10) + QStringLiteral("  ") + R(c.tipificacao.left(10), 10) + QStringLiteral("  ") +
            R(c.qualidade.left(15), 15) + QStringLiteral("  ") + R(c.classificacao.left(5), 5) + FIM;
    }
    ArqPrn.Escreve(x);
    t.Fecha();
}

// Stores the printed mark of one line. The test on IMPRESSO makes a repeat change nothing, so a
// postponed mark can be stored again without harm. The station's name stays on the row:
// TImpressaoPendente::Ler uses it to recognise a lot printed line by line.
void updt_impresso_carcaca(int impresso, const QVariant &idLote, const QVariant &idCarcaca)
{
    db::Query q(NomeDataBase);
    q.setSql(QStringLiteral("UPDATE /*PRG# 7184*/ DRAVO_PEC.CARCACA_PESAGEM\n"
                            "   SET IMPRESSO = :IMPRESSO\n"
                            " WHERE ID_LOTE_ABATE = :ID_LOTE_ABATE\n"
                            "   AND IMPRESSO <> :IMPRESSO\n"
                            "   AND id_carcaca_pesagem = :id_carcaca_pesagem"));
    q.paramByName(QStringLiteral("IMPRESSO")).setAsInteger(impresso);
    q.paramByName(QStringLiteral("ID_LOTE_ABATE")).setValue(idLote);
    q.paramByName(QStringLiteral("id_carcaca_pesagem")).setValue(idCarcaca);
    q.execSQL();
}

void TTicketPesagem::ImprimeCabecalhoPesagem()
{
    // The header counts as owed until it is out. If ImprimeCabecalho throws, the flag stays set
    // and the next ImprimeAnteriores prints the header before any carcass line.
    cabecalhoDevido = true;
    meiaLinha = 0; // a half line before a new header stays the old ticket's
    ImprimeCabecalho();
    cabecalhoDevido = false;
}

namespace {

// Runs one of the lease statements below, filling the parameters by name so that each statement
// may use just some of them. PRAZO is in seconds, since the statements divide it by 86400, the
// seconds of a day. `linhas` receives the number of rows changed, which is how a caller learns
// whether it got the lease.
void ExecutaReserva(const QString &sql, const QString &estacao, const QVariant &idLote, const QVariant &id = QVariant(),
                    int *linhas = nullptr)
{
    db::Query q(NomeDataBase);
    q.setSql(sql);
    for (db::Param &p : q.params()) {
        const QString n = p.name().toUpper();
        if (n == QLatin1String("ESTACAO_IMPRESSAO") || n == QLatin1String("ESTACAO_TOTALIZACAO"))
            p.setAsString(estacao);
        else if (n == QLatin1String("ID_LOTE_ABATE"))
            p.setValue(idLote);
        else if (n == QLatin1String("ID_CARCACA_PESAGEM"))
            p.setValue(id);
        else if (n == QLatin1String("PRAZO"))
            p.setAsInteger(PrazoReserva);
    }
    q.execSQL();
    if (linhas)
        *linhas = q.rowsAffected();
}

} // namespace

// Takes a line for this station until the lease runs out. It succeeds on an unprinted line that is
// free, already this station's, or held under a lease that has ended; taking one's own line again
// renews the lease.
bool ReservaLinhaCarcaca(const QString &estacao, const QVariant &idLote, double idCarcaca)
{
    // One statement: the line's state is checked where it is written, under the write lock.
    int linhas = 0;
    ExecutaReserva(QStringLiteral(R"(UPDATE /*PRG# 7184*/ DRAVO_PEC.CARCACA_PESAGEM
   SET ESTACAO_IMPRESSAO = :ESTACAO_IMPRESSAO, VALIDADE_IMPRESSAO = SYSDATE + :PRAZO / 86400
 WHERE ID_LOTE_ABATE = :ID_LOTE_ABATE
   AND ID_CARCACA_PESAGEM = :ID_CARCACA_PESAGEM
   AND IMPRESSO = 0
   AND (ESTACAO_IMPRESSAO IS NULL OR ESTACAO_IMPRESSAO = :ESTACAO_IMPRESSAO OR NVL(VALIDADE_IMPRESSAO, 0) < SYSDATE))"),
                   estacao, idLote, idCarcaca, &linhas);
    // No row changed means the line is printed already, held by another station or gone. In each
    // case the caller must not print it.
    return linhas == 1;
}

// Gives back a line known not to be on paper, so the name goes as well and the next station prints
// it without a repeat warning. The tests on IMPRESSO and on the station keep a late give-back from
// undoing a mark or another station's hold.
void LiberaLinhaCarcaca(const QString &estacao, const QVariant &idLote, double idCarcaca)
{
    ExecutaReserva(QStringLiteral(R"(UPDATE /*PRG# 7184*/ DRAVO_PEC.CARCACA_PESAGEM
   SET ESTACAO_IMPRESSAO = NULL, VALIDADE_IMPRESSAO = NULL
 WHERE ID_LOTE_ABATE = :ID_LOTE_ABATE
   AND ID_CARCACA_PESAGEM = :ID_CARCACA_PESAGEM
   AND IMPRESSO = 0
   AND ESTACAO_IMPRESSAO = :ESTACAO_IMPRESSAO)"),
                   estacao, idLote, idCarcaca);
}

// Ends the leases of all the unprinted lines this station holds in a lot, except those in
// `manter`.
void LiberaLinhasEstacao(const QString &estacao, const QVariant &idLote, const QList<double> &manter)
{
    // The lease ends, the name stays: the station that prints the line next cannot know whether
    // it reached the paper before the stop, and says so on the paper.
    db::Query q(NomeDataBase);
    q.setSql(QStringLiteral(R"(UPDATE /*PRG# 7184*/ DRAVO_PEC.CARCACA_PESAGEM
   SET VALIDADE_IMPRESSAO = NULL
 WHERE ID_LOTE_ABATE = :ID_LOTE_ABATE
   AND IMPRESSO = 0
   AND ESTACAO_IMPRESSAO = :ESTACAO_IMPRESSAO
   /*MANTER*/)"));
    // Lines on paper whose mark is still to be stored stay held.
    QStringList ids;
    for (double id : manter)
        ids << Fmt("0", id);
    // With nothing to keep, the placeholder stays in the statement as a plain SQL comment, because
    // an empty NOT IN list would not be valid SQL. For ids 31 and 32 it becomes NOT IN (31,32).
    if (!ids.isEmpty())
        SubstituiTextoSQL(q, QStringLiteral("/*MANTER*/"),
                          QStringLiteral("AND ID_CARCACA_PESAGEM NOT IN (") + ids.join(QLatin1Char(',')) + QStringLiteral(")"));
    q.paramByName(QStringLiteral("ESTACAO_IMPRESSAO")).setAsString(estacao);
    q.paramByName(QStringLiteral("ID_LOTE_ABATE")).setValue(idLote);
    q.execSQL();
}

// Pushes forward the limit of what is still under this station's name: its unprinted lines, then
// the lot's totals. Rows another station has taken over no longer match and stay untouched. It has
// to run more often than PrazoReserva seconds, or the leases end in between.
void RenovaReservasEstacao(const QString &estacao, const QVariant &idLote)
{
    ExecutaReserva(QStringLiteral(R"(UPDATE /*PRG# 7184*/ DRAVO_PEC.CARCACA_PESAGEM
   SET VALIDADE_IMPRESSAO = SYSDATE + :PRAZO / 86400
 WHERE ID_LOTE_ABATE = :ID_LOTE_ABATE
   AND IMPRESSO = 0
   AND ESTACAO_IMPRESSAO = :ESTACAO_IMPRESSAO)"),
                   estacao, idLote);
    ExecutaReserva(QStringLiteral(R"(UPDATE /*PRG# 7184*/ DRAVO_PEC.LOTE_ABATE
   SET VALIDADE_TOTALIZACAO = SYSDATE + :PRAZO / 86400
 WHERE ID_LOTE_ABATE = :ID_LOTE_ABATE
   AND NVL(TOTALIZACAO_IMPRESSA, 0) = 0
   AND ESTACAO_TOTALIZACAO = :ESTACAO_TOTALIZACAO)"),
                   estacao, idLote);
}

// The same lease as for a carcass line, kept on the lot's row so that one station prints the
// totals. False means they are printed already or another station holds them.
bool ReservaTotalizacao(const QString &estacao, const QVariant &idLote)
{
    int linhas = 0;
    ExecutaReserva(QStringLiteral(R"(UPDATE /*PRG# 7184*/ DRAVO_PEC.LOTE_ABATE
   SET ESTACAO_TOTALIZACAO = :ESTACAO_TOTALIZACAO, VALIDADE_TOTALIZACAO = SYSDATE + :PRAZO / 86400
 WHERE ID_LOTE_ABATE = :ID_LOTE_ABATE
   AND NVL(TOTALIZACAO_IMPRESSA, 0) = 0
   AND (ESTACAO_TOTALIZACAO IS NULL OR ESTACAO_TOTALIZACAO = :ESTACAO_TOTALIZACAO
        OR NVL(VALIDADE_TOTALIZACAO, 0) < SYSDATE))"),
                   estacao, idLote, QVariant(), &linhas);
    return linhas == 1;
}

// Frees the totals for any station, but only while they are unprinted and under this station's
// name, so calling it without holding the lease changes nothing.
void LiberaTotalizacao(const QString &estacao, const QVariant &idLote)
{
    ExecutaReserva(QStringLiteral(R"(UPDATE /*PRG# 7184*/ DRAVO_PEC.LOTE_ABATE
   SET ESTACAO_TOTALIZACAO = NULL, VALIDADE_TOTALIZACAO = NULL
 WHERE ID_LOTE_ABATE = :ID_LOTE_ABATE
   AND NVL(TOTALIZACAO_IMPRESSA, 0) = 0
   AND ESTACAO_TOTALIZACAO = :ESTACAO_TOTALIZACAO)"),
                   estacao, idLote);
}

// Unlike the other statements it does not ask who holds the totals: a print the operator asked for
// is marked even when the lease was refused. Running it again stores the same values, so it can be
// postponed and repeated.
void MarcaTotalizacaoImpressa(const QString &estacao, const QVariant &idLote)
{
    ExecutaReserva(QStringLiteral(R"(UPDATE /*PRG# 7184*/ DRAVO_PEC.LOTE_ABATE
   SET TOTALIZACAO_IMPRESSA = 1, ESTACAO_TOTALIZACAO = :ESTACAO_TOTALIZACAO, VALIDADE_TOTALIZACAO = NULL
 WHERE ID_LOTE_ABATE = :ID_LOTE_ABATE)"),
                   estacao, idLote);
}

// Names what is owed for use inside a sentence: carcasses 0012 and 0015 plus the totals give "as
// linhas das carcaças 0012, 0015 e a totalização do lote". With nothing owed the text is empty.
QString TImpressaoPendente::Texto() const
{
    QStringList partes;
    if (!carcacas.isEmpty())
        partes << (carcacas.size() == 1 ? QStringLiteral("a linha da carcaça %1") : QStringLiteral("as linhas das carcaças %1"))
                      .arg(carcacas.join(QStringLiteral(", ")));
    if (totais)
        partes << QStringLiteral("a totalização do lote");
    return partes.join(QStringLiteral(" e "));
}

// Returns true when the lot may be closed: at once and without a question when nothing is owed,
// otherwise only on the operator's Yes.
bool ConfirmaImpressaoPendenteLote(const QVariant &idLote)
{
    const TImpressaoPendente p = TImpressaoPendente::Ler(idLote);
    if (p.vazia())
        return true;
    return ui::Dialogs::messageDlg(QStringLiteral("Ainda não saíram no romaneio deste lote %1. Para imprimi-las, responda "
                                                  "Não e abra a pesagem do lote: ao abrir, as linhas pendentes são "
                                                  "impressas; ao fechar, a totalização.\rDeseja encerrar o lote assim mesmo?")
                                       .arg(p.Texto()),
                                   ui::DialogType::Confirmation, ui::Button::Yes | ui::Button::No) == ui::Button::Yes;
}

// Reads what the lot's ticket still lacks. A line is owed once its weighing is complete: a first
// weight and either a second one or a species weighed in one piece ('U'). A carcass between its
// two bands is not listed.
TImpressaoPendente TImpressaoPendente::Ler(const QVariant &idLote)
{
    TImpressaoPendente p;
    db::Query q(NomeDataBase);
    q.setSql(QStringLiteral(R"(SELECT C.CARCACA1
  FROM DRAVO_PEC.CARCACA_PESAGEM C
  JOIN DRAVO_PEC.ESPECIE_GADO E ON E.ID_ESPECIE_GADO = C.ID_ESPECIE_GADO
 WHERE C.ID_LOTE_ABATE = :ID_LOTE_ABATE AND C.IMPRESSO = 0
   AND NVL(C.PESO1, 0) > 0 AND (NVL(C.PESO2, 0) > 0 OR E.PESAGEM = 'U')
 ORDER BY C.ID_CARCACA_PESAGEM)"));
    q.paramByName(QStringLiteral("ID_LOTE_ABATE")).setValue(idLote);
    q.open();
    for (q.first(); !q.eof(); q.next())
        p.carcacas << Fmt("0000", q.field(0).asFloat());
    db::Query t(NomeDataBase);
    t.setSql(QStringLiteral(R"(SELECT NVL(L.TOTALIZACAO_IMPRESSA, 0),
       (SELECT COUNT(*) FROM DRAVO_PEC.CARCACA_PESAGEM C WHERE C.ID_LOTE_ABATE = L.ID_LOTE_ABATE),
       (SELECT COUNT(*) FROM DRAVO_PEC.CARCACA_PESAGEM C
         WHERE C.ID_LOTE_ABATE = L.ID_LOTE_ABATE AND C.ESTACAO_IMPRESSAO IS NOT NULL)
  FROM DRAVO_PEC.LOTE_ABATE L
 WHERE L.ID_LOTE_ABATE = :ID_LOTE_ABATE)"));
    t.paramByName(QStringLiteral("ID_LOTE_ABATE")).setValue(idLote);
    t.open();
    // Only a lot whose ticket is printed line by line at a station owes it anything: with the
    // romaneio at the end, or with no station printing, no line is ever taken.
    if (t.isEmpty() || t.field(2).asInteger() == 0)
        return {};
    // A lot without carcasses owes no totals. With three carcasses, at least one of them taken by
    // a station, and the totals not yet marked, they are owed.
    p.totais = t.field(0).asInteger() == 0 && t.field(1).asInteger() > 0;
    return p;
}

// Puts at the end of the queue a database change that could not be made now, then tells whoever
// registered aoAdiarMarca. GravaMarcasPendentes works the queue off in the same order.
void TTicketPesagem::Adia(const TMarcaPendente &p)
{
    marcasPendentes.append(p);
    if (aoAdiarMarca)
        aoAdiarMarca();
}

// Records that a line is on paper. Older pending entries go first, and if they cannot be stored
// this mark joins the queue behind them. Database errors are kept in here because the line has
// been printed: passing one on would look like a failed print.
void TTicketPesagem::MarcaImpressa(double id)
{
    try {
        if (marcasPendentes.isEmpty() || GravaMarcasPendentes()) {
            updt_impresso_carcaca(imprimir, cab.idLote, id);
            return;
        }
    } catch (const std::exception &erro) {
        qCWarning(lcPesagem).noquote() << "linha da carcaça" << id << "impressa; marca de impressão adiada:" << erro.what();
    }
    Adia({cab.idLote, id});
}

bool TTicketPesagem::Reserva(double id)
{
    if (!ReservaLinhaCarcaca(estacao, cab.idLote, id))
        return false;
    // Remembers what this run has taken. ImprimeAnteriores uses it to tell a line of its own from
    // one left under the same station name by an earlier run, which may already be on paper.
    reservadas.insert(id);
    // Taken again: a give-back still owed from an earlier failure no longer applies.
    marcasPendentes.removeIf([&](const TMarcaPendente &m) {
        return m.tipo == TPendencia::Devolucao && m.id == id && m.idLote == cab.idLote;
    });
    return true;
}

// Called while a print error is on its way to the operator, so a database error must not replace
// it. The id stays in `reservadas`: if the give-back has to wait, the next attempt still knows the
// line as this run's and prints no repeat warning.
void TTicketPesagem::DevolveLinha(double id) noexcept
{
    // The port's failure is what the operator reads; a busy database leaves the give-back owed.
    try {
        LiberaLinhaCarcaca(estacao, cab.idLote, id);
    } catch (const std::exception &erro) {
        qCWarning(lcPesagem).noquote() << "linha da carcaça" << id << "não impressa; devolução adiada:" << erro.what();
        Adia({cab.idLote, id, TPendencia::Devolucao});
    }
}

// Works off the queue from the front and returns true once it is empty. An entry leaves only after
// its statement has succeeded; the first failure stops the run and returns false, with that entry
// still in front for the next attempt.
bool TTicketPesagem::GravaMarcasPendentes(bool espera)
{
    if (marcasPendentes.isEmpty())
        return true;
    db::Database &base = db::Database::byName(NomeDataBase);
    if (!espera)
        base.setLockWait(0);
    // The lock wait belongs to the shared database object, so the guard puts it back on every way
    // out, the early return after a failure included.
    auto volta = qScopeGuard([&] {
        if (!espera)
            base.setLockWait(-1);
    });
    while (!marcasPendentes.isEmpty()) {
        const TMarcaPendente m = marcasPendentes.constFirst();
        try {
            switch (m.tipo) {
            case TPendencia::Marca:
                updt_impresso_carcaca(imprimir, m.idLote, m.id);
                break;
            case TPendencia::Devolucao:
                LiberaLinhaCarcaca(estacao, m.idLote, m.id);
                break;
            // The lines to keep are gathered now and not when the entry was queued, because marks
            // may have been queued since. With this entry for lot 7 in front and a mark for
            // carcass 31 of lot 7 behind it, 31 is on paper and stays held.
            case TPendencia::DevolucaoLote: {
                QList<double> naoMarcadas;
                for (const TMarcaPendente &o : std::as_const(marcasPendentes))
                    if (o.tipo == TPendencia::Marca && o.idLote == m.idLote)
                        naoMarcadas << o.id;
                LiberaLinhasEstacao(estacao, m.idLote, naoMarcadas);
                break;
            }
            case TPendencia::Totais:
                MarcaTotalizacaoImpressa(estacao, m.idLote);
                break;
            case TPendencia::DevolucaoTotais:
                LiberaTotalizacao(estacao, m.idLote);
                break;
            }
        } catch (const std::exception &erro) {
            qCWarning(lcPesagem).noquote() << "pendência de impressão da carcaça" << m.id << "ainda adiada:" << erro.what();
            return false;
        }
        marcasPendentes.removeFirst();
    }
    return true;
}

// Hands the current lot's lines back when the station is done with it. Marks are stored first;
// those that still cannot be are kept out of the release, or another station would print lines
// that are on paper. If the release fails, it is queued for the whole lot, with 0 as the carcass
// id.
void TTicketPesagem::DevolveLinhas()
{
    try {
        GravaMarcasPendentes();
        QList<double> naoMarcadas;
        for (const TMarcaPendente &m : std::as_const(marcasPendentes))
            if (m.tipo == TPendencia::Marca && m.idLote == cab.idLote)
                naoMarcadas << m.id;
        LiberaLinhasEstacao(estacao, cab.idLote, naoMarcadas);
    } catch (const std::exception &erro) {
        qCWarning(lcPesagem).noquote() << "linhas do lote" << cab.idLote.toString() << "devolvidas mais tarde:" << erro.what();
        Adia({cab.idLote, 0, TPendencia::DevolucaoLote});
    }
}

// Tells whether a line is on paper although the database still shows it as unprinted. Without this
// test ImprimeAnteriores would print it a second time.
bool TTicketPesagem::MarcaPendente(double id) const
{
    return std::any_of(marcasPendentes.cbegin(), marcasPendentes.cend(),
                       [id](const TMarcaPendente &m) { return m.tipo == TPendencia::Marca && m.id == id; });
}

// Renews the current lot and each other lot with entries in the queue, once per lot. Lines printed
// but not yet marked depend on it: were their lease to end, another station could take and repeat
// them.
void TTicketPesagem::RenovaReservas()
{
    QList<QVariant> lotes{cab.idLote};
    for (const TMarcaPendente &m : std::as_const(marcasPendentes))
        if (!lotes.contains(m.idLote))
            lotes << m.idLote;
    for (const QVariant &lote : std::as_const(lotes))
        if (!lote.isNull())
            RenovaReservasEstacao(estacao, lote);
}

// Prints the lot's totals through `imprime` under the lease and returns whether they were printed.
// `pedido`, a print the operator asked for, goes ahead even when the lease is refused.
bool TTicketPesagem::ImprimeTotaisLote(bool pedido, const std::function<void()> &imprime)
{
    // A copy, so that the lease, the give-back and the mark concern the same lot whatever
    // `imprime` does to the header data.
    const QVariant lote = cab.idLote;
    if (!ReservaTotalizacao(estacao, lote) && !pedido)
        return false; // on paper already, or being printed by another station
    try {
        imprime();
    } catch (...) {
        // Nothing counts as printed, so the lease is given back, or the give-back is queued, and
        // the print error goes on to the caller.
        try {
            LiberaTotalizacao(estacao, lote);
        } catch (const std::exception &erro) {
            qCWarning(lcPesagem).noquote() << "totalização do lote" << lote.toString() << "não impressa; devolução adiada:" << erro.what();
            Adia({lote, 0, TPendencia::DevolucaoTotais});
        }
        throw;
    }
    // The totals are on paper by now, so a failure to store the mark is queued and not reported as
    // a failed print.
    try {
        MarcaTotalizacaoImpressa(estacao, lote);
    } catch (const std::exception &erro) {
        qCWarning(lcPesagem).noquote() << "totalização do lote" << lote.toString() << "impressa; marca adiada:" << erro.what();
        Adia({lote, 0, TPendencia::Totais});
    }
    return true;
}

// Looks for a carcass that another station is still weighing (no second weight and not a
// single-piece species) or still printing under a running lease. An empty result lets the totals
// go ahead; otherwise the text names the first such carcass by number. A carcass whose species is
// missing counts as weighed in two bands.
QString TotaisAguardamOutraEstacao(const QString &estacao, const QVariant &idLote)
{
    db::Query q(NomeDataBase);
    q.setSql(QStringLiteral(R"(SELECT C.CARCACA1, C.NOME_TERMINAL, C.ESTACAO_IMPRESSAO,
       CASE WHEN NVL(C.PESO2, 0) = 0 AND NVL(E.PESAGEM, 'B') <> 'U' THEN 1 ELSE 0 END PESANDO
  FROM DRAVO_PEC.CARCACA_PESAGEM C
  LEFT JOIN DRAVO_PEC.ESPECIE_GADO E ON E.ID_ESPECIE_GADO = C.ID_ESPECIE_GADO
 WHERE C.ID_LOTE_ABATE = :ID_LOTE_ABATE
   AND NVL(C.PESO1, 0) > 0
   AND ((NVL(C.PESO2, 0) = 0 AND NVL(E.PESAGEM, 'B') <> 'U' AND UPPER(C.NOME_TERMINAL) <> UPPER(:ESTACAO))
     OR (C.IMPRESSO = 0 AND UPPER(C.ESTACAO_IMPRESSAO) <> UPPER(:ESTACAO) AND NVL(C.VALIDADE_IMPRESSAO, 0) >= SYSDATE))
 ORDER BY C.CARCACA1)"));
    q.paramByName(QStringLiteral("ID_LOTE_ABATE")).setValue(idLote);
    q.paramByName(QStringLiteral("ESTACAO")).setAsString(estacao);
    q.open();
    if (q.isEmpty())
        return QString();
    const bool pesando = q.fieldByName(QStringLiteral("PESANDO")).asInteger() == 1;
    const QString outra = S(q, pesando ? "NOME_TERMINAL" : "ESTACAO_IMPRESSAO");
    return QStringLiteral("A carcaça %1 deste lote ainda está sendo %2 na estação %3: a totalização do lote não foi "
                          "impressa, para não sair sem ela. Totalize o lote quando a outra estação terminar; ao mudar "
                          "de lote, a estação que terminar o lote imprime a totalização.")
        .arg(Fmt("0000", q.fieldByName(QStringLiteral("CARCACA1")).asFloat()),
             pesando ? QStringLiteral("pesada") : QStringLiteral("impressa"), outra);
}

// Prints the finished lines of the lot that are not on paper yet and returns how many whole
// carcasses it printed; a completed half line is not among them. `numero` limits the list to the
// carcasses before it: 5 allows at most four lines, infinity sets no limit. `atual` is the carcass
// to leave out.
int TTicketPesagem::ImprimeAnteriores(double numero, double atual)
{
    GravaMarcasPendentes();
    if (cabecalhoDevido)
        ImprimeCabecalhoPesagem();
    // A carcass still being weighed (here or at another station) waits for its last band; one
    // another station holds is that station's to print.
    db::Query ids(NomeDataBase);
    ids.setSql(QStringLiteral(R"(select c.id_carcaca_pesagem, c.estacao_impressao from dravo_pec.carcaca_pesagem c
  join dravo_pec.especie_gado e on e.id_especie_gado = c.id_especie_gado
 where c.id_lote_abate = :id_lote_abate and c.impresso = 0 and c.id_carcaca_pesagem <> :atual
   and nvl(c.peso1, 0) > 0 and (nvl(c.peso2, 0) > 0 or e.pesagem = 'U')
   and (c.estacao_impressao is null or c.estacao_impressao = :estacao or nvl(c.validade_impressao, 0) < sysdate)
 order by c.id_carcaca_pesagem)"));
    ids.paramByName(QStringLiteral("id_lote_abate")).setValue(cab.idLote);
    ids.paramByName(QStringLiteral("atual")).setAsFloat(atual);
    ids.paramByName(QStringLiteral("estacao")).setAsString(estacao);
    ids.open();
    QStringList lista;
    // Lines another station held and let lapse (it stopped): it may have printed them first.
    QHash<double, QString> retomadas;
    for (ids.first(); !ids.eof() && lista.size() < numero - 1; ids.next()) {
        const double id = ids.field(0).asFloat();
        if (MarcaPendente(id))
            continue;
        lista << Fmt("0", id);
        // A name on the row means someone took the line and never marked it. Unless this run took
        // it, it may be on paper, so it is remembered for the warning. That includes this
        // station's own name from before a restart.
        const QString dono = ids.field(1).asString();
        if (!dono.isEmpty() && !(dono == estacao && reservadas.contains(id)))
            retomadas.insert(id, dono);
    }
    // Nothing left unprinted: no list (an empty IN list is not SQL).
    if (lista.isEmpty())
        return 0;
    db::Query q(NomeDataBase);
    q.setSql(QString::fromUtf8(kPrincipalAnteriores));
    SubstituiTextoSQL(q, QStringLiteral("/*FILTRO*/"),
                      QStringLiteral("AND C.ID_CARCACA_PESAGEM IN (") + lista.join(QLatin1Char(',')) + QStringLiteral(")"));
    q.paramByName(QStringLiteral("ID_LOTE_ABATE")).setValue(cab.idLote);
    q.open();
    QList<TCarcacaTicket> linhas;
    for (q.first(); !q.eof(); q.next())
        linhas << TCarcacaTicket::De(q);
    // The half line at the end of the paper is completed before anything else goes there.
    std::stable_partition(linhas.begin(), linhas.end(), [this](const TCarcacaTicket &c) { return MeiaLinhaNoPapel(c.id); });
    int inteiras = 0;
    for (const TCarcacaTicket &c : std::as_const(linhas)) {
        // The list was read earlier, so the lease is taken again right before printing; this is
        // the check that decides which station prints the line.
        if (!Reserva(c.id))
            continue; // another station took it meanwhile
        try {
            if (retomadas.contains(c.id)) {
                // A repeat must show as one on the paper.
                Trecho aviso(ArqPrn, !reimpressao && !ArqPrn.Aberto());
                if (ArqPrn.LinhaAberta())
                    ArqPrn.Escreve(FIM);
                Linha(QStringLiteral("LINHA RETOMADA DA ESTACAO %1 (PODE SER REPETIDA):").arg(retomadas.value(c.id)));
                aviso.Fecha();
            }
            Trecho t(ArqPrn, !reimpressao && !ArqPrn.Aberto());
            if (MeiaLinhaNoPapel(c.id)) {
                if (!c.Unica())
                    ImprimePesosCarcaca2(c, true);
            } else if (linhasInteiras) {
                // Another station may write between two sends: each line is a row of its own.
                if (ArqPrn.LinhaAberta())
                    ArqPrn.Escreve(FIM);
                // The row was closed above if it was open; 1 keeps the pair layout from feeding
                // another one.
                BandaTicket = 1;
                ImprimePesosCarcaca1(c, true);
                if (!c.Unica())
                    ImprimePesosCarcaca2(c, true);
                // The pair form and a single-piece line do not end their row themselves, so the
                // feed is written here and counted.
                if (Pares(true) || c.Unica()) {
                    ArqPrn.Escreve(FIM);
                    ++qde_linha;
                }
                ++inteiras;
            } else {
                // A fresh row for the first; in pairs, two carcasses to a row.
                if (Pares(true))
                    BandaTicket = inteiras == 0 ? (ArqPrn.LinhaAberta() ? 2 : 1) : (inteiras % 2 == 0 ? 2 : 1);
                else if (inteiras == 0 && ArqPrn.LinhaAberta())
                    ArqPrn.Escreve(FIM);
                // In LAYOUT_A, with the paper in the middle of a row, the first carcass gets
                // BandaTicket 2 and starts a new row, the second gets 1 and goes beside it, the
                // third gets 2 again.
                ImprimePesosCarcaca1(c, true);
                if (!c.Unica())
                    ImprimePesosCarcaca2(c, true);
                ++inteiras;
            }
            t.Fecha();
        } catch (...) {
            // Just this line is given back and the catch-up stops. The lines before it were sent
            // and marked one by one, so the next call goes on from here.
            DevolveLinha(c.id);
            throw;
        }
        if (meiaLinha == c.id)
            meiaLinha = 0;
        // Outside the try on purpose of order: once the line is sent, it must not be given back.
        MarcaImpressa(c.id);
    }
    return inteiras;
}

// Prints the first half of a carcass as soon as band 1 is weighed, after catching up with older
// lines. The line remains unprinted in the database, held by the lease, until ImprimeBanda2
// completes it.
void TTicketPesagem::ImprimeBanda1(const TCarcacaTicket &c)
{
    if (linhasInteiras) {
        // What is owed; a carcass weighed in one band is whole already.
        ImprimeAnteriores(std::numeric_limits<double>::infinity(), c.Unica() ? -1 : c.id);
        return;
    }
    // Saved first because ImprimeAnteriores changes BandaTicket for its own rows.
    const int par = BandaTicket; // as the band's save advanced it
    const int inteiras = ImprimeAnteriores(c.numero1, c.id);
    // Asked after the catch-up, which may have completed the half line or printed below it.
    const bool meiaSolta = MeiaLinhaNoPapel();
    if (!Reserva(c.id))
        return; // its line is another station's
    // After a catch-up of three in LAYOUT_A the third stands alone and this carcass goes beside it
    // (1); after two the row is full and a new one starts (2). LAYOUT_K ends each catch-up line,
    // so there the row is already free (1).
    if (Pares(false)) {
        if (inteiras > 0)
            // After a catch-up: beside its last carcass when that one is alone on its row.
            BandaTicket = Pares(true) && inteiras % 2 == 1 ? 1 : (ArqPrn.LinhaAberta() ? 2 : 1);
        else
            // A half line left at the end of the paper stays alone on its row.
            BandaTicket = meiaSolta ? 2 : par;
    }
    try {
        Trecho t(ArqPrn, !reimpressao && !ArqPrn.Aberto());
        if (!Pares(false) && ArqPrn.LinhaAberta())
            ArqPrn.Escreve(FIM);
        ImprimePesosCarcaca1(c);
        t.Fecha();
    } catch (...) {
        DevolveLinha(c.id);
        throw;
    }
    // Noted only after the send succeeded. The send count is kept with the id because any later
    // send puts other text after this half line.
    meiaLinha = c.id;
    meiaLinhaEnvio = ArqPrn.Envios();
}

// Completes the carcass once band 2 is saved: the second half goes beside the first if that still
// ends the paper; otherwise the catch-up prints the whole line, which it finds through the weights
// stored in the database.
void TTicketPesagem::ImprimeBanda2(const TCarcacaTicket &c)
{
    if (linhasInteiras) {
        // Its whole line with what else is owed, in carcass order.
        ImprimeAnteriores(std::numeric_limits<double>::infinity(), -1);
        return;
    }
    // Its band-1 part ends the paper and the line is still this station's: complete it.
    if (MeiaLinhaNoPapel(c.id) && Reserva(c.id)) {
        try {
            ImprimePesosCarcaca2(c);
        } catch (...) {
            DevolveLinha(c.id);
            throw;
        }
        // Cleared before the mark, so no later call takes the finished line for a half one.
        meiaLinha = 0;
        MarcaImpressa(c.id);
        return;
    }
    // Reached when the half line no longer ends the paper or the lease was lost; in the second
    // case the catch-up leaves the line to its new holder.
    const int inteiras = ImprimeAnteriores(std::numeric_limits<double>::infinity());
    // The next carcass beside the last one printed when that one is alone on its row.
    if (inteiras > 0 && Pares(false))
        BandaTicket = Pares(true) && inteiras % 2 == 1 ? 2 : 1;
}
