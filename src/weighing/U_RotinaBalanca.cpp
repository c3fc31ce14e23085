/*
 * Turns the bytes sent by a scale into weight readings. TBalanca::geraStringLeitura collects
 * chunks and cuts out one frame; processarString then reads it according to the configured
 * protocol and updates the weight, the stable flag and StringProcessada. Repetition counters and
 * the last accepted reading live on between frames, so frames must be handed over in order, and
 * descartarLeituras clears them. Apart from that class, LerQuadroLider and LerQuadroToledo read
 * delimited frames without keeping state and are found by model name, TRepeticaoPeso compares
 * recent weights, and DecimosArquivoPeso reads a weight file line.
 */
#include "U_RotinaBalanca.h"

#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/Numbers.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

constexpr qsizetype TamanhoFrameSocket = 25;
// Upper limit for bytes kept between calls; beyond it the oldest go first, so a line without start
// characters cannot make the buffer grow without end.
constexpr size_t LimiteStringSerial = 200;

// Delphi's Copy on a byte view: 1-based, an index below 1 counts as 1, out of range gives empty.
QByteArrayView copia(QByteArrayView s, qsizetype indice, qsizetype quantidade)
{
    if (indice < 1)
        indice = 1;
    if (quantidade <= 0 || indice > s.size())
        return {};
    // The length is limited by what remains, without adding indice and quantidade, so a huge
    // quantidade cannot overflow. From 10 bytes, index 8 and quantity 5 give the last 3.
    return s.sliced(indice - 1, std::min(quantidade, s.size() - indice + 1));
}

// The view points into s and is invalid once s changes.
QByteArrayView vista(const std::string &s) { return QByteArrayView(s.data(), qsizetype(s.size())); }

bool iguais(QByteArrayView a, QByteArrayView b)
{
    // Two empty views are equal without calling memcmp, whose pointers must not be null.
    return a.size() == b.size() && (a.isEmpty() || std::memcmp(a.data(), b.data(), size_t(a.size())) == 0);
}

void semQuebras(QByteArrayView frame, std::string &destino)
{
    destino.clear();
    for (char c : frame)
        if (c != '\r' && c != '\n')
            destino.push_back(c);
}

void removePrimeiro(std::string &s, char c)
{
    // Takes out the first occurrence alone. A second one stays in the text, and the checks that
    // follow count on finding it.
    const auto p = s.find(c);
    if (p != std::string::npos)
        s.erase(p, 1);
}

bool contem(QByteArrayView s, char c) { return std::find(s.begin(), s.end(), c) != s.end(); }

bool digito(char c) { return c >= '0' && c <= '9'; }

// Digits only, once blanks and one "." are left aside.
bool soDigitos(QByteArrayView campo)
{
    // " 12.5" passes and "1.2.3" does not. An empty or blank field passes too, which leaves the
    // decision to the number conversion.
    bool ponto = false;
    for (char c : campo) {
        if (c == ' ')
            continue;
        if (c == '.' && !ponto) {
            ponto = true;
            continue;
        }
        if (!digito(c))
            return false;
    }
    return true;
}

void incrementa(qint32 &contador)
{
    // Stops at the maximum: a scale left at rest keeps repeating its weight, and overflowing a
    // signed counter is undefined.
    if (contador < INT_MAX)
        ++contador;
}

// The weight field is read with "." as decimal separator whatever the library's settings say.
const rtl::FormatSettings &separadorPonto()
{
    static const rtl::FormatSettings fs = [] {
        rtl::FormatSettings f;
        f.DecimalSeparator = u'.';
        f.ThousandSeparator = u',';
        return f;
    }();
    return fs;
}

} // namespace

