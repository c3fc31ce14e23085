#include "HttpClient.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

namespace net {

namespace {

HttpResponse::Failure failureOf(QNetworkReply::NetworkError e)
{
    switch (e) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::UnknownNetworkError:
        return HttpResponse::Failure::Socket;
    case QNetworkReply::TimeoutError:
        return HttpResponse::Failure::Timeout;
    default:
        return HttpResponse::Failure::Other;
    }
}

} // namespace

HttpResponse send(const HttpRequest &request)
{
    QNetworkAccessManager manager;
    manager.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);

    QNetworkRequest req(request.url);
    req.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    for (const auto &h : request.headers)
        req.setRawHeader(h.first, h.second);

    QNetworkReply *reply = manager.sendCustomRequest(req, request.method, request.body);

    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    bool sent = false;
    bool timedOut = false;
    bool timedOutConnecting = false;

    auto arm = [&] {
        const int ms = sent ? request.readTimeoutMs : request.connectTimeoutMs;
        if (ms > 0)
            timer.start(ms);
        else
            timer.stop();
    };
    auto progressed = [&] {
        sent = true;
        arm();
    };
    QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
        timedOut = true;
        timedOutConnecting = !sent;
        reply->abort();
    });
    QObject::connect(reply, &QNetworkReply::requestSent, &loop, progressed);
    QObject::connect(reply, &QNetworkReply::metaDataChanged, &loop, progressed);
    QObject::connect(reply, &QNetworkReply::readyRead, &loop, progressed);
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    arm();
    if (!reply->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    timer.stop();

    HttpResponse out;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (timedOut) {
        out.failure = HttpResponse::Failure::Timeout;
        out.errorText = timedOutConnecting ? QStringLiteral("Tempo de conexão esgotado")
                                           : QStringLiteral("Tempo de leitura esgotado");
    } else if (status.isValid()) {
        out.status = status.toInt();
        out.body = reply->readAll();
    } else {
        out.failure = failureOf(reply->error());
        out.errorText = reply->errorString();
    }
    delete reply;
    return out;
}

QByteArray basicAuthorization(const QString &user, const QString &password)
{
    return "Basic " + (user + QLatin1Char(':') + password).toUtf8().toBase64();
}

} // namespace net
