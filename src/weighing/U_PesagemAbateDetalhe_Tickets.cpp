// The weighing form's side of its ticket (TTicketPesagem): the header when weighing opens, the
// lines of each saved band, the lot totalisation, the tape of "LAYOUT_F", and "&Imprimir
// Romaneio" with its layouts (the text ticket again, the graphic romaneio, the lot romaneio as
// text, the slaughter extract). The form reads the switches and its queries; the ticket prints.
//
// Everything here runs after the band's commit or outside any save: no write transaction is
// open while a printer port is written.

#include "U_PesagemAbateDetalhe.h"
#include "U_PesagemAbateDetalhe_p.h"
#include "framework/U_DataModule_Library.h"

#include "U_PesagemAbate.h"
#include "U_PesagemAbateDetalheParametro.h"

#include "framework/U_FuncoesBanco.h"
#include "framework/U_Log.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/io/WindowsNames.h"
#include "platform/rtl/Numbers.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Guard.h"

#include <QCheckBox>
#include <QScopeGuard>
#include <QComboBox>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>

#include <limits>
#include <stdexcept>

void TF_PesagemAbateDetalhe::CriarMarcasPendentes()
{
    // A printed line whose mark the busy database refused is marked again every few seconds
    // (another station's totals wait for it), never inside a band's transaction, and without
    // waiting for a database another station holds: the window never freezes for it.
    auto livre = [this] { return !d->gravacao.transacaoAberta() && !db::Database::byName(NomeDataBase).inTransaction(); };
    auto *marcas = new QTimer(this);
    marcas->setInterval(3000);
    ui::connectGuarded(marcas, &QTimer::timeout, this, [this, marcas, livre] {
        if (livre() && d->Ticket.GravaMarcasPendentes(false))
            marcas->stop();
    });
    d->Ticket.aoAdiarMarca = [marcas] { marcas->start(); };
    // The station's holds are renewed while it runs: those of a station that stopped lapse and
    // another station prints their lines.
    auto *reservas = new QTimer(this);
    reservas->setInterval(PrazoReserva * 1000 / 4);
    ui::connectGuarded(reservas, &QTimer::timeout, this, [this, livre] {
        if (!livre() || d->Ticket.estacao.isEmpty())
            return;
        db::Database &base = db::Database::byName(NomeDataBase);
        base.setLockWait(0);
        auto volta = qScopeGuard([&base] { base.setLockWait(-1); });
        try {
            d->Ticket.RenovaReservas();
        } catch (const std::exception &erro) {
            qCWarning(lcPesagem).noquote() << "reservas de impressão renovadas na próxima vez:" << erro.what();
        }
    });
    reservas->start();
}

void TF_PesagemAbateDetalhe::GravaPendenciasImpressao()
{
    TTicketPesagem &t = d->Ticket;
    for (;;) {
        // Longer than one write's wait: the station is going.
        for (int i = 0; i < 5 && !t.GravaMarcasPendentes(); ++i) {
        }
        if (t.marcasPendentes.isEmpty())
            return;
        if (ui::Dialogs::messageDlg(
                QStringLiteral("O banco de dados está em uso por outra estação: esta estação ainda não gravou as marcas das "
                               "linhas que já imprimiu no romaneio. Se sair sem gravá-las, outra estação imprimirá essas "
                               "linhas de novo, marcadas como retomadas.\rDeseja tentar novamente?"),
                ui::DialogType::Warning, ui::Button::Yes | ui::Button::No) != ui::Button::Yes)
            return;
    }
}

TTicketPesagem &TF_PesagemAbateDetalhe::PreparaTicket()
{
    TTicketPesagem &t = d->Ticket;
    t.layout = d->layout_pesagem;
    t.imprimir = ImprimirPesagemCarcaca();
    t.romaneioFinal = int(Par("IMPRIME_ROMANEIO_FINAL"));
    t.subtotalizar = CheckBoxSubtotal->isChecked();
    const QVariant lote = Lote(QStringLiteral("Lote"));
    if (t.cab.idLote != lote || t.cab.idLote.isNull()) {
        QString linhaProducao;
        if (Lista && Lista->Q_Empresa->active() && !Lista->Q_Empresa->isEmpty())
            linhaProducao = Lista->Q_Empresa->fieldByName(QStringLiteral("DESCRICAO")).asString();
        t.cab = TCabecalhoLote::Ler(lote, linhaProducao);
        t.usuario = UsuarioBanco(NomeDataBase);
        // What the paper owed belongs to the lot left; its carcasses stay unmarked.
        t.cabecalhoDevido = false;
        t.meiaLinha = 0;
    }
    if (t.portaImpressora.isEmpty())
        DefinirPortaRomaneio();
    t.ArqPrn.Atribui(t.portaImpressora);
    t.linhasInteiras = io::printerShared(t.portaImpressora);
    t.estacao = Estacao();
    return t;
}

