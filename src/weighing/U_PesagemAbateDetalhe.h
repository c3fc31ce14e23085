#pragma once
// The carcass-weighing window of one slaughter lot: its start-up and parameters, the scale
// input (serial port, network scale, weight file, Tru-Test requests), the scale routines
// (generic, Líder, Toledo) with the weight factor and the weight rounding, the code reader,
// the scale log and closing.
//
// The form is spread over U_PesagemAbateDetalhe_<concern>.cpp files: the carcass record
// (Carcaca), the band saves (Bandas), what it reads of the lot list and the weighing parameters
// (Parametros), labels (Etiquetas), outside-service calls (Servicos), reader codes
// (CodigoLeitor), classification choices (Classificacao), totals (Totais), lot sequence
// (Sequencia), second copies (SegundaVia), tickets and romaneios (Tickets), the reversal
// (Estorno), the ports (Portas) and the scale routines (Balanca).

#include "framework/C_DetailGrid5.h"
#include "platform/db/DataSet.h"
#include "platform/io/SerialPort.h"

#include <QDate>
#include <QStringList>
#include <QVariant>

#include <initializer_list>
#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QSpinBox;
class QTabWidget;
class QTimer;
class TF_PesagemAbate;
class TTicketPesagem;
struct TModeloBalanca;
struct TParametrosQuadro;

namespace db {
class Query;
class UpdateSQL;
}
namespace io {
class ClientSocket;
class DataPacket;
class SerialPort;
}

struct TF_PesagemAbateDetalheEstado;

// Visual ancestor: panels, labels, the band edits and the grid.
class TCF_PesagemAbateDetalhe : public TF_DetailGrid5 {
    Q_OBJECT
public:
    explicit TCF_PesagemAbateDetalhe(QWidget *parent = nullptr);

    // Lot.
    QLabel *LabelLoteId;      // the lot id (weight-file mode)
    QLabel *LabelNumeroLote;  // NUMERO_LOTE (scale mode)
    // Scale display.
    QLabel *Label8;           // gross ("Bruto"): what the scale delivered
    QLabel *Label19;          // tare ("Tara")
    QLabel *Label22;          // net ("Líquido"); its colour carries the state
    QLabel *LabelFatorDeducao; // the factor in force and its deduction in kilograms
    QLabel *LabelIndicadorFator; // the factor dots
    QLabel *LedConfirma;      // lit: stable and usable weight
    QLabel *dbTara;           // the tare of the parameters
    QLabel *LabelStatusBalanca; // why the scale is silent (port or socket not opened)
    QLabel *LabelAguardaServico; // the outside service the station is waiting on, while it waits
    QLabel *LabelProximaSequencia;
    QCheckBox *CheckBox2;     // "&Pesagem Automática"
    QCheckBox *b_Liga;        // weight-file switch
    QWidget *PanelLiga;
    QLineEdit *DBEdit2;       // "Peso", band 1
    QLineEdit *DBEdit4;       // "Peso2", band 2
    QLineEdit *NumEdit1;      // typed tare (hidden, disabled)
    QSpinBox *SpinEdit1;      // subtotal every n carcasses
    QCheckBox *CheckBoxSubtotal;
    // Choices of band 1 (filled in U_PesagemAbateDetalhe_Classificacao.cpp).
    QComboBox *DBLookupComboBox1; // gender (species)
    QComboBox *DBLookupComboBox2; // destination
    QComboBox *DBLookupComboBox3; // quality
    QComboBox *DBLookupComboBox5; // carcass typification
    QComboBox *DBLookupComboBoxEndereco; // storage address
    QComboBox *DBLookupComboBoxRaca, *DBLookupComboBoxIdade, *DBLookupComboBoxMercado, *DBLookupComboBoxOcorrencia;
    QWidget *PanelRastreabilidade;
    QTabWidget *PageControlBandas;
    QWidget *TabCarcaca1, *TabCarcaca2;
    QCheckBox *CheckBoxMesmaClassificacao;
    QWidget *PanelImpressaoSimultanea;
    QComboBox *CbImpressora1, *CbImpressora2; // ports of the simultaneous traced labels
    ui::DBGrid *DBGridPrincipal;
    // Tool bar.
    QToolButton *SpeedButton1;  // "&Abrir Pesagem"
    QToolButton *SpeedButton3;  // "&Configurar Balança"
    QToolButton *SpeedButton6;  // "&Configurar &Leitor"
    QToolButton *SpeedButton4;  // "&Totalizar Lote"
    QToolButton *SpeedButton11; // "&Imprimir Romaneio"
    QToolButton *B_SelecionaLote, *B_DigitarLote, *B_ProximoLote, *B_SegundaVia, *B_Estornar, *B_Graxaria;
    QToolButton *btnCarregarGRF; // "&Carregar GRF"
};

