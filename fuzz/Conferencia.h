// A target that keeps its form or its database from one input to the next resets only what an
// input changed. With DRAVO_FUZZ_CONFERE set (the corpus replay sets it) each input runs twice
// and both runs must give the same result: a difference means the reset left something behind,
// and the target aborts with both results.
#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>

namespace fuzz {

inline bool confereReinicio()
{
    static const bool sim = qEnvironmentVariableIsSet("DRAVO_FUZZ_CONFERE");
    return sim;
}

// `execucao` runs the input once and returns what it gave.
template <class Execucao>
void executaConferindo(Execucao execucao)
{
    const QByteArray primeira = execucao();
    if (!confereReinicio())
        return;
    const QByteArray segunda = execucao();
    if (primeira != segunda) {
        std::fprintf(stderr, "a segunda execução da mesma entrada deu outro resultado:\n%s\n--- e depois:\n%s\n",
                     primeira.constData(), segunda.constData());
        std::abort();
    }
}

} // namespace fuzz
