// scale-sim: a scale (or a code reader) for the demo and the tests. It sends real frames over a
// pseudo-terminal it creates, a TCP server on 127.0.0.1, or a file, following a script.

#include "Script.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QSaveFile>
#include <QSocketNotifier>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTextStream>
#include <QTimer>

#include <cmath>
#include <cstdio>
#include <fcntl.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

namespace {

// Framed and Indicator place fields in a blank body of fixed length, Lider and Toledo join theirs
// end to end, TruTest speaks when asked, and WeightFile replaces a small file at each reading.
enum class Formato { Framed, Indicator, TruTest, WeightFile, Lider, Toledo };
enum class Transporte { Pty, Tcp, File };

// Settings of one run; main overwrites these defaults with the options given on the command line.
struct Opcoes {
    Formato formato = Formato::Framed;
    Transporte transporte = Transporte::Pty;
    quint16 porta = 0;
    QString arquivo;
    // Character codes of the frame's first and last bytes; 0 leaves the byte out. Neither counts
    // towards comprimento.
    int inicio = 2;
    int fim = 3;
    int comprimento = 24;
    // Counted from 1, with the start character as position 1 when there is one. posEstab follows
    // the same rule.
    int posPeso = 4;
    int largura = 6;
    int decimais = 1;
    bool ponto = false;
    int posEstab = 2;
    char estavel = 'E';
    char instavel = 'I';
    // Counted from 1 within the body, so the start character is not included here.
    int posIndicador = 2;
    int every = 200;
    QString captura; // where the bytes the station writes back go
    bool soNaMudanca = false; // a frame only when the reading changes
};

// The weight as the scale writes it: implied decimals (or a point), zero-padded to `largura`.
QByteArray campoPeso(double kg, int largura, int decimais, bool ponto)
{
    // 123.4 with one decimal scales to 1234 and, at width 6, becomes "001234", or "0123.4" with
    // the point. The sign is taken after rounding, so -0.04 gives plain zeros.
    const qint64 escalado = std::llround(kg * std::pow(10.0, decimais));
    const bool negativo = escalado < 0;
    QByteArray digitos = QByteArray::number(negativo ? -escalado : escalado);
    // Pads first so a digit stands before the point: 0.4 scales to "4", becomes "04" and then
    // "0.4".
    if (ponto && decimais > 0) {
        digitos = digitos.rightJustified(decimais + 1, '0');
        digitos.insert(digitos.size() - decimais, '.');
    }
    // The sign takes one place of the width, so -5.0 becomes "-00050". A number longer than the
    // width is not cut, and a width of 0 means no padding.
    digitos = digitos.rightJustified(largura - (negativo ? 1 : 0), '0');
    return negativo ? '-' + digitos : digitos;
}

// Overwrites part of the frame from a position counted from 1; zero and negative positions count
// as 1. A frame too short for the text is extended with blanks, so the frame can grow beyond its
// configured length.
void colocar(QByteArray &quadro, int posicao, const QByteArray &texto)
{
    const qsizetype i = std::max(posicao, 1) - 1;
    if (quadro.size() < i + texto.size())
        quadro.append(QByteArray(i + texto.size() - quadro.size(), ' '));
    quadro.replace(i, texto.size(), texto);
}

// Plays the script on the Qt event loop: avancar runs steps until one has to wait, then arms the
// timer that calls it again. The current reading (m_kg, m_estavel, m_lixo) is shared by pesar, by
// the repeats of an Until step and by the Tru-Test answers. Call abrir once, before the event loop
// starts.
class Simulador : public QObject {
public:
    Simulador(const Opcoes &o, QList<Passo> passos) : m_o(o), m_passos(std::move(passos))
    {
        // One shot per wait, because each step chooses its own delay.
        m_timer.setSingleShot(true);
        connect(&m_timer, &QTimer::timeout, this, [this] { avancar(); });
        m_every = o.every;
    }