class TF_PesagemAbateDetalhe : public TCF_PesagemAbateDetalhe {
    Q_OBJECT
public:
    // `lista`: the lot list whose current lot, company and scale parameters this form reads.
    explicit TF_PesagemAbateDetalhe(TF_PesagemAbate *lista, QWidget *parent = nullptr);
    ~TF_PesagemAbateDetalhe() override;

    TF_PesagemAbate *Lista;

    // Properties set by the lot list.
    QDate DataAbateEcoTrace;
    bool VerificaTerminalDIF = false;
    int CarcacaSelecionada = 0;
    double PesoCarcaca1 = 0, PesoCarcaca2 = 0;

    io::SerialPort *ComPort;
    io::DataPacket *ComDataPacketBalanca;
    io::ClientSocket *ssClientBalanca;
    io::SerialPort *ComPortLeitor;
    io::DataPacket *ComDataPacket1;
    QTimer *Timer2;

    // Band saves.
    bool ImprimirEtiquetaRastreadaSimultanea();
    void imprimirEtiquetaClassificacaoFinal(double idCarcaca);

    // Parameters.
    QVariant ValorParametroPesagem(const QString &nome, int ativo);
    void AtualizaParametrosPesagem(bool = false);

    // Scale routines.
    void ProcessarStringBalanca(const QByteArray &frame);

    // Connections.
    void ComDataPacketBalancaPacket(const QString &str);
    void Timer2Timer();
    void EnviaDados();
    void EnviaDados(const QByteArray &quadro);
    QByteArray QuadroDadosBalanca();
    void ComDataPacket1Packet(const QString &str);
    // Where the port set-up dialogs keep their settings.
    QString ArquivoPortaPesagem() const;
    QString ArquivoPortaLeitor() const;

    // Scale log.
    void AcumularStringBalanca(const QByteArray &frame);
    void GravarLogBalanca(const QStringList &linhas, double idCarcacaPesagem, int banda);

    // A column of the company's weighing parameters read at opening.
    db::Field &CampoParametro(const QString &coluna) const;
    // The heads a romaneio reprint covers, as the head-count dialog leaves them.
    void DefinirCabecasReimpressao(double qde);

    // The lot row and company of the lot list.
    QVariant Lote(const QString &coluna) const;
    int Empresa() const;
    bool Editando() const;

    // ---- Steps of the weighing. The virtual ones are those a test replaces (a band save, a reader
    // code, the chamber's room, the port dialog, the outside-service calls, the lot totals) to
    // watch the form around them.
    // Band saves when a band edit loses the focus or takes Enter.
    virtual void GravarPesoBanda1();
    virtual void GravarPesoBanda2();
    // Reader command codes typed on a keyboard reader.
    virtual void ProcessarCodigoLeitor(const QString &codigo);
    // Whether the production store has storage addresses with room for the slaughter date
    //.
    bool ExisteEnderecamento(const QVariant &codigoAlmoxarifado, const QDate &dataAbate);
    // Simultaneous traced labels: their configuration.
    void ConfigurarImpressaoSimultanea();
    void DigitarLote();

