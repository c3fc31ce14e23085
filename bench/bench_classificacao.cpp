// The classification station's main road over a year of plant data (tools/ano-abate): a day's
// slaughter records of the demo lot classified badge after badge, from the badge's Enter to the
// classification committed, without labels (the demo prints them at the weighing station) and
// without outside services. Reports p50 and p99 per save (to the commit and to the end of the
// save), then the query plans of the badge lookup and of every statement the saves ran.
// DRAVO_ANO_ABATE=<file> starts from a database made by ano-abate (the benchmark works on a copy
// of it); otherwise one is built first. CLASSIF_REGISTROS=<n> records (400, at most 9990);
// DRAVO_TRACE_SQL=1 lists the statements with counts and times, DRAVO_REGISTROS=1 each save.

#include "MedicaoSqlite.h"
#include "tools/ano-abate/AnoAbate.h"
#include "classification/U_ClassificacaoFinal.h"
#include "classification/U_Global_Library.h"
#include "lib/PatchClassificacao/U_PatchClassificacao.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/oracle/Oracle.h"
#include "platform/ui/Dialogs.h"

#include <QApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

constexpr qint64 PrimeiroRegistro = 900000; // above the demo's and the year's ids of today
constexpr int PrimeiroCracha = 4;           // the demo has badges 0001 to 0003 today
const QStringList kTabelasGrandes{QStringLiteral("CARCACA_PESAGEM"), QStringLiteral("REGISTRO_ABATE")};

int registros()
{
    const int n = qEnvironmentVariableIntValue("CLASSIF_REGISTROS");
    return n > 0 ? std::min(n, 9999 - PrimeiroCracha) : 400;
}

// Today's records of the demo lot 201 (line 2), not classified nor weighed, badges 0004 on;
// the station's reader is the keyboard; no outside service is configured.
void preparaDia(const QSqlDatabase &db, int n)
{
    oracle::beginTransaction(db);
    for (int i = 0; i < n; ++i) {
        QVariantMap b{{QStringLiteral("ID"), PrimeiroRegistro + i},
                      {QStringLiteral("SEQ"), PrimeiroCracha + i},
                      {QStringLiteral("CRACHA"), QStringLiteral("%1").arg(PrimeiroCracha + i, 4, 10, QLatin1Char('0'))}};
        oracle::execute(db, QStringLiteral(
            "INSERT INTO DRAVO_PEC.REGISTRO_ABATE (ID_REGISTRO_ABATE, CODIGO_EMPRESA, ID_LOTE_ABATE, DATA_ABATE,"
            " SEQUENCIA_ABATE, CRACHA, SEXO, ID_ESPECIE) VALUES (:id, 1, 201, TRUNC(SYSDATE), :seq, :cracha, 'F', 3)"),
                        b);
    }
    QVariantMap semBinds;
    for (const char *sql : {
             "UPDATE DRAVO_PCP.PARAMETRO_BALANCA SET TIPO_LEITOR = 'L' WHERE ESTACAO = 'DEMO-CLASSIFICACAO'",
             // The demo plant has no cold chambers to choose addresses in.
             "UPDATE DRAVO_PEC.PARAMETROS SET UTILIZA_END_CLASS_FINAL = 0",
             "DELETE FROM DRAVO_MAT.INTEGRACAO_API WHERE UPPER(NOME) IN ('ECOTRACE', 'REDSOFT')"})
        oracle::execute(db, QString::fromLatin1(sql), semBinds);
    oracle::commit(db);
}