    // Prints where the peer finds the scale; false with a message on standard error.
    bool abrir()
    {
        switch (m_o.transporte) {
        case Transporte::Pty: return abrirPty();
        case Transporte::Tcp: return abrirTcp();
        case Transporte::File:
            std::printf("%s\n", qPrintable(m_o.arquivo));
            // Output to a pipe is buffered, so without the flush a program waiting for this line
            // would not see it yet.
            std::fflush(stdout);
            // Deferred until the event loop runs: a short script can reach its end at once, and a
            // quit called before exec has no effect.
            QTimer::singleShot(0, this, [this] { avancar(); });
            return true;
        }
        return false;
    }

private:
    bool abrirPty()
    {
        // O_NOCTTY keeps the new terminal from becoming this process's controlling terminal. The
        // device can be opened only after grantpt and unlockpt succeed.
        m_master = posix_openpt(O_RDWR | O_NOCTTY);
        if (m_master < 0 || grantpt(m_master) != 0 || unlockpt(m_master) != 0) {
            std::fprintf(stderr, "scale-sim: não foi possível criar o pseudo-terminal\n");
            return false;
        }
        // The name sits in a buffer that another ptsname call would overwrite; it is last used in
        // the printf below.
        const char *nome = ptsname(m_master);
        // Our own raw handle on the device: no echo of the frames back to us, and the master
        // stays usable while the station closes and reopens the port.
        m_escravo = ::open(nome, O_RDWR | O_NOCTTY);
        termios t{};
        if (m_escravo >= 0 && tcgetattr(m_escravo, &t) == 0) {
            // Raw mode also stops the terminal from translating line ends and from treating
            // control bytes as commands. The default stop byte, 3, is the usual interrupt
            // character.
            cfmakeraw(&t);
            tcsetattr(m_escravo, TCSANOW, &t);
        }
        // With O_NONBLOCK a write to a full terminal returns at once instead of stalling the event
        // loop and with it the timer.
        fcntl(m_master, F_SETFL, fcntl(m_master, F_GETFL) | O_NONBLOCK);
        auto *notificador = new QSocketNotifier(m_master, QSocketNotifier::Read, this);
        connect(notificador, &QSocketNotifier::activated, this, [this] {
            char buf[256];
            const ssize_t n = ::read(m_master, buf, sizeof buf);
            // Zero and errors are ignored; the notifier calls again when there is more to read.
            if (n > 0)
                recebido(QByteArray(buf, int(n)));
        });
        std::printf("%s\n", nome);
        std::fflush(stdout);
        QTimer::singleShot(0, this, [this] { avancar(); });
        return true;
    }

    // Port 0 lets the system choose a free one, which is why the line printed uses serverPort and
    // not the option. The script starts with the first client; later ones join wherever it has got
    // to.
    bool abrirTcp()
    {
        if (!m_servidor.listen(QHostAddress::LocalHost, m_o.porta)) {
            std::fprintf(stderr, "scale-sim: não foi possível escutar na porta %u: %s\n", m_o.porta,
                         qPrintable(m_servidor.errorString()));
            return false;
        }
        connect(&m_servidor, &QTcpServer::newConnection, this, [this] {
            // One signal may stand for several waiting connections, so the queue is emptied.
            while (QTcpSocket *s = m_servidor.nextPendingConnection()) {
                m_clientes << s;
                connect(s, &QTcpSocket::readyRead, this, [this, s] { recebido(s->readAll()); });
                connect(s, &QTcpSocket::disconnected, this, [this, s] {
                    // Taken off the list first so enviar no longer writes to it. deleteLater is
                    // needed because the socket is still emitting this signal.
                    m_clientes.removeAll(s);
                    s->deleteLater();
                });
            }
            // A network scale starts talking when someone listens.
            if (!m_iniciado) {
                // A second client must not call avancar again, or the script would take an extra
                // step outside its timing.
                m_iniciado = true;
                avancar();
            }
        });
        std::printf("127.0.0.1:%u\n", m_servidor.serverPort());
        std::fflush(stdout);
        return true;
    }

