// The printer behind a raw CUPS queue (socket://127.0.0.1:PORT): every connection is one job;
// its bytes are kept when it closes.
#pragma once

#include <QHash>
#include <QList>
#include <QTcpServer>
#include <QTcpSocket>

class Impressora : public QObject {
public:
    QTcpServer servidor;
    QList<QByteArray> trabalhos;

    Impressora()
    {
        servidor.listen(QHostAddress::LocalHost);
        connect(&servidor, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *s = servidor.nextPendingConnection()) {
                connect(s, &QTcpSocket::readyRead, s, [this, s] { m_dados[s] += s->readAll(); });
                connect(s, &QTcpSocket::disconnected, this, [this, s] {
                    trabalhos << m_dados.take(s) + s->readAll();
                    s->deleteLater();
                });
            }
        });
    }

private:
    QHash<QTcpSocket *, QByteArray> m_dados;
};
