#pragma once
// The Tru-Test requester: asks the scale for a weight ("{RW}") every few milliseconds. It runs
// on the user-interface thread's timer, because the serial port is not thread-safe; the
// answers arrive as ordinary packets of the scale port.

#include <QObject>
#include <QPointer>

class QTimer;

namespace io {
class SerialPort;
}

class TTruTest : public QObject {
    Q_OBJECT
public:
    // An indicator answers a request in a few tens of milliseconds even at 2400 baud; asking
    // more often only piles requests up in its buffer (and spins the user-interface thread),
    // so a shorter interval, 0 included, is raised to this one.
    static constexpr int IntervaloMinimoMs = 100;

    // Starts at once (SolicitarPesagens). `tempoMilissegundos` is the interval between
    // requests, taken whole (no 16-bit narrowing), at least IntervaloMinimoMs.
    TTruTest(io::SerialPort *comPort, int tempoMilissegundos, QObject *parent = nullptr);
    ~TTruTest() override;

    // One request, when the port is open.
    void SolicitarPeso();
    // Stops the requests; afterwards processoTerminado() is true.
    void Terminate();
    bool processoTerminado() const { return m_terminado; }
    int intervaloMs() const;

private:
    QPointer<io::SerialPort> FPortaComunicacao;
    QTimer *m_timer;
    bool m_terminado = false;
};