    void enviar(const QByteArray &dados)
    {
        switch (m_o.transporte) {
        case Transporte::Pty: {
            // A scale never waits for its reader: what the device cannot take is lost.
            [[maybe_unused]] const ssize_t n = ::write(m_master, dados.constData(), size_t(dados.size()));
            break;
        }
        case Transporte::Tcp:
            // Each connected client gets the same bytes; with no client connected they are dropped
            // and the script goes on.
            for (QTcpSocket *s : std::as_const(m_clientes))
                s->write(dados);
            break;
        case Transporte::File: {
            // Opened and closed for each write, so a reader can see every frame as it is added.
            // Bytes go after whatever the file already holds.
            QFile f(m_o.arquivo);
            if (f.open(QIODevice::Append))
                f.write(dados);
            break;
        }
        }
    }

    // Tru-Test scales answer each "{RW}" with the reading of the moment.
    void recebido(const QByteArray &dados)
    {
        // Captured for every format, before the test that leaves the other formats without an
        // answer.
        if (!m_o.captura.isEmpty()) {
            QFile f(m_o.captura);
            if (f.open(QIODevice::Append))
                f.write(dados);
        }
        if (m_o.formato != Formato::TruTest)
            return;
        // A request can arrive split over two reads, such as "{R" and then "W}", so bytes are
        // gathered before searching.
        m_pedidos += dados;
        qsizetype i;
        while ((i = m_pedidos.indexOf("{RW}")) >= 0) {
            // Drops the request along with anything in front of it, so each one is answered once.
            m_pedidos.remove(0, i + 4);
            enviar(respostaTruTest());
        }
        // Three bytes are the longest unfinished request, "{RW". Keeping just those stops the
        // buffer from growing on other input.
        if (m_pedidos.size() > 3)
            m_pedidos = m_pedidos.right(3);
    }

    QByteArray respostaTruTest() const
    {
        // Width 0 means no padding, and the point is written whatever the --point option says.
        // 123.4 gives "[123.4]" when stable and "[U123.4]" when not; garbage goes between the
        // brackets without the U.
        const QByteArray corpo = m_lixo.isEmpty() ? campoPeso(m_kg, 0, m_o.decimais, true) : m_lixo;
        return '[' + QByteArray(m_estavel || !m_lixo.isEmpty() ? "" : "U") + corpo + "]\r\n";
    }

    // Wraps a weight field in the frame of the chosen format. The field may also be garbage text,
    // already cut to the weight width by emitir.
    QByteArray quadro(const QByteArray &campo, bool estavel)
    {
        // These two ignore the length and position options. A stable 123.4 kg with the defaults
        // reads "001234E" for Lider and "AEB001234000000" for Toledo, between the start and stop
        // characters.
        if (m_o.formato == Formato::Lider || m_o.formato == Formato::Toledo) {
            // Líder: the weight then the stability character; Toledo: two status characters
            // around the stability character, the weight and a zero tare.
            QByteArray q = m_o.formato == Formato::Lider
                               ? campo + (estavel ? m_o.estavel : m_o.instavel)
                               : QByteArray("A") + (estavel ? m_o.estavel : m_o.instavel) + 'B' + campo +
                                     QByteArray(m_o.largura, '0');
            if (m_o.inicio)
                q.prepend(char(m_o.inicio));
            if (m_o.fim)
                q.append(char(m_o.fim));
            return q;
        }
        QByteArray q(m_o.comprimento, ' ');
        if (m_o.formato == Formato::Indicator) {
            // With the defaults the third weighing of 123.4 kg might read "3 001234", starting at
            // the second character of the body.
            colocar(q, m_o.posIndicador, QByteArray::number(m_indicador) + ' ' + campo);
        } else {
            // The start character is added only afterwards, so positions that count it move back
            // by one here. The default weight position 4 is written at the third place of the body
            // and ends up as the fourth character sent.
            colocar(q, m_o.posPeso - (m_o.inicio ? 1 : 0), campo);
            // Written after the weight, so where the two fields overlap the stability character
            // wins.
            colocar(q, m_o.posEstab - (m_o.inicio ? 1 : 0), QByteArray(1, estavel ? m_o.estavel : m_o.instavel));
        }
        if (m_o.inicio)
            q.prepend(char(m_o.inicio));
        if (m_o.fim)
            q.append(char(m_o.fim));
        return q;
    }

