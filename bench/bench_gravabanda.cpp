// The main road of the weighing station over a year of plant data (tools/ano-abate): from the
// stable scale frame arriving to the band committed, for both bands of carcass after carcass
// of the demo lot, in manual weighing, without labels, tickets or outside services.
// Reports p50 and p99 per band save (to the commit and to the end of the save), then the query
// plans of the statements of a save.
// DRAVO_ANO_ABATE=<file> reuses a database made by ano-abate (it gains the weighed carcasses:
// give it a fresh copy for each run); otherwise one is built first. BANDA_CARCACAS=<n> carcasses
// (400); DRAVO_TRACE_SQL=1 lists the statements with counts and times, DRAVO_BANDAS=1 each band.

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
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QToolButton>

#include <benchmark/benchmark.h>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// A frame of the demo workstation's layout: start, stability, blank, tenths, stop.
QByteArray quadro(double kg)
{
    return QByteArray("\x02") + 'E' + ' ' + QByteArray::number(qRound(kg * 10)).rightJustified(6, '0') +
           QByteArray(14, ' ') + "\x03";
}

double percentil(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t i = std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5));
    return v[i];
}

// Every statement SQLite ran during the band saves (their plans are listed at the end);
// DRAVO_TRACE_SQL=1 also lists how often each ran and how long it took.
struct Rastro {
    long n = 0;
    double total = 0, maior = 0;
};
std::map<std::string, Rastro> rastros;
bool rastreando = false;

int rastreia(unsigned tipo, void *, void *p, void *x)
{
    if (tipo != SQLITE_TRACE_PROFILE || !rastreando)
        return 0;
    const char *sql = sqlite3_sql(static_cast<sqlite3_stmt *>(p));
    const double ms = double(*static_cast<sqlite3_int64 *>(x)) / 1e6;
    Rastro &r = rastros[sql ? sql : "?"];
    ++r.n;
    r.total += ms;
    r.maior = std::max(r.maior, ms);
    return 0;
}

// The moment the band's transaction is durable: SQLite calls the WAL hook after each commit.
// The hook then checkpoints as SQLite's own automatic checkpoint does (1000 pages).
QElapsedTimer *relogio = nullptr;
double commitMs = -1;

bool checkpoint = false;

int aposCommit(void *, sqlite3 *h, const char *base, int paginas)
{
    if (relogio && commitMs < 0)
        commitMs = double(relogio->nsecsElapsed()) / 1e6;
    if (paginas >= 1000) {
        sqlite3_wal_checkpoint(h, base);
        checkpoint = true;
    }
    return SQLITE_OK;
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
        rastreando = true;
        QElapsedTimer t;
        t.start();
        relogio = &t;
        commitMs = -1;
        checkpoint = false;
        form.ProcessarStringBalanca(quadro(kg));
        if (form.Q_Principal->fieldByName(QString::fromUtf8(campo)).asFloat() <= 0) {
            // The frame did not reach the band: weigh as the routine would have.
            form.Q_Principal->fieldByName(QString::fromUtf8(campo)).setAsFloat(kg);
            (edit == form.DBEdit2 ? form.leu_peso1 : form.leu_peso2) = true;
        }
        edit == form.DBEdit2 ? form.GravarPesoBanda1() : form.GravarPesoBanda2();
        ms.push_back(double(t.nsecsElapsed()) / 1e6);
        ateCommit.push_back(commitMs);
        if (qEnvironmentVariableIntValue("DRAVO_BANDAS") > 0)
            std::fprintf(stderr, "banda %zu: %.2f ms, commit %.2f ms%s\n", ms.size(), ms.back(), commitMs,
                         checkpoint ? " (checkpoint)" : "");
        relogio = nullptr;
        rastreando = false;
    };
    for (auto _ : state) {
        banda(form.DBEdit2, "Peso", 100 + carcaca % 80);
        banda(form.DBEdit4, "Peso2", 98 + carcaca % 80);
        ++carcaca;
    }
    if (dialogos.count() != 0)
        state.SkipWithError(qPrintable(QStringLiteral("mensagem durante a pesagem: ") + dialogos.last().text));
    state.counters["p50_ms"] = percentil(ms, 0.50);
    state.counters["p99_ms"] = percentil(ms, 0.99);
    state.counters["commit_p50_ms"] = percentil(ateCommit, 0.50);
    state.counters["commit_p99_ms"] = percentil(ateCommit, 0.99);
    state.counters["bandas"] = double(ms.size());
}
BENCHMARK(GravaBanda)->Unit(benchmark::kMillisecond)->Iterations(qEnvironmentVariableIntValue("BANDA_CARCACAS") > 0 ? qEnvironmentVariableIntValue("BANDA_CARCACAS") : 400);

