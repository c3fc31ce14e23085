// The weighing ticket on character printers: the lot header, the carcass lines of each band,
// the lot totalisation, and the tape ticket with the slaughter extract of "LAYOUT_F"; and the
// romaneio: the reprint of "&Imprimir Romaneio", the graphic and text romaneios, and the thread
// that hands that action to the form at the end of a lot.
//
// The ticket owns the state its lines share (line count, pair counter, the id range of the
// totals, the reprint flag); the weighing form holds one ticket for its life and changes that
// state through the named operations below.
#pragma once

#include "labels/RDprint.h"

#include <QDateTime>
#include <QImage>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>

class QObject;
class TImprimeRomaneio;
namespace db {
class DataSet;
}

// A printer port written as a text file: what is written between Abre and Fecha reaches the
// port at Fecha, in one piece (one spooler job; a file port accumulates). Texts go out in
// the workstation's ANSI code page.
class TCanalImpressora {
public:
    void Atribui(const QString &porta) { m_porta = porta; }
    QString Porta() const { return m_porta; }
    void Abre();
    bool Aberto() const { return m_aberto; }
    void Escreve(const QString &texto);
    // Sends what was written; a port that does not take it throws with the port's name.
    void Fecha();
    // Fecha for the way out of a failed routine: what was written still goes, errors are dropped.
    void FechaSemErro() noexcept;
    // The paper as this channel left it: its last row not ended (also before anything was sent,
    // since another run may have left one), and how many sends reached the port.
    bool LinhaAberta() const { return m_linhaAberta; }
    int Envios() const { return m_envios; }

private:
    QString m_porta;
    QString m_texto;
    bool m_aberto = false;
    bool m_linhaAberta = true;
    int m_envios = 0;
};

// The lot as the ticket header prints it.
struct TCabecalhoLote {
    QVariant idLote;
    QString numeroLote, pecuarista, propriedade, cidade, uf, cabecas, especie, destino, observacoes, empresa,
        sequencia, linhaProducao;
    double dataInicio = 0; // days since 1899-12-30, date and time; 0: none
    // The header of lot `idLote` (`linhaProducao`: the production line's description).
    static TCabecalhoLote Ler(const QVariant &idLote, const QString &linhaProducao = QString());
};

// One carcass row of the weighing queries ("Número Carcaça1", "Peso", ...).
struct TCarcacaTicket {
    double id = 0, numero1 = 0, numero2 = 0, peso1 = 0, peso2 = 0, total = 0;
    QString especie, pesagemUnica, tipificacao, qualidade, classificacao;
    QVariant idTipificacao;
    static TCarcacaTicket De(db::DataSet &q);
    bool Unica() const { return pesagemUnica == QLatin1String("U"); }
};

// Marks a carcass's ticket line printed (`impresso`: the user's IMPRIMIR_PESAGEM_CARCACA), in
// a statement of its own once the line is on paper.
void updt_impresso_carcaca(int impresso, const QVariant &idLote, const QVariant &idCarcaca);

// Who prints a carcass's line: a workstation takes the line (ESTACAO_IMPRESSAO) before it prints
// any part of it, in one conditional statement that only one station can win, and gives it back
// when the port fails, so that another station's catch-up prints it. Nothing is held while the
// port is written. A hold lasts PrazoReserva seconds (VALIDADE_IMPRESSAO) unless its station
// renews it: the hold of a station that stopped lapses and another station takes the line over.
// `estacao`: the workstation's name.
inline constexpr int PrazoReserva = 60;
bool ReservaLinhaCarcaca(const QString &estacao, const QVariant &idLote, double idCarcaca);
void LiberaLinhaCarcaca(const QString &estacao, const QVariant &idLote, double idCarcaca);
// Every line of the lot the workstation still holds unprinted (its earlier run's, when it was
// stopped between taking a line and marking it): its lease ends at once.
void LiberaLinhasEstacao(const QString &estacao, const QVariant &idLote, const QList<double> &manter = {});
// The workstation's holds in the lot (lines and totals) last PrazoReserva seconds more.
void RenovaReservasEstacao(const QString &estacao, const QVariant &idLote);
// Why the lot's totals cannot be printed at this workstation yet: a carcass of the lot another
// workstation is still weighing (band 2 missing) or still holds the line of. Empty when nothing
// is owed elsewhere.
QString TotaisAguardamOutraEstacao(const QString &estacao, const QVariant &idLote);

