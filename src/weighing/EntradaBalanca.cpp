#include "EntradaBalanca.h"

#include "U_TruTest.h"

#include "framework/Rotinas.h"
#include "framework/U_Log.h"
#include "platform/io/ClientSocket.h"
#include "platform/io/SerialPort.h"
#include "platform/io/TextosErro.h"
#include "platform/io/WindowsNames.h"
#include "platform/rtl/DateTime.h"
#include "platform/ui/Guard.h"

#include <QDateTime>

TEntradaBalanca::TEntradaBalanca(const TParametrizacaoPeriferico &parametro) : m_parametro(parametro)
{
    TimerReconexao.setInterval(2000);
    TimerSilencioBalanca.setSingleShot(true);
    ui::connectGuarded(&TimerSilencioBalanca, &QTimer::timeout, this, &TEntradaBalanca::silencio);
    ui::connectGuarded(&TimerReconexao, &QTimer::timeout, this, &TEntradaBalanca::reconectar);
}

TEntradaBalanca::~TEntradaBalanca() = default;

void TEntradaBalanca::usarPortas(io::SerialPort *comPort, io::DataPacket *pacote, io::ClientSocket *socket)
{
    ComPort = comPort;
    ComDataPacketBalanca = pacote;
    ssClientBalanca = socket;
    m_soNaMudanca = io::scaleSendsOnChange();
    ui::connectGuarded(ComPort, &io::SerialPort::connectionLost, this,
                       [this](const QString &m) { Q_EMIT conexaoPerdida(m); });
    // Whatever the open connection delivers shows the scale is there.
    ui::connectGuarded(ComPort, &io::SerialPort::dataReceived, this, [this] { vigiarSilencio(true); });
    ui::connectGuarded(ComPort, &io::SerialPort::opened, this, [this] { vigiarSilencio(false); });
    ui::connectGuarded(ComPort, &io::SerialPort::closed, this, [this] { TimerSilencioBalanca.stop(); });
    ui::connectGuarded(ComDataPacketBalanca, &io::DataPacket::superseded, this,
                       [this](const QString &frame) { reter(frame.toLatin1()); });
    ui::connectGuarded(ssClientBalanca, &QTcpSocket::connected, this, [this] {
        balancaConectada = true;
        vigiarSilencio(false);
        // After a loss the reason stays on screen until a weight comes again.
        if (!balancaPerdida)
            Q_EMIT aviso(QString());
    });
    ui::connectGuarded(ssClientBalanca, &QAbstractSocket::errorOccurred, this, [this](QAbstractSocket::SocketError erro) {
        TimerSilencioBalanca.stop();
        const QString m = QStringLiteral("Balança em rede %1:%2 sem conexão: %3.")
                              .arg(ssClientBalanca->host)
                              .arg(ssClientBalanca->port)
                              .arg(io::textoErro(erro, ssClientBalanca->errorString()));
        if (balancaConectada) {
            balancaConectada = false;
            Q_EMIT conexaoPerdida(m);
        } else if (!balancaPerdida) {
            Q_EMIT aviso(m);
        }
    });
}

bool TEntradaBalanca::serial() const { return m_parametro.balancaComunicacao == QLatin1String("S"); }

// ---------------------------------------------------------------------------------------
// The gate and the frames

void TEntradaBalanca::liberarLeitura(bool arquivo)
{
    if (pausa_leitura)
        descartaPendentes(arquivo);
    retomarLeitura();
}

bool TEntradaBalanca::aceitaPacote(const QByteArray &frame)
{
    if (!pausa_leitura && (vIgnorarInteracoesBufferBalanca > 4 || soNaMudanca()))
        return true;
    if (!pausa_leitura)
        ++vIgnorarInteracoesBufferBalanca;
    reter(frame);
    return false;
}

