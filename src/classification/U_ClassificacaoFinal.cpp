/*
 * Runs the station window where a badge is read from a serial reader, a reader that types like a
 * keyboard, or by hand, and its classification is saved. The constructor wires events and reads
 * the station's settings; the first show loads parameters, printer ports and the last
 * classification. Shared state sits behind d. While a TrabalhoClassificacao object lives, keys and
 * save clicks are queued and later replayed one at a time from the event loop, so they cannot cut
 * into the badge being worked on. Messages are offered to the save object before a dialog opens.
 */
#include "U_ClassificacaoFinal.h"
#include "U_ClassificacaoFinal_p.h"
#include "U_ClassificacaoFinal_Comandos.h"
#include "U_DRAVO7.h"
#include "U_EtiquetasClassificacao.h"
#include "U_Global_Library.h"
#include "U_LeituraCracha.h"
#include "U_LogClassificacao.h"
#include "U_Mensagem7.h"

#include "labels/U_PortaImpressao.h"

#include "platform/db/Database.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"
#include "platform/io/SerialPort.h"
#include "platform/io/Sound.h"
#include "platform/ui/Guard.h"
#include "platform/rtl/DateTime.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QPointer>
#include <QShowEvent>
#include <QTimer>
#include <QToolButton>
#include <QWidget>
#include <utility>

TF_ClassificacaoFinal *F_ClassificacaoFinal = nullptr;

namespace {

// The station has no printer row: shown, and start-up goes on without printer ports.
class TEstacaoNaoEncontrada : public db::DbError {
public:
    using db::DbError::DbError;
};

} // namespace

TF_ClassificacaoFinal::TF_ClassificacaoFinal(QWidget *parent)
    : TCF_ClassificacaoFinal(parent), d(std::make_unique<ClassificacaoFinalEstado>())
{
    // The message methods use this object without checking it, so it must exist before a step
    // below can report something.
    d->gravacao = std::make_unique<classificacao::TGravacaoClassificacao>(*this);
    LigaEventos();
    MontaDados();
    MontaPaineisDireita();
    classificacao::LigaBotoesEtiquetas(*this);
    classificacao::LigaComandos(*this);
    FormCreate();
    StatusLeitor(QString()); // the ports file's ignored lines, from the start
}

TF_ClassificacaoFinal::~TF_ClassificacaoFinal()
{
    // Cleared only if it still points here, so destroying one form does not drop the reference to
    // another.
    if (F_ClassificacaoFinal == this)
        F_ClassificacaoFinal = nullptr;
}