// Hands out at most one frame per call, without its start character; an empty frame means that
// more bytes are needed. With a size of 6 and '#' as the start, "xx#001234yy" gives "001234" and
// leaves "yy" for the next call.
void TBalanca::geraStringLeitura(QByteArrayView chunk, QByteArray &frame)
{
    frame.resize(0);
    const size_t tamanho = size_t(TamanhoBuffer > 0 ? TamanhoBuffer : TamanhoFrameSocket);
    FStringSerial.append(chunk.data(), size_t(chunk.size()));
    if (FStringSerial.size() < tamanho)
        return;

    const auto limitar = [this] {
        if (FStringSerial.size() > LimiteStringSerial)
            FStringSerial.erase(0, FStringSerial.size() - LimiteStringSerial);
    };
    // A start character outside 0 to 255 counts as not found, and then no frame is produced.
    size_t inicio = std::string::npos;
    if (CaracterInicioString >= 0 && CaracterInicioString <= 255)
        inicio = FStringSerial.find(char(CaracterInicioString));
    if (inicio == std::string::npos) {
        limitar();
        return;
    }
    // The start is there but the frame is incomplete. What precedes the start is dropped, and the
    // start itself stays for the next chunk to complete; sizes up to 200 are not touched by the
    // limit.
    if (FStringSerial.size() - inicio - 1 < tamanho) {
        FStringSerial.erase(0, inicio);
        limitar();
        return;
    }
    frame.resize(qsizetype(tamanho));
    std::memcpy(frame.data(), FStringSerial.data() + inicio + 1, tamanho);
    FStringSerial.erase(0, inicio + 1 + tamanho);
    limitar();
}

// Reads one frame into FPeso and FPesoEstavel. StringProcessada tells the caller whether they come
// from this frame; when it is false, FPeso is back at the last accepted weight.
void TBalanca::processarString(QByteArrayView frame)
{
    StringProcessada = false;
    if (TamanhoBuffer > 0) {
        if (frame.size() < TamanhoBuffer) {
            restaurarLeituraAnterior();
            return;
        }
        frame = frame.first(std::min<qsizetype>(frame.size(), TamanhoBuffer));
    }

    if (FormaEnvioPeso == 1) {
        // Has to come before ExtrairPeso, because it also works out where the weight begins in
        // this frame. An unreadable indicator returns the previous one and so does not announce a
        // new weighing.
        const double indicador = ExtrairIndicadorPesagem(frame);
        if (indicador != vSeqPesagemAnterior) {
            // A new weighing: the caller sees one zero reading before its weights.
            FPesoAnterior = FPeso;
            FPesoEstavel = true;
            FPeso = 0;
            QuantidadeVezesPesoVerificado = 0;
            StringProcessada = true;
            vSeqPesagemAnterior = indicador;
            return;
        }
    }

    if (ProtocoloCapturaPeso == 2) {
        // An answer without a usable weight breaks the run of equal answers: the next weight
        // starts a new count of three.
        const auto quebraSequencia = [this] {
            QuantidadeChecagemPeso = 0;
            // NaN differs from every number, so the comparison with the next weight fails and its
            // count starts at zero.
            FPesoAnteriorChecagem = std::numeric_limits<double>::quiet_NaN();
        };
        if (!TruTestValido(frame)) {
            quebraSequencia();
            restaurarLeituraAnterior();
            return;
        }
        StringProcessada = true;
        double peso = 0;
        if (!ExtrairPesoTruTest(frame, peso)) {
            quebraSequencia();
            semLeitura();
            return;
        }
        FPeso = peso;
        // An answer counts only at its third equal reading in a row.
        if (FPeso == FPesoAnteriorChecagem)
            incrementa(QuantidadeChecagemPeso);
        else
            QuantidadeChecagemPeso = 0;
        FPesoAnteriorChecagem = FPeso;
        // The count starts at 0 on a new weight: three answers of 350 give 0, 1 and 2, and the
        // third is accepted.
        if (QuantidadeChecagemPeso >= 2) {
            StringProcessada = true;
        } else {
            // ExtrairPesoTruTest has just saved the weight from before this answer in
            // FPesoAnterior, so this takes the unconfirmed one back.
            FPeso = FPesoAnterior;
            FPesoEstavelAnterior = FPesoEstavel;
            StringProcessada = false;
        }
        return;
    }

    double peso = 0;
    if (!ExtrairPeso(frame, peso)) {
        // No weight in the frame: it must not count as a repetition of the last one.
        semLeitura();
        return;
    }
    FPeso = peso;
    if (FPeso == FPesoAnterior)
        incrementa(QuantidadeVezesPesoVerificado);
    else
        QuantidadeVezesPesoVerificado = 0;

    // Stability comes from the sending mode, from the scale's own character or from repetition.
    // With QuantidadeVerificacoesPeso at 3, the fourth equal reading in a row is the first stable
    // one, as the first leaves the count at 0.
    if (FormaEnvioPeso == 1)
        FPesoEstavel = true;
    else if (UtilizaEstabilizacaoBalanca == 1)
        FPesoEstavel = iguais(ExtrairCaracterEstabilizacao(frame), QByteArrayView(CaracterPesoEstavel));
    else if (UtilizaEstabilizacaoBalanca == 0)
        FPesoEstavel = QuantidadeVezesPesoVerificado >= QuantidadeVerificacoesPeso;
    else
        FPesoEstavel = false;
    // With zero checks asked for, the comparison above would hold for any reading, so stability is
    // turned off here. The Prt1 setting comes last and overrides all of this.
    if (QuantidadeVerificacoesPeso == 0 && UtilizaEstabilizacaoBalanca == 0)
        FPesoEstavel = false;
    if (UtilizaProtocoloPrt1)
        FPesoEstavel = true;

    // Saved after the frame has been accepted, as this is the state restaurarLeituraAnterior goes
    // back to.
    FPesoAnterior = FPeso;
    FPesoEstavelAnterior = FPesoEstavel;
    StringProcessada = true;
}

