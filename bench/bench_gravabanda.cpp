// The main road of the weighing station over a year of plant data (tools/ano-abate): from the
// stable scale frame arriving to the band committed, for both bands of carcass after carcass
// of the demo lot, in manual weighing, without labels, tickets or outside services.
// Reports p50 and p99 per band save (to the commit and to the end of the save) and of the bare
// durable transaction under it, then the query plans of the statements of a save.
// DRAVO_ANO_ABATE=<file> reuses a database made by ano-abate (it gains the weighed carcasses:
// give it a fresh copy for each run); otherwise one is built first. BANDA_CARCACAS=<n> carcasses
// (400); DRAVO_TRACE_SQL=1 lists the statements with counts and times, DRAVO_BANDAS=1 each band.

#include "MedicaoSqlite.h"
#include "framework/U_DataModule_Library.h"
#include "tools/ano-abate/AnoAbate.h"
#include "platform/oracle/Oracle.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/db/UpdateSQL.h"
#include "platform/ui/Dialogs.h"
#include "weighing/U_PesagemAbate.h"
#include "weighing/U_PesagemAbateDetalhe.h"
#include "weighing/U_PesagemAbateDetalhe_p.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QToolButton>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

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

// The classification runs a few carcasses ahead of the scale: that many records wait classified.
constexpr int kFilaClassificados = 3;
qint64 g_registroAntesDoPrimeiro = 0; // the ids of the benchmark's records follow it

// The classification of the benchmark's record `k` (1 on), as the classification station's
// commit would arrive between two carcasses.
void classifica(int k)
{
    QSqlQuery q(QSqlDatabase::database(QStringLiteral("bench-host"), false));
    q.exec(QStringLiteral("UPDATE \"DRAVO_PEC.REGISTRO_ABATE\" SET CLASSIFICADO = 1 WHERE ID_REGISTRO_ABATE = %1")
               .arg(g_registroAntesDoPrimeiro + k));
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
    AcessoTestePesagem::tempoEspera(form, 0);
    form.SpeedButton1->click();
    std::vector<double> ms, ateCommit, porBanda[2];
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
        if (AcessoTestePesagem::estado(form).Q_Principal->fieldByName(QString::fromUtf8(campo)).asFloat() <= 0) {
            // The frame did not reach the band: weigh as the routine would have.
            AcessoTestePesagem::estado(form).Q_Principal->fieldByName(QString::fromUtf8(campo)).setAsFloat(kg);
            AcessoTestePesagem::pesoLido(form, edit == form.DBEdit2 ? 1 : 2);
        }
        edit == form.DBEdit2 ? form.GravarPesoBanda1() : form.GravarPesoBanda2();
        ms.push_back(double(t.nsecsElapsed()) / 1e6);
        porBanda[edit == form.DBEdit2 ? 0 : 1].push_back(ms.back());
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
        classifica(carcaca + kFilaClassificados);
    }
    if (dialogos.count() != 0)
        state.SkipWithError(qPrintable(QStringLiteral("mensagem durante a pesagem: ") + dialogos.last().text));
    state.counters["p50_ms"] = medicao::percentil(ms, 0.50);
    state.counters["p99_ms"] = medicao::percentil(ms, 0.99);
    // Band 2 completes the carcass (totals, next carcass, screen): its own figures.
    state.counters["banda1_p50_ms"] = medicao::percentil(porBanda[0], 0.50);
    state.counters["banda2_p50_ms"] = medicao::percentil(porBanda[1], 0.50);
    state.counters["banda2_p99_ms"] = medicao::percentil(porBanda[1], 0.99);
    state.counters["commit_p50_ms"] = medicao::percentil(ateCommit, 0.50);
    state.counters["commit_p99_ms"] = medicao::percentil(ateCommit, 0.99);
    state.counters["bandas"] = double(ms.size());
    state.counters["rss_mb"] = medicao::memoria().rssMb; // the whole benchmark process, after the saves
}
int carcacas() { return qEnvironmentVariableIntValue("BANDA_CARCACAS") > 0 ? qEnvironmentVariableIntValue("BANDA_CARCACAS") : 400; }
BENCHMARK(GravaBanda)->Unit(benchmark::kMillisecond)->Iterations(carcacas());