    // Lot totals and summary grids, and the heads still to weigh in the lot.
    void AtualizaGrids();
    double RestantesLote();
    // Heads received, weighed (half a head a band), carcasses started (a head each, band 1 or
    // band 2 stored) and rendering-plant heads of the lot, read now.
    struct CabecasLote {
        double cabecas = 0, pesadas = 0, iniciadas = 0, graxaria = 0;
    };
    CabecasLote LerCabecasLote(double alem = 0);
    // The rule of the same classification for band 2.
    void AplicarMesmaClassificacao();
    // Storage address of a new carcass and the room left in its chamber.
    virtual bool ValidarEnderecoCarcaca(double idEspecie, double idEndereco);
    virtual double RestanteCamara();
    bool VerificarCarcacaForaSequencia(int modoClassificacao);
    // Outside services: the carcass typification and the weight of a band.
    virtual void BuscarTipificacaoRedsoft(int banda);
    virtual void EnviarPesoServicos(int banda, double peso, double sequenciaAbate, double idCarcaca);

    // Reversal of the last weighing ("&Estornar"), rendering-plant entry ("Gra&xaria"), lot
    // totalisation ("Totalizar Lote"); U_PesagemAbateDetalhe_Estorno.cpp.
    // The rendering-plant carcass of a slaughter record, and what the form does after it.
    void GerarCarcacaGraxaria(const QVariant &idRegistroAbate);
    void DepoisDaCarcacaGraxaria();
    // The "Carcaça #1" / "Carcaça #2" headers over the band columns of the grid.
    QLabel *PanelCarcaca1 = nullptr, *PanelCarcaca2 = nullptr;
    // The weight cancel of the reversal.
    void PrepararCancelamentoPeso(int banda, double sequencia);
    void CancelarPesoEcoTrace();

    // ---- Weighing tickets, lot totalisation and romaneios (U_PesagemAbateDetalhe_Tickets.cpp).
    void SpeedButton11Click(); // "&Imprimir Romaneio"
    // "&Imprimir Romaneio" handed to this thread by the end of a lot.
    void IniciarImprimeRomaneio();

    // ---- Classification choices and storage addresses (U_PesagemAbateDetalhe_Classificacao.cpp).
    QWidget *pnlClassificacaoB = nullptr; // the band-2 choices, on the second band page
    QComboBox *cmbGeneroB = nullptr, *cmbDestinoB = nullptr, *cmbTipificacaoB = nullptr, *cmbQualidadeB = nullptr,
              *cmdEnderecoBD2 = nullptr, *cmbRacaB = nullptr, *cmbIdadeB = nullptr, *cmbMercadoB = nullptr,
              *cmbOcorrenciaB = nullptr;
    QWidget *pnlEnderecoB = nullptr;
    QLabel *LabelEndereco = nullptr;
    QWidget *GroupBox1 = nullptr;        // the chamber box
    QLabel *LabelCamara = nullptr;       // chamber, capacity, stored, remaining

    // ---- Lot totals and summary grids (U_PesagemAbateDetalhe_Totais.cpp).
    QWidget *PanelResumo = nullptr;
    QLabel *LabelResumoLote = nullptr, *LabelResumoDia = nullptr;
    ui::DBGrid *GridTipificacao = nullptr, *GridClassificacao = nullptr, *GridMedia = nullptr,
               *GridMediaSexo = nullptr, *GridNomenclatura = nullptr;

    // ---- Lot selection and sequence control (U_PesagemAbateDetalhe_Sequencia.cpp).
    QTimer *TimerRegistroSemClassificacao = nullptr;
    QWidget *pnlClassficacaoAntesAbate = nullptr;
    QLabel *lblClassficacaoAntesAbate = nullptr;
    QToolButton *btnClassficacaoAntesAbate = nullptr;
    bool ValidarSequenciaDigitada(const QString &texto, int empresa, double idLoteAtual, const QDate &dataAbate);

protected:
    void closeEvent(QCloseEvent *e) override;
    bool event(QEvent *e) override;

private:
    // The form's state (U_PesagemAbateDetalhe_p.h): flags, counters, the settings read at opening,
    // the scale input (TEntradaBalanca), the band saves (TGravacaoBanda), the ticket and the outside-service clients. Tests and
    // benchmarks read it through AcessoTestePesagem.
    std::unique_ptr<TF_PesagemAbateDetalheEstado> d;
    friend struct AcessoTestePesagem;