void Classifica(benchmark::State &state)
{
    ui::ScriptedAnswerer dialogos;
    TF_ClassificacaoFinal form;
    form.show();
    form.activateWindow();
    QApplication::processEvents();
    if (dialogos.count() != 0) {
        state.SkipWithError(qPrintable(QStringLiteral("mensagem na abertura: ") + dialogos.last().text));
        return;
    }
    bool gravou = false;
    QObject::connect(&form, &TF_ClassificacaoFinal::gravacaoConcluida, &form, [&gravou](bool ok) { gravou = ok; });
    const QString hoje = QDate::currentDate().toString(QStringLiteral("ddMMyyyy"));
    std::vector<double> ms, ateCommit;
    int i = 0, falhas = 0;
    for (auto _ : state) {
        form.EditCracha->setFocus();
        form.EditCracha->setText(QStringLiteral("%1").arg(PrimeiroCracha + i++, 4, 10, QLatin1Char('0')) + hoje);
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        gravou = false;
        medicao::rastreando() = true;
        QElapsedTimer t;
        t.start();
        medicao::marca(&t);
        QApplication::sendEvent(form.EditCracha, &enter);
        ms.push_back(double(t.nsecsElapsed()) / 1e6);
        ateCommit.push_back(medicao::commitMs());
        medicao::marca(nullptr);
        medicao::rastreando() = false;
        if (!gravou || ateCommit.back() < 0)
            ++falhas;
        if (qEnvironmentVariableIntValue("DRAVO_REGISTROS") > 0)
            std::fprintf(stderr, "registro %zu: %.2f ms, commit %.2f ms%s\n", ms.size(), ms.back(), ateCommit.back(),
                         medicao::houveCheckpoint() ? " (checkpoint)" : "");
        // The station's timers run between badges, as on the line.
        QApplication::processEvents();
    }
    if (falhas != 0 || dialogos.count() != 0)
        state.SkipWithError(qPrintable(QStringLiteral("%1 classificações não gravadas; %2")
                                           .arg(falhas)
                                           .arg(dialogos.count() ? dialogos.last().text : QStringLiteral("sem mensagem"))));
    state.counters["p50_ms"] = medicao::percentil(ms, 0.50);
    state.counters["p99_ms"] = medicao::percentil(ms, 0.99);
    state.counters["commit_p50_ms"] = medicao::percentil(ateCommit, 0.50);
    state.counters["commit_p99_ms"] = medicao::percentil(ateCommit, 0.99);
    state.counters["registros"] = double(ms.size());
    state.counters["rss_mb"] = medicao::memoria().rssMb; // the whole benchmark process, after the saves
}
BENCHMARK(Classifica)->Unit(benchmark::kMillisecond)->Iterations(registros());

void Planos(const QSqlDatabase &db)
{
    TF_ClassificacaoFinal form;
    medicao::planoOracle(db, form.Q_Registro->sqlText(), kTabelasGrandes);
    medicao::planosRastreados(db, kTabelasGrandes);
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("ClientName", "DEMO-CLASSIFICACAO");
    if (qEnvironmentVariableIsEmpty("DRAVO_ROLE_PASSWORD"))
        qputenv("DRAVO_ROLE_PASSWORD", "BENCH2026");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;

    QTemporaryDir dir;
    const QString arquivo = dir.filePath(QStringLiteral("ano.db"));
    const QString origem = qEnvironmentVariable("DRAVO_ANO_ABATE");
    if (!origem.isEmpty() && !QFile::copy(origem, arquivo)) {
        std::fprintf(stderr, "não foi possível copiar %s\n", qPrintable(origem));
        return 1;
    }
    if (!anoabate::abreAno(QStringLiteral("bench-host"), arquivo, origem.isEmpty())) {
        std::fprintf(stderr, "banco %s não abriu\n", qPrintable(arquivo));
        return 1;
    }
    {
        QSqlDatabase db = QSqlDatabase::database(QStringLiteral("bench-host"), false);
        preparaDia(db, registros());
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bench-host"));

    classificacao::CarregaBiblioteca();
    classificacao::DBSyncXE(QStringLiteral("SERVER NAME=%1\nDEFAULT COMPANY=1\n").arg(arquivo).toUtf8());
    {
        const QSqlDatabase db = Global_Library->DBXConnection->connection();
        {
            QSqlQuery q(db);
            q.exec(QStringLiteral("SELECT COUNT(*) FROM \"DRAVO_PEC.REGISTRO_ABATE\""));
            if (q.next())
                std::fprintf(stderr, "-- registros de abate no banco: %lld\n", q.value(0).toLongLong());
        }
        medicao::liga(db);
        benchmark::RunSpecifiedBenchmarks();
        medicao::desliga(db);
        Planos(db);
    }
    classificacao::LibExit();
    benchmark::Shutdown();
    return 0;
}
