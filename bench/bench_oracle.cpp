// The Oracle stand-in: translation of a statement, cold and from the cache, and the round
// trip of a one-row select (translate, bind, run, read) on a database file.

#include "platform/oracle/Oracle.h"
#include "platform/oracle/Translator.h"

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// UsuarioPossuiPapel: subquery, dictionary names with # and $, a bind, USER.
const QString Statement = QStringLiteral(
    "SELECT name USERNAME, user# USER_ID\n"
    "    FROM sys.user$\n"
    "    WHERE exists (select * from sys.sysauth$ privs, sys.user$ role\n"
    "                          where privs.grantee# = user$.user#\n"
    "                            and privs.privilege# = role.user#\n"
    "                            and role.name = :ROLE)\n"
    "      AND name = USER");

void TranslateCold(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(oracle::detail::translateUncached(Statement));
}
BENCHMARK(TranslateCold);

void TranslateCached(benchmark::State &state)
{
    // This untimed call fills the cache, so the timed loop measures lookups alone.
    oracle::translate(Statement);
    for (auto _ : state)
        benchmark::DoNotOptimize(oracle::translate(Statement).get());
}
BENCHMARK(TranslateCached);

void RoundTripOneRow(benchmark::State &state)
{
    // Declared outside the inner block so the folder outlives the connection to the file in it.
    // The library may call this function several times to settle the iteration count; each call
    // builds a new database, outside the timed loop.
    QTemporaryDir dir;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench"));
        db.setDatabaseName(dir.filePath(QStringLiteral("plant.db")));
        db.open();
        oracle::setupConnection(db);
        oracle::createSchema(db);
        oracle::loadDemoSeed(db);
        const QString sql = QStringLiteral("select RAZAO_SOCIAL NOME from DRAVO_FIS.EMPRESA WHERE Codigo_Empresa=:empresa");
        for (auto _ : state) {
            QVariantMap binds{{QStringLiteral("EMPRESA"), 1.0}};
            // The query dies with its iteration, so none is still open when the connection closes.
            QSqlQuery q = oracle::execute(db, sql, binds);
            q.next();
            benchmark::DoNotOptimize(q.value(0));
        }
        db.close();
    }
    // Qt wants no handle left on a connection when its name is removed, so `db` lives in the block
    // above. Removal also frees the name for the next call.
    QSqlDatabase::removeDatabase(QStringLiteral("bench"));
}
BENCHMARK(RoundTripOneRow);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // Initialize takes its own flags out of argv; anything left, such as a misspelt option, ends
    // the run with code 1.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
