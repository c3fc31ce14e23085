#pragma once
// Unit U_ClassificacaoFinal: the classification station's working window. The operator scans
// the badge of a carcass half, completes the choices and saves; the save writes the slaughter
// record, its anomaly history and the linked weighing row in one transaction.

#include "C_Single_Form7.h"

#include <QVariant>
#include <functional>
#include <memory>

class QCheckBox;
class QDate;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QTimer;
class QVBoxLayout;
class QWidget;
class TF_ClassificacaoFinal;
struct ClassificacaoFinalEstado;
namespace db {
class DataSet;
class Query;
}
namespace ui {
class DBGrid;
}
namespace io {
class DataPacket;
class SerialPort;
}
namespace classificacao {
struct Cracha;
struct EscolhasClassificacao;
class TGravacaoClassificacao;
}

// The visual base of the classification form: the named widgets and their layout. The right-hand
// column's widgets are built by the form's occurrence and classified-list units.
class TCF_ClassificacaoFinal : public TCF_Single_Form7 {
    Q_OBJECT
public:
    explicit TCF_ClassificacaoFinal(QWidget *parent = nullptr);

    // ---- controls
    QToolButton *B_Grava, *B_Porta, *B_UltimaEtiqueta, *B_EtiquetaBranco, *B_SegundaVia, *bEstorno, *B_CarregarGRF;
    QLabel *lblLeitor;
    QLabel *lblStatusLeitor; // red while the serial reader is away
    QLabel *lblAguardaServico; // the outside service the station waits on
    // Badges kept while the database was busy: those still waiting, and on a list those that
    // waited too long, until saved or dismissed.
    QLabel *lblPendentes;
    QWidget *pnlPendentes;
    QListWidget *lstPendentes;
    QPushButton *btnDescartaPendente;
    QDateEdit *cxDateEditDataAbate;
    QCheckBox *CheckBoxEtiqueta;
    QLabel *lblImpressora;
    QComboBox *cmbPorta1, *cmbPorta2;
    QLabel *lblEstacaoTrabalhoDIF;
    QLineEdit *EditCracha;
    QCheckBox *chkManual;
    QLabel *lblGenero;
    QLineEdit *DBEditEspecie, *DBEditTipificacao, *DBEditTipificacaoCarcaca, *DBEditQualidade, *DBEditIdade;
    QComboBox *DBLookupEspecie, *DBLookupTipificacao, *DBLookupTipificacaoCarcaca, *DBLookupQualidade, *DBLookupIdade;
    QWidget *pnlIdade;
    QLabel *lblEndereco;
    QLineEdit *DBEditEndereco;
    QComboBox *DBLookupEndereco;
    QLabel *pnlCamara;
    QLabel *lblSequenciaLote, *lblNumeroLote, *lblSequenciaAbate, *lblUltimaSequencia;
    QLabel *lblGerandoEtiquetas;
    QProgressBar *Gauge;
    QWidget *pnlClassificados;
    // Right-hand column: the occurrence panel and the classified-carcass list.
    QWidget *pnlDireita, *pnlCarcacasClassificadas;
    QWidget *pnlOcorrencias, *pnlOcorrenciasTopo, *pnlOcorrenciasLado;
    QLabel *lblOcorrenciasQualidade, *lblBanda, *lblOcorrencia;
    QComboBox *cmbBanda, *cmbOcorrencia;
    QPushButton *btnAdicionarOcorrencia, *btnExcluirOcorrencia;
    ui::DBGrid *grdOcorrencias, *grdClassificados, *grdAClassificar, *grdCarcacasClassificadas;

private:
    void MontaTela();
    void MontaCabecalho(QVBoxLayout *raiz);
    void MontaEscolhas(QVBoxLayout *raiz);
    void MontaRodape(QVBoxLayout *raiz);
};