// Gets the weight from its fixed position, counted after line breaks are removed. The separator is
// dropped and the decimals come from the setting: "0123,45" becomes 012345 and, with two decimals,
// 123.45. On failure peso is not touched.
bool TBalanca::ExtrairPeso(QByteArrayView frame, double &peso)
{
    semQuebras(frame, FLinha);
    const QByteArrayView campo = copia(vista(FLinha), PosicaoInicioPeso, TamanhoPeso);
    FCampo.assign(campo.data(), size_t(campo.size()));
    removePrimeiro(FCampo, ',');
    removePrimeiro(FCampo, '.');
    double valor = 0;
    if (!soDigitos(vista(FCampo)) || !lerNumero(vista(FCampo), valor, separadorPonto(), false))
        return false;
    peso = valor / DivisorDecimais();
    return true;
}

// The indicator runs up to and including the first blank, and the weight starts right behind it.
// In "57 001234" with the indicator at position 1, its length is 3 and PosicaoInicioPeso becomes
// 4. Without a blank the length is 0.
double TBalanca::ExtrairIndicadorPesagem(QByteArrayView frame)
{
    semQuebras(frame, FLinha);
    const QByteArrayView resto = copia(vista(FLinha), PosicaoInicioIndicadorPesagem, LLONG_MAX / 2);
    const auto branco = std::find(resto.begin(), resto.end(), ' ');
    TamanhoIndicadorPesagem = qint16(branco == resto.end() ? 0 : (branco - resto.begin()) + 1);
    PosicaoInicioPeso = qint16(PosicaoInicioIndicadorPesagem + TamanhoIndicadorPesagem);

    const QByteArrayView texto = copia(vista(FLinha), PosicaoInicioIndicadorPesagem, TamanhoIndicadorPesagem);
    double valor = 0;
    if (soDigitos(texto) && lerNumero(texto, valor, separadorPonto(), false))
        return valor;
    return vSeqPesagemAnterior;
}

// Besides the weight, this sets the stable flag, the repetition count and FPesoAnterior. A text
// that starts with a digit or a minus can be stable, one with a leading U cannot: "[U12.5]" gives
// 12.5, not stable.
bool TBalanca::ExtrairPesoTruTest(QByteArrayView frame, double &peso)
{
    semQuebras(frame, FLinha);
    removePrimeiro(FLinha, '[');
    removePrimeiro(FLinha, ']');
    FPesoEstavel = !FLinha.empty() && (digito(FLinha.front()) || FLinha.front() == '-');
    QByteArrayView numero = vista(FLinha);
    if (!numero.isEmpty() && numero.front() == 'U')
        numero = numero.sliced(1);

    double x = 0;
    if (!lerNumero(numero, x, rtl::formatSettings(), true))
        return false;
    if (x == FPesoAnterior)
        incrementa(QuantidadeVezesPesoVerificado);
    else
        QuantidadeVezesPesoVerificado = 0;
    if (UtilizaEstabilizacaoBalanca == 0 && QuantidadeVezesPesoVerificado < QuantidadeVerificacoesPeso)
        FPesoEstavel = false;
    if (UtilizaEstabilizacaoBalanca == 0 && QuantidadeVerificacoesPeso == 0)
        FPesoEstavel = false;
    // The caller stores x only afterwards; keep what it replaces so it can be restored.
    FPesoAnterior = FPeso;
    peso = x;
    return true;
}