QByteArray TEntradaBalanca::quadroDoSocket()
{
    vigiarSilencio(true);
    const QByteArray recebido = ssClientBalanca->readAll();
    QByteArray frame, seguinte;
    objBalanca.geraStringLeitura(recebido, frame);
    while (!frame.isEmpty()) {
        objBalanca.geraStringLeitura(QByteArray(), seguinte);
        if (seguinte.isEmpty())
            break;
        // Of what came at once, only the newest counts.
        reter(frame);
        frame = seguinte;
    }
    // Input is held off, not queued: what arrives while reading is paused, or while a frame is
    // handled, is not read.
    if (!frame.isEmpty() && (pausa_leitura || tratandoQuadro)) {
        reter(frame);
        return {};
    }
    return frame;
}

void TEntradaBalanca::reter(const QByteArray &frame)
{
    if (frame.isEmpty())
        return;
    // The newest ones: an empty scale between two weights is a few frames long.
    if (retidos.size() >= 64)
        retidos.removeFirst();
    retidos.append(frame);
    ultimoQuadro = frame;
    if (!pausa_leitura && soNaMudanca())
        Q_EMIT naoLido();
}

QList<QByteArray> TEntradaBalanca::tomarRetidos() { return std::exchange(retidos, {}); }

bool TEntradaBalanca::soNaMudanca() const { return !oTruTest && m_soNaMudanca; }

void TEntradaBalanca::reterPendentesSerial()
{
    if (!ComPort->isOpen())
        return;
    ComPort->readPending();
    ComDataPacketBalanca->dropPending();
}

void TEntradaBalanca::descartaLeituras()
{
    ultimoQuadro.clear();
    retidos.clear();
    repeticaoPeso.reinicia();
    ComDataPacketBalanca->resetBuffer();
    objBalanca.descartarLeituras();
}

void TEntradaBalanca::descartaPendentes(bool arquivo)
{
    reterPendentesSerial();
    ComDataPacketBalanca->resetBuffer();
    if (ssClientBalanca->bytesAvailable() > 0) {
        QByteArray frame;
        objBalanca.geraStringLeitura(ssClientBalanca->readAll(), frame);
        while (!frame.isEmpty()) {
            reter(frame);
            objBalanca.geraStringLeitura(QByteArray(), frame);
        }
    }
    // Stability and repetitions are counted over fresh frames only.
    objBalanca.descartarLeituras();
    if (!arquivo)
        repeticaoPeso.reinicia();
}

// ---------------------------------------------------------------------------------------
// Lost and silent

void TEntradaBalanca::perder()
{
    balancaPerdida = true;
    TimerReconexao.start();
}

void TEntradaBalanca::recuperar()
{
    balancaPerdida = false;
    TimerReconexao.stop();
    Q_EMIT recuperada();
}

void TEntradaBalanca::pararVigia()
{
    TimerReconexao.stop();
    TimerSilencioBalanca.stop();
}

// Called when the scale connection opens and whenever it delivers: the time it may stay
// silent starts again. Bytes from a lost scale show it is back.
void TEntradaBalanca::vigiarSilencio(bool recebeu)
{
    if (!recebeu)
        m_soNaMudanca = io::scaleSendsOnChange();
    // A scale that sends only on change owes no frame while its weight stays.
    if ((serial() ? !ComPort->isOpen() : !ssClientBalanca->active()) || soNaMudanca()) {
        TimerSilencioBalanca.stop();
        if (recebeu && balancaPerdida)
            recuperar();
        return;
    }
    if (!TimerSilencioBalanca.isActive())
        TimerSilencioBalanca.setInterval(oTruTest ? io::scaleSilenceMsPolled(oTruTest->intervaloMs()) : io::scaleSilenceMs());
    TimerSilencioBalanca.start();
    desdeUltimoDado.start();
    if (recebeu && balancaPerdida)
        recuperar();
}