// The form: the reader, the lists, the save and its rules, over the visual base.
class TF_ClassificacaoFinal : public TCF_ClassificacaoFinal {
    Q_OBJECT
public:
    explicit TF_ClassificacaoFinal(QWidget *parent = nullptr);
    ~TF_ClassificacaoFinal() override;

    // ---- reader port
    io::SerialPort *ComPortLeitor;
    io::DataPacket *DataPacketLeitor;

    // ---- timers
    QTimer *Timer2, *TimerLeitorUSB, *TimerFocoAutomatico, *TimerClassificados;
    // Tries the lost reader port again until it opens.
    QTimer *TimerReconexaoLeitor;
    // Saves the badges kept while the database was busy once it frees.
    QTimer *TimerPendentes;

    // ---- data components (all on the library's connection)
    db::Query *Q_Parametros, *cdsParametroBalanca, *Q_Registro, *cds_Registro;
    db::Query *cds_Especie, *cds_Tipificacao, *cds_TipificacaoCarcaca, *cds_Qualidade, *cds_Idade, *cds_Endereco;
    db::Query *Q_TestaMetodo, *Q_TestaMetodoRedSoft, *Q_LinhaProducao;
    db::Query *cds_Ocorrencia, *cds_Classificados, *cds_AClassificar, *Q_UltimaClassificacao, *CDS_CarcacasClassificadas;
    db::DataSet *cds_OcorrenciaQualidade; // in memory until the save writes it

    // Enter in the badge edit identifies the badge instead of moving on.
    bool FormKeyPress(QKeyEvent *e) override;

    // ---- start-up and close
    void FormCreate();
    void FormShow();
    void FormClose();
    bool VerificaTerminalDIF();

    // ---- messages
    void ExibeMensagem(const QString &texto, int tamanhoFonte);
    // The message dialog closed by Timer2 after 2800 ms.
    void MensagemAutoFechar(const QString &texto, int tamanhoFonte = 0);
    // The message dialog with the text on its panel, closed by the operator.
    void MensagemPainel(const QString &texto);
    // "&Configurar": the reader port's set-up dialog, then the port opens again.
    void B_PortaClick();

    // ---- reading and identification
    bool InformaGenero();
    // A packet of the serial reader (or what a keyboard-wedge reader typed): a badge or a command.
    // While a badge is being identified or saved it waits and is handled after it.
    void DataPacketLeitorPacket(const QString &pacote);
    // Opens the record of the badge for the band being classified; true when a record was found.
    bool AbreRegistro(const QString &cracha);
    // What a badge text says, read under the plant's method and the station's slaughter date.
    classificacao::Cracha LeCracha(const QString &texto) const;

    // ---- saving
    void B_GravaClick();

    // ---- lists
    void AbreEspecie(const QVariant &idLote, int confirmarGenero, const QString &sexo);
    void AbreIdade(const QVariant &idEspecie);
    void AbreEndereco();
    void AtualizaPaineisClassificados();
    // The last badge classified on the slaughter date becomes the one of "&Última Etiqueta"
    // (unchanged when there is none).
    void CarregaUltimoCracha();

    // ---- right-hand column (U_ClassificacaoFinal_Classificados.cpp)
    void TimerClassificadosTimer();
    void bEstornoClick();

