#pragma once
// The weighing form's private parts, for its own U_PesagemAbateDetalhe*.cpp files and the tests
// that look inside; other units use U_PesagemAbateDetalhe.h only.

#include "EntradaBalanca.h"
#include "GravacaoBanda.h"
#include "U_PesagemAbateDetalhe.h"
#include "U_RotinaBalanca.h"
#include "U_TicketPesagem.h"
#include "framework/Rotinas.h"
#include "labels/U_ImpressaoEtiquetaClassificacaoFinal.h"
#include "platform/db/DbError.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

class TF_PesagemAbateQuantidadeGraxaria;
class TFMXAutenticacao;
class TFMXEcoTrace;

// Two stations gave the same number to a carcass of one lot: the unique index refused the
// second. The band save numbers the carcass again and retries.
class ConflitoNumeroCarcaca : public db::DbError {
public:
    using db::DbError::DbError;
};

// A band-1 save found, inside its transaction, no head of the lot left for a new carcass.
class LoteCompleto : public db::DbError {
public:
    using db::DbError::DbError;
};

// The form's state: what its units share that is not a control on screen.
struct TF_PesagemAbateDetalheEstado {
    // ---- What the bands have read: the flags below change through these only (the "ready for
    // a weight" gate is the scale input's, `entrada`).
    // A band's weight came from the scale (and may be saved), or the band waits for one.
    void marcarPesoLido(int banda) { (banda == 1 ? leu_peso1 : leu_peso2) = true; }
    void definirPesosLidos(bool banda1, bool banda2)
    {
        leu_peso1 = banda1;
        leu_peso2 = banda2;
    }
    void definirPesoLido(int banda, bool lido) { (banda == 1 ? leu_peso1 : leu_peso2) = lido; }
    // The weight file: the band it fills first when switched on, then its carcass not yet
    // saved; a band filled, the carcass saved, and the scale emptied (which lets the next band,
    // or the next carcass, in).
    void ligarArquivoPeso(bool aguardaBanda2)
    {
        xleu_peso1 = aguardaBanda2;
        xleu_peso2 = !aguardaBanda2;
    }
    void arquivoCarcacaPorGravar() { gravou = false; }
    void arquivoBandaLida(int banda) { (banda == 1 ? xleu_peso1 : xleu_peso2) = true; }
    void arquivoCarcacaGravada() { xleu_peso1 = xleu_peso2 = gravou = true; }
    void arquivoBalancaVazia()
    {
        if (!(xleu_peso1 && xleu_peso2))
            return;
        if (gravou) {
            xleu_peso1 = false;
            gravou = false;
        } else {
            xleu_peso2 = false;
        }
    }

    // Weighing.
    bool ativarBalanca = false;
    bool leu_peso1 = false, leu_peso2 = false;
    bool xleu_peso1 = false, xleu_peso2 = false, gravou = false;
    int peso = 1;
    int fator = 0;
    QString tipo_fator;
    double k = 0, fator_macho = 0, fator_femea = 0;
    double fator_gravar = 0;
    double nSequencia1 = 0, nSequencia2 = 0;
    double valorTara = 0;
    double taraInformada = 0;
    double PesoMinimo = 0;
    QString layout_pesagem;
    QString arquivo_balanca;
    QString v_gerar_abate_estoque;
    int permite_peso = 0;
    double qde_cabeca = 0;
    int integracaoEcotrece = 0;
    int atualizar_parametros_pesagem = 0;
    QString vCodigoBarraUSB;
    TParametrizacaoPeriferico parametroPeriferico;
    // The weight file: until the scale has been seen empty once, a carcass on it counts as 0.
    int ligou = 0;
    // The scale input: its parser and history, lost and silent state, log and "ready" gate.
    TEntradaBalanca entrada{parametroPeriferico};

    // Carcass record state.
    bool gerando_Estorno = false;
    // A failed save left "&Abrir Pesagem" on offer: the band saved again opens the weighing again.
    bool reabreAposFalha = false;
    bool ImprimindoEtiquetaPrimeirabanda = false;
    int conta_cabeca = 0;
    bool vazio = true;
    double vIdEnderecoAlmoxarifadoB = 0, vIdtipificacaoGadoB = 0;
    double idRegistroPreenchido = 0; // the slaughter record the next carcass's choices came from
    double UltimoNumeroCarcaca = 0;   // the last carcass number given in the lot
    bool existe_registro_abate = false;

    // The carcass-label printer, and whether the last configuration of the simultaneous traced
    // labels passed its checks (a warning leaves it unusable until configured again).
    std::unique_ptr<TImprimeEtqClass> vImpressaoEtq;
    bool vImpressaoEtqPronta = false;
    // The rendering-plant head-count form, created at its first use and kept with the form.
    TF_PesagemAbateQuantidadeGraxaria *F_QuantidadeGraxaria = nullptr;
    // Outside-service clients: the ECOTRACE objects exist only when its integration row does.
    std::shared_ptr<TFMXAutenticacao> oFMXAutenticacao;
    std::shared_ptr<TFMXEcoTrace> oLEcoTrace;
    std::shared_ptr<db::DataSet> CDS_CancelaPeso;
    // The weighing ticket and romaneio: the ticket port, line count, pair counter, totals
    // range, marks, and the romaneio thread.
    TTicketPesagem Ticket;
    bool utiliza_endereco = false, utiliza_endereco_rastr = false;
    // The band saves: the one under way, its work after the commit, how the last one ended.
    TGravacaoBanda gravacao;