// The lot's totals are printed once: the station that prints them on its own (the end of the
// lot) takes them first (ESTACAO_TOTALIZACAO, under the same lease as a line) and marks them
// printed (TOTALIZACAO_IMPRESSA) once on paper; a station that finds them taken or printed
// prints nothing. Asked for by the operator, they print again and are marked.
bool ReservaTotalizacao(const QString &estacao, const QVariant &idLote);
void LiberaTotalizacao(const QString &estacao, const QVariant &idLote);
void MarcaTotalizacaoImpressa(const QString &estacao, const QVariant &idLote);

// Before a lot is closed: what its ticket still lacks, told to the operator, who may keep the
// lot open to print it (the weighing of the lot prints owed lines when it opens and its totals
// when it closes). True when the lot may be closed.
bool ConfirmaImpressaoPendenteLote(const QVariant &idLote);

// What the lot still owes the paper, for the operator who finishes or closes it: the carcass
// numbers whose line is not printed, and whether its totals are not. Empty when nothing, and for
// a lot whose ticket no station prints line by line.
struct TImpressaoPendente {
    QStringList carcacas;
    bool totais = false;
    bool vazia() const { return carcacas.isEmpty() && !totais; }
    // "... carcaças 0001, 0003 e a totalização do lote ..."
    QString Texto() const;
    static TImpressaoPendente Ler(const QVariant &idLote);
};

// The lot's totals between two carcass ids (species 0: all), as the tickets and the graphic
// romaneio print them.
struct TTotaisLote {
    double total = 0, cabecas = 0, media = 0, arroba = 0, pecas = 0;
    static TTotaisLote Ler(const QVariant &lote, const QVariant &especie, double primeira, double ultima);
};
struct TLinhaTotal {
    QVariant id;
    QString descricao;
    double quantidade = 0, peso = 0, media = 0;
};
enum class TTabelaTotal { Especie, Classificacao, Tipificacao, Qualidade };
// The rows of one table of the species totals (Especie: the species of the range, `especie`
// unused).
QList<TLinhaTotal> TotalPor(TTabelaTotal tabela, const QVariant &lote, const QVariant &especie, double primeira,
                            double ultima);

class TTicketPesagem {
public:
    TTicketPesagem();
    // A romaneio thread still running is asked to stop, and waited for.
    ~TTicketPesagem();
    TTicketPesagem(const TTicketPesagem &) = delete;
    TTicketPesagem &operator=(const TTicketPesagem &) = delete;

    // The ticket's state. The print routines keep it; the form changes it through the
    // operations that follow.
    int qde_linha = 0;        // lines on the current page
    int BandaTicket = 1;      // the pair counter (1 or 2): "LAYOUT_A"/"LAYOUT_K" start a line at 2
    int imprime_total = 0;    // 1: the totals print their overall-pieces line
    bool totalizou_lote = true; // the lot's totals are on paper (read by the form's close)
    double primeira_cabeca = 0, ultima_cabeca = 0; // the id range of the totals
    int reimpressao = 0;      // "&Imprimir Romaneio" under way: it opens and closes the port

    // The form is shown: no reprint under way, no totals owed.
    void MostraFormulario()
    {
        reimpressao = 0;
        totalizou_lote = true;
    }
    // Weighing opens: the lot owes its totals, and the ticket starts a page.
    void AbrePesagem()
    {
        imprime_total = 1;
        totalizou_lote = false;
    }
    void ComecaPagina() { qde_linha = 0; }
    // The pair counter back at 1 (the form shown, a reprint or an extract starts), and
    // advanced for each carcass (a band 1 saved, a carcass reprinted).
    void ReiniciaPar() { BandaTicket = 1; }
    void AvancaPar() { BandaTicket = BandaTicket == 1 ? 2 : 1; }
    // The range of the totals starts at carcass `id` (weighing opens), or ends at the carcass
    // just saved.
    void ComecaEm(double id) { primeira_cabeca = id; }
    void CarcacaGravada(double id) { ultima_cabeca = id; }

