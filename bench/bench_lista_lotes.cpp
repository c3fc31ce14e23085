// The slaughter-lot list refreshed over a year of plant data (tools/ano-abate): the list's
// query with its per-lot counts, as the operator gets it when choosing a date or a line.
// DRAVO_ANO_ABATE=<file> reuses a database made by ano-abate; otherwise one is built first.

#include "tools/ano-abate/AnoAbate.h"
#include "platform/oracle/Oracle.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/ui/Dialogs.h"
#include "weighing/U_PesagemAbate.h"

#include <QApplication>
#include <QDateEdit>
#include <QSqlDatabase>
#include <QTemporaryDir>
#include <QToolButton>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace {

QDate g_dia; // a slaughter day of the year

void ListaLotesAbre(benchmark::State &state)
{
    ui::ScriptedAnswerer dialogos;
    auto form = std::make_unique<TF_PesagemAbate>();
    form->show();
    QApplication::processEvents();
    form->AdrockDateTimeEdit1->setDate(g_dia);
    if (form->Q_PesagemCarcaca->recordCount() == 0 || dialogos.count() != 0) {
        state.SkipWithError("lista de lotes vazia ou com mensagem");
        return;
    }
    for (auto _ : state) {
        form->B_Localiza->click();
        benchmark::DoNotOptimize(form->Q_PesagemCarcaca->recordCount());
    }
    state.counters["lotes"] = double(form->Q_PesagemCarcaca->recordCount());
}
BENCHMARK(ListaLotesAbre)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("ClientName", "DEMO-PESAGEM");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;

    QTemporaryDir dir;
    const anoabate::Opcoes opcoes;
    g_dia = anoabate::diasDeAbate(opcoes).constLast();
    QString arquivo = qEnvironmentVariable("DRAVO_ANO_ABATE");
    const bool construir = arquivo.isEmpty();
    if (construir)
        arquivo = dir.filePath(QStringLiteral("ano.db"));
    {
        if (!anoabate::abreAno(QStringLiteral("bench-host"), arquivo, construir, opcoes)) {
            std::fprintf(stderr, "banco %s não abriu\n", qPrintable(arquivo));
            return 1;
        }
        QSqlDatabase db = QSqlDatabase::database(QStringLiteral("bench-host"), false);
        {
            db::Database base(QStringLiteral("Data_Base"));
            base.adopt(QStringLiteral("bench-host"));
            benchmark::RunSpecifiedBenchmarks();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bench-host"));
    benchmark::Shutdown();
    return 0;
}
