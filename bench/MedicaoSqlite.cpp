/*
 * Measures what a SQLite connection does while a benchmark works it, through two callbacks
 * installed on the raw handle behind the Qt connection. One callback sums run times per statement
 * text, the other notes when a commit lands and checkpoints the log. Both write to file-level
 * state without locking, so one measured connection at a time is assumed. A caller attaches the
 * callbacks, arms the clock and the tracing flag around each save, detaches, and only then asks
 * for the plans of the collected statements.
 */
#include "MedicaoSqlite.h"

#include "platform/oracle/Oracle.h"

#include <QFile>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>

namespace medicao {

namespace {

struct Rastro {
    long n = 0;
    double total = 0, maior = 0;
};
// Keyed by the SQL text with its parameters unexpanded, so runs that differ only in bound values
// share an entry. Nothing here clears it: figures add up over all measured saves.
std::map<std::string, Rastro> rastros;
bool g_rastreando = false;
const QElapsedTimer *g_relogio = nullptr;
double g_commitMs = -1;
bool g_checkpoint = false;

int rastreia(unsigned tipo, void *, void *p, void *x)
{
    if (tipo != SQLITE_TRACE_PROFILE || !g_rastreando)
        return 0;
    const char *sql = sqlite3_sql(static_cast<sqlite3_stmt *>(p));
    // For a profile event `x` points to the elapsed nanoseconds: 2500000 becomes 2.5 ms.
    const double ms = double(*static_cast<sqlite3_int64 *>(x)) / 1e6;
    Rastro &r = rastros[sql ? sql : "?"];
    ++r.n;
    r.total += ms;
    r.maior = std::max(r.maior, ms);
    return 0;
}

int aposCommit(void *, sqlite3 *h, const char *base, int paginas)
{
    // Only the first commit after arming is kept, and it is read before the checkpoint below,
    // whose cost therefore shows in the save time but not in the commit time.
    if (g_relogio && g_commitMs < 0)
        g_commitMs = double(g_relogio->nsecsElapsed()) / 1e6;
    // Installing a WAL hook replaces SQLite's automatic checkpoint, which uses the same hook;
    // without this step the log would keep growing. `paginas` is the log's current size, not the
    // size of this commit.
    if (paginas >= 1000) {
        sqlite3_wal_checkpoint(h, base);
        g_checkpoint = true;
    }
    return SQLITE_OK;
}

} // namespace

double percentil(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    // Nearest rank, without interpolation: 400 values at 0.99 give 0.99 * 399 + 0.5 = 395.51, so
    // index 395 of the sorted copy.
    const size_t i = std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5));
    return v[i];
}

Memoria memoria(qint64 pid)
{
    Memoria m;
    QFile f(pid ? QStringLiteral("/proc/%1/status").arg(pid) : QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return m;
    for (const QByteArray &linha : f.readAll().split('\n')) {
        const QList<QByteArray> partes = linha.simplified().split(' ');
        if (partes.size() >= 2 && partes[0] == "VmRSS:")
            m.rssMb = partes[1].toDouble() / 1024;
        else if (partes.size() >= 2 && partes[0] == "VmHWM:")
            m.picoMb = partes[1].toDouble() / 1024;
    }
    return m;
}

// The driver's QVariant holds a `sqlite3 *`, so its data is a pointer to that pointer. The
// connection must be an open QSQLITE one, and keeps ownership of the handle.
sqlite3 *handle(const QSqlDatabase &db) { return *static_cast<sqlite3 *const *>(db.driver()->handle().constData()); }

void liga(const QSqlDatabase &db)
{
    sqlite3_wal_hook(handle(db), aposCommit, nullptr);
    sqlite3_trace_v2(handle(db), SQLITE_TRACE_PROFILE, rastreia, nullptr);
}

void desliga(const QSqlDatabase &db)
{
    sqlite3_trace_v2(handle(db), 0, nullptr, nullptr);
    sqlite3_wal_hook(handle(db), nullptr, nullptr);
}

bool &rastreando() { return g_rastreando; }

// The clock is borrowed: pass nullptr before it goes out of scope, or a later commit would read a
// dead timer.
void marca(const QElapsedTimer *relogio)
{
    g_relogio = relogio;
    g_commitMs = -1;
    g_checkpoint = false;
}

double commitMs() { return g_commitMs; }
bool houveCheckpoint() { return g_checkpoint; }

void imprimePlano(const QString &titulo, const QStringList &passos, const QStringList &tabelas)
{
    std::fprintf(stderr, "-- %s\n", qPrintable(titulo));
    for (const QString &passo : passos) {
        // Names match as substrings, so a schema prefix does not matter; a scan through an index
        // also starts with SCAN and is marked.
        const bool varre = passo.startsWith(QLatin1String("SCAN")) &&
                           std::any_of(tabelas.begin(), tabelas.end(), [&passo](const QString &t) { return passo.contains(t); });
        std::fprintf(stderr, "   %s%s\n", qPrintable(passo), varre ? "   <== VARREDURA" : "");
    }
}

void planoOracle(const QSqlDatabase &db, const QString &oracleSql, const QStringList &tabelas)
{
    const std::shared_ptr<const oracle::Translation> tp = oracle::translate(oracleSql);
    const oracle::Translation &t = *tp;
    if (t.kind != oracle::Translation::Kind::Sql) {
        std::fprintf(stderr, "-- bloco PL/SQL: %s\n", qPrintable(oracleSql.left(60).simplified()));
        return;
    }
    QSqlQuery q(db);
    q.prepare(QStringLiteral("EXPLAIN QUERY PLAN ") + t.sql);
    // The plan needs no real values, but Qt refuses to execute with placeholders left unbound.
    for (const QString &b : t.binds)
        q.bindValue(QLatin1Char(':') + b, QVariant());
    if (!q.exec()) {
        std::fprintf(stderr, "-- sem plano: %s: %s\n", qPrintable(oracleSql.left(60).simplified()),
                     qPrintable(q.lastError().text()));
        return;
    }
    QStringList passos;
    while (q.next())
        passos << q.value(3).toString();
    imprimePlano(oracleSql.simplified().left(70), passos, tabelas);
}

void planosRastreados(const QSqlDatabase &db, const QStringList &tabelas)
{
    const int listar = qEnvironmentVariableIntValue("DRAVO_TRACE_SQL");
    if (listar > 0) {
        for (const auto &[sql, r] : rastros)
            std::fprintf(stderr, "%6ld x %8.3f ms (max %7.3f)  %s\n", r.n, r.total / double(r.n), r.maior,
                         qPrintable(QString::fromUtf8(sql.c_str()).simplified().left(listar > 1 ? 4000 : 150)));
    }
    std::fprintf(stderr, "-- instruções executadas durante as gravações: %zu\n", rastros.size());
    sqlite3 *h = handle(db);
    // Tracing must be off by now, or these EXPLAIN statements could be added to the map being
    // walked.
    for (const auto &[texto, r] : rastros) {
        sqlite3_stmt *st = nullptr;
        const std::string explica = "EXPLAIN QUERY PLAN " + texto;
        QStringList passos;
        if (sqlite3_prepare_v2(h, explica.c_str(), -1, &st, nullptr) == SQLITE_OK) {
            while (sqlite3_step(st) == SQLITE_ROW)
                passos << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 3)));
        }
        // After a failed prepare `st` is still null, which finalize accepts; that statement simply
        // gets no plan.
        sqlite3_finalize(st);
        if (!passos.empty())
            imprimePlano(QString::fromUtf8(texto.c_str()).simplified().left(110), passos, tabelas);
    }
}

} // namespace medicao