    void Exibe(double bruto, double liquido, double deducao);
    void ExibeFator(double deducao);
    void CorLiquido(const QColor &cor);
    void AcendeLed(bool aceso);
    void AbaixoDoMinimo();
    void MostraBanda(double bruto, double v);
    void PreencherBanda(double v, double bruto, double fatorRegistrado, bool automatico);
    void LimpaBuffersPorta();
    void AtualizaIndicadorFator();
    void StatusBalanca(const QString &texto);
    void PerdaBalanca(const QString &motivo);
    void LiberaLeituraBalanca();
    void LeUltimoQuadro(const QByteArray &quadro);
    void RetomaFoco();
    void ExigeBalancaAtiva();
    bool BandaUmGravada() const;
    bool RecusaPesoSemBalanca(double peso);
    void DescartaLeituras();
    void VoltaBandasGuardadas();
    void AbreLeitorComParametros();
    // The serial settings of the scale (`sufixo` empty) or the reader ("_LEITOR") from the
    // workstation's scale parameters; `velocidades` are the baud rates accepted.
    void ConfiguraPorta(io::SerialSettings &s, const QString &sufixo, std::initializer_list<int> velocidades) const;
    double LerParametroBalancaF(const QString &coluna) const;
    int LerParametroAguarda() const;
    void Espera(int ms);
    void ExcluiArquivoPeso();
    bool FocoEm(QWidget *w) const;
    void Foca(QWidget *w);
    QString especieSexo() const;
    QString especiePesagem() const;

    // The routine of a scale model of the table (Líder, Toledo): the models differ in their
    // frame reader, repetition window and manual weighing only.
    void RotinaBalancaModelo(const TModeloBalanca &modelo, const QByteArray &frame);
    TParametrosQuadro ParametrosQuadroModelo() const;
    // Whether one of `quadros` (frames not read) showed the scale empty, as the routines read.
    bool BalancaVaziaEm(const QList<QByteArray> &quadros) const;

    // Carcass record helpers.
    db::Field &C(const char *campo) const;
    double Par(const char *coluna) const;
    QString ParS(const char *coluna) const;
    int ImprimirPesagemCarcaca() const;
    bool EspecieUnica() const;
    bool EnderecamentoEmUso() const;
    void AbrirPrincipal();
    bool IrParaMeiaCarcacaDaEstacao();
    bool RetomarMeiaCarcacaOuNova();
    void ExigeIdCarcaca();
    void GravaPendentes();
    void ExigeClasse(double total, bool comDialogo);
    void ClassificaTotal(bool comDialogo);
    void RetomaLeituraBalanca();
    void LeituraDePesoMinimo(double w, const QString &mensagem);
    void GravarBanda(int banda, const std::function<void()> &antes, const std::function<void()> &gravar,
                     const std::function<void()> &depois);
    // Refuses the save when the carcass's lot was closed meanwhile.
    void ExigeLoteAberto();
    void DepoisDeGravar(std::function<void()> f);

    // ---- The form's own steps, called from its U_PesagemAbateDetalhe*.cpp files.

    // Carcass record and its events.
    void CriarRegistroCarcaca();
    void Q_PrincipalAfterOpen();
    // Weights with one decimal, carcass numbers with four digits (the grid and the report copy).
    static void FormatosPrincipal(db::DataSet &ds);
    void Q_PrincipalAfterInsert();
    void Q_PrincipalAfterEdit();
    void Q_PrincipalBeforePost();
    void Q_PrincipalAfterPost();
    void Q_PrincipalUpdateError(const std::exception &e);
    void Q_PrincipalUpdateRecord(db::UpdateKind kind);
    void B_GravaClick();
    void AtualizaDadosPesagem();
    void AbrirRegistroAbateAPesar(db::Query &q);
    void PreencherDoRegistroAbate(db::Query &q);
    bool VincularRegistroAbate();
    double SequenciaAbateVinculada(double idCarcaca);
    void CopiarClassificacaoRegistroAbate();
    double MaiorNumeroCarcaca();
    // The carcass numbers of the lot: UltimoNumeroCarcaca, the last one given, is kept by these
    // only. Read again from the lot's carcasses; set after numbers used or put back; the next
    // two for the current row; the current row's two given back.
    void LerUltimoNumeroCarcaca();
    void DefinirUltimoNumeroCarcaca(double ultimo);
    void NumerarCarcaca();
    void DevolverNumerosCarcaca();

