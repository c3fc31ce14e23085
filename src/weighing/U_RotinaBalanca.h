// TBalanca: the parser behind the generic scale routine. It turns one frame of a scale into a
// weight, a stability flag and a flag telling whether the frame produced a reading, and cuts
// a network scale's byte stream into frames. Frames are bytes as the scale sent them: no
// character-set conversion happens anywhere on the way. No input/output, no database.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QtGlobal>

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