void TF_PesagemAbateDetalhe::ImprimirCabecalhoTicket()
{
    // A printer that fails is reported; the weighing still opens.
    ui::guard([this] { ImprimeCabecalhoAbertura(); });
}

void TF_PesagemAbateDetalhe::ImprimeCabecalhoAbertura()
{
    d->Ticket.portaImpressora.clear();
    TTicketPesagem &t = PreparaTicket();
    t.DevolveLinhas();
    if (d->layout_pesagem == QLatin1String("LAYOUT_F")) {
        t.ImprimeCabecalhoFita1(DataHoraServidor(NomeDataBase));
        t.ImprimeCabecalhoLoteFita1();
        return;
    }
    const bool cabecalho = d->layout_pesagem != QLatin1String("LAYOUT_A");
    if (d->vazio) {
        if (cabecalho)
            t.ImprimeCabecalhoPesagem();
    } else if (ui::Dialogs::messageDlg(QStringLiteral("Deseja reimprimir o romaneio?"), ui::DialogType::Confirmation,
                                       ui::Button::Yes | ui::Button::No) == ui::Button::Yes) {
        SpeedButton11Click();
    } else if (cabecalho) {
        t.ImprimeCabecalhoPesagem();
    }
}

bool TF_PesagemAbateDetalhe::LinhasTicketNaPesagem() const
{
    return d->layout_pesagem != QLatin1String("LAYOUT_F") && ImprimirPesagemCarcaca() == 1 &&
           Par("IMPRIME_ROMANEIO_FINAL") == 0;
}

void TF_PesagemAbateDetalhe::ImprimirLinhasTicket(int banda)
{
    TTicketPesagem &t = PreparaTicket();
    const TCarcacaTicket c = TCarcacaTicket::De(*d->Q_Principal);
    if (d->layout_pesagem == QLatin1String("LAYOUT_F")) {
        if (banda == 1)
            t.ImprimePesosCarcaca1Fita1(c);
        else
            t.ImprimePesosCarcaca2Fita1(c);
        return;
    }
    if (banda == 1)
        t.ImprimeBanda1(c);
    else
        t.ImprimeBanda2(c);
}

void TF_PesagemAbateDetalhe::SubTotal(bool Total_geral)
{
    TTicketPesagem &t = PreparaTicket();
    if (t.imprimir == 0)
        return;
    SpeedButton1->setEnabled(true);
    t.SubTotal(Total_geral);
}

void TF_PesagemAbateDetalhe::ImprimeTotalizacao()
{
    TTicketPesagem &t = PreparaTicket();
    if (t.imprimir == 0)
        return;
    t.ImprimeTotalizacao();
    CheckBoxSubtotal->setEnabled(true);
    SpinEdit1->setEnabled(true);
}

void TF_PesagemAbateDetalhe::ImprimeSubTotalFita1() { PreparaTicket().ImprimeSubTotalFita1(); }

// "Totalizar Lote" (the grand total) or the form's close: the lot's totals; the tape's
// subtotal and the slaughter extract in "LAYOUT_F".
void TF_PesagemAbateDetalhe::ImprimirTotalizacaoLote(bool Total_geral)
{
    TTicketPesagem &t = PreparaTicket();
    t.PegaTotal();
    if (d->layout_pesagem == QLatin1String("LAYOUT_F")) {
        if (t.imprimir == 1) {
            t.ImprimeSubTotalFita1();
            IniciarImprimeRomaneio();
        }
        return;
    }
    // The totals count every carcass: the lines the paper still owes go first, and when the
    // port refuses them the totals wait.
    if (LinhasTicketNaPesagem()) {
        try {
            t.ImprimeAnteriores(std::numeric_limits<double>::infinity());
        } catch (const std::exception &erro) {
            throw std::runtime_error(
                QStringLiteral("Há carcaças deste lote que ainda não saíram no romaneio e a impressora não as imprimiu: "
                               "a totalização do lote não foi impressa. Verifique a impressora e totalize o lote novamente.\r%1")
                    .arg(QString::fromUtf8(erro.what()))
                    .toStdString());
        }
    }
    // Nor while another station still weighs a carcass of the lot (its band 2 would be missing
    // from the totals) or holds a line unprinted (it would come after them, or not at all).
    if (const QString espera = t.imprimir != 0 ? TotaisAguardamOutraEstacao(t.estacao, t.cab.idLote) : QString();
        !espera.isEmpty())
        throw std::runtime_error(espera.toStdString());
    if (t.imprimir == 0)
        return;
    // Once per lot, whichever station finishes it; "Totalizar Lote" prints them again.
    if (!t.ImprimeTotaisLote(Total_geral, [&] {
            SubTotal(Total_geral);
            ImprimeTotalizacao();
        }))
        t.totalizou_lote = true;
}