    // Band saves.
    void DBEdit2Enter();
    void DBEdit2Exit();
    bool DBEdit2KeyDown(QKeyEvent *e);
    void DBEdit4Enter();
    void DBEdit4Exit();
    bool DBEdit4KeyDown(QKeyEvent *e);
    void ClassificarPesoCarcaca();
    bool LoteCompletamentePesado();
    void AvisaLoteCompleto();
    void ExigeCabecaLivre();
    bool ImprimeEtiquetaNaPesagem();
    void btnCarregarGRFClick();
    // The port boxes of the simultaneous traced labels from the workstation's printers.
    void MostrarPortasImpressaoSimultanea();

    // Parameters.
    static void setarDecimaisGlobal();
    void SomOK();
    void SomErro();
    void LiberarMemoriaProcesso();

    // Scale routines.
    void RotinaBalancaGenerica(const QByteArray &frame);
    double ArredondarPeso(int decimais, int intervalo, double peso) const;
    // The weight factor on `w`; `aplicado` (may be null) receives what was deducted by:
    // the kilograms for "K", the percent for "P" and "A", 0 when nothing was deducted.
    double AplicarFator(double w, double *aplicado = nullptr) const;

    // Connections.
    void ConfigurarPortasComunicacao();
    void ConfigurarBalancaGenerica();
    void ComPortBeforeOpen();
    void ssClientBalancaRead();
    void b_LigaOn();
    void b_LigaOff();
    void PreencherBandaArquivo();
    void ComPortLeitorBeforeOpen();
    void SpeedButton3Click();
    void SpeedButton6Click();

    // Events.
    void FormCreateDetalhe();
    void FormShowDetalhe();
    void FormActivateDetalhe();
    bool FormKeyPressDetalhe(QKeyEvent *e);
    void FormCloseDetalhe();
    void FormCloseQuery();
    void B_SairClickDetalhe();
    void SpeedButton1Click(); // "&Abrir Pesagem"

    // The lot row and company of the lot list.
    QString Estacao() const;
    QVariant ParametroBalanca(const QString &coluna) const;

    // More steps; the virtual ones are replaced by tests, as the public ones.
    // Species list of the lot and the classification lookups.
    void atualiza_especie_combo(int modo = 0);
    // The other choice lists of band 1 and band 2: destination, quality, typification,
    // storage addresses, breed, age, market, occurrence.
    void AbrirListasClassificacao();
    // Objects the form's other units use: the carcass-label printer, the ECOTRACE client and
    // the rendering-plant head-count form.
    void CriarObjetosPesagem();
    void ConfigurarEnderecamento();
    // Next slaughter record of the lot.
    void AbrirProximoRegistroAbate();
    // Summary panels and grid headers.
    void ConfigurarPaineisResumo();
    // GRF packages of the label layouts.
    void AbrirPacotesGRF();
    // Subtotal and lot totals on the ticket printer.
    // `Total_geral`: "Totalizar Lote" (the grand total); false: the form's close.
    virtual void ImprimirTotalizacaoLote(bool Total_geral = false);
    // Lot choice shortcuts and second copy.
    void SelecionaLote();
    void ProximoLote();
    void SegundaVia();

    // Lot totals and summary grids, and the heads still to weigh in the lot.
    void RecarregaGrids();
    virtual void MoverEnderecosCamaraEsgotada();
    // Wait for the classification before slaughter and the out-of-sequence check;
    // the first says whether weighing may go on, the second whether the carcass may be weighed.
    bool AguardarClassificacaoAntesAbate(int modoClassificacao);
    // Labels: one carcass label of a band (0: completion label) and the traced labels of a badge.
    void ImprimirEtiquetaCarcaca(double idCarcaca, int banda);
    void ImprimirEtiquetasCracha(const QString &cracha);
    // Ticket lines of a weighed band and the ticket header.
    void ImprimirLinhasTicket(int banda);
    void ImprimirCabecalhoTicket();
    // The ticket takes each band's line as it is saved: a user who prints the ticket, a layout
    // of the ticket port, and the lines not left for the romaneio at the end of the lot.
    bool LinhasTicketNaPesagem() const;