    // Read at every print.
    QString layout;        // layout_pesagem
    int imprimir = 0;      // IMPRIMIR_PESAGEM_CARCACA of the user
    int romaneioFinal = 0; // IMPRIME_ROMANEIO_FINAL
    bool subtotalizar = false; // "Subtotalizar a cada" ticked: no form feed after the totals
    TCabecalhoLote cab;
    QString usuario;       // the database user
    int sequencia_unica = 0;

    QString portaImpressora;   // the ticket port, found when weighing opens
    TCanalImpressora ArqPrn;   // the ticket port
    TCanalImpressora ArqConf;  // "LPT1", the tape
    TCanalImpressora ArqConf2; // "LPT2", the slaughter extract

    void ImprimeCabecalho();
    // `anterior`: a catch-up row (only "LAYOUT_A" pairs them, only "LAYOUT_B" describes).
    void ImprimePesosCarcaca1(const TCarcacaTicket &c, bool anterior = false);
    void ImprimePesosCarcaca2(const TCarcacaTicket &c, bool anterior = false);
    // What the paper still owes, in order: the weighing's header when it did not print, then
    // the lot's weighed carcasses whose line is not on paper (IMPRESSO = 0, every band
    // weighed, held by no other workstation; at most numero - 1 of them, carcass `atual` left
    // for its own line). Each line is taken before it prints and marked IMPRESSO once written;
    // the half line this station left at the end of the paper is completed first, the others
    // start on a fresh row (two to a row in "LAYOUT_A"). A port that fails gives its line back
    // and stops here, the rest waits for the next time. Returns the whole lines printed.
    int ImprimeAnteriores(double numero, double atual = 0);
    // The weighing's header, owed to the paper until it prints.
    void ImprimeCabecalhoPesagem();
    // The band-1 part of the carcass being weighed, after what is owed, on a fresh row when the
    // paper ends with a half line that will not be completed (a reversed band).
    void ImprimeBanda1(const TCarcacaTicket &c);
    // Its band-2 part, which completes the line and marks it while this station still holds
    // it; when its band-1 part is not the end of the paper, the whole line comes with what is
    // owed.
    void ImprimeBanda2(const TCarcacaTicket &c);
    bool cabecalhoDevido = false; // the header failed: the next lines print it first
    double meiaLinha = 0;         // the carcass whose band-1 part is on paper without its band 2
    int meiaLinhaEnvio = 0;       // the port's send that put it there
    QString estacao;              // the workstation, as it holds carcass lines
    // The paper is other workstations' too: no half line is left on it, each carcass's line
    // goes whole, on a row of its own, once its last band is weighed.
    bool linhasInteiras = false;
    // The half line of `id` (any carcass: 0) is still the end of the paper.
    bool MeiaLinhaNoPapel(double id = 0) const
    {
        return meiaLinha != 0 && (id == 0 || meiaLinha == id) && meiaLinhaEnvio == ArqPrn.Envios();
    }

