// The main road of the weighing station over a year of plant data (tools/ano-abate): from the
// stable scale frame arriving to the band committed, for both bands of carcass after carcass
// of the demo lot, in manual weighing, without labels, tickets or outside services.
// Reports p50 and p99 per band save (to the commit and to the end of the save), then the query
// plans of the statements of a save.
// DRAVO_ANO_ABATE=<file> reuses a database made by ano-abate (it gains the weighed carcasses:
// give it a fresh copy for each run); otherwise one is built first. BANDA_CARCACAS=<n> carcasses
// (400); DRAVO_TRACE_SQL=1 lists the statements with counts and times, DRAVO_BANDAS=1 each band.

#include "MedicaoSqlite.h"
#include "tools/ano-abate/AnoAbate.h"
#include "platform/oracle/Oracle.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/db/UpdateSQL.h"
#include "platform/ui/Dialogs.h"
#include "weighing/U_PesagemAbate.h"
#include "weighing/U_PesagemAbateDetalhe.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QToolButton>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

// A frame of the demo workstation's layout: start, stability, blank, tenths, stop.
QByteArray quadro(double kg)
{
    return QByteArray("\x02") + 'E' + ' ' + QByteArray::number(qRound(kg * 10)).rightJustified(6, '0') +
           QByteArray(14, ' ') + "\x03";
}

void GravaBanda(benchmark::State &state)
{
    ui::ScriptedAnswerer dialogos;
    TF_PesagemAbate lista;
    lista.show();
    QApplication::processEvents();
    if (!lista.Q_PesagemCarcaca->locate(QStringLiteral("Lote"), {101})) {
        state.SkipWithError("lote 101 não listado");
        return;
    }
    TF_PesagemAbateDetalhe form(&lista);
    form.show();
    form.activateWindow();
    QApplication::processEvents();
    form.CheckBox2->setChecked(false);
    form.parametroPeriferico.TempoEspera = 0;
    form.SpeedButton1->click();
    std::vector<double> ms, ateCommit;
    int carcaca = 0;
    auto banda = [&](QLineEdit *edit, const char *campo, double kg) {
        edit->setFocus();
        QApplication::processEvents();
        form.ProcessarStringBalanca(quadro(0));
        medicao::rastreando() = true;
        QElapsedTimer t;
        t.start();
        medicao::marca(&t);
        form.ProcessarStringBalanca(quadro(kg));
        if (form.Q_Principal->fieldByName(QString::fromUtf8(campo)).asFloat() <= 0) {
            // The frame did not reach the band: weigh as the routine would have.
            form.Q_Principal->fieldByName(QString::fromUtf8(campo)).setAsFloat(kg);
            (edit == form.DBEdit2 ? form.leu_peso1 : form.leu_peso2) = true;
        }
        edit == form.DBEdit2 ? form.GravarPesoBanda1() : form.GravarPesoBanda2();
        ms.push_back(double(t.nsecsElapsed()) / 1e6);
        ateCommit.push_back(medicao::commitMs());
        if (qEnvironmentVariableIntValue("DRAVO_BANDAS") > 0)
            std::fprintf(stderr, "banda %zu: %.2f ms, commit %.2f ms%s\n", ms.size(), ms.back(), medicao::commitMs(),
                         medicao::houveCheckpoint() ? " (checkpoint)" : "");
        medicao::marca(nullptr);
        medicao::rastreando() = false;
    };
    for (auto _ : state) {
        banda(form.DBEdit2, "Peso", 100 + carcaca % 80);
        banda(form.DBEdit4, "Peso2", 98 + carcaca % 80);
        ++carcaca;
    }
    if (dialogos.count() != 0)
        state.SkipWithError(qPrintable(QStringLiteral("mensagem durante a pesagem: ") + dialogos.last().text));
    state.counters["p50_ms"] = medicao::percentil(ms, 0.50);
    state.counters["p99_ms"] = medicao::percentil(ms, 0.99);
    state.counters["commit_p50_ms"] = medicao::percentil(ateCommit, 0.50);
    state.counters["commit_p99_ms"] = medicao::percentil(ateCommit, 0.99);
    state.counters["bandas"] = double(ms.size());
    state.counters["rss_mb"] = medicao::memoria().rssMb; // the whole benchmark process, after the saves
}
BENCHMARK(GravaBanda)->Unit(benchmark::kMillisecond)->Iterations(qEnvironmentVariableIntValue("BANDA_CARCACAS") > 0 ? qEnvironmentVariableIntValue("BANDA_CARCACAS") : 400);

const QStringList kTabelasGrandes{QStringLiteral("CARCACA_PESAGEM"), QStringLiteral("REGISTRO_ABATE")};

// The plan SQLite chose for each statement of a save; a scan of the carcass or slaughter-record
// table (rather than a search by index) is marked. First the record set and its update
// statements, then every statement the band saves above ran, as SQLite received it.
void Planos(const QSqlDatabase &db)
{
    TF_PesagemAbate lista;
    TF_PesagemAbateDetalhe form(&lista);
    for (const QString &s : {form.Q_Principal->sqlText(), form.Upd_Principal->insertSQL, form.Upd_Principal->modifySQL,
                             form.Q_ClassifPeso->sqlText(), form.Q_LogBalanca->sqlText()})
        medicao::planoOracle(db, s, kTabelasGrandes);
    medicao::planosRastreados(db, kTabelasGrandes);
}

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
            QSqlQuery q(db);
            q.exec(QStringLiteral("SELECT COUNT(*) FROM \"DRAVO_PEC.CARCACA_PESAGEM\""));
            if (q.next())
                std::fprintf(stderr, "-- carcaças no banco: %lld\n", q.value(0).toLongLong());
        }
        {
            db::Database base(QStringLiteral("Data_Base"));
            base.adopt(QStringLiteral("bench-host"));
            // Room in the demo lot for every carcass the benchmark weighs.
            db::Query q;
            q.setSql(QStringLiteral("UPDATE DRAVO_PEC.LOTE_ABATE_CURRAL SET QUANTIDADE = 100000 WHERE ID_LOTE_ABATE = 101"));
            q.execSQL();
            // Without labels: the demo plant prints the traced labels at the weighing station.
            q.setSql(QStringLiteral("UPDATE DRAVO_PEC.PARAMETROS SET LOCAL_IMP_ETQ_RASTREABILIDADE = 0, "
                                    "ETQ_ABATE_SEM_RASTREABILIDADE = 0"));
            q.execSQL();
            // Without outside services: the demo plant has ECOTRACE and Redsoft configured.
            q.setSql(QStringLiteral("DELETE FROM DRAVO_MAT.INTEGRACAO_API WHERE UPPER(NOME) IN ('ECOTRACE', 'REDSOFT')"));
            q.execSQL();
            // Nor tickets: the demo operator prints the weighing ticket.
            q.setSql(QStringLiteral("UPDATE DRAVO_RH.FUNCIONARIO SET IMPRIMIR_PESAGEM_CARCACA = 0"));
            q.execSQL();
            medicao::liga(db);
            benchmark::RunSpecifiedBenchmarks();
            medicao::desliga(db);
            Planos(db);
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bench-host"));
    benchmark::Shutdown();
    return 0;
}