// The reader port, the timers and the events of the badge edit, the save and port buttons and
// the Manual box.
void TF_ClassificacaoFinal::LigaEventos()
{
    ComPortLeitor = new io::SerialPort(QStringLiteral("ComPortLeitor"), this);
    ComPortLeitor->settings.port = QStringLiteral("COM1");
    ComPortLeitor->settings.baudRate = 9600;
    DataPacketLeitor = new io::DataPacket(this);
    // Set again at each opening, so the reader's data is cut into packets at the carriage return.
    connect(ComPortLeitor, &io::SerialPort::aboutToOpen, this,
            [this] { DataPacketLeitor->stopString = QStringLiteral("\r"); });
    // Bytes left from before the opening are dropped so they cannot become part of the first
    // badge. The reconnection timer stops because the port is back.
    connect(ComPortLeitor, &io::SerialPort::opened, this, [this] {
        ComPortLeitor->clearBuffers();
        lblLeitor->setToolTip(QStringLiteral("Leitor Ativado"));
        TimerReconexaoLeitor->stop();
        StatusLeitor(QString());
    });
    ui::connectGuarded(ComPortLeitor, &io::SerialPort::connectionLost, this, &TF_ClassificacaoFinal::PerdaLeitor);
    connect(ComPortLeitor, &io::SerialPort::closed, this,
            [this] { lblLeitor->setToolTip(QStringLiteral("Leitor Desativado")); });
    ui::connectGuarded(DataPacketLeitor, &io::DataPacket::packet, this, &TF_ClassificacaoFinal::DataPacketLeitorPacket);

    // Only creates the timer, with its interval in milliseconds; it stays idle until started. For
    // example, AplicaParametros starts TimerFocoAutomatico, FormShow starts TimerClassificados,
    // and MensagemAutoFechar starts Timer2.
    auto timer = [this](const char *nome, int ms) {
        auto *t = new QTimer(this);
        t->setObjectName(QLatin1String(nome));
        t->setInterval(ms);
        return t;
    };
    Timer2 = timer("Timer2", 2800);
    TimerLeitorUSB = timer("TimerLeitorUSB", 680);
    TimerFocoAutomatico = timer("TimerFocoAutomatico", 1000);
    TimerClassificados = timer("TimerClassificados", 5000);
    TimerReconexaoLeitor = timer("TimerReconexaoLeitor", 2000);
    TimerPendentes = timer("TimerPendentes", 1000);
    ui::connectGuarded(TimerPendentes, &QTimer::timeout, this, &TF_ClassificacaoFinal::TimerPendentesTimer);
    ui::connectGuarded(btnDescartaPendente, &QPushButton::clicked, this, &TF_ClassificacaoFinal::btnDescartaPendenteClick);
    ui::connectGuarded(TimerReconexaoLeitor, &QTimer::timeout, this, &TF_ClassificacaoFinal::ReconectaLeitor);
    TimerLeitorUSB->setSingleShot(false);

    // The queued action calls B_GravaClick directly. Passing through RetemEntrada again on replay
    // would put the save behind later inputs still waiting, and so change their order.
    ui::connectGuarded(B_Grava, &QToolButton::clicked, this, [this] {
        if (!RetemEntrada([this] { B_GravaClick(); }))
            B_GravaClick();
    });
    ui::connectGuarded(B_Porta, &QToolButton::clicked, this, &TF_ClassificacaoFinal::B_PortaClick);
    ui::connectGuarded(TimerLeitorUSB, &QTimer::timeout, this, &TF_ClassificacaoFinal::TimerLeitorUSBTimer);
    ui::connectGuarded(TimerFocoAutomatico, &QTimer::timeout, this, [this] {
        if (!CaixaNaFrente())
            ForcaPrimeiroPlano(this);
    });
    ui::connectGuarded(chkManual, &QCheckBox::clicked, this, [this] {
        // Also run from code (the printing box, every save): a disabled Manual box leaves the
        // reading mode as it is.
        if (!chkManual->isEnabled())
            return;
        // Authorization is asked only when the box has just been ticked and the parameter is 1.
        // Unticking by setChecked does not emit clicked, so this handler does not run again, and
        // AjustaModoLeitura below sees the final state.
        if (chkManual->isChecked() && d->solicita_senha_class_final == 1) {
            if (!AutorizaDigitacaoManual())
                chkManual->setChecked(false);
        }
        AjustaModoLeitura();
        EditCracha->setFocus();
    });
    // Returning true swallows the key before the edit sees it; false lets the edit handle it.
    ui::installGuardedEventFilter(EditCracha, [this](QObject *, QEvent *e) {
        if (e->type() == QEvent::KeyPress) {
            auto *k = static_cast<QKeyEvent *>(e);
            if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
                // Enter is swallowed in either case, but identifies the badge only on a terminal
                // with a serial port or with Manual ticked.
                if (d->parametroPeriferico.TerminalSemPortaSerial == 0 || chkManual->isChecked())
                    IdentificaEtiquetaLida();
                return true;
            }
            if (k->matches(QKeySequence::Paste) && d->parametroPeriferico.TipoLeitor == QStringLiteral("L") &&
                !chkManual->isChecked()) {
                // A badge is read, never pasted: what was copied is dropped too.
                if (!QGuiApplication::clipboard()->text().isEmpty())
                    QGuiApplication::clipboard()->clear();
                return true;
            }
            const QString t = k->text();
            // Keys without text, such as the arrows, and the editing keys pass. Of the characters,
            // only digits and A or B in either case do: "7" and "b" enter, "c" is swallowed. Once
            // vCodigoBarraUSB starts with X, any key passes.
            const bool passa = t.isEmpty() || k->key() == Qt::Key_Backspace || k->matches(QKeySequence::Copy) ||
                               k->matches(QKeySequence::Cut) || k->matches(QKeySequence::Paste) ||
                               (t.size() == 1 && (t.at(0).isDigit() || QStringLiteral("ABab").contains(t.at(0)))) ||
                               d->vCodigoBarraUSB.startsWith(QLatin1Char('X'));
            if (!passa)
                return true;
            // A timer already running is not restarted, so its 680 ms count from the first
            // character and later ones do not push it back.
            if (!t.isEmpty() && !chkManual->isChecked() && !TimerLeitorUSB->isActive())
                TimerLeitorUSB->start();
        }
        return false;
    });
}

bool TF_ClassificacaoFinal::FormKeyPress(QKeyEvent *e)
{
    // teclaRepetida holds the address of the event RepeteTecla is sending. Without this test a
    // replayed key could be queued again instead of being handled.
    if (e != d->teclaRepetida && e->type() == QEvent::KeyPress) {
        const int tecla = e->key();
        const Qt::KeyboardModifiers modificadores = e->modifiers();
        const QString texto = e->text();
        // The key's parts are copied because the event object does not outlive this call, while
        // the queued action runs later.
        if (RetemEntrada([this, tecla, modificadores, texto] { RepeteTecla(tecla, modificadores, texto); }))
            return true;
    }
    if (classificacao::TeclaClassificacao(*this, e))
        return true;
    // Enter in the badge edit is let through to that edit's own filter, which identifies the
    // badge. The base handler would use it to move to the next control.
    QWidget *foco = QApplication::focusWidget();
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && foco == EditCracha)
        return false;
    // A reader typing while another control has the focus still fills the badge edit.
    if (e->type() == QEvent::KeyPress && e->text().size() == 1 && e->text().at(0).isDigit() && foco != EditCracha &&
        foco && isAncestorOf(foco)) {
        // The edit gets a copy and the original is swallowed, so the digit is entered once. A "7"
        // typed on a pick list moves the focus and appears in the badge edit only.
        EditCracha->setFocus();
        QKeyEvent copia(QEvent::KeyPress, e->key(), e->modifiers(), e->text());
        QCoreApplication::sendEvent(EditCracha, &copia);
        return true;
    }
    return TCF_Single_Form7::FormKeyPress(e);
}

