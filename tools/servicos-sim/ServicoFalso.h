#pragma once
// A scripted HTTP service on 127.0.0.1: records every request byte for byte and answers each
// path from a queue of scripted replies (the last one repeats). A path with no script of its
// own takes the script of the longest scripted path ending in "/" that starts it.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QTcpServer>
#include <functional>
#include <optional>

struct RequisicaoRecebida {
    QByteArray metodo;
    QByteArray caminho;
    QByteArray query;
    QList<QPair<QByteArray, QByteArray>> cabecalhos;
    QByteArray corpo;
    QByteArray cabecalho(const QByteArray &nome) const;
};

struct Resposta {
    int status = 200;
    QByteArray corpo;
    bool semResposta = false; // accept, read, never answer
    int atrasoMs = 0;         // the answer goes out this long after the request came in
    static Resposta json(const QByteArray &corpo, int status = 200) { return {status, corpo, false}; }
    static Resposta nenhuma() { return {0, {}, true}; }
    static Resposta atrasada(const QByteArray &corpo, int ms) { return {200, corpo, false, ms}; }
};

class ServicoFalso : public QObject {
    Q_OBJECT
public:
    explicit ServicoFalso(quint16 porta = 0);
    bool escutando() const { return m_server.isListening(); }
    quint16 porta() const { return m_server.serverPort(); }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1").arg(porta()); }

    void roteiro(const QByteArray &caminho, const QList<Resposta> &respostas) { m_roteiro[caminho] = respostas; }
    QList<RequisicaoRecebida> recebidas;
    QList<RequisicaoRecebida> em(const QByteArray &caminho) const;
    // Runs after a request has arrived and before it is answered: the caller is waiting.
    std::function<void(const RequisicaoRecebida &)> aoReceber;
    // A reply built from the request itself, for the paths that echo what they are asked;
    // null: the scripted reply.
    std::function<std::optional<Resposta>(const RequisicaoRecebida &)> responde;

private:
    void novaConexao();
    QTcpServer m_server;
    QHash<QByteArray, QList<Resposta>> m_roteiro;
};