    // Reversal of the last weighing ("&Estornar"), rendering-plant entry ("Gra&xaria"), lot
    // totalisation ("Totalizar Lote"); U_PesagemAbateDetalhe_Estorno.cpp.
    void CriarAcoesEstorno();
    void SpeedButton2Click();
    void SpeedButton5Click();
    void SpeedButton4Click();
    void atualiza_estoque_estornos(double sequencial);
    bool EcoTraceAtivo();
    // ECOTRACE cancellation of a reversed band; runs before the reversal's transaction.
    void CancelarPesoEcotraceEstorno(int banda, double sequenciaAbate);
    void AjustarCabecalhoGrade();
    // Outside-service calls (U_PesagemAbateDetalhe_Servicos.cpp).
    void CriarClientesServicos();
    void CriarClienteEcoTrace();
    bool EcoTraceAtivoTerminalDIF();
    bool EcoTraceAtivoTerminalComum();
    bool RecursoRedsoftAtivo(const QString &nomeRecurso);
    void AbrirPesoEcoTrace(int banda, double idCarcaca);
    bool EnviarPesoEcoTrace(db::DataSet *pesos, int terminalDIF); // true when ECOTRACE took it
    void EnviarPesoRedsoft(const QString &sequencia, const QString &banda, double peso, const QDate &dataAbate);
    void BuscarTipificacaoRedsoftIds(const QString &sequencia, int &idTipificacao, int &idQualidade,
                                     const QDate &dataAbate);
    int ConverterCodigoRedsoft(const QString &codigo, const QString &tipo);

    // The serial port set-up dialog (false: cancelled).
    virtual bool DialogoConfiguracaoPorta(io::SerialPort *porta);

    // ---- Weighing tickets, lot totalisation and romaneios (U_PesagemAbateDetalhe_Tickets.cpp).
    // The form's ticket with the lot header and the switches read now.
    TTicketPesagem &PreparaTicket();
    // The retry of the ticket marks the busy database refused (with the form).
    void CriarMarcasPendentes();
    // What the station owes the database for its ticket (print marks, holds to give back),
    // stored before the form goes.
    void GravaPendenciasImpressao();
    void ImprimeCabecalhoAbertura();
    void SubTotal(bool Total_geral);
    void ImprimeTotalizacao();
    void ImprimeSubTotalFita1();
    void ImprimirRomaneioLayoutA();
    // The number of heads a reprint covers, into qde_cabeca and conta_cabeca, however the
    // dialog is left.
    void InformarQuantidadeCabecas();

    // ---- Classification choices and storage addresses (U_PesagemAbateDetalhe_Classificacao.cpp).
    void CriarControlesClassificacao();
    void AbrirEnderecamento(db::Query *q, QComboBox *c);
    void Q_EnderecamentoBeforeOpen(db::Query *q);
    void AbrirCamara();
    void CopiarSelecaoBandaB();
    void chkManterMesmaClassificacaoClick();
    void PageControl1Change();
    void DBLookupComboBox1Exit();
    void ValidarCamaraEndereco(double idEndereco);

    // ---- Lot totals and summary grids (U_PesagemAbateDetalhe_Totais.cpp).
    void CriarTotais();
    void MostraTotais();
    // The band-1 save's local advance of the head counters (to the screen only).
    void AvancarTotais();

    // ---- Lot selection and sequence control (U_PesagemAbateDetalhe_Sequencia.cpp).
    void CriarSequencia();
    void SelecionarLote(int sequencia);
    QString SqlBuscaLote() const;
    void BuscarLotePorSequencia(const QString &sqlLote, int sequencia, QVariant &idLote);
    void SelecionarLoteDoProximoRegistro();
    void TimerRegistroSemClassificacaoTimer();
    void btnClassficacaoAntesAbateClick();
    bool VerificarOrdemProducaoTendal();
    bool DefinirPortaRomaneio();
    void HabilitaSelecaoLote();
    void HabilitaProximoLote();
    // F9/F10/F12 refuse while a carcass is on the scale or band 1 is weighed.
    void RecusaMudancaLote(bool aparar);
    void ImprimirFimLote();
    void FecharPesagemLote();
};

extern TF_PesagemAbateDetalhe *F_PesagemAbateDetalhe;
