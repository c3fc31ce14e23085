// The client socket of a network scale: QTcpSocket with the host and port kept as properties,
// as the stations configure it before opening.
#pragma once

#include <QTcpSocket>

namespace io {

class ClientSocket : public QTcpSocket {
    Q_OBJECT
public:
    explicit ClientSocket(const QString &componentName = QString(), QObject *parent = nullptr)
        : QTcpSocket(parent)
    {
        setObjectName(componentName);
    }

    QString host;
    quint16 port = 0;

    // Starts connecting to host:port (non-blocking).
    void open() { connectToHost(host, port); }
    using QTcpSocket::open;
    bool active() const { return state() == QAbstractSocket::ConnectedState; }
};

} // namespace io
