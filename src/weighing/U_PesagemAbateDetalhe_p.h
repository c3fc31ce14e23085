#pragma once
// The weighing form's private parts, for its own U_PesagemAbateDetalhe*.cpp files and the tests
// that look inside; other units use U_PesagemAbateDetalhe.h only.

#include "U_PesagemAbateDetalhe.h"
#include "U_RotinaBalanca.h"
#include "U_TicketPesagem.h"
#include "framework/Rotinas.h"
#include "labels/RDprint.h"
#include "labels/U_ImpressaoEtiquetaClassificacaoFinal.h"
#include "platform/db/DbError.h"

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QElapsedTimer>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

class TF_PesagemAbateQuantidadeGraxaria;
class TImprimeRomaneio;
class TTruTest;
class TFMXAutenticacao;
class TFMXEcoTrace;

// Two stations gave the same number to a carcass of one lot: the unique index refused the
// second. The band save numbers the carcass again and retries.
class ConflitoNumeroCarcaca : public db::DbError {
public:
    using db::DbError::DbError;
};

// One band save: the database work in one transaction, what waits on devices and the
// network after the commit; a failure puts the carcass back as it was before the save.
struct GravacaoBanda {
    int banda = 1;
    std::vector<std::function<void()>> aposGravar;
    QString avisoCamara;
    bool gridsPendentes = false; // the grids are refreshed after aposGravar
};

// The form's state: what its units share that is not a control on screen.
struct TF_PesagemAbateDetalheEstado {
    // Weighing.
    bool ativarBalanca = false;
    bool pausa_leitura = true;
    bool Nova_Pesagem = false;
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
    bool totalizou_lote = true;
    int reimpressao = 0;
    double qde_cabeca = 0;
    int integracaoEcotrece = 0;
    int vIgnorarInteracoesBufferBalanca = 5;
    int atualizar_parametros_pesagem = 0;
    QString vCodigoBarraUSB;
    QVariant UltimaTag = QStringLiteral("0"), TagAtual = QStringLiteral("0");
    bool gravou_rfid = false, utiliza_rfid = false;
    TParametrizacaoPeriferico parametroPeriferico;
    int BandaTicket = 1;
    // Weight-file and Líder/Toledo history.
    int ligou = 0;
    TRepeticaoPeso repeticaoPeso;
    // Serial settings chosen for the scale port (also kept in the port).
    int BaudRate = 2400, DataBits = 8;
    io::StopBits StopBits = io::StopBits::One;
    io::Parity Parity = io::Parity::None;
    io::FlowControl FlowControl = io::FlowControl::None;

    // Raw scale strings of the band being weighed.
    QStringList stringbalanca;
    QStringList stringbalancaLog;

    TBalanca objBalanca;
    std::unique_ptr<TTruTest> oTruTest;
    // The scale's serial peer or socket went away: no weight shows, and no band is filled or
    // saved from a reading taken before, until a frame arrives again.
    bool balancaPerdida = false;
    // A scale frame is being handled: what arrives meanwhile is not queued behind it.
    bool tratandoQuadro = false;
    // Since the scale connection last delivered (or opened).
    QElapsedTimer desdeUltimoDado;
    // Carcass record state.
    bool gerando_Estorno = false;
    bool ImprimindoEtiquetaPrimeirabanda = false;
    double ultima_cabeca = 0, primeira_cabeca = 0;
    int conta_cabeca = 0;
    bool vazio = true;
    int imprime_total = 0;
    int qde_linha = 0;
    double vIdEnderecoAlmoxarifadoB = 0, vIdtipificacaoGadoB = 0;
    double idRegistroPreenchido = 0; // the slaughter record the next carcass's choices came from
    bool existe_registro_abate = false;
    QWidget *ultimoEditComFocu = nullptr;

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
    std::unique_ptr<TTicketPesagem> Ticket;
    TRDprint RDprint1;          // the lot romaneio's text report
    QString portaImpressora;    // the ticket port, found when weighing opens
    bool romaneio = false;      // a full reprint was made
    QImage LogoRomaneio;        // the company logo, read once per form life
    bool LogoRomaneioLido = false;
    std::shared_ptr<TImprimeRomaneio> ThreadRomaneio;
    bool utiliza_endereco = false, utiliza_endereco_rastr = false;
    bool balancaConectada = false; // the network scale's socket has been connected
    bool m_fechando = false;
    // The band save under way and the one whose after-commit work runs.
    GravacaoBanda *m_gravacao = nullptr;
    GravacaoBanda *m_concluindo = nullptr; // committed; its aposGravar runs
    bool m_emGravacao = false;
    bool m_ultimaGravacaoOk = false;
    bool m_restaurando = false; // a failed save puts its carcass back, with the id it had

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