QByteArrayView TBalanca::ExtrairCaracterEstabilizacao(QByteArrayView frame) const
{
    // This position counts in the raw frame, line breaks included, unlike the weight position.
    return copia(frame, PosicaoCaracterEstabilizacao, 1);
}

double TBalanca::DivisorDecimais() const { return std::pow(10.0, CasasDecimaisPeso); }

// Brackets once, one ".", and a "U" only in front.
bool TBalanca::TruTestValido(QByteArrayView frame)
{
    FCampo.assign(frame.data(), size_t(frame.size()));
    removePrimeiro(FCampo, '[');
    removePrimeiro(FCampo, ']');
    if (contem(vista(FCampo), '[') || contem(vista(FCampo), ']'))
        return false;
    removePrimeiro(FCampo, '.');
    if (contem(vista(FCampo), '.'))
        return false;
    // Looked for once the brackets are gone, so that the U of "[U12.5]" is found at index 0.
    const auto u = FCampo.find('U');
    if (u != std::string::npos && u != 0)
        return false;
    removePrimeiro(FCampo, 'U');
    return !contem(vista(FCampo), 'U');
}

// Bytes go to the run time's conversion one for one (0-255); `trocarPonto` writes every "."
// as the settings' decimal separator.
bool TBalanca::lerNumero(QByteArrayView campo, double &valor, const rtl::FormatSettings &fs, bool trocarPonto)
{
    // FNumero is kept as a member to reuse its memory. data() is taken after the resize, which may
    // move the buffer.
    FNumero.resize(campo.size());
    QChar *destino = FNumero.data();
    for (qsizetype i = 0; i < campo.size(); ++i) {
        const char c = campo[i];
        destino[i] = (trocarPonto && c == '.') ? fs.DecimalSeparator : QChar(QLatin1Char(c));
    }
    return rtl::TryStrToFloat(FNumero, valor, fs);
}

void TBalanca::restaurarLeituraAnterior()
{
    FPeso = FPesoAnterior;
    FPesoEstavel = FPesoEstavelAnterior;
}

void TBalanca::semLeitura()
{
    QuantidadeVezesPesoVerificado = 0;
    // Also undoes the stable flag, which ExtrairPesoTruTest sets before it knows whether the
    // number converts.
    restaurarLeituraAnterior();
    StringProcessada = false;
}

// Forgets readings and any half-received frame. vSeqPesagemAnterior stays, so the indicator
// already seen does not announce a new weighing.
void TBalanca::descartarLeituras()
{
    FPesoAnterior = 0;
    FPesoAnteriorChecagem = 0;
    FPeso = 0;
    FPesoEstavel = false;
    FPesoEstavelAnterior = false;
    FStringSerial.clear();
    QuantidadeVezesPesoVerificado = 0;
    QuantidadeChecagemPeso = 0;
    StringProcessada = false;
}

// The slots get three different values so that an empty window does not look like a repeated
// weight.
void TRepeticaoPeso::reinicia()
{
    m_contador = 0;
    m_peso[0] = 1;
    m_peso[1] = 2;
    m_peso[2] = 3;
}

void TRepeticaoPeso::registra(double peso, int janela)
{
    m_peso[m_contador] = peso;
    // Goes round within the window and at most three slots, which keeps the index inside the array
    // for any janela.
    if (++m_contador >= janela || m_contador >= 3)
        m_contador = 0;
}

bool TRepeticaoPeso::repetido(int janela) const
{
    // Whole units are compared: 350.2 and 350.9 count as repeated, 349.9 and 350.1 do not. Windows
    // below 3 look at the first two slots.
    return std::trunc(m_peso[0]) == std::trunc(m_peso[1]) && (janela < 3 || std::trunc(m_peso[1]) == std::trunc(m_peso[2]));
}

// ---------------------------------------------------------------------------------------
// Líder and Toledo frames

namespace {

// The weight text over 10^decimais, when it converts ("." the decimal separator).
void lerPesoModelo(const QByteArray &texto, const TParametrosQuadro &p, TLeituraQuadro &r)
{
    const QString t = QString::fromLatin1(texto);
    double valor = 0;
    if (t.isEmpty() || !rtl::TryStrToFloat(t, valor, separadorPonto()))
        return;
    r.temPeso = true;
    r.peso = valor / std::pow(10.0, p.decimais);
}

// Where the first opening and closing characters are (1-based, 0: none), and whether the frame
// holds an opening one with a closing one after it.
bool delimitado(QByteArrayView frame, const TParametrosQuadro &p, qsizetype &b, qsizetype &e)
{
    // indexOf gives -1 for an absent character, so 0 stands for absent here and the final test
    // also fails without a closing one.
    b = frame.indexOf(p.inicio) + 1;
    e = frame.indexOf(p.fim) + 1;
    return b > 0 && b < e;
}

} // namespace

