#include "HttpClient.h"

#include "platform/rtl/TextosQt.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTcpSocket>
#include <QTimer>

#include <dlfcn.h>

namespace net {

namespace {

// Qt's host-name lookup manager stays connected to the application object until that object
// is destroyed. A station is a plug-in its host unloads before then: the network module must
// stay loaded past the unload, or the application's end calls into unmapped code.
void manterModuloDeRede()
{
    static const bool mantido = [] {
        Dl_info info{};
        if (!dladdr(reinterpret_cast<const void *>(&QNetworkAccessManager::staticMetaObject), &info) || !info.dli_fname)
            return false;
        return dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE) != nullptr;
    }();
    Q_UNUSED(mantido);
}

// Errors of the connection itself; any other error with a status is the server's answer.
bool ehFalhaDeTransporte(QNetworkReply::NetworkError e)
{
    const int c = int(e);
    return (c >= 1 && c <= 99) || e == QNetworkReply::ProtocolFailure;
}

// Fewer bytes than the header announced (a compressed body is not comparable).
bool curtoDemais(const QNetworkReply &reply, const QByteArray &corpo)
{
    const QVariant tamanho = reply.header(QNetworkRequest::ContentLengthHeader);
    return tamanho.isValid() && !reply.hasRawHeader("Content-Encoding") && corpo.size() < tamanho.toLongLong();
}

QString destino(const QUrl &url)
{
    return url.port() >= 0 ? url.host() + QLatin1Char(':') + QString::number(url.port()) : url.host();
}

void falhaDeRede(const QNetworkReply &reply, bool respondendo, HttpResponse &out)
{
    const QUrl &url = reply.url();
    switch (reply.error()) {
    case QNetworkReply::ConnectionRefusedError:
        out.failure = HttpResponse::Failure::Socket;
        out.errorText = QStringLiteral("Conexão recusada por %1").arg(destino(url));
        return;
    case QNetworkReply::HostNotFoundError:
        out.failure = HttpResponse::Failure::Socket;
        out.errorText = QStringLiteral("Servidor %1 não encontrado").arg(url.host());
        return;
    case QNetworkReply::RemoteHostClosedError:
        if (respondendo) {
            out.failure = HttpResponse::Failure::Incomplete;
            out.errorText = QStringLiteral("Resposta de %1 interrompida antes do fim").arg(destino(url));
        } else {
            out.failure = HttpResponse::Failure::Socket;
            out.errorText = QStringLiteral("%1 fechou a conexão sem responder").arg(destino(url));
        }
        return;
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::UnknownNetworkError:
        out.failure = HttpResponse::Failure::Socket;
        break;
    default:
        // A reply whose header came but whose body broke off is cut short, whatever Qt calls it.
        out.failure = respondendo ? HttpResponse::Failure::Incomplete : HttpResponse::Failure::Other;
        break;
    }
    out.errorText = QStringLiteral("Falha na comunicação com %1: %2").arg(destino(url), rtl::textoErroQt(reply.errorString()));
}

// Qt does not tell when a request without a body has gone out. Such a request is connected
// first on a socket of our own, within the connection time-out; the request itself then has
// the response time-out: each limit counts on its own, as for a request with a body.
bool conectaAntes(const QUrl &url, int tempoConexao, HttpResponse &out)
{
    const int portaPadrao = url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 ? 443 : 80;
    QTcpSocket socket;
    QEventLoop loop;
    QTimer relogio;
    relogio.setSingleShot(true);
    bool esgotou = false;
    QObject::connect(&socket, &QTcpSocket::connected, &loop, &QEventLoop::quit);
    QObject::connect(&socket, &QAbstractSocket::errorOccurred, &loop, &QEventLoop::quit);
    QObject::connect(&relogio, &QTimer::timeout, &loop, [&] {
        esgotou = true;
        loop.quit();
    });
    relogio.start(tempoConexao);
    socket.connectToHost(url.host(), quint16(url.port(portaPadrao)));
    if (socket.state() != QAbstractSocket::ConnectedState && socket.state() != QAbstractSocket::UnconnectedState)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (socket.state() == QAbstractSocket::ConnectedState) {
        socket.abort();
        return true;
    }
    out.failure = HttpResponse::Failure::Socket;
    if (esgotou) {
        out.failure = HttpResponse::Failure::Timeout;
        out.errorText = QStringLiteral("Tempo de conexão esgotado (%1 ms) em %2").arg(tempoConexao).arg(destino(url));
    } else if (socket.error() == QAbstractSocket::ConnectionRefusedError) {
        out.errorText = QStringLiteral("Conexão recusada por %1").arg(destino(url));
    } else if (socket.error() == QAbstractSocket::HostNotFoundError) {
        out.errorText = QStringLiteral("Servidor %1 não encontrado").arg(url.host());
    } else {
        out.errorText =
            QStringLiteral("Falha na comunicação com %1: %2").arg(destino(url), rtl::textoErroQt(socket.errorString()));
    }
    socket.abort();
    return false;
}

} // namespace