// The floor of a band save: a bare durable transaction with the same writes (the carcass row
// updated, a scale-log row inserted) on the same connection and file, statements prepared once.
// What a save takes above it is the station's own work.
void PisoCommit(benchmark::State &state)
{
    sqlite3 *h = medicao::handle(QSqlDatabase::database(QStringLiteral("bench-host"), false));
    auto prepara = [h](const char *sql) {
        sqlite3_stmt *st = nullptr;
        return sqlite3_prepare_v2(h, sql, -1, &st, nullptr) == SQLITE_OK ? st : nullptr;
    };
    sqlite3_stmt *ultimo = prepara("SELECT MAX(ID_CARCACA_PESAGEM), (SELECT MAX(ID_CARCACA_PESAGEM_LOG_BALANCA) FROM "
                                   "\"DRAVO_PEC.CARCACA_PESAGEM_LOG_BALANCA\") FROM \"DRAVO_PEC.CARCACA_PESAGEM\"");
    sqlite3_stmt *inicio = prepara("BEGIN IMMEDIATE");
    sqlite3_stmt *altera = prepara("UPDATE \"DRAVO_PEC.CARCACA_PESAGEM\" SET PESO2 = ?1 WHERE ID_CARCACA_PESAGEM = ?2");
    sqlite3_stmt *insere = prepara("INSERT INTO \"DRAVO_PEC.CARCACA_PESAGEM_LOG_BALANCA\" (ID_CARCACA_PESAGEM_LOG_BALANCA, "
                                   "ID_CARCACA_PESAGEM, STRING_BALANCA, BANDA) VALUES (?1, ?2, ?3, 2)");
    sqlite3_stmt *fim = prepara("COMMIT");
    if (!ultimo || !inicio || !altera || !insere || !fim || sqlite3_step(ultimo) != SQLITE_ROW) {
        state.SkipWithError(sqlite3_errmsg(h));
    } else {
        const sqlite3_int64 carcaca = sqlite3_column_int64(ultimo, 0);
        sqlite3_int64 log = sqlite3_column_int64(ultimo, 1);
        std::vector<double> ms;
        int kg = 0;
        for (auto _ : state) {
            QElapsedTimer t;
            t.start();
            sqlite3_bind_double(altera, 1, 98 + kg++ % 80);
            sqlite3_bind_int64(altera, 2, carcaca);
            sqlite3_bind_int64(insere, 1, ++log);
            sqlite3_bind_int64(insere, 2, carcaca);
            sqlite3_bind_text(insere, 3, "\x02E 001000              \x03", -1, SQLITE_STATIC);
            bool ok = true;
            for (sqlite3_stmt *st : {inicio, altera, insere, fim}) {
                ok = ok && sqlite3_step(st) == SQLITE_DONE;
                sqlite3_reset(st);
            }
            ms.push_back(double(t.nsecsElapsed()) / 1e6);
            if (!ok) {
                state.SkipWithError(sqlite3_errmsg(h));
                sqlite3_exec(h, "ROLLBACK", nullptr, nullptr, nullptr);
                break;
            }
        }
        state.counters["piso_p50_ms"] = medicao::percentil(ms, 0.50);
        state.counters["piso_p99_ms"] = medicao::percentil(ms, 0.99);
    }
    for (sqlite3_stmt *st : {ultimo, inicio, altera, insere, fim})
        sqlite3_finalize(st);
}
BENCHMARK(PisoCommit)->Unit(benchmark::kMillisecond)->Iterations(2 * carcacas());