// ---------------------------------------------------------------- one badge at a time

TrabalhoClassificacao::TrabalhoClassificacao(TF_ClassificacaoFinal &form) : f(form)
{
    // These objects can be nested. Only the one that finds the counter at 0 notes whether the
    // timer was running and stops it; inner ones just count.
    if (f.d->trabalhosEmCurso++ == 0) {
        // The wedge's clearing timer would empty the badge edit while a service is waited on.
        limpezaAtiva = f.TimerLeitorUSB->isActive();
        f.TimerLeitorUSB->stop();
    }
}

TrabalhoClassificacao::~TrabalhoClassificacao()
{
    // Only the object that brings the counter to 0 goes on. With two nested, the inner one leaves
    // it at 1 and returns, so held input stays held until the outer one ends.
    if (--f.d->trabalhosEmCurso > 0)
        return;
    // A badge left in the edit is cleared as the wedge's timer would have done.
    if (limpezaAtiva && !f.EditCracha->text().isEmpty())
        f.TimerLeitorUSB->start();
    f.AgendaEntradasRetidas();
}

// True means the input was queued and the caller must not act on it. Input is also queued when no
// work runs but older entries still wait: with two keys waiting, a third goes behind them, which
// keeps the order of arrival.
bool TF_ClassificacaoFinal::RetemEntrada(std::function<void()> entrada)
{
    if (d->trabalhosEmCurso == 0 && d->entradasRetidas.isEmpty())
        return false;
    d->entradasRetidas.enqueue(std::move(entrada));
    return true;
}

// From the event loop, so the work that ended has returned to it first.
void TF_ClassificacaoFinal::AgendaEntradasRetidas()
{
    // liberacaoAgendada keeps a single release pending, however many callers ask for one.
    if (d->liberacaoAgendada || d->trabalhosEmCurso > 0 || d->entradasRetidas.isEmpty())
        return;
    d->liberacaoAgendada = true;
    QTimer::singleShot(0, this, [this] { LiberaEntradaRetida(); });
}

void TF_ClassificacaoFinal::LiberaEntradaRetida()
{
    // Cleared before the input runs, so that work started by it can schedule the next release when
    // it ends.
    d->liberacaoAgendada = false;
    // Work may have begun between the scheduling and this call. The entries then stay queued, and
    // the end of that work schedules them again.
    if (d->trabalhosEmCurso > 0 || d->entradasRetidas.isEmpty())
        return;
    // Taken off the queue before it runs, so the running input no longer counts as waiting. One
    // entry is released per call; the next one goes through the event loop again.
    const std::function<void()> entrada = d->entradasRetidas.dequeue();
    ui::guard(entrada);
    AgendaEntradasRetidas();
}

// A held key, to the control that has the focus now, as if typed now.
void TF_ClassificacaoFinal::RepeteTecla(int tecla, Qt::KeyboardModifiers modificadores, const QString &texto)
{
    QWidget *alvo = QApplication::focusWidget();
    // Without a focused control, or with the focus in another window, the key goes to the form
    // itself.
    if (!alvo || alvo->window() != this)
        alvo = this;
    QKeyEvent e(QEvent::KeyPress, tecla, modificadores, texto);
    d->teclaRepetida = &e;
    // The event lives on this stack frame, so its address must be forgotten on the way out, also
    // when sendEvent throws.
    struct Fim {
        const QKeyEvent *&t;
        ~Fim() { t = nullptr; }
    } fim{d->teclaRepetida};
    QCoreApplication::sendEvent(alvo, &e);
}

// ---------------------------------------------------------------- parameters

QVariant TF_ClassificacaoFinal::Parametro(const char *coluna) const
{
    // A closed or empty parameter query gives an invalid value instead of an error, so the
    // settings can be asked for before AplicaParametros opens it.
    if (!Q_Parametros->active() || Q_Parametros->isEmpty())
        return QVariant();
    return Q_Parametros->fieldByName(QLatin1String(coluna)).value();
}

int TF_ClassificacaoFinal::ParametroInt(const char *coluna, int seNulo) const
{
    const QVariant v = Parametro(coluna);
    // seNulo covers a null column as well as a query without a row. Other values pass through a
    // floating-point number and lose their fraction, so 1.9 gives 1.
    return v.isNull() || !v.isValid() ? seNulo : int(db::Field::variantToFloat(v));
}

