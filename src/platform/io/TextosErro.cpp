/*
 * Turns a Qt error kind into a fixed Portuguese sentence, with a detail in parentheses when that
 * adds something. Both textoErro overloads work alike: a switch picks the sentence for the kind,
 * and comDetalhe then decides whether the detail can be shown. The detail goes through
 * rtl::textoErroQt first, so the library's raw text is not appended when that function gives it
 * back unchanged. No state is kept between calls.
 */
#include "TextosErro.h"

#include "platform/rtl/TextosQt.h"

namespace io {

namespace {

// Gives `tipo` alone when the detail is blank, has no translation or only repeats it. A
// translation equal to its input counts as none, and the comparison with `tipo` ignores case, so
// "Erro de rede" never becomes "Erro de rede (erro de rede)".
QString comDetalhe(const QString &tipo, const QString &detalhe)
{
    const QString d = detalhe.trimmed();
    const QString traduzido = rtl::textoErroQt(d);
    // An untranslated detail would put English on the operator's screen.
    if (d.isEmpty() || traduzido == d || traduzido.compare(tipo, Qt::CaseInsensitive) == 0)
        return tipo;
    // With "Erro de rede" and a detail translated as "Conexão recusada" this gives "Erro de rede
    // (Conexão recusada)".
    return QStringLiteral("%1 (%2)").arg(tipo, traduzido);
}

} // namespace

QString textoErro(QSerialPort::SerialPortError tipo, const QString &detalhe)
{
    QString t;
    // There is no default branch, so a compiler that checks enum switches can point out a kind
    // added to Qt; such a kind needs its own line here.
    switch (tipo) {
    case QSerialPort::NoError: t = QStringLiteral("Sem erro"); break;
    case QSerialPort::DeviceNotFoundError: t = QStringLiteral("Dispositivo não encontrado"); break;
    // Qt reports both missing rights and a device held by another process with this kind, so the
    // text has to name both.
    case QSerialPort::PermissionError: t = QStringLiteral("Sem permissão, ou a porta está em uso por outro programa"); break;
    case QSerialPort::OpenError: t = QStringLiteral("A porta já está aberta"); break;
    case QSerialPort::WriteError: t = QStringLiteral("Erro de escrita na porta"); break;
    case QSerialPort::ReadError: t = QStringLiteral("Erro de leitura na porta"); break;
    case QSerialPort::ResourceError: t = QStringLiteral("O dispositivo deixou de responder ou foi desconectado"); break;
    case QSerialPort::UnsupportedOperationError: t = QStringLiteral("Operação não suportada pelo dispositivo"); break;
    case QSerialPort::TimeoutError: t = QStringLiteral("Tempo da operação esgotado"); break;
    case QSerialPort::NotOpenError: t = QStringLiteral("A porta não está aberta"); break;
    case QSerialPort::UnknownError: t = QStringLiteral("Erro desconhecido na porta"); break;
    }
    return comDetalhe(t, detalhe);
}

QString textoErro(QAbstractSocket::SocketError tipo, const QString &detalhe)
{
    QString t;
    switch (tipo) {
    case QAbstractSocket::ConnectionRefusedError: t = QStringLiteral("Conexão recusada"); break;
    // Qt also reports an orderly close by the peer this way, so the text speaks of a closed
    // connection and not of a failure.
    case QAbstractSocket::RemoteHostClosedError: t = QStringLiteral("O computador remoto fechou a conexão"); break;
    case QAbstractSocket::HostNotFoundError: t = QStringLiteral("Servidor não encontrado"); break;
    case QAbstractSocket::SocketAccessError: t = QStringLiteral("Sem permissão de acesso à rede"); break;
    case QAbstractSocket::SocketResourceError: t = QStringLiteral("Recursos de rede esgotados"); break;
    case QAbstractSocket::SocketTimeoutError: t = QStringLiteral("Tempo da operação de rede esgotado"); break;
    case QAbstractSocket::DatagramTooLargeError: t = QStringLiteral("Pacote de rede grande demais"); break;
    case QAbstractSocket::NetworkError: t = QStringLiteral("Erro de rede"); break;
    case QAbstractSocket::AddressInUseError: t = QStringLiteral("O endereço já está em uso"); break;
    case QAbstractSocket::SocketAddressNotAvailableError: t = QStringLiteral("O endereço não está disponível"); break;
    case QAbstractSocket::UnsupportedSocketOperationError: t = QStringLiteral("Operação de rede não suportada"); break;
    case QAbstractSocket::UnfinishedSocketOperationError: t = QStringLiteral("Operação de rede ainda em andamento"); break;
    case QAbstractSocket::ProxyAuthenticationRequiredError: t = QStringLiteral("O proxy exige autenticação"); break;
    case QAbstractSocket::SslHandshakeFailedError: t = QStringLiteral("Falha no acordo de segurança (SSL)"); break;
    case QAbstractSocket::ProxyConnectionRefusedError: t = QStringLiteral("O proxy recusou a conexão"); break;
    case QAbstractSocket::ProxyConnectionClosedError: t = QStringLiteral("O proxy fechou a conexão"); break;
    case QAbstractSocket::ProxyConnectionTimeoutError: t = QStringLiteral("Tempo de conexão com o proxy esgotado"); break;
    case QAbstractSocket::ProxyNotFoundError: t = QStringLiteral("Proxy não encontrado"); break;
    case QAbstractSocket::ProxyProtocolError: t = QStringLiteral("Erro no protocolo do proxy"); break;
    case QAbstractSocket::OperationError: t = QStringLiteral("Operação não permitida no estado atual da conexão"); break;
    case QAbstractSocket::SslInternalError: t = QStringLiteral("Erro interno de segurança (SSL)"); break;
    case QAbstractSocket::SslInvalidUserDataError: t = QStringLiteral("Dados de segurança (SSL) inválidos"); break;
    case QAbstractSocket::TemporaryError: t = QStringLiteral("Erro temporário de rede"); break;
    case QAbstractSocket::UnknownSocketError: t = QStringLiteral("Erro de rede desconhecido"); break;
    }
    return comDetalhe(t, detalhe);
}

} // namespace io
