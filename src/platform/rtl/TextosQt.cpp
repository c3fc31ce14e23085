/*
 * Looks up an error text in a table of whole-text patterns and gives back its Portuguese wording.
 * The table is turned into anchored regular expressions once, on the first call, and the list is
 * then shared by later calls. A lookup walks it in table order and the first match decides. Text
 * caught by a pattern's marker goes through the same lookup before it is put into the translation,
 * so a message nested in another is translated too.
 */
#include "TextosQt.h"

#include <QRegularExpression>

namespace rtl {

namespace {

struct Traducao {
    const char *padrao; // a whole text, "%1" standing for any text
    // Takes the same markers as the pattern, since QString::arg fills them with the caught texts.
    // UTF-8, as the accents need.
    const char *portugues;
};

// Texts of QAbstractSocket, QSerialPort, QNetworkReply and the C library's strerror (which
// Qt passes on for device errors).
const Traducao kTraducoes[] = {
    {"Connection refused", "Conexão recusada"},
    {"Connection refused by %1", "Conexão recusada por %1"},
    {"The remote host closed the connection", "O computador remoto fechou a conexão"},
    {"Remote host closed", "O computador remoto fechou a conexão"},
    {"Connection closed", "Conexão fechada"},
    {"Connection reset by peer", "Conexão reiniciada pelo computador remoto"},
    {"Host not found", "Servidor não encontrado"},
    {"Host %1 not found", "Servidor %1 não encontrado"},
    {"Connection timed out", "Tempo de conexão esgotado"},
    {"Socket operation timed out", "Tempo da operação de rede esgotado"},
    {"Network unreachable", "Rede inacessível"},
    {"Network is unreachable", "Rede inacessível"},
    {"Host unreachable", "Servidor inacessível"},
    {"No route to host", "Servidor inacessível"},
    {"Network access is disabled.", "O acesso à rede está desativado."},
    {"Temporary network failure.", "Falha temporária da rede."},
    {"Network session error.", "Erro na sessão de rede."},
    {"Operation canceled", "Operação cancelada"},
    {"Operation aborted", "Operação interrompida"},
    {"Operation timed out", "Tempo da operação esgotado"},
    {"Permission denied", "Permissão negada"},
    {"Unknown error", "Erro desconhecido"},
    {"Unknown error %1", "Erro desconhecido %1"},
    {"Unknown socket error", "Erro de rede desconhecido"},
    {"Socket is not connected", "A conexão não está aberta"},
    {"The proxy type is invalid for this operation", "Tipo de proxy inválido para esta operação"},
    {"Proxy connection refused", "O proxy recusou a conexão"},
    {"Proxy host not found", "Proxy não encontrado"},
    {"Error transferring %1 - server replied: %2", "Erro ao transferir %1 - o servidor respondeu: %2"},
    {"Protocol \"%1\" is unknown", "Protocolo \"%1\" desconhecido"},
    {"SSL handshake failed", "Falha no acordo de segurança (SSL)"},
    {"SSL handshake failed: %1", "Falha no acordo de segurança (SSL): %1"},
    {"Input/output error", "Erro de entrada e saída"},
    {"No such file or directory", "Arquivo ou dispositivo inexistente"},
    {"No such device", "Dispositivo inexistente"},
    {"No such device or address", "Dispositivo ou endereço inexistente"},
    {"Device or resource busy", "Dispositivo ou recurso em uso"},
    {"Resource temporarily unavailable", "Recurso temporariamente indisponível"},
    {"Inappropriate ioctl for device", "O dispositivo não é uma porta serial"},
    {"Bad file descriptor", "Descritor de arquivo inválido"},
    {"Broken pipe", "Conexão interrompida"},
    {"Is a directory", "É uma pasta"},
    {"Device not open", "Dispositivo não aberto"},
    {"The device is not open", "O dispositivo não está aberto"},
    {"No error", "Sem erro"},
    {"Device is already open", "O dispositivo já está aberto"},
    {"Error reading from device", "Erro de leitura no dispositivo"},
    {"Error writing to device", "Erro de escrita no dispositivo"},
    {"Invalid baud rate value", "Velocidade inválida"},
    {"Unsupported open mode", "Modo de abertura não suportado"},
    {"Device disappeared from the system", "O dispositivo deixou de existir no sistema"},
    {"Failed to create a lock file for opening the device", "Não foi possível criar o arquivo de trava do dispositivo"},
    {"Permission error while creating lock file", "Sem permissão para criar o arquivo de trava"},
    {"Permission error while locking the device", "Sem permissão para travar o dispositivo"},
    {"Network operation timed out", "Tempo da operação de rede esgotado"},
    {"Network error", "Erro de rede"},
    {"Remote host closed connection", "O computador remoto fechou a conexão"},
    {"Host requires authentication", "O servidor exige autenticação"},
    {"Operation cancelled", "Operação cancelada"},
    {"Temporary error", "Erro temporário"},
    {"The address is not available", "O endereço não está disponível"},
    {"The bound address is already in use", "O endereço já está em uso"},
    {"Error opening %1", "Erro ao abrir %1"},
    {"Error opening %1: %2", "Erro ao abrir %1: %2"},
    {"No space left on device", "Sem espaço no dispositivo"},
    {"Read-only file system", "Sistema de arquivos somente para leitura"},
    {"Not a directory", "Não é uma pasta"},
    {"Too many open files", "Arquivos abertos demais"},
};

struct Regra {
    QRegularExpression re;
    QString portugues;
    // How many markers the pattern holds, 0 to 2; it selects the form of arg used to fill the
    // translation.
    int argumentos;
};

// Keeps the table's order, which matters because the first matching rule wins. Captures are
// numbered by position, so a pattern must have %1 before %2 and each at most once.
QList<Regra> montaRegras()
{
    QList<Regra> regras;
    for (const Traducao &t : kTraducoes) {
        const QString padrao = QString::fromUtf8(t.padrao);
        // Escaped first, so that dots, parentheses or quotes in a message match literally; the
        // groups put in afterwards stay active.
        QString re = QRegularExpression::escape(padrao);
        int n = 0;
        for (int i = 1; i <= 2; ++i) {
            // arg replaces only the "%1" inside "%%1", leaving "%1" or "%2". The marker is escaped
            // like the pattern, otherwise it would not be found there.
            const QString marca = QRegularExpression::escape(QStringLiteral("%%1").arg(i));
            if (re.contains(marca)) {
                re.replace(marca, QStringLiteral("(.*)"));
                ++n;
            }
        }
        // Anchored at both ends: "Connection refused by X" must not be taken by the shorter
        // "Connection refused".
        regras.append({QRegularExpression(QStringLiteral("^") + re + QStringLiteral("$"),
                                          QRegularExpression::CaseInsensitiveOption),
                       QString::fromUtf8(t.portugues), n});
    }
    return regras;
}

} // namespace

// "SSL handshake failed: Connection reset by peer" matches with one capture, which is looked up in
// turn, giving "Falha no acordo de segurança (SSL): Conexão reiniciada pelo computador remoto".
// The recursion ends because each pattern with a marker also has fixed text, so a capture is
// shorter than its source.
QString textoErroQt(const QString &texto)
{
    static const QList<Regra> regras = montaRegras();
    // Blanks or a line end around the message would defeat the anchored match.
    const QString t = texto.trimmed();
    for (const Regra &r : regras) {
        const QRegularExpressionMatch m = r.re.match(t);
        if (!m.hasMatch())
            continue;
        // Both texts go in with one arg call: with chained calls, a "%2" inside the first caught
        // text would be taken for a marker.
        if (r.argumentos == 2)
            return r.portugues.arg(textoErroQt(m.captured(1)), textoErroQt(m.captured(2)));
        if (r.argumentos == 1)
            return r.portugues.arg(textoErroQt(m.captured(1)));
        return r.portugues;
    }
    // The untrimmed original, so an unknown text or capture, even an empty one, comes back
    // unchanged.
    return texto;
}

} // namespace rtl