QDate TF_ClassificacaoFinal::DataAbate() const { return cxDateEditDataAbate->date(); }
int TF_ClassificacaoFinal::Empresa() const { return int(db::Field::variantToFloat(d->v_DEFAULT_COMPANY)); }
bool TF_ClassificacaoFinal::MetodoC() const
{
    return Parametro("METODO_IDENTIFICA_ANIMAL_ABATE").toString() == QStringLiteral("C");
}
bool TF_ClassificacaoFinal::ModoBanda() const { return ParametroInt("UTILIZA_DESCLASSIFICACAO_BANDA") == 1; }
// isHidden tells whether the panel itself is hidden. isVisible would also be false when only the
// window around it is not on screen.
bool TF_ClassificacaoFinal::IdadeVisivel() const { return !pnlIdade->isHidden(); }
bool TF_ClassificacaoFinal::EnderecoVisivel() const { return !DBEditEndereco->isHidden(); }

const QString &TF_ClassificacaoFinal::BandaAtual() const { return d->vBanda; }
const QString &TF_ClassificacaoFinal::CrachaAtual() const { return d->vCracha; }
const QVariant &TF_ClassificacaoFinal::EnderecoAtual() const { return d->vEndereco; }
bool TF_ClassificacaoFinal::TerminalDIF() const { return d->FVerificaTerminalDIF; }

// Holds painelCamaraParado at true while reabre runs. The earlier value is put back rather than
// false, so a nested call does not release the outer one, and it is put back on an exception too.
void TF_ClassificacaoFinal::SemMoverPainelCamara(const std::function<void()> &reabre)
{
    const bool antes = std::exchange(d->painelCamaraParado, true);
    try {
        reabre();
    } catch (...) {
        d->painelCamaraParado = antes;
        throw;
    }
    d->painelCamaraParado = antes;
}

classificacao::Cracha TF_ClassificacaoFinal::LeCracha(const QString &texto) const
{
    // The day goes along both as a date and as the text the date edit shows.
    return classificacao::LeCracha({texto, MetodoC(), DataAbate(), cxDateEditDataAbate->text()});
}

// ---------------------------------------------------------------- creation, show, close

QString TF_ClassificacaoFinal::BuscaEstacaoTrabalho()
{
    // Looked up once and kept; FormCreate empties the stored name to force a new lookup.
    if (d->estacaoTrabalho.isEmpty())
        d->estacaoTrabalho = BuscaNomeEstacao();
    return d->estacaoTrabalho;
}

bool TF_ClassificacaoFinal::VerificaTerminalDIF()
{
    // Reads the loaded peripheral settings, so CarregaParametrizacaoPeriferico must have run
    // first. TerminalDIF() returns the answer stored here.
    d->FVerificaTerminalDIF = d->parametroPeriferico.terminalDIF == 1;
    return d->FVerificaTerminalDIF;
}

void TF_ClassificacaoFinal::FormCreate()
{
    d->estacaoTrabalho.clear();
    BuscaEstacaoTrabalho();
    // The order matters: the peripheral settings are read for this company and station, and
    // VerificaTerminalDIF then reads those settings.
    d->v_DEFAULT_COMPANY = BuscaEmpresa();
    CarregaParametrizacaoPeriferico(Empresa(), d->estacaoTrabalho, d->parametroPeriferico);
    VerificaTerminalDIF();
    lblEstacaoTrabalhoDIF->setToolTip(QStringLiteral("Estação de Trabalho: ") + d->estacaoTrabalho);
    QPalette pal = lblEstacaoTrabalhoDIF->palette();
    if (d->FVerificaTerminalDIF) {
        lblEstacaoTrabalhoDIF->setText(QStringLiteral("Classificação DIF"));
        pal.setColor(QPalette::WindowText, Qt::red);
    } else {
        lblEstacaoTrabalhoDIF->setText(QStringLiteral("Classificação Final"));
        pal.setColor(QPalette::WindowText, QColor(0, 0, 128));
    }
    lblEstacaoTrabalhoDIF->setPalette(pal);
}

void TF_ClassificacaoFinal::showEvent(QShowEvent *e)
{
    TCF_Single_Form7::showEvent(e);
    // Spontaneous show events come from the window system, for example when a minimized window is
    // restored, and must not reload the station. The flag is set before FormShow, so a show event
    // arriving while that runs does not start it twice.
    if (!e->spontaneous() && !d->mostrado) {
        d->mostrado = true;
        ui::guard([this] { FormShow(); });
    }
}

void TF_ClassificacaoFinal::closeEvent(QCloseEvent *e)
{
    ui::guard([this] { FormClose(); });
    TCF_Single_Form7::closeEvent(e);
}

