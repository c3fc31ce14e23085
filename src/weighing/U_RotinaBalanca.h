// The scale's frame readers: TBalanca, the parser behind the generic scale routine, which
// turns one frame of a scale into a weight, a stability flag and a flag telling whether the
// frame produced a reading, and cuts a network scale's byte stream into frames; the Líder and
// Toledo readers and the table of the models named in the workstation's scale row; the weight
// file's line. Frames are bytes as the scale sent them: no character-set conversion happens
// anywhere on the way. No input/output, no database.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QtGlobal>

#include <span>
#include <string>

namespace rtl {
struct FormatSettings;
}

class TBalanca {
public:
    TBalanca() = default;

    // Settings (the weighing form copies them from the workstation's peripheral settings).
    qint16 PosicaoCaracterEstabilizacao = 0; // 1-based, in the frame as received
    QByteArray CaracterPesoEstavel;          // compared as a whole text with one frame character
    qint16 PosicaoInicioPeso = 0;            // 1-based; rewritten per frame when FormaEnvioPeso = 1
    qint16 TamanhoPeso = 0;
    qint16 CasasDecimaisPeso = 0;
    qint16 UtilizaEstabilizacaoBalanca = 0;  // 1: stability character; 0: by repetition
    qint16 QuantidadeVerificacoesPeso = 0;   // repetitions that make a weight stable
    bool StringProcessada = false;           // the last frame gave a reading the caller must use
    bool UtilizaProtocoloPrt1 = false;       // every weight stable
    qint16 ProtocoloCapturaPeso = 0;         // 2: answers to "{RW}" requests
    qint32 CaracterInicioString = 0;         // code of the character that starts a socket frame
    double UltimaLeituraBalanca = 0;         // kept for the record; nothing uses it
    qint16 TamanhoBuffer = 0;                // frame length; 0 means 25 for socket framing
    qint16 FormaEnvioPeso = 0;               // 1: a weighing indicator precedes the weight
    qint16 PosicaoInicioIndicadorPesagem = 0;
    qint16 TamanhoIndicadorPesagem = 0;      // computed per frame, the ending blank included

    double Peso() const { return FPeso; }
    bool PesoEstavel() const { return FPesoEstavel; }

    // Appends a chunk read from the socket; `frame` receives the next complete frame (the
    // characters after the start character) or is left empty. At most one frame per call; the
    // socket buffer never holds more than 200 characters afterwards.
    void geraStringLeitura(QByteArrayView chunk, QByteArray &frame);

    // Parses one frame; Peso/PesoEstavel hold a new reading only when StringProcessada is set.
    void processarString(QByteArrayView frame);

    // Forgets the readings and buffered bytes so far (the scale was lost): the next weight is
    // checked from its own frames only. The settings stay.
    void descartarLeituras();

    // What the socket buffer holds now.
    QByteArrayView StringSerial() const { return QByteArrayView(FStringSerial.data(), qsizetype(FStringSerial.size())); }

private:
    bool ExtrairPeso(QByteArrayView frame, double &peso);
    bool ExtrairPesoTruTest(QByteArrayView frame, double &peso);
    double ExtrairIndicadorPesagem(QByteArrayView frame);
    QByteArrayView ExtrairCaracterEstabilizacao(QByteArrayView frame) const;
    double DivisorDecimais() const;

    bool TruTestValido(QByteArrayView frame);
    bool lerNumero(QByteArrayView campo, double &valor, const rtl::FormatSettings &fs, bool trocarPonto);
    void restaurarLeituraAnterior();
    void semLeitura();

    double FPesoAnterior = 0;
    double FPesoAnteriorChecagem = 0;
    double FPeso = 0;
    bool FPesoEstavel = false;
    bool FPesoEstavelAnterior = false;
    std::string FStringSerial;
    qint32 QuantidadeVezesPesoVerificado = 0;
    qint32 QuantidadeChecagemPeso = 0;
    double vSeqPesagemAnterior = 0;