    // The form's queries (children of the form): the record set of the carcasses and its update
    // statements, the parameters read at opening, the lists, totals and lot sequence.
    db::Query *Q_Parametro = nullptr;
    db::Query *Q_Veri_Permissao = nullptr;
    db::Query *Q_TestaMetodo = nullptr;
    db::Query *Q_Balanca = nullptr;
    db::Query *Q_Especie = nullptr;
    db::Query *Q_Principal = nullptr;
    db::Query *Q_LogBalanca = nullptr;
    db::Query *Q_ClassificacaoPesagem = nullptr;
    db::UpdateSQL *Upd_Principal = nullptr;
    db::Query *Q_ClassifPeso = nullptr;
    db::Query *Q_GRF = nullptr; // GRF packages of the station's two label layouts
    db::Query *Q_UltimoPeso = nullptr;
    db::Query *Q_TestaMetodoRedSoft = nullptr;
    db::Query *Q_AtualizaPesoEcotrace = nullptr;
    db::Query *Q_AtualizaPesoRedSoft = nullptr;
    db::Query *Q_SiglaTipificacao = nullptr, *Q_SiglaTipificacaoBD2 = nullptr, *Q_TipificacaoCarcaca = nullptr,
              *Q_QualidadeCarcaca = nullptr, *Q_QualidadeCarcacaBD2 = nullptr, *Q_Enderecamento = nullptr,
              *Q_EnderecamentoBD2 = nullptr, *Q_Raca = nullptr, *Q_Idade = nullptr, *Q_Mercado = nullptr,
              *Q_Ocorrencia = nullptr, *Q_Camara = nullptr;
    db::Query *Q_Total = nullptr, *Q_TotalDia = nullptr, *Q_Tipificacao = nullptr, *Q_Classificacao = nullptr,
              *Q_Media = nullptr, *Q_MediaSexo = nullptr, *Q_Nomenclatura = nullptr;
    db::Query *Q_ProxRegistroAbate = nullptr, *Q_SelecionaLote = nullptr, *Q_ProximoLote = nullptr;
    // What the next-record query was last opened with: its parameters and the database's
    // version read just before (empty when it could not be read).
    QVariantList proxRegistroParametros;
    QVariant proxRegistroVersao;
};

// What tests and benchmarks read of the form's state, and the few states they set where nothing
// they can do drives it: the scale routines' outcome stood in for, a setting changed after opening.
struct AcessoTestePesagem {
    static const TF_PesagemAbateDetalheEstado &estado(const TF_PesagemAbateDetalhe &f) { return *f.d; }
    // A band's weight as the scale routines leave it: read, with these lines as its scale log.
    static void pesoLido(TF_PesagemAbateDetalhe &f, int banda) { f.d->marcarPesoLido(banda); }
    static void logBalanca(TF_PesagemAbateDetalhe &f, const QStringList &linhas) { f.d->entrada.stringbalancaLog = linhas; }
    // The "ready for a weight" state of a new carcass, and the least weight taken.
    static void novaPesagem(TF_PesagemAbateDetalhe &f) { f.d->entrada.abrirNovaPesagem(); }
    static void pesoMinimo(TF_PesagemAbateDetalhe &f, double kg) { f.d->PesoMinimo = kg; }
    // The tares and the band the data frame written back to the scale carries.
    static void taraInformada(TF_PesagemAbateDetalhe &f, double kg) { f.d->taraInformada = kg; }
    static void tara(TF_PesagemAbateDetalhe &f, double kg) { f.d->valorTara = kg; }
    static void banda(TF_PesagemAbateDetalhe &f, int banda) { f.d->peso = banda; }
    // Settings read at opening.
    static void ignorarQuadrosIniciais(TF_PesagemAbateDetalhe &f, int n) { f.d->entrada.ignorarQuadros(n); }
    static void rotinaBalanca(TF_PesagemAbateDetalhe &f, const QString &tipo)
    {
        f.d->parametroPeriferico.TipoRotinaBalanca = tipo;
    }
    static void tempoEspera(TF_PesagemAbateDetalhe &f, int ms) { f.d->parametroPeriferico.TempoEspera = ms; }
    static void portasEtiquetasSimultaneas(TF_PesagemAbateDetalhe &f, const QString &p1, const QString &p2)
    {
        f.d->parametroPeriferico.portaImpressora1 = p1;
        f.d->parametroPeriferico.portaImpressora2 = p2;
    }
    static void enderecoRastreado(TF_PesagemAbateDetalhe &f, bool usa) { f.d->utiliza_endereco_rastr = usa; }
};