void TF_ClassificacaoFinal::FormClose()
{
    // Badges still pending are only written to the log here; closing does not try to save them.
    for (const ClassificacaoFinalEstado::CrachaPendente &p : std::as_const(d->pendentes))
        qCWarning(lcClassificacao).noquote() << "crachá guardado não gravado ao fechar a estação (fica para a próxima):" << p.texto;
    Q_TestaMetodo->close();
    FechaPortaLeitor(ComPortLeitor); // stores the port's settings in PORT.INI
    // Stopped after the port is closed, so a reconnection timer started up to that point does not
    // keep running.
    for (QTimer *t : {Timer2, TimerLeitorUSB, TimerFocoAutomatico, TimerClassificados, TimerReconexaoLeitor, TimerPendentes})
        t->stop();
}

// The first standard exception ends the sequence and is shown. If TIPO_SEQUENCIA_ABATE is missing,
// for example, the reader is not configured and TimerClassificados stays stopped. CarregaPendentes
// is outside the try block and runs even then.
void TF_ClassificacaoFinal::FormShow()
{
    try {
        // Each show starts clean: no band, badge or address of an earlier run.
        TimerClassificados->stop();
        d->vBanda = QStringLiteral("AB");
        d->vAtualizarScroll = false;
        Q_TestaMetodo->close();
        Q_TestaMetodo->open();
        Q_TestaMetodoRedSoft->close();
        Q_TestaMetodoRedSoft->open();
        d->vCodigoBarraUSB.clear();
        d->vEndereco = QVariant();
        // The slaughter day is the server's.
        cxDateEditDataAbate->setDate(rtl::fromDays(BuscaDataServidor()).date());
        // DataAbate() reads the date edit, so the server's day must already be in it, here and for
        // the last-badge query further down.
        Q_LinhaProducao->close();
        Q_LinhaProducao->paramByName(QStringLiteral("CODIGO_EMPRESA")).setAsInteger(Empresa());
        Q_LinhaProducao->paramByName(QStringLiteral("DATA_ABATE")).setAsDate(DataAbate());
        Q_LinhaProducao->open();
        // The value "E" makes the last-badge and last-classification queries filter by company, so
        // it must be known before they run.
        d->vTipoSequenciaAbate = BuscaConfiguracao(QStringLiteral("TIPO_SEQUENCIA_ABATE"));
        if (d->vTipoSequenciaAbate.isNull() || d->vTipoSequenciaAbate.toString().isEmpty())
            throw db::DbError(QStringLiteral("Atenção! Parâmetro \"Tipo Sequência Abate\" não informado nas "
                                             "configurações globais do sistema"));
        // A terminal without a serial port reads by keyboard only.
        if (d->parametroPeriferico.TerminalSemPortaSerial != 0)
            B_Porta->setEnabled(false);
        else {
            B_Porta->setEnabled(true);
            ConfiguraLeitor();
        }
        AjustaModoLeitura();
        // Needs Q_LinhaProducao open, because the storage plan decides whether the address fields
        // show. It also opens Q_Parametros, which the quality setting below reads.
        AplicaParametros();
        CarregaPortasImpressoras();
        CarregaUltimoCracha();
        CarregaUltimaClassificacao();
        AtualizaPaineisClassificados();
        ConfiguraPaineisDireita();
        classificacao::CarregaConfiguracaoEtiqueta(*this);
        // Only the value 0 leaves the two quality controls open to the operator.
        const bool qualidadeManual = ParametroInt("UTILIZA_CLASS_AUTO_CARCACA") == 0;
        DBLookupQualidade->setEnabled(qualidadeManual);
        DBEditQualidade->setEnabled(qualidadeManual);
        TimerClassificados->start();
        AvisaEtiquetasPendentes();
    } catch (const std::exception &e) {
        ExibeMensagem(QString::fromUtf8(e.what()), 12);
    }
    CarregaPendentes();
}

