// The HTTP call against a scripted server on 127.0.0.1: a call always ends, a reply cut short
// or too long is a failure, and the failure texts say which limit was hit.

#include "platform/net/HttpClient.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QtTest>

#include <memory>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Answers every connection with `resposta` once the request has arrived; then either closes,
// keeps silent, or (gotejar) sends one more byte every 20 ms for ever.
class Servidor : public QObject {
public:
    // Sent as it stands, status line and headers included. Set it before the request, since it is
    // read when the headers are complete.
    QByteArray resposta;
    // Looked at only when gotejar is false. With both false the connection stays open and silent
    // after the answer.
    bool fechar = true;
    bool gotejar = false;

    Servidor()
    {
        // Port 0 lets the system pick a free one, which url() then reports.
        m_server.listen(QHostAddress::LocalHost, 0);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            // One signal may stand for several waiting connections, so the queue is drained.
            while (QTcpSocket *s = m_server.nextPendingConnection()) {
                s->setParent(this);
                // Each connection has its own buffer, kept alive by the lambda that holds the
                // pointer.
                auto pedido = std::make_shared<QByteArray>();
                connect(s, &QTcpSocket::readyRead, s, [this, s, pedido] {
                    // The answer has already gone out on this connection; later bytes must not
                    // trigger a second one.
                    if (pedido->contains("\r\n\r\n"))
                        return;
                    *pedido += s->readAll();
                    // The headers can come in pieces, so nothing is sent until the blank line that
                    // ends them is in the buffer.
                    if (!pedido->contains("\r\n\r\n"))
                        return;
                    s->write(resposta);
                    if (gotejar) {
                        // A child of the socket, so the dripping stops when the socket is
                        // destroyed.
                        auto *t = new QTimer(s);
                        connect(t, &QTimer::timeout, s, [s] { s->write("x"); });
                        t->start(20);
                    } else if (fechar) {
                        // Bytes still waiting to be written are sent before the socket closes, so
                        // the client gets the answer in full.
                        s->disconnectFromHost();
                    }
                });
            }
        });
    }
    QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/api").arg(m_server.serverPort())); }

private:
    QTcpServer m_server;
};

// Each header in extra has to end in CRLF itself; the CRLF added last makes the blank line that
// separates headers from body.
QByteArray cabecalho(int status, const QByteArray &extra)
{
    return "HTTP/1.1 " + QByteArray::number(status) + " X\r\nContent-Type: application/json\r\n" + extra + "\r\n";
}

} // namespace

