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
    // Starts at once (SolicitarPesagens).
    TTruTest(io::SerialPort *comPort, qint16 tempoMilissegundos, QObject *parent = nullptr);
    ~TTruTest() override;

    // One request, when the port is open.
    void SolicitarPeso();
    // Stops the requests; afterwards processoTerminado() is true.
    void Terminate();
    bool processoTerminado() const { return m_terminado; }

private:
    QPointer<io::SerialPort> FPortaComunicacao;
    QTimer *m_timer;
    bool m_terminado = false;
};