// The company's parameters: the reader's login, the automatic focus, which choices show and the
// window's height.
void TF_ClassificacaoFinal::AplicaParametros()
{
    Q_Parametros->close();
    Q_Parametros->paramByName(QStringLiteral("EMPRESA")).setAsString(QString::number(Empresa()));
    Q_Parametros->open();
    // Kept in d for the click handler of the Manual box. A missing value counts as 1, so
    // authorization is asked for unless the parameter says otherwise.
    d->solicita_senha_class_final = ParametroInt("SOLICITA_SENHA_CLASS_FINAL", 1);
    if (ParametroInt("MANTER_FOCO_CLASS_FINAL", 1) == 1)
        TimerFocoAutomatico->start();
    else
        TimerFocoAutomatico->stop();
    // The age panel first: its list is hidden with the others only when the panel shows.
    pnlIdade->setVisible(ParametroInt("INFORMAR_IDADE_CLASSIF_FINAL") == 1);
    // The pick lists show only with automatic printing.
    if (!CheckBoxEtiqueta->isChecked()) {
        for (QComboBox *c : {DBLookupEspecie, DBLookupTipificacao, DBLookupQualidade, DBLookupTipificacaoCarcaca})
            c->hide();
        if (IdadeVisivel())
            DBLookupIdade->hide();
    }
    // A line with a storage plan addresses by the plan, not here.
    const bool plano = Q_LinhaProducao->isEmpty()
                           ? false
                           : Q_LinhaProducao->fieldByName(QStringLiteral("UTILIZA_PLANO_ARMAZENAGEM")).asInteger() == 1;
    // The address controls need both the parameter at 1 and a line without a storage plan. A query
    // without a line counts as having no plan.
    const bool endereco = ParametroInt("UTILIZA_END_CLASS_FINAL") == 1 && !plano;
    for (QWidget *w : std::initializer_list<QWidget *>{lblEndereco, DBEditEndereco, pnlCamara})
        w->setVisible(endereco);
    DBLookupEndereco->hide();
    // The height grows with the panels shown. With the address and an age panel whose size hint is
    // 40 high, it is 616 + 40 + 2 = 658; without both it is 524, before the classified panel is
    // added.
    int altura = endereco ? 616 : 524;
    if (IdadeVisivel())
        altura += pnlIdade->sizeHint().height() + 2;
    if (BuscaConfiguracao(QStringLiteral("codigo_pais_empresa")).toString() == QStringLiteral("5860")) {
        pnlClassificados->show();
        altura += pnlClassificados->minimumHeight();
    }
    resize(1024, altura);
    if (!InformaGenero())
        DBLookupEspecie->hide();
}

// The station's printer row: its ports, the first one asked when it has none. A station without
// a row is told so and goes on without printer ports.
void TF_ClassificacaoFinal::CarregaPortasImpressoras()
{
    auto *dlg = new TF_Mensagem7(this);
    try {
        dlg->ComboBox1->show();
        dlg->p_manutencao = false;
        dlg->p_AposPesagem = false;
        cdsParametroBalanca->close();
        cdsParametroBalanca->paramByName(QStringLiteral("ESTACAO")).setAsString(BuscaEstacaoTrabalho());
        cdsParametroBalanca->paramByName(QStringLiteral("CODIGO_EMPRESA")).setAsInteger(Empresa());
        cdsParametroBalanca->open();
        lblImpressora->setText(QStringLiteral("Impressora"));
        // Thrown as its own type so that the first handler shows it and returns normally, which
        // lets FormShow continue. Other errors reach the second handler and are thrown on, which
        // ends the show sequence.
        if (cdsParametroBalanca->isEmpty())
            throw TEstacaoNaoEncontrada(QStringLiteral("Estação de trabalho não cadastrada. ") + BuscaEstacaoTrabalho());
        // Asked only while the row has no first port. The choice is stored in the row, with a
        // printer count of 1 if none was set, so the question does not return while the row keeps
        // a port.
        if (cdsParametroBalanca->fieldByName(QStringLiteral("PORTA_IMPRESSORA_1")).isNull()) {
            dlg->Panel1->setText(QStringLiteral("Selecione a porta da Impressora                 "));
            dlg->exec();
            cdsParametroBalanca->edit();
            cdsParametroBalanca->fieldByName(QStringLiteral("PORTA_IMPRESSORA_1")).setValue(dlg->ComboBox1->currentText());
            if (cdsParametroBalanca->fieldByName(QStringLiteral("QTDE_IMPRESSORAS_ESTACAO")).isNull())
                cdsParametroBalanca->fieldByName(QStringLiteral("QTDE_IMPRESSORAS_ESTACAO")).setValue(1);
            cdsParametroBalanca->post();
        }
        // The station's own ports, also those the list does not offer.
        EscolhePortaGravada(cmbPorta1, cdsParametroBalanca->fieldByName(QStringLiteral("PORTA_IMPRESSORA_1")).asString());
        EscolhePortaGravada(cmbPorta2, cdsParametroBalanca->fieldByName(QStringLiteral("PORTA_IMPRESSORA_2")).asString());
        // The second port's list shows only for a station that has a second port stored.
        cmbPorta2->setVisible(!cdsParametroBalanca->fieldByName(QStringLiteral("PORTA_IMPRESSORA_2")).isNull());
        delete dlg;
    } catch (const TEstacaoNaoEncontrada &e) {
        cmbPorta2->hide();
        delete dlg;
        auto *aviso = new TF_Mensagem7(this);
        aviso->Panel1->setText(QString::fromUtf8(e.what()));
        aviso->exec();
        delete aviso;
    } catch (const std::exception &e) {
        cmbPorta2->hide();
        // Freed before the new throw, because nothing after it in this method runs.
        delete dlg;
        throw db::DbError(QString::fromUtf8(e.what()));
    }
}