HttpResponse send(const HttpRequest &request)
{
    manterModuloDeRede();
    QNetworkAccessManager manager;
    manager.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);

    QNetworkRequest req(request.url);
    req.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    for (const auto &h : request.headers)
        req.setRawHeader(h.first, h.second);

    const int tempoConexao = request.connectTimeoutMs > 0 ? request.connectTimeoutMs : HttpRequest::DefaultTimeoutMs;
    const int tempoResposta = request.readTimeoutMs > 0 ? request.readTimeoutMs : HttpRequest::DefaultTimeoutMs;

    HttpResponse out;
    // Qt tells when a request has gone out only when it carries a body.
    const bool avisaEnvio = !request.body.isEmpty();
    if (!avisaEnvio && !conectaAntes(request.url, tempoConexao, out))
        return out;

    QNetworkReply *reply = manager.sendCustomRequest(req, request.method, request.body);

    QByteArray corpo;
    bool enviado = !avisaEnvio; // the request is on the wire: the reply's clock runs
    bool cabecalho = false;  // the answer's header came
    QEventLoop loop;
    QTimer relogio;
    relogio.setSingleShot(true);

    auto desiste = [&](HttpResponse::Failure f, const QString &texto) {
        if (out.failure != HttpResponse::Failure::None)
            return;
        out.failure = f;
        out.errorText = texto;
        reply->abort();
    };
    const QDeadlineTimer prazo(avisaEnvio ? qint64(tempoConexao) + tempoResposta : qint64(tempoResposta));
    auto foiEnviado = [&] {
        if (enviado)
            return;
        enviado = true;
        // Once: later bytes do not restart it, and the call's overall limit still holds.
        relogio.start(int(qMin<qint64>(tempoResposta, qMax<qint64>(0, prazo.remainingTime()))));
    };
    QObject::connect(&relogio, &QTimer::timeout, &loop, [&] {
        const QString onde = destino(request.url);
        if (enviado)
            desiste(HttpResponse::Failure::Timeout,
                    QStringLiteral("Tempo de resposta esgotado (%1 ms) em %2").arg(tempoResposta).arg(onde));
        else
            desiste(HttpResponse::Failure::Timeout,
                    QStringLiteral("Tempo de conexão esgotado (%1 ms) em %2").arg(tempoConexao).arg(onde));
    });
    auto limite = [&] {
        return QStringLiteral("Resposta de %1 maior que o limite de %2 bytes")
            .arg(destino(request.url))
            .arg(request.maxReplyBytes);
    };
    QObject::connect(reply, &QNetworkReply::requestSent, &loop, foiEnviado);
    QObject::connect(reply, &QNetworkReply::metaDataChanged, &loop, [&] {
        foiEnviado();
        cabecalho = true;
        const QVariant tamanho = reply->header(QNetworkRequest::ContentLengthHeader);
        if (tamanho.isValid() && tamanho.toLongLong() > request.maxReplyBytes)
            desiste(HttpResponse::Failure::TooLarge, limite());
    });
    QObject::connect(reply, &QNetworkReply::readyRead, &loop, [&] {
        foiEnviado();
        cabecalho = true;
        corpo += reply->readAll();
        if (corpo.size() > request.maxReplyBytes)
            desiste(HttpResponse::Failure::TooLarge, limite());
    });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    relogio.start(avisaEnvio ? tempoConexao : tempoResposta);
    if (!reply->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    relogio.stop();
    out.requestSent = enviado;

    if (out.failure == HttpResponse::Failure::None) {
        corpo += reply->readAll();
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (corpo.size() > request.maxReplyBytes) {
            out.failure = HttpResponse::Failure::TooLarge;
            out.errorText = limite();
        } else if (status.isValid() && !ehFalhaDeTransporte(reply->error()) && curtoDemais(*reply, corpo)) {
            out.failure = HttpResponse::Failure::Incomplete;
            out.errorText = QStringLiteral("Resposta de %1 interrompida antes do fim").arg(destino(request.url));
        } else if (status.isValid() && !ehFalhaDeTransporte(reply->error())) {
            out.status = status.toInt();
            out.body = corpo;
        } else {
            falhaDeRede(*reply, cabecalho, out);
        }
    }
    delete reply;
    return out;
}

QByteArray basicAuthorization(const QString &user, const QString &password)
{
    return "Basic " + (user + QLatin1Char(':') + password).toUtf8().toBase64();
}

} // namespace net
