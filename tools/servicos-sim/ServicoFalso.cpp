/*
 * Turns the bytes of each accepted socket into a RequisicaoRecebida and sends back the Resposta
 * chosen for it. Everything runs from Qt signals, so an event loop must be running. A complete
 * request is first stored in recebidas, then passed to aoReceber, and only then matched to a
 * reply, with responde consulted before the scripted queue. The queues in m_roteiro are shared by
 * all connections, so replies are used up in order of arrival, whichever client asks.
 */
#include "ServicoFalso.h"

#include <QTcpSocket>
#include <QTimer>

QByteArray RequisicaoRecebida::cabecalho(const QByteArray &nome) const
{
    // Header names match in any case; with duplicates the first one received wins.
    for (const auto &c : cabecalhos)
        if (c.first.compare(nome, Qt::CaseInsensitive) == 0)
            return c.second;
    return {};
}

ServicoFalso::ServicoFalso(quint16 porta)
{
    // Port 0 lets the system pick a free port. A failed listen is not reported here: callers check
    // escutando().
    m_server.listen(QHostAddress::LocalHost, porta);
    connect(&m_server, &QTcpServer::newConnection, this, &ServicoFalso::novaConexao);
}

QList<RequisicaoRecebida> ServicoFalso::em(const QByteArray &caminho) const
{
    QList<RequisicaoRecebida> r;
    for (const auto &q : recebidas)
        if (q.caminho == caminho)
            r << q;
    return r;
}

void ServicoFalso::novaConexao()
{
    while (QTcpSocket *s = m_server.nextPendingConnection()) {
        // One request may arrive over several readyRead signals, so the buffer is shared with the
        // lambda and outlives each call.
        auto buffer = std::make_shared<QByteArray>();
        connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
        connect(s, &QTcpSocket::readyRead, this, [this, s, buffer] {
            *buffer += s->readAll();
            const int fim = int(buffer->indexOf("\r\n\r\n"));
            if (fim < 0)
                return;
            RequisicaoRecebida req;
            // Splitting at '\n' leaves a '\r' on each line, which trimmed() removes.
            const QList<QByteArray> linhas = buffer->left(fim).split('\n');
            // value() yields an empty array for a missing part, so a malformed request line does
            // not index out of range.
            const QList<QByteArray> primeira = linhas.value(0).trimmed().split(' ');
            req.metodo = primeira.value(0);
            const QByteArray alvo = primeira.value(1);
            const int q = int(alvo.indexOf('?'));
            req.caminho = q >= 0 ? alvo.left(q) : alvo;
            req.query = q >= 0 ? alvo.mid(q + 1) : QByteArray();
            qsizetype tamanho = 0;
            for (int i = 1; i < linhas.size(); ++i) {
                const QByteArray l = linhas[i].trimmed();
                const int p = int(l.indexOf(':'));
                if (p < 0)
                    continue;
                req.cabecalhos.append({l.left(p).trimmed(), l.mid(p + 1).trimmed()});
                if (l.left(p).trimmed().compare("Content-Length", Qt::CaseInsensitive) == 0)
                    tamanho = l.mid(p + 1).trimmed().toLongLong();
            }
            // The 4 is the blank-line separator: with fim = 50 and a Content-Length of 10, it
            // waits until 64 bytes are there.
            if (buffer->size() < fim + 4 + tamanho)
                return;
            req.corpo = buffer->mid(fim + 4, tamanho);
            buffer->clear();
            recebidas << req;
            if (aoReceber)
                aoReceber(req);

            QByteArray rota = req.caminho;
            if (!m_roteiro.contains(rota)) {
                QByteArray prefixo;
                // The hash has no order, so sizes are compared: with "/a/" and "/a/b/" scripted,
                // "/a/b/c" takes "/a/b/".
                for (auto it = m_roteiro.cbegin(); it != m_roteiro.cend(); ++it)
                    if (it.key().endsWith('/') && req.caminho.startsWith(it.key()) && it.key().size() > prefixo.size())
                        prefixo = it.key();
                if (!prefixo.isEmpty())
                    rota = prefixo;
            }
            QList<Resposta> &fila = m_roteiro[rota];
            const std::optional<Resposta> propria = responde ? responde(req) : std::nullopt;
            // A reply from responde leaves the queue untouched. Otherwise a queue of A, B gives A,
            // B, B.
            const Resposta r = propria ? *propria
                                       : fila.isEmpty() ? Resposta::json("{}", 404)
                                                        : (fila.size() > 1 ? fila.takeFirst() : fila.first());
            // The socket stays open, so the client waits until it gives up itself.
            if (r.semResposta)
                return;
            QByteArray saida = "HTTP/1.1 " + QByteArray::number(r.status) + " X\r\nContent-Type: application/json\r\n" +
                               "Content-Length: " + QByteArray::number(r.corpo.size()) +
                               "\r\nConnection: close\r\n\r\n" + r.corpo;
            // Captures copies because a delayed reply runs after this handler has returned;
            // disconnectFromHost() closes only once the pending bytes are written.
            auto envia = [s, saida] {
                s->write(saida);
                s->disconnectFromHost();
            };
            if (r.atrasoMs > 0)
                QTimer::singleShot(r.atrasoMs, s, envia); // dropped with the socket when the client gives up
            else
                envia();
        });
    }
}