// Uses the last complete frame in the buffer. Its final byte is the stability character, and the
// weight is what precedes the first occurrence of that byte: "012,50E" gives E and 012.50, then
// divided by 10^decimais.
TLeituraQuadro LerQuadroLider(QByteArrayView frame, const TParametrosQuadro &p)
{
    TLeituraQuadro r;
    qsizetype b = 0, e = 0;
    r.achou = delimitado(frame, p, b, e);
    if (!r.achou)
        return r;
    QByteArray linha;
    ExtrairUltimoQuadro(QByteArray(1, p.inicio), QByteArray(1, p.fim), frame.toByteArray(), linha);
    QByteArray estab;
    QByteArray texto;
    if (!linha.isEmpty()) {
        estab = linha.right(1);
        texto = linha.left(linha.indexOf(estab)).replace(',', '.').trimmed();
    }
    r.estavel = estab == p.caracterEstavel;
    lerPesoModelo(texto, p, r);
    return r;
}

TLeituraQuadro LerQuadroToledo(QByteArrayView frame, const TParametrosQuadro &p)
{
    TLeituraQuadro r;
    qsizetype b = 0, e = 0;
    r.achou = delimitado(frame, p, b, e);
    if (!r.achou)
        return r;
    const QByteArray quadro = frame.toByteArray();
    // b is 1-based, so the weight starts at the fourth byte after the opening one, and the
    // stability character is the second. In "<abc012345>" these are "012345" and "b". The qMax
    // matters when e is b + 1: mid would take a length of -1 as everything to the end.
    const QByteArray linha = quadro.mid(b + 3, qMax<qsizetype>(0, e - b - 2));
    r.estavel = quadro.mid(b + 1, 1) == p.caracterEstavel;
    lerPesoModelo(linha.left(6).trimmed(), p, r);
    return r;
}

void ExtrairUltimoQuadro(const QByteArray &inicio, const QByteArray &fim, const QByteArray &origem, QByteArray &resultado)
{
    // Copied before resultado is cleared, so both may be the same object. Each pass cuts off
    // everything up to a closing delimiter, which ends the loop: "<a><b><c" yields "a", then "b",
    // and stops at the unfinished "<c". The offsets step over one byte of each delimiter.
    QByteArray copia = origem;
    resultado.clear();
    if (inicio.isEmpty() || fim.isEmpty())
        return;
    for (;;) {
        const qsizetype b = copia.indexOf(inicio) + 1;
        const qsizetype e = copia.indexOf(fim) + 1;
        if (b > 0 && e > 0 && e > b) {
            resultado = copia.mid(b, e - b - 1);
            copia.remove(0, e);
        } else if (e > b || e <= 0) {
            return;
        } else {
            // A closing delimiter ahead of the opening one is the tail of an earlier frame; it is
            // dropped and the search goes on.
            copia.remove(0, e);
        }
    }
}

namespace {

// Names must be in capitals, because ModeloBalanca converts the name it looks for to upper case.
constexpr TModeloBalanca Modelos[] = {
    {"LIDER", LerQuadroLider, 2, true},
    {"TOLEDO", LerQuadroToledo, 3, false},
};

} // namespace

std::span<const TModeloBalanca> ModelosBalanca() { return Modelos; }

// Blanks around the name and its case do not matter: " toledo " finds TOLEDO. Returns null for an
// unknown name; otherwise the pointer is into the static table and must not be deleted.
const TModeloBalanca *ModeloBalanca(const QString &nome)
{
    const QString chave = nome.trimmed().toUpper();
    for (const TModeloBalanca &m : Modelos)
        if (chave == QLatin1String(m.nome))
            return &m;
    return nullptr;
}

// ---------------------------------------------------------------------------------------
// Weight file

qint64 DecimosArquivoPeso(QByteArrayView linha)
{
    // Takes characters 4 to 9 of the line as a whole number, without scaling: "ABC001250" gives
    // 1250.
    return rtl::StrToInt(QString::fromLatin1(linha.toByteArray().mid(3, 6)).trimmed());
}
