// The romaneio side of the weighing ticket: the reprint of "&Imprimir Romaneio", the graphic
// romaneio of "LAYOUT_A", the lot romaneio as text, and the thread that hands the action to the
// form at the end of a lot.

#include "U_TicketPesagem.h"
#include "U_RomaneioLayoutA.h"
#include "framework/U_DataModule_Library.h"

#include "framework/U_FuncoesBanco.h"
#include "labels/RomaneioAbateTexto.h"
#include "platform/db/DataSet.h"
#include "platform/ui/Guard.h"

#include <QPointer>
#include <QPrinter>
#include <QThread>

// Hands "&Imprimir Romaneio" to the main thread, behind the handler that started it; the
// printing itself never runs here.
class TImprimeRomaneio : public QThread {
public:
    TImprimeRomaneio(QObject *destino, std::function<void()> acao) : m_destino(destino), m_acao(std::move(acao)) {}
    ~TImprimeRomaneio() override
    {
        requestInterruption();
        wait();
    }

protected:
    void run() override
    {
        if (isInterruptionRequested() || !m_destino)
            return;
        QMetaObject::invokeMethod(m_destino.data(), [acao = m_acao] { ui::guard(acao); }, Qt::QueuedConnection);
    }

private:
    QPointer<QObject> m_destino;
    std::function<void()> m_acao;
};

TTicketPesagem::TTicketPesagem() = default;
TTicketPesagem::~TTicketPesagem() = default;

void TTicketPesagem::IniciaRomaneio(QObject *destino, std::function<void()> acao)
{
    ThreadRomaneio = std::make_unique<TImprimeRomaneio>(destino, std::move(acao));
    ThreadRomaneio->start();
}

bool TTicketPesagem::ReimprimeLinhas(db::DataSet &principal)
{
    bool novoCabecalho = false;
    ReiniciaPar();
    if (imprimir != 0) {
        ArqPrn.Abre();
        if (imprimir == 1) {
            ImprimeCabecalho();
            novoCabecalho = true;
        }
    }
    principal.first();
    ComecaEm(principal.fieldByName(QStringLiteral("ID_CARCACA_PESAGEM")).asFloat());
    for (; !principal.eof(); principal.next()) {
        AvancaPar();
        if (imprimir == 1 || romaneioFinal == 1) {
            const TCarcacaTicket c = TCarcacaTicket::De(principal);
            ImprimePesosCarcaca1(c);
            ImprimePesosCarcaca2(c);
        }
    }
    if (romaneioFinal == 1) {
        PegaTotal();
        SubTotal(false);
        ImprimeTotalizacao();
    }
    return novoCabecalho;
}

void TTicketPesagem::FechaReimpressao(bool novoCabecalho)
{
    // What was written reaches the port here: a port that refuses it is reported.
    reimpressao = 0;
    ArqPrn.Fecha();
    // The reprint's header starts a new ticket: no header is owed, no half line continues.
    if (novoCabecalho) {
        cabecalhoDevido = false;
        meiaLinha = 0;
    }
}

void TTicketPesagem::AbandonaReimpressao() noexcept
{
    ArqPrn.FechaSemErro();
    reimpressao = 0;
}

void TTicketPesagem::ImprimeRomaneioLayoutA(db::DataSet &principal)
{
    PegaTotal();
    if (!LogoRomaneioLido) {
        LogoRomaneioLido = true;
        LogoRomaneio = LogotipoEmpresa();
    }
    TDadosRomaneioLayoutA dados;
    dados.cab = cab;
    dados.usuario = usuario;
    dados.logo = LogoRomaneio;
    dados.emissao = DataHoraServidor(NomeDataBase);
    dados.primeira_cabeca = primeira_cabeca;
    dados.ultima_cabeca = ultima_cabeca;
    QPrinter impressora(QPrinter::HighResolution);
    ConfiguraImpressoraGrafica(impressora);
    PintarRomaneioLayoutA(impressora, principal, dados);
}

void TTicketPesagem::ImprimeRomaneioTexto(double idLote) { ImprimirRomaneioAbate(RDprint1, false, QString(), idLote); }
