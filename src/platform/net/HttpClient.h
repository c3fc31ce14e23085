#pragma once
// One synchronous HTTP call on the caller's thread. The call waits in a nested event loop that
// lets timers and sockets run but holds back user input, so a form cannot be clicked while its
// request is in flight. No thread is started. https URLs go through Qt's TLS.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

namespace net {

struct HttpRequest {
    QByteArray method = "GET";
    QUrl url;
    QList<QPair<QByteArray, QByteArray>> headers; // sent in this order, after Qt's own
    QByteArray body;
    int connectTimeoutMs = 0; // until the request is on the wire; 0 = no limit
    int readTimeoutMs = 0;    // without a byte of the answer; 0 = no limit
};

struct HttpResponse {
    enum class Failure {
        None,    // the server answered (any status)
        Socket,  // no connection: refused, unknown host, closed without an answer
        Timeout, // one of the two time-outs ran out
        Other,   // TLS, protocol or anything else
    };
    Failure failure = Failure::None;
    QString errorText; // when failure != None
    int status = 0;    // HTTP status when the server answered
    QByteArray body;

    bool answered() const { return failure == Failure::None; }
    bool httpError() const { return answered() && (status < 200 || status > 299); }
};

// Sends the request and waits for the whole answer. Never throws for a network problem: the
// outcome is in the response.
HttpResponse send(const HttpRequest &request);

// "Basic " + base64(user:password), for the Authorization header.
QByteArray basicAuthorization(const QString &user, const QString &password);

} // namespace net