// The lists start on the choices of the last classification (of today, else of yesterday).
void TF_ClassificacaoFinal::CarregaUltimaClassificacao()
{
    const bool porEmpresa = d->vTipoSequenciaAbate.toString() == QStringLiteral("E");
    db::Query q(NomeDBXConnection);
    const QString empresaX = porEmpresa ? QStringLiteral(" AND X.CODIGO_EMPRESA = :CODIGO_EMPRESA") : QString();
    // DECODE picks the day: with 0 classified records today it gives yesterday, with 3 it gives
    // today. No earlier day is tried. Rows come in descending slaughter sequence and only the
    // first is read. The company filter must be in both the count and the outer query, or another
    // company's records could select the day.
    QStringList sql{
        QStringLiteral("SELECT R.ID_ESPECIE, R.ID_TIPIFICACAO_CARCACA, R.ID_TIPIFICACAO, R.ID_QUALIDADE,"),
        QStringLiteral("       R.ID_IDADE, R.ID_LOTE_ABATE"),
        QStringLiteral("  FROM DRAVO_PEC.REGISTRO_ABATE R"),
        QStringLiteral(" WHERE R.CLASSIFICADO = 1"),
        QStringLiteral("   AND R.DATA_ABATE = DECODE((SELECT COUNT(1) FROM DRAVO_PEC.REGISTRO_ABATE X"),
        QStringLiteral("                               WHERE X.DATA_ABATE = TRUNC(SYSDATE)") + empresaX,
        QStringLiteral("                                 AND X.CLASSIFICADO = 1),"),
        QStringLiteral("                             0, (TRUNC(SYSDATE) - 1), TRUNC(SYSDATE))")};
    if (porEmpresa)
        sql << QStringLiteral("   AND R.CODIGO_EMPRESA = :CODIGO_EMPRESA");
    sql << QStringLiteral(" ORDER BY R.SEQUENCIA_ABATE DESC");
    q.setSql(sql);
    if (porEmpresa)
        q.paramByName(QStringLiteral("CODIGO_EMPRESA")).setAsInteger(Empresa());
    q.open();
    if (!q.isEmpty()) {
        // The lists are opened before they are positioned, since locate needs their rows. The
        // species list depends on the lot and the age list on the species of the record found.
        AbreEspecie(q.fieldByName(QStringLiteral("ID_LOTE_ABATE")).value(), 0, QStringLiteral("M"));
        AbreListasFixas();
        AbreIdade(q.fieldByName(QStringLiteral("ID_ESPECIE")).value());
        // A null column leaves its list on the row where it stands.
        auto posiciona = [&q](db::Query *lista, const char *chave, const char *coluna) {
            const QVariant v = q.fieldByName(QLatin1String(coluna)).value();
            if (!v.isNull())
                lista->locate(QLatin1String(chave), {v});
        };
        posiciona(cds_Especie, "ID_ESPECIE_GADO", "ID_ESPECIE");
        posiciona(cds_Tipificacao, "ID_TIPIFICACAO_GADO", "ID_TIPIFICACAO");
        posiciona(cds_Qualidade, "ID_QUALIDADE_CARCACA", "ID_QUALIDADE");
        posiciona(cds_TipificacaoCarcaca, "ID_TIPIFICACAO_CARCACA", "ID_TIPIFICACAO_CARCACA");
        posiciona(cds_Idade, "ID_IDADE", "ID_IDADE");
        AbreEndereco();
    }
}

void TF_ClassificacaoFinal::CarregaUltimoCracha()
{
    const bool porEmpresa = d->vTipoSequenciaAbate.toString() == QStringLiteral("E");
    db::Query q(NomeDBXConnection);
    // REPLACE removes the slash and the slaughter sequence from the stored badge: "123/45" with
    // sequence 45 becomes "123". The inner query finds the day's highest sequence that has both a
    // classification date and a user. Its parenthesis stays open until the last line is added.
    QStringList sql{QStringLiteral("SELECT REPLACE(R.CRACHA, '/'||R.SEQUENCIA_ABATE, '') ULTIMO_CRACHA,"),
                    QStringLiteral("       NVL(R.ULTIMA_BANDA_CLASSIFICADA, 'AB') ULTIMA_BANDA"),
                    QStringLiteral("  FROM DRAVO_PEC.REGISTRO_ABATE R"),
                    QStringLiteral(" WHERE R.DATA_ABATE = :DATA_ABATE"),
                    QStringLiteral("   AND NVL(R.CLASSIFICADO_DIF,0) = :CLASSIFICADO_DIF"),
                    QStringLiteral("   AND R.SEQUENCIA_ABATE = (SELECT MAX(X.SEQUENCIA_ABATE)"),
                    QStringLiteral("                              FROM DRAVO_PEC.REGISTRO_ABATE X"),
                    QStringLiteral("                             WHERE X.DATA_ABATE = :DATA_ABATE"),
                    QStringLiteral("                               AND X.DATA_CLASSIFICACAO IS NOT NULL"),
                    QStringLiteral("                               AND X.USUARIO_CLASSIFICACAO IS NOT NULL")};
    if (porEmpresa) {
        // Index 4 is the place right after the WHERE line, so a line added above it would shift
        // the filter. The second filter is appended while the parenthesis is still open and so
        // belongs to the inner query.
        sql.insert(4, QStringLiteral("   AND R.CODIGO_EMPRESA = :CODIGO_EMPRESA"));
        sql << QStringLiteral("                               AND X.CODIGO_EMPRESA = :CODIGO_EMPRESA");
    }
    sql << QStringLiteral("                           )");
    q.setSql(sql);
    q.paramByName(QStringLiteral("DATA_ABATE")).setAsDate(DataAbate());
    q.paramByName(QStringLiteral("CLASSIFICADO_DIF")).setAsInteger(d->FVerificaTerminalDIF ? 1 : 0);
    if (porEmpresa)
        q.paramByName(QStringLiteral("CODIGO_EMPRESA")).setAsInteger(Empresa());
    q.open();
    // Without a row the stored badge keeps its value, while the label loader below gets an empty
    // badge and band "AB".
    if (!q.isEmpty())
        d->vCracha = q.fieldByName(QStringLiteral("ULTIMO_CRACHA")).asString();
    // The last label goes with its own band, not with whatever is read next.
    classificacao::CarregaUltimaEtiqueta(*this, q.isEmpty() ? QString() : d->vCracha,
                                         q.isEmpty() ? QStringLiteral("AB")
                                                     : q.fieldByName(QStringLiteral("ULTIMA_BANDA")).asString());
}

