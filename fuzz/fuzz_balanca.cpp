// The scale's frame readers on whatever a scale (or a misconfigured workstation) can send: the
// settings the weighing form copies from the peripheral row, then a byte stream cut into
// frames as the station cuts it, by the serial packet framer or by the socket framing in
// chunks of the size a read may return. Each frame goes to the generic parser or to a scale
// model's reader (with its repetition window) and the weight file's line reader.
//
// Input: a 21-byte header, then the stream. Header (16-bit values little-endian): stability
// position (2), stable-character length 0-2 (1) and character (1), weight position (2) and
// size (2), decimals (1), stability mode (1), repetitions (1), flags (1: bit 0 every weight
// stable, 1 Tru-Test answers, 2 weighing indicator, 3 socket path, 4 packets keep their
// start/stop characters, 5 a model's reader instead of the generic parser, 6 which model, 7
// the company waits for the stability character), socket start character (2), frame size
// (2), indicator position (2), serial start and stop characters (1 + 1, 0: none; a model's
// frame delimiters too), chunk size (1). A model reads with the stable character and the
// decimals above.

#include "weighing/U_RotinaBalanca.h"

#include "platform/io/SerialPort.h"
#include "platform/rtl/ConvertError.h"

#include <QByteArray>
#include <QString>

#include <cmath>
#include <cstddef>
#include <cstdint>

namespace {

struct Leitor {
    const uint8_t *p;
    size_t n;
    uint8_t byte()
    {
        if (n == 0)
            return 0;
        --n;
        return *p++;
    }
    qint16 i16() { return qint16(uint16_t(byte() | (byte() << 8))); }
};

// The station reads what is usable; reading it must never trip anything.
void usa(const TBalanca &b)
{
    if (!b.StringProcessada)
        return;
    volatile double peso = b.Peso();
    volatile bool estavel = b.PesoEstavel();
    (void)peso;
    (void)estavel;
}

// A model's reader and its repetition window on one frame, and the weight file's reader on
// the same bytes.
struct Modelo {
    const TModeloBalanca &modelo;
    TParametrosQuadro parametros;
    TRepeticaoPeso repeticao;
    bool aguarda;

    void processa(QByteArrayView frame)
    {
        const TLeituraQuadro l = modelo.ler(frame, parametros);
        if (l.achou && l.temPeso) {
            repeticao.registra(l.peso, modelo.janela);
            volatile bool usado = repeticao.usado(l.estavel, aguarda, modelo.janela);
            (void)usado;
        }
        try {
            volatile qint64 decimos = DecimosArquivoPeso(frame);
            (void)decimos;
        } catch (const rtl::EConvertError &) {
        }
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Leitor in{data, size};
    TBalanca b;
    b.PosicaoCaracterEstabilizacao = in.i16();
    const int tamanhoCaracter = in.byte() % 3;
    b.CaracterPesoEstavel = QByteArray(tamanhoCaracter, char(in.byte()));
    b.PosicaoInicioPeso = in.i16();
    b.TamanhoPeso = in.i16();
    b.CasasDecimaisPeso = qint16(int8_t(in.byte()));
    b.UtilizaEstabilizacaoBalanca = qint16(int8_t(in.byte()));
    b.QuantidadeVerificacoesPeso = qint16(int8_t(in.byte()));
    const uint8_t modos = in.byte();
    b.UtilizaProtocoloPrt1 = modos & 1;
    b.ProtocoloCapturaPeso = (modos & 2) ? 2 : 0;
    b.FormaEnvioPeso = (modos & 4) ? 1 : 0;
    const bool socket = modos & 8;
    const bool incluiDelimitadores = modos & 16;
    b.CaracterInicioString = in.i16();
    b.TamanhoBuffer = in.i16();
    b.PosicaoInicioIndicadorPesagem = in.i16();
    const uint8_t inicio = in.byte(), fim = in.byte();
    const int pedaco = 1 + in.byte() % 64;
    const QByteArray fluxo(reinterpret_cast<const char *>(in.p), qsizetype(in.n));

    const auto modelos = ModelosBalanca();
    Modelo modelo{modelos[size_t((modos >> 6) & 1) % modelos.size()], {}, {}, bool(modos & 128)};
    modelo.parametros.inicio = char(inicio);
    modelo.parametros.fim = char(fim);
    modelo.parametros.caracterEstavel = b.CaracterPesoEstavel;
    modelo.parametros.decimais = b.CasasDecimaisPeso;
    const bool porModelo = modos & 32;
    const auto processa = [&](QByteArrayView frame) {
        if (porModelo) {
            modelo.processa(frame);
            return;
        }
        b.processarString(frame);
        usa(b);
    };

    if (socket) {
        QByteArray quadro;
        for (qsizetype i = 0; i < fluxo.size(); i += pedaco) {
            b.geraStringLeitura(QByteArrayView(fluxo).sliced(i, std::min<qsizetype>(pedaco, fluxo.size() - i)), quadro);
            // At most one frame per read; the next read (here an empty one) takes the next.
            for (int k = 0; !quadro.isEmpty() && k < 16; ++k) {
                processa(quadro);
                b.geraStringLeitura({}, quadro);
            }
        }
        return 0;
    }
    // The serial path: start and stop characters (0: none), packets as Latin-1 text.
    io::DataPacket pacotes;
    pacotes.startString = inicio ? QString(QChar(char16_t(inicio))) : QString();
    pacotes.stopString = fim ? QString(QChar(char16_t(fim))) : QString();
    pacotes.includeStrings = incluiDelimitadores;
    QObject::connect(&pacotes, &io::DataPacket::packet, [&processa](const QString &str) { processa(str.toLatin1()); });
    for (qsizetype i = 0; i < fluxo.size(); i += pedaco)
        pacotes.feed(fluxo.mid(i, pedaco));
    return 0;
}