// `n` more of today's records of the demo lot 101, copies of its last classified one, next in
// slaughter and classification order (before the records of the other lots); the first
// kFilaClassificados of them classified.
void registrosClassificados(const QSqlDatabase &db, int n)
{
    QStringList colunas, valores;
    QSqlQuery q(db);
    q.exec(QStringLiteral("SELECT MAX(ID_REGISTRO_ABATE) FROM \"DRAVO_PEC.REGISTRO_ABATE\""));
    const qint64 id = q.next() ? q.value(0).toLongLong() : 0;
    g_registroAntesDoPrimeiro = id;
    q.exec(QStringLiteral("PRAGMA table_info(\"DRAVO_PEC.REGISTRO_ABATE\")"));
    const QMap<QString, QString> trocas{
        {QStringLiteral("ID_REGISTRO_ABATE"), QStringLiteral("%1 + k").arg(id)},
        {QStringLiteral("SEQUENCIA_ABATE"), QStringLiteral("R.SEQUENCIA_ABATE + k")},
        {QStringLiteral("SEQUENCIA_CLASSIFICACAO"), QStringLiteral("R.SEQUENCIA_CLASSIFICACAO + k")},
        {QStringLiteral("DATA_CLASSIFICACAO"), QStringLiteral("R.DATA_CLASSIFICACAO + k * 0.000005")},
        {QStringLiteral("CRACHA"), QStringLiteral("printf('%04d', 2000 + k)")},
        {QStringLiteral("ID_CARCACA_PESAGEM"), QStringLiteral("NULL")},
        {QStringLiteral("CLASSIFICADO"), QStringLiteral("CASE WHEN k <= %1 THEN 1 ELSE 0 END").arg(kFilaClassificados)}};
    while (q.next()) {
        const QString c = q.value(1).toString();
        colunas << c;
        valores << trocas.value(c, QStringLiteral("R.") + c);
    }
    if (!q.exec(QStringLiteral("WITH RECURSIVE N(k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM N WHERE k < %1) "
                               "INSERT INTO \"DRAVO_PEC.REGISTRO_ABATE\" (%2) SELECT %3 FROM N, \"DRAVO_PEC.REGISTRO_ABATE\" R "
                               "WHERE R.ID_REGISTRO_ABATE = (SELECT ID_REGISTRO_ABATE FROM \"DRAVO_PEC.REGISTRO_ABATE\" "
                               "WHERE ID_LOTE_ABATE = 101 AND CLASSIFICADO = 1 ORDER BY DATA_ABATE DESC, SEQUENCIA_ABATE DESC LIMIT 1)")
                    .arg(n)
                    .arg(colunas.join(QStringLiteral(", ")), valores.join(QStringLiteral(", ")))))
        std::fprintf(stderr, "registros classificados não criados: %s\n", qPrintable(q.lastError().text()));
}

const QStringList kTabelasGrandes{QStringLiteral("CARCACA_PESAGEM"), QStringLiteral("REGISTRO_ABATE")};

// The plan SQLite chose for each statement of a save; a scan of the carcass or slaughter-record
// table (rather than a search by index) is marked. First the record set and its update
// statements, then every statement the band saves above ran, as SQLite received it.
void Planos(const QSqlDatabase &db)
{
    TF_PesagemAbate lista;
    TF_PesagemAbateDetalhe form(&lista);
    const TF_PesagemAbateDetalheEstado &e = AcessoTestePesagem::estado(form);
    for (const QString &s : {e.Q_Principal->sqlText(), e.Upd_Principal->insertSQL, e.Upd_Principal->modifySQL,
                             e.Q_ClassifPeso->sqlText(), e.Q_LogBalanca->sqlText()})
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
            db::Query q(NomeDataBase);
            q.setSql(QStringLiteral("UPDATE DRAVO_PEC.LOTE_ABATE_CURRAL SET QUANTIDADE = 100000 WHERE ID_LOTE_ABATE = 101"));
            q.execSQL();
            // A classified slaughter record waiting for each carcass weighed, as on the line: the
            // demo lot has four, and a carcass without one stops the weighing to ask for the
            // classification (a warning, not the main road).
            registrosClassificados(db, carcacas() + kFilaClassificados + 1);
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