// ---------------------------------------------------------------- messages and sound

void TF_ClassificacaoFinal::MensagemPainel(const QString &texto)
{
    // True means the save object has taken the message over and no dialog opens here. The last
    // argument tells it which kind of display was asked for.
    if (d->gravacao->AdiaMensagem(texto, 0, classificacao::FormaMensagem::Painel))
        return;
    auto *f = new TF_Mensagem7(this);
    f->Panel1->setText(texto);
    f->exec();
    delete f;
}

void TF_ClassificacaoFinal::ExibeMensagem(const QString &texto, int tamanhoFonte)
{
    if (d->gravacao->AdiaMensagem(texto, tamanhoFonte, classificacao::FormaMensagem::Rotulo))
        return;
    // Ends the countdown of a self-closing message that may still be open beneath, so its button
    // is not clicked while this dialog is up.
    Timer2->stop();
    auto *f = new TF_Mensagem7(this);
    f->Panel1->setText(texto); // what an unattended run reports
    f->Panel1->hide();
    f->lblMensagem->setGeometry(0, 40, f->width(), 104);
    QFont fonte = f->lblMensagem->font();
    fonte.setPointSize(tamanhoFonte);
    f->lblMensagem->setFont(fonte);
    f->lblMensagem->setWordWrap(true);
    f->lblMensagem->setText(texto);
    f->lblMensagem->show();
    // A standard exception from the dialog is only logged, so the dialog is still freed and
    // showing an error does not raise another one.
    try {
        f->exec();
    } catch (const std::exception &e) {
        qCWarning(lcClassificacao) << "erro ao exibir a mensagem:" << e.what();
    }
    delete f;
}

void TF_ClassificacaoFinal::MensagemAutoFechar(const QString &texto, int tamanhoFonte)
{
    if (d->gravacao->AdiaMensagem(texto, tamanhoFonte, classificacao::FormaMensagem::AutoFechar))
        return;
    auto *f = new TF_Mensagem7(this);
    f->Panel1->setText(texto);
    // A size of 0 keeps the panel's own font.
    if (tamanhoFonte > 0) {
        QFont fonte = f->Panel1->font();
        fonte.setPointSize(tamanhoFonte);
        f->Panel1->setFont(fonte);
    }
    QPointer<TF_Mensagem7> dialogo(f);
    // Clicking the dialog's own button closes it the way the operator would. Timer2 repeats, so it
    // is stopped after its first tick.
    auto conexao = connect(Timer2, &QTimer::timeout, f, [this, dialogo] {
        if (dialogo && dialogo->isVisible())
            dialogo->SpeedButton1->click();
        Timer2->stop();
    });
    // Starting a timer that is already running begins its interval anew, so this message gets the
    // full 2800 ms.
    Timer2->start();
    f->exec();
    // Timer2 is shared between messages, so this handler is removed with its dialog. If the
    // operator closed the dialog first, later ticks find no handler from it.
    disconnect(conexao);
    delete f;
}

void TF_ClassificacaoFinal::TocaSomOk()
{
    // A sound that cannot be played is only logged, so it does not interrupt the caller's work.
    try {
        io::playSound(QStringLiteral("C:\\Work\\Ok.wav")); // a beep when the file is missing
    } catch (const std::exception &e) {
        qCWarning(lcClassificacao) << "som não tocado:" << e.what();
    }
}