    // A line is on paper once written: when its IMPRESSO mark cannot be stored (the database
    // busy), the mark waits here and is stored again before the next print and by `aoAdiarMarca`'s
    // retry; meanwhile no catch-up prints the line again and no hold on it is given back. A hold
    // the station could not give back after a failed print (the database busy too) waits here
    // the same way, and so does the totals' mark.
    enum class TPendencia { Marca, Devolucao, DevolucaoLote, Totais, DevolucaoTotais };
    struct TMarcaPendente {
        QVariant idLote;
        double id;
        TPendencia tipo = TPendencia::Marca;
    };
    QList<TMarcaPendente> marcasPendentes;
    // The lines this run took: a line held under this station's name that it did not take was
    // held by an earlier run, which may have printed it.
    QSet<double> reservadas;
    std::function<void()> aoAdiarMarca;
    // Stores what waits; false while some of it still cannot be stored. `espera`: the write
    // waits for the lock as any write does; without it, a database held by another station
    // fails at once (a retry from the window's timer never freezes the window).
    bool GravaMarcasPendentes(bool espera = true);
    // The lot's lines this station took and never marked (it was stopped in between) go back to
    // the lot; those on paper whose mark still waits stay held. A busy database leaves the
    // give-back owed.
    void DevolveLinhas();
    bool MarcaPendente(double id) const;
    // The station's holds in its lot and in the lots of what still waits last longer.
    void RenovaReservas();
    // The lot's totals at the end of the lot, unless printed or being printed elsewhere
    // (`pedido`: the operator asked for them: they print in any case). False when not printed
    // here.
    bool ImprimeTotaisLote(bool pedido, const std::function<void()> &imprime);

    void SubTotal(bool Total_geral);
    void ImprimeTotalizacao();
    void QuebraPaginaTicket();
    // primeira_cabeca / ultima_cabeca := the lot's lowest and highest carcass id (of the
    // header's lot, or of `lote`).
    void PegaTotal();
    void PegaTotal(const QVariant &lote);

    // The tape ("LAYOUT_F").
    void ImprimeCabecalhoFita1(double agora);
    void ImprimeCabecalhoLoteFita1();
    void ImprimePesosCarcaca1Fita1(const TCarcacaTicket &c);
    void ImprimePesosCarcaca2Fita1(const TCarcacaTicket &c);
    void ImprimeSubTotalFita1();
    void ImprimeRomaneioFita2();

    // ---- The romaneio ("&Imprimir Romaneio").
    // The action runs between IniciaReimpressao and FechaReimpressao (AbandonaReimpressao when
    // it fails): the print routines write into the port it opened, which Fecha sends.
    void IniciaReimpressao() { reimpressao = 1; }
    void FechaReimpressao(bool novoCabecalho);
    void AbandonaReimpressao() noexcept;
    // The reprint of the last carcasses, the rows of `principal` (its first row starts the
    // totals' range): the pair counter at 1, the port opened with the header for a printing
    // user, each carcass's line, and the lot's totals when the romaneio prints at the end of
    // the lot. True when its header started a new ticket.
    bool ReimprimeLinhas(db::DataSet &principal);
    // The graphic romaneio of "LAYOUT_A" over the carcass rows of `principal`, with the lot's
    // totals and the company logo (read once).
    void ImprimeRomaneioLayoutA(db::DataSet &principal);
    // The lot romaneio of "LAYOUT_J" as the operator's text file.
    void ImprimeRomaneioTexto(double idLote);
    // Hands `acao` to the thread of `destino`, queued behind the handler running now, from a
    // thread of its own; a thread still running from before is asked to stop first.
    void IniciaRomaneio(QObject *destino, std::function<void()> acao);

    // The SIGLA of a typification; empty when it has no row or its SIGLA is "N". `descricao`
    // receives the description under the same rule.
    static QString Sigla(const QVariant &idTipificacao, QString *descricao = nullptr);

private:
    QString NumeroCarcaca(const TCarcacaTicket &c, double numero, int n);
    void Linha(const QString &texto);      // text, line end, one more line
    void Conferida(const QString &texto);  // text, line end, one more line, page check
    bool Pares(bool anterior) const;
    void Fita1(const QString &texto);
    TTotaisLote Totalizacao(const QVariant &especie) const;
    QString Separador() const;
    void MarcaImpressa(double id);
    void Adia(const TMarcaPendente &p);
    bool Reserva(double id);
    void DevolveLinha(double id) noexcept;

    TRDprint RDprint1;            // the lot romaneio's text report
    QImage LogoRomaneio;          // the company logo, read once per ticket
    bool LogoRomaneioLido = false;
    std::unique_ptr<TImprimeRomaneio> ThreadRomaneio;
};