    void arquivoPeso(const QByteArray &corpo)
    {
        // Written whole, so the station never reads half a file.
        QSaveFile f(m_o.arquivo);
        if (f.open(QIODevice::WriteOnly)) {
            f.write(corpo);
            // The commit moves the finished temporary file over the old one, so each reading
            // replaces the one before.
            f.commit();
        }
    }

    // Makes kg the current reading and sends it in the way the format requires. The comparisons
    // with the previous reading have to come before the fields are updated.
    void pesar(double kg, bool estavel)
    {
        // A new weighing begins when the load goes from empty to positive. Since the counter
        // starts at 1 and the scale empty, weights 100, 100, 0, 90 carry the numbers 2, 2, 2, 3.
        if (m_o.formato == Formato::Indicator && kg > 0 && m_kg <= 0)
            ++m_indicador;
        // An indicator that sends on change says nothing while its reading stays.
        if (m_o.soNaMudanca && m_pesou && m_lixo.isEmpty() && kg == m_kg && estavel == m_estavel)
            return;
        m_kg = kg;
        m_estavel = estavel;
        m_pesou = true;
        // A real weight ends the garbage that Tru-Test answers were carrying.
        m_lixo.clear();
        switch (m_o.formato) {
        // Nothing is sent now: the stored reading waits for the next "{RW}".
        case Formato::TruTest: break;
        // The file has a fixed layout of tenths of a kilogram in six digits, whatever the width
        // and decimals options say: 123.4 kg is written as "PB 001234". Stability is not recorded.
        case Formato::WeightFile: arquivoPeso("PB " + campoPeso(kg * 10, 6, 0, false) + "\r\n"); break;
        default: enviar(quadro(campoPeso(kg, m_o.largura, m_o.decimais, m_o.ponto), estavel));
        }
    }

    // Sends one repetition of a step; n counts repetitions from 0 and matters only to Swing.
    void emitir(const Passo &p, int n)
    {
        switch (p.tipo) {
        case Passo::Weight: pesar(p.kg, !p.instavel); break;
        // Even repetitions add delta and odd ones subtract it: "swing 100 2 x3" gives 102, 98,
        // 102.
        case Passo::Swing: pesar(p.kg + (n % 2 ? -p.delta : p.delta), false); break;
        case Passo::Garbage:
            // Tru-Test keeps the text as its answer until the next weight. The other formats send
            // it at once and leave the last weight as it was, so a following Until repeats that
            // weight.
            if (m_o.formato == Formato::TruTest)
                m_lixo = p.texto;
            else if (m_o.formato == Formato::WeightFile)
                arquivoPeso("PB " + p.texto + "\r\n");
            else
                enviar(quadro(p.texto.leftJustified(m_o.largura, ' ', true), false));
            break;
        case Passo::Raw:
        case Passo::Code:
            // Code differs from Raw only in the carriage return that lerScript has already added.
            // In a weight file these bytes replace the whole contents.
            if (m_o.formato == Formato::WeightFile)
                arquivoPeso(p.texto);
            else
                enviar(p.texto);
            break;
        default: break;
        }
    }