void TF_PesagemAbateDetalhe::IniciarImprimeRomaneio()
{
    d->Ticket.IniciaRomaneio(this, [this] { SpeedButton11Click(); });
}

void TF_PesagemAbateDetalhe::InformarQuantidadeCabecas()
{
    TF_PesagemAbateDetalheParametro dialogo(this, this);
    dialogo.exec();
}

void TF_PesagemAbateDetalhe::ImprimirRomaneioLayoutA()
{
    TTicketPesagem &t = PreparaTicket();
    db::Query principal(NomeDataBase);
    principal.setSql(d->Q_Principal->sql());
    principal.paramByName(QStringLiteral("ID_LOTE_ABATE")).setValue(Lote(QStringLiteral("Lote")));
    principal.paramByName(QStringLiteral("NOME_TERMINAL")).setAsString(Estacao());
    principal.open();
    FormatosPrincipal(principal);
    t.ImprimeRomaneioLayoutA(principal);
}

void TF_PesagemAbateDetalhe::DefinirCabecasReimpressao(double qde)
{
    d->qde_cabeca = qde;
    d->conta_cabeca = int(qde);
}

void TF_PesagemAbateDetalhe::SpeedButton11Click()
{
    TTicketPesagem &t = PreparaTicket();
    t.IniciaReimpressao();
    const QStringList sqlPrincipal = d->Q_Principal->sql();
    bool filtrado = false;
    bool novoCabecalho = false;
    auto restaura = [&] {
        // The query's own text again, also after a failed print.
        if (!filtrado)
            return;
        filtrado = false;
        d->Q_Principal->setSql(sqlPrincipal);
        AbrirPrincipal();
        if (d->Q_Principal->state() != db::DataSetState::Insert) {
            LerUltimoNumeroCarcaca();
            // A half carcass goes back to band 2, not to a new carcass of the next animal.
            if (!RetomarMeiaCarcacaOuNova() && !CheckBox2->isChecked())
                Foca(DBLookupComboBox1);
        }
    };
    try {
        if (d->layout_pesagem == QLatin1String("LAYOUT_A")) {
            ImprimirRomaneioLayoutA();
        } else if (d->layout_pesagem == QLatin1String("LAYOUT_J")) {
            if (t.imprimir == 1)
                t.ImprimeRomaneioTexto(Lote(QStringLiteral("Lote")).toDouble());
        } else if (d->layout_pesagem == QLatin1String("LAYOUT_F")) {
            t.ImprimeRomaneioFita2();
        } else {
            // The number of heads the reprint covers: asked, or the whole lot.
            if (t.imprimir == 1 && t.romaneioFinal == 0) {
                InformarQuantidadeCabecas();
            } else {
                db::Query q(NomeDataBase);
                q.setSql(QStringLiteral("SELECT COUNT(*) FROM DRAVO_PEC.CARCACA_PESAGEM WHERE ID_LOTE_ABATE = :ID_LOTE_ABATE"));
                q.paramByName(QStringLiteral("ID_LOTE_ABATE")).setValue(Lote(QStringLiteral("Lote")));
                q.open();
                d->qde_cabeca = q.field(0).asFloat();
            }
            if (d->qde_cabeca > 0) {
                // The last carcasses of the lot, highest id first.
                db::Query ids(NomeDataBase);
                ids.setSql(QStringLiteral("SELECT ID_CARCACA_PESAGEM FROM DRAVO_PEC.CARCACA_PESAGEM WHERE ID_LOTE_ABATE = :ID_LOTE_ABATE"
                                          " ORDER BY ID_CARCACA_PESAGEM DESC"));
                ids.paramByName(QStringLiteral("ID_LOTE_ABATE")).setValue(Lote(QStringLiteral("Lote")));
                ids.open();
                QStringList lista;
                for (ids.first(); !ids.eof() && lista.size() < d->qde_cabeca; ids.next())
                    lista << rtl::FormatFloat(QStringLiteral("0"), ids.field(0).asFloat());
                // A lot without carcasses has no list to print (an empty IN list is not SQL).
                if (!lista.isEmpty()) {
                    if (Editando())
                        d->Q_Principal->cancel();
                    filtrado = true;
                    SubstituiTextoSQL(*d->Q_Principal, QStringLiteral("/*FILTRO*/"),
                                      QStringLiteral("AND C.ID_CARCACA_PESAGEM IN (") + lista.join(QLatin1Char(',')) +
                                          QStringLiteral(")"));
                    AbrirPrincipal();
                    novoCabecalho = t.ReimprimeLinhas(*d->Q_Principal);
                }
            }
        }
    } catch (...) {
        t.AbandonaReimpressao();
        ui::guard(restaura);
        throw;
    }
    restaura();
    t.FechaReimpressao(novoCabecalho);
}
