#pragma once
// One synchronous HTTP call on the caller's thread. The call waits in a nested event loop that
// lets timers and sockets run but holds back user input, so a form cannot be clicked while its
// request is in flight. No thread is started. https URLs go through Qt's TLS.
//
// Every call ends within connectTimeoutMs + readTimeoutMs: a server that trickles its answer
// byte by byte does not hold the caller beyond that. The two limits count apart: a server that
// accepts the connection and never answers holds the caller for readTimeoutMs. (Qt does not
// show when a request without a body has gone out; such a request is connected first on a
// socket of its own, so the server sees one more connection that sends nothing.)

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

namespace net {

struct HttpRequest {
    static constexpr int DefaultTimeoutMs = 30000;
    static constexpr qint64 DefaultMaxReplyBytes = 16 * 1024 * 1024;

    QByteArray method = "GET";
    QUrl url;
    QList<QPair<QByteArray, QByteArray>> headers; // sent in this order, after Qt's own
    QByteArray body;
    int connectTimeoutMs = 0; // until the request is on the wire; 0 = DefaultTimeoutMs
    int readTimeoutMs = 0;    // from then until the whole answer is in; 0 = DefaultTimeoutMs
    qint64 maxReplyBytes = DefaultMaxReplyBytes; // a longer answer is a failure
};

struct HttpResponse {
    enum class Failure {
        None,       // the server answered in full (any status)
        Socket,     // no connection: refused, unknown host, closed without an answer
        Timeout,    // one of the two time-outs ran out (errorText says which)
        Incomplete, // the answer stopped before its announced end
        TooLarge,   // the answer is longer than maxReplyBytes
        Other,      // TLS, protocol or anything else
    };
    Failure failure = Failure::None;
    QString errorText; // when failure != None, in Portuguese
    int status = 0;    // HTTP status when the server answered
    QByteArray body;
    // The request went out whole (a body fully written; a request without one, once connected):
    // the server may have acted on it even when no answer came.
    bool requestSent = false;

    bool answered() const { return failure == Failure::None; }
    bool httpError() const { return answered() && (status < 200 || status > 299); }
    // Whether the same request may be sent again after this outcome: always after an answer or
    // a connection that failed before the request went out; after a request that went out
    // without an answer only when the service tells a repeat from a new request (a read, or a
    // request carrying its own key), else the repeat could be recorded twice.
    bool mayRepeat(bool serviceTellsRepeatsApart) const
    {
        return answered() || !requestSent || serviceTellsRepeatsApart;
    }
};

// Sends the request and waits for the whole answer. Never throws for a network problem: the
// outcome is in the response.
HttpResponse send(const HttpRequest &request);

// "Basic " + base64(user:password), for the Authorization header.
QByteArray basicAuthorization(const QString &user, const QString &password);

} // namespace net
