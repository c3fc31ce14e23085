#pragma once
// What the save benchmarks share: percentiles, the moment SQLite commits, and the statements
// SQLite ran while measuring, with their query plans (a scan of a big table marked).

#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <vector>

struct sqlite3;

namespace medicao {

double percentil(std::vector<double> v, double p);

// Resident memory (VmRSS) and its peak (VmHWM) in MB of process `pid` (0: this one); -1 when
// /proc does not tell.
struct Memoria {
    double rssMb = -1, picoMb = -1;
};
Memoria memoria(qint64 pid = 0);

sqlite3 *handle(const QSqlDatabase &db);

// Hooks the connection: every statement run while `rastreando()` is set is kept with its count
// and times; the first commit after `marca(relogio)` stores its time on that clock (the WAL hook,
// which then checkpoints as SQLite's automatic checkpoint does, at 1000 pages).
void liga(const QSqlDatabase &db);
void desliga(const QSqlDatabase &db);
bool &rastreando();
void marca(const QElapsedTimer *relogio);
double commitMs(); // -1: no commit since marca()
bool houveCheckpoint();

// `tabelas`: the big tables whose full scan is marked.
void imprimePlano(const QString &titulo, const QStringList &passos, const QStringList &tabelas);
// The plan of an Oracle statement, translated as the stations run it.
void planoOracle(const QSqlDatabase &db, const QString &oracleSql, const QStringList &tabelas);
// DRAVO_TRACE_SQL=1 lists the traced statements with counts and times (2: whole text); then
// the plan of each.
void planosRastreados(const QSqlDatabase &db, const QStringList &tabelas);

} // namespace medicao