    // ---- work the other units of the library do for the form; virtual so that a test puts
    // its double in place of a printer, an outside service, a chamber check or a login.
    // Labels of the saved classification (band, badge).
    virtual void ImprimeEtiquetas(const QString &banda, const QString &cracha);
    // Outside services informed after a commit.
    virtual void EnviaClassificacaoEcotrace(const QString &banda);
    virtual void AtualizaPesoResgateEcotrace(double idRegistro, double idLote);
    virtual void EnviaCarcacaRedsoft(double idRegistro, double idLote);
    // Quality asked of the grading service (sequence, band number, slaughter date).
    virtual void ConsultaQualidadeAutomatica(const QString &sequencia, int banda, const QDate &data);
    // Storage address and chamber: false refuses (the check showed its reason).
    virtual bool F_ValidaEnderecamentoBloqueado(const QVariant &endereco);
    virtual bool PosicoesCamara(const QVariant &endereco);
    virtual bool F_ValidaEndereco(const QVariant &endereco, const QVariant &especie);
    // Chamber destination check: the questions, before the save's transaction (false: declined);
    // then, inside it after the record is applied, the same check without questions and the
    // motive rows (false: refused, the save rolls back).
    virtual bool VerificaDestinoCamara(const QVariant &endereco);
    virtual bool GravaDestinoCamara();
    // Room left in the chamber of the chosen address; false refuses (full, message shown).
    virtual bool CapacidadeCamara();
    // Manual badge typing under supervision: false leaves Manual unticked (the reason shown).
    virtual bool AutorizaDigitacaoManual();
    // Barcode commands (codes that do not start with a digit).
    virtual void ExecutaComandoCodigoBarras(const QString &comando);
    // Occurrence panel: its barcode commands ("XF12-EX", "XF12-C-EX", "XF12 …", "XALT+F12 …"),
    // true when the command was one of them; and its keys F12 (band box) and Alt+F12 (code list),
    // true when the key was taken.
    virtual bool ComandoOcorrencia(const QString &comando);
    virtual bool TeclaOcorrencia(bool listaCodigos);

    // ---- what the library's other units (chamber, labels, services) read of the record at hand
    // The band being classified ("A", "B" or "AB"), its badge and the storage address chosen.
    const QString &BandaAtual() const;
    const QString &CrachaAtual() const;
    const QVariant &EnderecoAtual() const;
    // The workstation classifies for the DIF (TERMINAL_DIF of its settings row).
    bool TerminalDIF() const;
    // Runs `reabre` (the address list reopened) with the chamber panel left where it is.
    void SemMoverPainelCamara(const std::function<void()> &reabre);

    // ---- parameters (Null reads as the given value)
    QVariant Parametro(const char *coluna) const;
    int ParametroInt(const char *coluna, int seNulo = 0) const;
    QDate DataAbate() const;
    int Empresa() const;
    bool IdadeVisivel() const;

Q_SIGNALS:
    // After each save routine, with whether it committed (tests and the host's log).
    void gravacaoConcluida(bool confirmada);

protected:
    void showEvent(QShowEvent *e) override;
    void closeEvent(QCloseEvent *e) override;

private:
    friend class classificacao::TGravacaoClassificacao; // the save works on the form's record and state
    friend struct EstadoClassificacao;      // the form's own units that are not members
    friend struct AcessoTesteClassificacao; // tests and the fuzzer read the state, never write it
    friend class TrabalhoClassificacao;
    std::unique_ptr<ClassificacaoFinalEstado> d;

    // One badge at a time: while an identification or a save runs (its services, labels and
    // messages included), `entrada` is kept and true returned; it runs after the work, in the
    // order the input came.
    bool RetemEntrada(std::function<void()> entrada);
    // A message or dialog open in front of the form (the host shows the form itself modally).
    bool CaixaNaFrente() const;
    void AgendaEntradasRetidas();
    void LiberaEntradaRetida();
    void RepeteTecla(int tecla, Qt::KeyboardModifiers modificadores, const QString &texto);

    // Events, data components and start-up (U_ClassificacaoFinal.cpp, U_ClassificacaoFinal_Tela.cpp).
    void LigaEventos();
    void MontaDados();
    void MontaParametros();
    void MontaRegistro();
    void MontaListas();
    void MontaConsultasApoio();
    void LigaLista(db::Query *lista, QLineEdit *edit, QComboBox *lookup, const QString &chave);
    void AplicaParametros();
    void CarregaPortasImpressoras();
    void CarregaUltimaClassificacao();
    void AbreListasFixas();
    QString BuscaEstacaoTrabalho();
    bool MetodoC() const;
    bool ModoBanda() const;
    bool EnderecoVisivel() const;
    void TocaSomOk();