class TstHttpClient : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each row sets what the server sends and does, then the expected outcome. The limits the
    // texts mention, 300 ms and 1000 bytes, are set in resposta().
    void resposta_data()
    {
        QTest::addColumn<QByteArray>("resposta");
        QTest::addColumn<bool>("fechar");
        QTest::addColumn<bool>("gotejar");
        QTest::addColumn<int>("falha");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("corpo");
        QTest::addColumn<QString>("texto");
        using F = net::HttpResponse::Failure;
        const QByteArray cem = QByteArray(100, 'a');
        QTest::newRow("completa") << cabecalho(200, "Content-Length: 7\r\n") + "{\"a\":1}" << true << false
                                  << int(F::None) << 200 << QByteArray("{\"a\":1}") << "";
        // An HTTP error status still counts as an answer: no failure, and its body is kept.
        QTest::newRow("erro HTTP é respondida") << cabecalho(500, "Content-Length: 4\r\n") + "boom" << true << false
                                                << int(F::None) << 500 << QByteArray("boom") << "";
        QTest::newRow("até o fechamento") << cabecalho(200, "Connection: close\r\n") + cem << true << false
                                          << int(F::None) << 200 << cem << "";
        // The header announces 100 bytes but 5 arrive before the close. The partial body is not
        // handed over, and the status goes back to 0.
        QTest::newRow("cortada antes do fim") << cabecalho(200, "Content-Length: 100\r\n") + "{\"a\":" << true << false
                                              << int(F::Incomplete) << 0 << QByteArray()
                                              << "interrompida antes do fim";
        // Only 100 bytes arrive and the connection stays open, so the announced 5000 alone must
        // cause the refusal; waiting for the rest would end in a time-out instead.
        QTest::newRow("tamanho anunciado acima do limite")
            << cabecalho(200, "Content-Length: 5000\r\n") + cem << false << false << int(F::TooLarge) << 0
            << QByteArray() << "maior que o limite de 1000 bytes";
        // No length is announced here, so the limit has to be noticed while the 3000 bytes are
        // being received.
        QTest::newRow("sem tamanho, acima do limite")
            << cabecalho(200, "Connection: close\r\n") + QByteArray(3000, 'a') << true << false << int(F::TooLarge)
            << 0 << QByteArray() << "maior que o limite de 1000 bytes";
        QTest::newRow("muda") << QByteArray() << false << false << int(F::Timeout) << 0 << QByteArray()
                              << "Tempo de resposta esgotado (300 ms) em 127.0.0.1:";
        // Same silence as the row above, but the words "sem corpo" in its name make resposta()
        // send the request without a body.
        QTest::newRow("muda, pedido sem corpo") << QByteArray() << false << false << int(F::Timeout) << 0
                                                << QByteArray()
                                                << "Tempo de resposta esgotado (300 ms) em 127.0.0.1:";
        // Each byte arrives well inside the time-out; the whole answer never does.
        QTest::newRow("conta-gotas") << cabecalho(200, "Connection: close\r\n") << false << true << int(F::Timeout)
                                     << 0 << QByteArray() << "Tempo de resposta esgotado (300 ms)";
        QTest::newRow("fecha sem responder") << QByteArray() << true << false << int(F::Socket) << 0 << QByteArray()
                                             << "fechou a conexão sem responder";
    }
    void resposta()
    {
        QFETCH(QByteArray, resposta);
        QFETCH(bool, fechar);
        QFETCH(bool, gotejar);
        QFETCH(int, falha);
        QFETCH(int, status);
        QFETCH(QByteArray, corpo);
        QFETCH(QString, texto);
        Servidor s;
        s.resposta = resposta;
        s.fechar = fechar;
        s.gotejar = gotejar;
        net::HttpRequest req;
        req.url = s.url();
        req.connectTimeoutMs = 300;
        req.readTimeoutMs = 300;
        req.maxReplyBytes = 1000;
        // The row's name decides the request: those without "sem corpo" go out as a PUT with a
        // body. Renaming a row can change what it tests.
        if (!QByteArray(QTest::currentDataTag()).contains("sem corpo")) {
            req.method = "PUT";
            req.body = "{\"id\":1}";
        }
        // The server lives in this same thread, so it can answer only while send() runs an event
        // loop here.
        const net::HttpResponse r = net::send(req);
        QCOMPARE(int(r.failure), falha);
        QCOMPARE(r.status, status);
        QCOMPARE(r.body, corpo);
        QVERIFY2(r.errorText.contains(texto), qPrintable(r.errorText));
        QCOMPARE(r.answered(), falha == int(net::HttpResponse::Failure::None));
        // The server read the whole request each time: without an answer it may have acted on it.
        QVERIFY(r.requestSent);
        // The request went out in each row, so mayRepeat(false) holds only where an answer came,
        // while mayRepeat(true) holds in all of them.
        QCOMPARE(r.mayRepeat(false), r.answered());
        QVERIFY(r.mayRepeat(true));
    }

    // A server whose accept queue is full never completes the connection: a request with or
    // without a body says so.
    void tempoDeConexao_data()
    {
        QTest::addColumn<QByteArray>("metodo");
        QTest::newRow("com corpo") << QByteArray("POST");
        QTest::newRow("sem corpo") << QByteArray("GET");
    }
    void tempoDeConexao()
    {
        QFETCH(QByteArray, metodo);
        // A plain socket rather than QTcpServer, because nothing here may accept the connections.
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        QVERIFY(fd >= 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t n = sizeof a;
        QVERIFY(::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0);
        QVERIFY(::listen(fd, 0) == 0);
        // The address was bound with port 0, so the port the system chose has to be read back.
        QVERIFY(::getsockname(fd, reinterpret_cast<sockaddr *>(&a), &n) == 0);
        const quint16 porta = ntohs(a.sin_port);
        QList<QTcpSocket *> enchem;
        // These connections use up the queue before the request under test. The result of the wait
        // is ignored, since some of them may never complete.
        for (int i = 0; i < 3; ++i) {
            auto *c = new QTcpSocket(this);
            c->connectToHost(QHostAddress::LocalHost, porta);
            c->waitForConnected(200);
            enchem << c;
        }
        net::HttpRequest req;
        req.method = metodo;
        if (metodo == "POST")
            req.body = "{}";
        req.url = QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(porta));
        req.connectTimeoutMs = 300;
        req.readTimeoutMs = 300;
        const net::HttpResponse r = net::send(req);
        // Cleaned up before the checks, because a failing QCOMPARE returns at once.
        qDeleteAll(enchem);
        ::close(fd);
        QCOMPARE(r.failure, net::HttpResponse::Failure::Timeout);
        // Both limits are 300 ms, so the wording tells which one ran out: "conexão" here,
        // "resposta" in the rows above.
        QVERIFY2(r.errorText.startsWith(QStringLiteral("Tempo de conexão esgotado (300 ms) em 127.0.0.1:%1").arg(porta)),
                 qPrintable(r.errorText));
        // Never connected: nothing went out, so it may be sent again.
        QVERIFY(!r.requestSent);
        QVERIFY(r.mayRepeat(false));
    }

    void conexaoRecusada()
    {
        // Listening and closing again yields a port number that was just free, so the connection
        // should be refused at once.
        QTcpServer livre;
        QVERIFY(livre.listen(QHostAddress::LocalHost, 0));
        const quint16 porta = livre.serverPort();
        livre.close();
        net::HttpRequest req;
        req.url = QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(porta));
        const net::HttpResponse r = net::send(req);
        QCOMPARE(r.failure, net::HttpResponse::Failure::Socket);
        QCOMPARE(r.errorText, QStringLiteral("Conexão recusada por 127.0.0.1:%1").arg(porta));
        QVERIFY(!r.requestSent);
        QVERIFY(r.mayRepeat(false));
    }
};

// No GUI is needed, but the sockets and timers need the core application this macro creates.
QTEST_GUILESS_MAIN(TstHttpClient)
#include "tst_httpclient.moc"