// A scale that stops sending (cable pulled, indicator off, a peer that keeps its socket open)
// is as lost as one whose port failed.
void TEntradaBalanca::silencio()
{
    if (balancaPerdida)
        return;
    // Run out long after its time: the station itself was busy (a long write, a blocked
    // device), and what the scale sent meanwhile has not been read yet.
    if (desdeUltimoDado.isValid() && desdeUltimoDado.elapsed() > TimerSilencioBalanca.interval() + 1000) {
        desdeUltimoDado.start();
        TimerSilencioBalanca.start();
        return;
    }
    const int segundos = (TimerSilencioBalanca.interval() + 999) / 1000;
    Q_EMIT conexaoPerdida(oTruTest ? QStringLiteral("A balança não responde aos pedidos de peso há %1 s.").arg(segundos)
                                   : QStringLiteral("A balança não envia dados há %1 s. Se ela só envia quando o peso muda, "
                                                    "informe on_change=1 na seção [scale] do dravo-io.ini.")
                                         .arg(segundos));
}

void TEntradaBalanca::reconectar()
{
    if (!balancaPerdida) {
        TimerReconexao.stop();
        return;
    }
    if (!serial()) {
        if (ssClientBalanca->state() == QAbstractSocket::UnconnectedState && !ssClientBalanca->host.isEmpty())
            ssClientBalanca->open();
        return;
    }
    if (ComPort->isOpen() || !PortaExiste(ComPort->settings.port))
        return;
    try {
        ComPort->open();
        ComPort->clearBuffers();
    } catch (const io::PortError &e) {
        qCWarning(lcPesagem).noquote() << e.message();
    }
}

// ---------------------------------------------------------------------------------------
// Scale log

void TEntradaBalanca::registrarQuadro(const QByteArray &frame)
{
    const QString texto = QString::fromLatin1(frame);
    const QString anterior = stringbalanca.isEmpty() ? QStringLiteral("X") : stringbalanca.constLast();
    stringbalanca.append(texto);
    if (texto != anterior)
        stringbalancaLog.append(rtl::FormatDateTime(QStringLiteral("dd/mm/yyyy hh:nn:ss:zzz"), QDateTime::currentDateTime()) +
                                QLatin1Char(' ') + texto);
}

void TEntradaBalanca::limparLog()
{
    stringbalanca.clear();
    stringbalancaLog.clear();
}

// ---------------------------------------------------------------------------------------
// The generic routine's parser

void TEntradaBalanca::configurarGenerica()
{
    const TParametrizacaoPeriferico &p = m_parametro;
    objBalanca.PosicaoCaracterEstabilizacao = qint16(p.PosicoesInicioEstab);
    objBalanca.CaracterPesoEstavel = p.CaracterEstab.toLatin1();
    objBalanca.PosicaoInicioPeso = qint16(p.PosicoesInicioPeso);
    objBalanca.TamanhoPeso = qint16(p.TamanhoString);
    objBalanca.CasasDecimaisPeso = qint16(p.NumeroDecimais);
    objBalanca.UtilizaEstabilizacaoBalanca = qint16(p.UtilizaEstabilizacaoBalanca);
    objBalanca.QuantidadeVerificacoesPeso = qint16(p.QuantidadeVerificacaoPeso);
    objBalanca.ProtocoloCapturaPeso = p.protocoloCapturaPeso;
    objBalanca.CaracterInicioString = p.CaracterInicio;
    objBalanca.FormaEnvioPeso = qint16(p.FormaEnvioPeso);
    objBalanca.PosicaoInicioIndicadorPesagem = qint16(p.PosicaoInicioIndicadorPesagem);
    objBalanca.TamanhoIndicadorPesagem = qint16(p.TamanhoIndicadorPesagem);
    if (objBalanca.ProtocoloCapturaPeso == 2) {
        oTruTest.reset();
        oTruTest = std::make_unique<TTruTest>(ComPort, p.TempoEspera);
    }
}

// The requester stops before the port it writes to closes.
void TEntradaBalanca::pararTruTest()
{
    if (oTruTest)
        oTruTest->Terminate();
    oTruTest.reset();
}