    // Scratch buffers kept between frames so a running scale costs no allocation.
    std::string FLinha;
    std::string FCampo;
    QString FNumero;
};

// The stability by repetition of the Líder and Toledo routines and of the weight file: the
// weights of the automatic weighing kept as they come, in windows of two (Líder, weight file) or
// three (Toledo) weights; the count starts again after the last weight of a window. A weight is
// taken when the scale's character says it is stable or, where the company does not wait for
// that character, when the weights of the window are the same in whole kilograms.
class TRepeticaoPeso {
public:
    // Forgets the weights seen: no two of them match until new ones come.
    void reinicia();
    // One weight read from a frame; `janela` is 2 or 3.
    void registra(double peso, int janela);
    // The weights of the window in the same whole kilograms.
    bool repetido(int janela) const;
    // Whether a frame's weight is taken: `estavel` the frame's stability character,
    // `aguardaEstabilizacao` the company waits for that character.
    bool usado(bool estavel, bool aguardaEstabilizacao, int janela) const
    {
        return estavel || (!aguardaEstabilizacao && repetido(janela));
    }
    // A single-piece carcass on the weight file: band 2 stands for an empty scale.
    void segundoVazio() { m_peso[1] = 0; }

    double peso1() const { return m_peso[0]; }
    double peso2() const { return m_peso[1]; }

private:
    int m_contador = 0;
    // Distinct values: a fresh window never matches.
    double m_peso[3] = {1, 2, 3};
};

// ---------------------------------------------------------------------------------------
// Líder and Toledo frames

// What a Líder or Toledo frame is read with: the workstation's scale row.
struct TParametrosQuadro {
    char inicio = 0;            // INICIO_STRING: the character that opens a frame
    char fim = 0;               // FIM_STRING: the one that closes it
    QByteArray caracterEstavel; // CARACTER_ESTAB: the stability character of a stable weight
    int decimais = 0;           // NUMERO_DECIMAIS: implied decimals of the weight field
};

// One frame read. `achou`: an opening character with a closing one after it (without them
// the frame is no reading at all); `temPeso`: its weight text converts.
struct TLeituraQuadro {
    bool achou = false;
    bool temPeso = false;
    double peso = 0;
    bool estavel = false;
};

// Líder: of the complete frames a read holds, the last; the weight (a "," read as ".") up to
// the stability character, which ends the frame.
TLeituraQuadro LerQuadroLider(QByteArrayView frame, const TParametrosQuadro &p);
// Toledo: the character after the opening one is the stability character; the weight is the
// six characters from the fourth.
TLeituraQuadro LerQuadroToledo(QByteArrayView frame, const TParametrosQuadro &p);

// The text between the last `inicio` ... `fim` pair of `origem` (empty without one); an end
// before a start is skipped.
void ExtrairUltimoQuadro(const QByteArray &inicio, const QByteArray &fim, const QByteArray &origem,
                         QByteArray &resultado);

// A scale model the workstation's scale row names (BALANCA) when its routine is not the
// generic one.
struct TModeloBalanca {
    const char *nome; // as the row names it, upper case
    TLeituraQuadro (*ler)(QByteArrayView frame, const TParametrosQuadro &p);
    int janela;        // weights compared for stability by repetition (TRepeticaoPeso)
    // Manual weighing writes the weight straight into the focused band: no colours, no
    // stability, no minimum, no focus moves.
    bool manualDireto;
};

// Every model, in the order of the table.
std::span<const TModeloBalanca> ModelosBalanca();
// The model of `nome` (blanks around and case aside); null when no model has that name.
const TModeloBalanca *ModeloBalanca(const QString &nome);

// ---------------------------------------------------------------------------------------
// Weight file

// Weights of the weight file compared for stability by repetition.
constexpr int JanelaArquivoPeso = 2;

// The weight on the first line of the weight file, in tenths of a kilogram: characters 4 to 9,
// blanks around aside. Throws rtl's conversion error when they are no integer.
qint64 DecimosArquivoPeso(QByteArrayView linha);