    // Reading and identification (U_ClassificacaoFinal_Leitura.cpp).
    void TrataPacoteLeitor(const QString &pacote);
    void ConfiguraLeitor();
    void PerdaLeitor(const QString &motivo);
    void ReconectaLeitor();
    void StatusLeitor(const QString &texto);
    void AjustaModoLeitura();
    void FiltraEspecieRegistro();
    void IdentificaEtiquetaLida();
    void MostraRegistro();
    void PreencheQualidadeAutomatica();
    void AplicaCodigoEscolha(const QString &codigo);
    void TimerLeitorUSBTimer();

    // The form's steps the save runs (U_ClassificacaoFinal_Gravacao.cpp).
    bool IdentificaParaGravar();
    bool ValidaEnderecoGravacao(const QVariant &endereco);
    // Labels of a classification print at this station (else at the weighing).
    bool EtiquetasNaClassificacao() const;
    void AvisaEtiquetasPendentes();
    void ResetaFormulario();
    void ValidaOrdemBandas();
    void VerificaClassificadoPorOutraEstacao();
    void VerificaColunasCompartilhadas();
    bool ValidaAlteracaoEspecie(const QVariant &especie, const QVariant &registro);
    void RegistraLogAuditoria(const QString &cracha, const QString &lote, const QString &registro,
                              const QString &naoUsado = QStringLiteral("0"));
    QVariant IdPorDescricao(const QString &tabela, const QString &campo, const QString &texto,
                            const QString &condicao = QString());
    void InsereAnomalia(const QVariant &registro, const QString &motivo);

    // The rules before the record is written (U_ClassificacaoFinal_Regras.cpp).
    void cds_RegistroBeforePost();
    classificacao::EscolhasClassificacao LeEscolhas();
    void CompletaEspecie(classificacao::EscolhasClassificacao &e);
    QVariant MotivoDesclassifica(const QString &motivo);
    void VerificaIdadeDIA(const classificacao::EscolhasClassificacao &e);
    void VerificaIdadeGenero(const classificacao::EscolhasClassificacao &e);
    void VerificaCronologia(const classificacao::EscolhasClassificacao &e);
    QVariant VinculaPesagem(classificacao::EscolhasClassificacao &e);
    void GravaEscolhasBanda(classificacao::EscolhasClassificacao &e);
    void AtualizaPesagemVinculada(QVariant classePesagem);
    bool RacaControlaClassificacao(const QVariant &raca);

    // Right-hand column (U_ClassificacaoFinal_Classificados.cpp).
    void MontaPaineisDireita();
    void ConfiguraPaineisDireita();
    void AbreCarcacasClassificadas();

    // Badges kept while the database was busy (U_ClassificacaoFinal_Pendentes.cpp).
    QStringList TextosEscolha() const;
    void PoeTextosEscolha(const QStringList &textos);
    void GuardaPendente(const QString &texto, const QStringList &escolhas);
    void CarregaPendentes();
    void TimerPendentesTimer();
    void GravaPendente();
    void MostraPendentes();
    void btnDescartaPendenteClick();

    // Occurrence panel (U_ClassificacaoFinal_Ocorrencias.cpp).
    void MontaPainelOcorrencias(QWidget *pai);
    bool PainelOcorrenciasVisivel() const;
    void ConfiguraPainelOcorrencias();
    void btnAdicionarOcorrenciaClick();
    void btnExcluirOcorrenciaClick();
    void cmbBandaPropertiesCloseUp();
    void ativaDesativaModoExclusaoOcorrencia(bool ativo);
    // Every new record starts without occurrences.
    void ReabreOcorrenciasEscolhidas();
    // One REGISTRO_ABATE_OCORRENCIA row per chosen occurrence, inside the save's transaction.
    void GravaOcorrencias();
};

extern TF_ClassificacaoFinal *F_ClassificacaoFinal;