void imprimePlano(const QString &titulo, const std::vector<QString> &passos)
{
    std::fprintf(stderr, "-- %s\n", qPrintable(titulo));
    for (const QString &passo : passos) {
        const bool varre = passo.startsWith(QLatin1String("SCAN")) &&
                           (passo.contains(QLatin1String("CARCACA_PESAGEM")) || passo.contains(QLatin1String("REGISTRO_ABATE")));
        std::fprintf(stderr, "   %s%s\n", qPrintable(passo), varre ? "   <== VARREDURA" : "");
    }
}

// The plan SQLite chose for each statement of a save; a scan of the carcass or slaughter-record
// table (rather than a search by index) is marked. First the record set and its update
// statements, then every statement the band saves above ran, as SQLite received it.
void Planos(const QSqlDatabase &db)
{
    TF_PesagemAbate lista;
    TF_PesagemAbateDetalhe form(&lista);
    const QStringList sql{
        form.Q_Principal->sqlText(),
        form.Upd_Principal->insertSQL,
        form.Upd_Principal->modifySQL,
        form.Q_ClassifPeso->sqlText(),
        form.Q_LogBalanca->sqlText(),
    };
    for (const QString &s : sql) {
        const std::shared_ptr<const oracle::Translation> tp = oracle::translate(s);
        const oracle::Translation &t = *tp;
        if (t.kind != oracle::Translation::Kind::Sql) {
            std::fprintf(stderr, "-- bloco PL/SQL: %s\n", qPrintable(s.left(60).simplified()));
            continue;
        }
        QSqlQuery q(db);
        q.prepare(QStringLiteral("EXPLAIN QUERY PLAN ") + t.sql);
        for (const QString &b : t.binds)
            q.bindValue(QLatin1Char(':') + b, QVariant());
        if (!q.exec()) {
            std::fprintf(stderr, "-- sem plano: %s: %s\n", qPrintable(s.left(60).simplified()),
                         qPrintable(q.lastError().text()));
            continue;
        }
        std::vector<QString> passos;
        while (q.next())
            passos.push_back(q.value(3).toString());
        imprimePlano(s.left(70).simplified(), passos);
    }
    std::fprintf(stderr, "-- instruções executadas durante as gravações: %zu\n", rastros.size());
    sqlite3 *h = *static_cast<sqlite3 *const *>(db.driver()->handle().constData());
    for (const auto &[texto, r] : rastros) {
        sqlite3_stmt *st = nullptr;
        const std::string explica = "EXPLAIN QUERY PLAN " + texto;
        std::vector<QString> passos;
        if (sqlite3_prepare_v2(h, explica.c_str(), -1, &st, nullptr) == SQLITE_OK) {
            while (sqlite3_step(st) == SQLITE_ROW)
                passos.push_back(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 3))));
        }
        sqlite3_finalize(st);
        if (!passos.empty())
            imprimePlano(QString::fromUtf8(texto.c_str()).simplified().left(110), passos);
    }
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
            sqlite3 *h = *static_cast<sqlite3 **>(db.driver()->handle().data());
            sqlite3_wal_hook(h, aposCommit, nullptr);
            sqlite3_trace_v2(h, SQLITE_TRACE_PROFILE, rastreia, nullptr);
            benchmark::RunSpecifiedBenchmarks();
            sqlite3_trace_v2(h, 0, nullptr, nullptr);
            const int listar = qEnvironmentVariableIntValue("DRAVO_TRACE_SQL");
            for (const auto &[sql, r] : rastros) {
                if (listar > 0)
                    std::fprintf(stderr, "%6ld x %8.3f ms (max %7.3f)  %s\n", r.n, r.total / double(r.n), r.maior,
                                 qPrintable(QString::fromUtf8(sql.c_str()).simplified().left(listar > 1 ? 4000 : 150)));
            }
            Planos(db);
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bench-host"));
    benchmark::Shutdown();
    return 0;
}
