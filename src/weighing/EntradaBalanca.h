#pragma once
// The weighing form's scale input: what the scale's port and socket have delivered and how it is
// read (the frame parser, the repetition rule, the frames to ignore, the frame being handled),
// whether the scale is lost or silent (and the timers that watch and reconnect it), the scale log
// of the band being weighed, and the "ready for a weight" gate. The form owns the ports and shows
// what this reports: the reason on its status line, no weight while the scale is lost.

#include "U_RotinaBalanca.h"

#include <QByteArray>
#include <QList>
#include <QElapsedTimer>
#include <QObject>
#include <QStringList>
#include <QTimer>

#include <memory>

class TTruTest;
struct TParametrizacaoPeriferico;
namespace io {
class ClientSocket;
class DataPacket;
class SerialPort;
}

class TEntradaBalanca : public QObject {
    Q_OBJECT
public:
    // `parametro`: the workstation's peripheral settings, read when the form opens.
    explicit TEntradaBalanca(const TParametrizacaoPeriferico &parametro);
    ~TEntradaBalanca() override;

    // The form's scale port, its frame packer and the network scale's socket: their deliveries,
    // openings and failures are watched from now on.
    void usarPortas(io::SerialPort *comPort, io::DataPacket *pacote, io::ClientSocket *socket);

    // ---- The "ready for a weight" gate.
    // Scale frames are not looked at while the form opens a lot, a carcass or a save.
    void pausarLeitura() { pausa_leitura = true; }
    void retomarLeitura() { pausa_leitura = false; }
    bool leituraPausada() const { return pausa_leitura; }
    // The station takes weights again: what the scale sent while reading was paused is stale.
    // `arquivo`: the weights come from the weight file, whose repetition history stays.
    void liberarLeitura(bool arquivo);
    // The next stable weight may fill a band (a new carcass, or the scale emptied), or not.
    void abrirNovaPesagem() { Nova_Pesagem = true; }
    void fecharNovaPesagem() { Nova_Pesagem = false; }
    bool novaPesagem() const { return Nova_Pesagem; }

    // ---- Frames.
    // The serial scale's packets are dropped while a counter, advanced by each, is below 5:
    // 0 drops the next five (what the scale had buffered while the station was busy), 5 none.
    void ignorarQuadros(int contador = 0) { vIgnorarInteracoesBufferBalanca = contador; }
    // Whether a serial packet is looked at: not while reading is paused or frames are ignored
    // (a scale that sends on change has none to ignore).
    bool aceitaPacote(const QByteArray &frame);
    // What the network scale delivered now: of what came at once only the newest complete frame,
    // empty when there is none or it is not looked at (reading paused, a frame being handled).
    QByteArray quadroDoSocket();
    // A complete frame that reached the station and was not read (reading paused, frames
    // ignored, a newer one read in its place, a flush). Its weight is stale, but an empty scale
    // it showed still counts: the frames not read since the last one read are kept for it.
    void reter(const QByteArray &frame);
    QList<QByteArray> tomarRetidos();
    // The scale sends a frame only when its weight changes (`on_change` of the I/O mapping):
    // its newest frame, read or not, is still its reading once reading resumes.
    bool soNaMudanca() const;
    void registrarUltimo(const QByteArray &frame) { ultimoQuadro = frame; }
    QByteArray ultimo() const { return ultimoQuadro; }
    // What the serial port holds now is framed and not read (kept as above).
    void reterPendentesSerial();
    // A frame is handled until the returned guard goes: what arrives meanwhile is not queued
    // behind it.
    class Tratamento {
    public:
        explicit Tratamento(bool &f) : m_f(f) { m_f = true; }
        ~Tratamento() { m_f = false; }
        Tratamento(const Tratamento &) = delete;
        Tratamento &operator=(const Tratamento &) = delete;

    private:
        bool &m_f;
    };
    [[nodiscard]] Tratamento tratarQuadro() { return Tratamento(tratandoQuadro); }
    bool emTratamento() const { return tratandoQuadro; }
    // The readings so far count no more: stability and repetition start again, and half a frame
    // from before does not join the next bytes.
    void descartaLeituras();
    // Also what waits unread in the port and the socket (`arquivo` as in liberarLeitura).
    void descartaPendentes(bool arquivo);

    // ---- Lost and silent.
    bool perdida() const { return balancaPerdida; }
    // No weight counts until a frame arrives again; the port or socket is tried again meanwhile.
    void perder();
    // A frame came after a loss: the scale is read as usual again.
    void recuperar();
    // The watch timers stop (the form closes).
    void pararVigia();

    // ---- The scale log of the band being weighed: every raw string, and the lines of the
    // strings that differ from the one before, with their time.
    void registrarQuadro(const QByteArray &frame);
    const QStringList &quadrosBalanca() const { return stringbalanca; }
    const QStringList &logBalanca() const { return stringbalancaLog; }
    void limparLog();

    // ---- The generic routine's parser, set from the peripheral settings (the Tru-Test requester
    // asks the scale on `comPort` for each weight).
    void configurarGenerica();
    void pararTruTest();

    TBalanca objBalanca;
    std::unique_ptr<TTruTest> oTruTest;
    // Weight-file and Líder/Toledo history.
    TRepeticaoPeso repeticaoPeso;

Q_SIGNALS:
    // The connection went away or stayed silent too long; `motivo` says which, for the operator.
    void conexaoPerdida(const QString &motivo);
    // A lost scale delivers again.
    void recuperada();
    // A frame of a scale that sends only on change was not read while reading goes on (another
    // frame was being handled): it is still the scale's reading, to be read after that one.
    void naoLido();
    // The network scale's state for the status line (empty: nothing to say).
    void aviso(const QString &texto);

private:
    void vigiarSilencio(bool recebeu);
    void silencio();
    void reconectar();
    bool serial() const;

    friend struct AcessoTestePesagem;

    const TParametrizacaoPeriferico &m_parametro;
    io::SerialPort *ComPort = nullptr;
    io::DataPacket *ComDataPacketBalanca = nullptr;
    io::ClientSocket *ssClientBalanca = nullptr;

    bool pausa_leitura = true;
    bool Nova_Pesagem = false;
    int vIgnorarInteracoesBufferBalanca = 5;
    bool tratandoQuadro = false;
    // The scale's serial peer or socket went away: no weight shows, and no band is filled or
    // saved from a reading taken before, until a frame arrives again.
    bool balancaPerdida = false;
    bool balancaConectada = false; // the network scale's socket has been connected
    // Since the scale connection last delivered (or opened).
    QElapsedTimer desdeUltimoDado;
    // Runs out when the open scale connection has delivered nothing for a while.
    QTimer TimerSilencioBalanca;
    // While the scale's connection is lost: the port or socket is tried again on each tick.
    QTimer TimerReconexao;
    QStringList stringbalanca;
    QStringList stringbalancaLog;
    QList<QByteArray> retidos;
    QByteArray ultimoQuadro; // the newest frame received, read or not
    bool m_soNaMudanca = false; // read from the I/O mapping as the connection opens
};