    // Every, Loop, Mark and an Until whose file exists take no time and go straight on to the next
    // step. The other steps arm the timer and return, and the timer brings control back here.
    void avancar()
    {
        // Limits how many steps can run without a wait. A script such as "every 100; loop" would
        // otherwise hold the event loop forever; it returns here after 10,000 rounds with no timer
        // set.
        for (int guarda = 0; guarda < 10000; ++guarda) {
            if (m_indice >= m_passos.size()) {
                // A file is done; a device stays there, silent, answering requests.
                if (m_o.transporte == Transporte::File)
                    QCoreApplication::quit();
                return;
            }
            const Passo &p = m_passos[m_indice];
            switch (p.tipo) {
            case Passo::Every:
                // Applies from the next delay onwards and survives a Loop.
                m_every = p.ms;
                ++m_indice;
                continue;
            case Passo::Pause:
                // Moved on before the wait, so the timer resumes at the following step.
                ++m_indice;
                m_timer.start(p.ms);
                return;
            case Passo::Loop:
                // Only the position goes back; the interval, the reading and the weighing number
                // carry over.
                m_indice = 0;
                continue;
            case Passo::Mark: {
                // The test waits on this instead of a clock.
                QFile f(QString::fromLocal8Bit(p.texto));
                // Opening for writing is enough to create the file; nothing is written to it, and
                // an existing one is emptied.
                f.open(QIODevice::WriteOnly);
                ++m_indice;
                continue;
            }
            case Passo::Until:
                // A scale keeps sending what it has on it: the test decides when the script goes on.
                if (QFile::exists(QString::fromLocal8Bit(p.texto))) {
                    // Reached without sending a frame when the file is already there.
                    ++m_indice;
                    continue;
                }
                // Tru-Test garbage is left alone, because pesar would clear it. With --on-change
                // the repeated reading sends nothing, but the wait goes on.
                if (m_pesou && m_lixo.isEmpty())
                    pesar(m_kg, m_estavel);
                // The position stays on this step, so the file is looked for again after each
                // interval.
                m_timer.start(m_every);
                return;
            default:
                // Zero means the step has not started yet. For x3 the counter runs 3, 2, 1, which
                // gives emitir the repetitions 0, 1, 2. lerScript accepts only positive counts, so
                // the counter reaches zero.
                if (m_restantes == 0)
                    m_restantes = p.vezes;
                emitir(p, p.vezes - m_restantes);
                if (--m_restantes == 0)
                    ++m_indice;
                // The last repetition is followed by an interval too, which spaces it from the
                // next step.
                m_timer.start(m_every);
                return;
            }
        }
    }

    Opcoes m_o;
    QList<Passo> m_passos;
    QTimer m_timer;
    int m_every = 200;
    qsizetype m_indice = 0;
    // Repetitions left of the current step, kept here because each one runs in its own timer call.
    int m_restantes = 0;
    double m_kg = 0;
    bool m_pesou = false; // a reader's script has no weight to repeat
    bool m_estavel = true;
    // Garbage that replaces the weight in Tru-Test answers; it stays empty in the other formats.
    QByteArray m_lixo;
    int m_indicador = 1;
    // Between reads it holds at most the three bytes that could begin a request.
    QByteArray m_pedidos;
    int m_master = -1;
    int m_escravo = -1;
    QTcpServer m_servidor;
    // The server owns the sockets as their parent; this list only says who receives the frames.
    QList<QTcpSocket *> m_clientes;
    bool m_iniciado = false;
};

// Returns padrao when the option is absent. A value that is not a whole number throws, which main
// reports like a script error.
int inteiro(const QCommandLineParser &p, const QString &nome, int padrao)
{
    if (!p.isSet(nome))
        return padrao;
    bool ok = false;
    const int v = p.value(nome).toInt(&ok);
    if (!ok)
        throw ErroScript(QStringLiteral("--%1: número inválido").arg(nome).toStdString());
    return v;
}

} // namespace

