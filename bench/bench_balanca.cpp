// TBalanca on a long stream of a network scale (carcasses arriving, swings, garbage), cut in
// the chunk sizes a socket delivers. A scale at 115200 baud sends about 11500 characters a
// second, some 440 frames of 26 characters: the parser must run far above that and, once
// warm, without allocating.

#include "weighing/U_RotinaBalanca.h"

#include <QList>

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<long> alocacoes{0};

// One carcass: empty scale, swings while it is hung, a garbage frame, the settled weight.
QByteArray fluxoGravado()
{
    QByteArray fluxo;
    auto quadro = [&](char estab, const QByteArray &campo) {
        QByteArray q(24, ' ');
        q[0] = estab;
        q.replace(2, campo.size(), campo);
        fluxo += '\x02' + q + '\x03';
    };
    for (int carcaca = 0; carcaca < 400; ++carcaca) {
        const int peso = 2200 + (carcaca * 37) % 900;
        for (int i = 0; i < 5; ++i)
            quadro('E', "000000");
        for (int i = 0; i < 8; ++i)
            quadro('I', QByteArray::number(peso + (i % 2 ? -40 : 40)).rightJustified(6, '0'));
        quadro('I', "-ERR- ");
        for (int i = 0; i < 10; ++i)
            quadro('E', QByteArray::number(peso).rightJustified(6, '0'));
    }
    return fluxo;
}

void configurar(TBalanca &b)
{
    b.CaracterInicioString = 2;
    b.PosicaoCaracterEstabilizacao = 1;
    b.CaracterPesoEstavel = "E";
    b.PosicaoInicioPeso = 3;
    b.TamanhoPeso = 6;
    b.CasasDecimaisPeso = 1;
    b.UtilizaEstabilizacaoBalanca = 0;
    b.QuantidadeVerificacoesPeso = 3;
}

void SocketStream(benchmark::State &state)
{
    const QByteArray fluxo = fluxoGravado();
    const qsizetype pedaco = state.range(0);
    TBalanca b;
    configurar(b);
    QByteArray quadro;
    long quadros = 0, estaveis = 0;
    auto passar = [&] {
        for (qsizetype i = 0; i < fluxo.size(); i += pedaco) {
            b.geraStringLeitura(QByteArrayView(fluxo).sliced(i, std::min(pedaco, fluxo.size() - i)), quadro);
            while (!quadro.isEmpty()) {
                b.processarString(quadro);
                ++quadros;
                estaveis += b.StringProcessada && b.PesoEstavel();
                b.geraStringLeitura({}, quadro);
            }
        }
    };
    passar(); // warm: buffers reach their working size
    alocacoes = 0;
    quadros = 0;
    for (auto _ : state)
        passar();
    const long feitas = alocacoes.load();
    state.counters["frames/s"] = benchmark::Counter(double(quadros), benchmark::Counter::kIsRate);
    state.counters["allocs/frame"] = quadros ? double(feitas) / double(quadros) : 0;
    benchmark::DoNotOptimize(estaveis);
    if (feitas != 0)
        state.SkipWithError("the parser allocated in its steady state");
}
BENCHMARK(SocketStream)->Arg(1)->Arg(26)->Arg(512);

// Serial packets arrive already framed.
void SerialFrames(benchmark::State &state)
{
    const QByteArray fluxo = fluxoGravado();
    QList<QByteArrayView> quadros;
    for (qsizetype i = 0; i + 26 <= fluxo.size(); i += 26)
        quadros << QByteArrayView(fluxo).sliced(i, 26);
    TBalanca b;
    configurar(b);
    b.PosicaoCaracterEstabilizacao = 2;
    b.PosicaoInicioPeso = 4;
    for (auto q : quadros)
        b.processarString(q);
    alocacoes = 0;
    long n = 0;
    for (auto _ : state)
        for (auto q : quadros) {
            b.processarString(q);
            ++n;
        }
    const long feitas = alocacoes.load();
    state.counters["frames/s"] = benchmark::Counter(double(n), benchmark::Counter::kIsRate);
    state.counters["allocs/frame"] = n ? double(feitas) / double(n) : 0;
    if (feitas != 0)
        state.SkipWithError("the parser allocated in its steady state");
}
BENCHMARK(SerialFrames);

} // namespace

void *operator new(std::size_t n)
{
    ++alocacoes;
    if (void *p = std::malloc(n ? n : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void *p) noexcept { std::free(p); }
void operator delete(void *p, std::size_t) noexcept { std::free(p); }

BENCHMARK_MAIN();