// Exits with 2 for bad options or a bad script and with 1 when the transport cannot be opened;
// otherwise the event loop gives the code.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral(
        "Simula uma balança (ou um leitor de códigos): quadros, respostas Tru-Test a \"{RW}\" e\n"
        "arquivos de peso, num pseudo-terminal, num servidor TCP ou num arquivo.\n"
        "Comandos do roteiro: every MS; weight KG [xN] [unstable]; swing KG DELTA [xN];\n"
        "garbage [\"TEXTO\"] [xN]; raw \"BYTES\" [xN]; code \"TEXTO\" [xN]; pause MS; until \"ARQUIVO\"; mark \"ARQUIVO\"; loop."));
    p.addHelpOption();
    p.addOptions({
        {QStringLiteral("pty"), QStringLiteral("Cria um pseudo-terminal e imprime o dispositivo.")},
        {QStringLiteral("tcp"), QStringLiteral("Servidor TCP em 127.0.0.1 (0: porta livre; imprime host:porta)."), QStringLiteral("porta")},
        {QStringLiteral("file"), QStringLiteral("Grava num arquivo."), QStringLiteral("caminho")},
        {QStringLiteral("format"), QStringLiteral("framed, indicator, trutest, weightfile, lider ou toledo (padrão framed)."), QStringLiteral("formato")},
        {QStringLiteral("capture"), QStringLiteral("Acrescenta ao arquivo os bytes que a estação envia à balança."), QStringLiteral("arquivo")},
        {QStringLiteral("start"), QStringLiteral("Código do caractere inicial (padrão 2; 0: nenhum)."), QStringLiteral("código")},
        {QStringLiteral("stop"), QStringLiteral("Código do caractere final (padrão 3; 0: nenhum)."), QStringLiteral("código")},
        {QStringLiteral("length"), QStringLiteral("Caracteres entre início e fim (padrão 24)."), QStringLiteral("n")},
        {QStringLiteral("weight-pos"), QStringLiteral("Posição do peso, o caractere inicial é 1 (padrão 4)."), QStringLiteral("n")},
        {QStringLiteral("weight-width"), QStringLiteral("Tamanho do campo de peso (padrão 6)."), QStringLiteral("n")},
        {QStringLiteral("decimals"), QStringLiteral("Casas decimais (padrão 1)."), QStringLiteral("n")},
        {QStringLiteral("point"), QStringLiteral("Escreve o ponto decimal no campo de peso.")},
        {QStringLiteral("stab-pos"), QStringLiteral("Posição do caractere de estabilidade (padrão 2)."), QStringLiteral("n")},
        {QStringLiteral("stable-char"), QStringLiteral("Caractere de peso estável (padrão E)."), QStringLiteral("c")},
        {QStringLiteral("unstable-char"), QStringLiteral("Caractere de peso instável (padrão I)."), QStringLiteral("c")},
        {QStringLiteral("indicator-pos"), QStringLiteral("Posição do indicador de pesagem (padrão 2)."), QStringLiteral("n")},
        {QStringLiteral("every"), QStringLiteral("Milissegundos entre quadros (padrão 200)."), QStringLiteral("ms")},
        {QStringLiteral("on-change"), QStringLiteral("Envia um quadro só quando o peso ou a estabilidade muda.")},
        {QStringLiteral("script"), QStringLiteral("Arquivo com o roteiro."), QStringLiteral("arquivo")},
    });
    p.addPositionalArgument(QStringLiteral("roteiro"), QStringLiteral("Comandos separados por \";\" (em vez de --script)."));
    p.process(app);

    Opcoes o;
    QList<Passo> passos;
    try {
        // Counting the options rejects both none and more than one with the same test.
        const int transportes = int(p.isSet(QStringLiteral("pty"))) + int(p.isSet(QStringLiteral("tcp"))) + int(p.isSet(QStringLiteral("file")));
        if (transportes != 1)
            throw ErroScript("escolha um transporte: --pty, --tcp PORTA ou --file CAMINHO");
        if (p.isSet(QStringLiteral("tcp"))) {
            o.transporte = Transporte::Tcp;
            o.porta = quint16(inteiro(p, QStringLiteral("tcp"), 0));
        } else if (p.isSet(QStringLiteral("file"))) {
            o.transporte = Transporte::File;
            o.arquivo = p.value(QStringLiteral("file"));
        }
        const QString formato = p.value(QStringLiteral("format"));
        // An option that is absent has an empty value, so framed is the default.
        if (formato.isEmpty() || formato == QLatin1String("framed"))
            o.formato = Formato::Framed;
        else if (formato == QLatin1String("indicator"))
            o.formato = Formato::Indicator;
        else if (formato == QLatin1String("trutest"))
            o.formato = Formato::TruTest;
        else if (formato == QLatin1String("weightfile"))
            o.formato = Formato::WeightFile;
        else if (formato == QLatin1String("lider"))
            o.formato = Formato::Lider;
        else if (formato == QLatin1String("toledo"))
            o.formato = Formato::Toledo;
        else
            throw ErroScript((QStringLiteral("formato desconhecido: ") + formato).toStdString());
        // Nothing writes requests back through a plain file, so Tru-Test would stay silent there.
        if (o.formato == Formato::TruTest && o.transporte == Transporte::File)
            throw ErroScript("trutest responde a pedidos: use --pty ou --tcp");
        // Weight files are written straight to o.arquivo, which is set only with --file.
        if (o.formato == Formato::WeightFile && o.transporte != Transporte::File)
            throw ErroScript("weightfile grava um arquivo: use --file");
        // Each current value is passed as the fallback, so the defaults are kept in Opcoes alone.
        o.inicio = inteiro(p, QStringLiteral("start"), o.inicio);
        o.fim = inteiro(p, QStringLiteral("stop"), o.fim);
        o.comprimento = inteiro(p, QStringLiteral("length"), o.comprimento);
        o.posPeso = inteiro(p, QStringLiteral("weight-pos"), o.posPeso);
        o.largura = inteiro(p, QStringLiteral("weight-width"), o.largura);
        o.decimais = inteiro(p, QStringLiteral("decimals"), o.decimais);
        o.ponto = p.isSet(QStringLiteral("point"));
        o.posEstab = inteiro(p, QStringLiteral("stab-pos"), o.posEstab);
        o.posIndicador = inteiro(p, QStringLiteral("indicator-pos"), o.posIndicador);
        o.every = inteiro(p, QStringLiteral("every"), o.every);
        o.captura = p.value(QStringLiteral("capture"));
        o.soNaMudanca = p.isSet(QStringLiteral("on-change"));
        // Escapes let these be control characters, such as \x05. Only the first byte is used, and
        // an empty value keeps the default.
        const QByteArray estavel = desescapar(p.value(QStringLiteral("stable-char")));
        const QByteArray instavel = desescapar(p.value(QStringLiteral("unstable-char")));
        if (!estavel.isEmpty())
            o.estavel = estavel[0];
        if (!instavel.isEmpty())
            o.instavel = instavel[0];

        // Joining with blanks lets the script be given as several shell words. A --script file
        // replaces it altogether.
        QString roteiro = p.positionalArguments().join(u' ');
        if (p.isSet(QStringLiteral("script"))) {
            QFile f(p.value(QStringLiteral("script")));
            if (!f.open(QIODevice::ReadOnly))
                throw ErroScript((QStringLiteral("não foi possível ler o roteiro ") + f.fileName()).toStdString());
            roteiro = QString::fromUtf8(f.readAll());
        }
        // Parsed in full before anything is opened, so a mistake late in the script stops the
        // program before the first frame. An empty script is valid and has no steps.
        passos = lerScript(roteiro);
    } catch (const ErroScript &e) {
        std::fprintf(stderr, "scale-sim: %s\n", e.what());
        return 2;
    }

    // Created after the application object, which its timer, sockets and notifier need in order to
    // deliver events.
    Simulador sim(o, passos);
    if (!sim.abrir())
        return 1;
    return app.exec();
}
