// ano-abate: builds a plant database holding the demo plant and a year of slaughter data.
//   ano-abate ARQUIVO [--dias N] [--lotes-por-dia N]

#include "AnoAbate.h"

#include "platform/oracle/Oracle.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>

#include <cstdio>

// Exits with 0 when the database is built, 1 when opening or filling it fails, and 2 for a bad
// command line or a file that already exists.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral("Cria um banco da planta com um ano de abate."));
    p.addHelpOption();
    p.addPositionalArgument(QStringLiteral("arquivo"), QStringLiteral("banco a criar (não pode existir)"));
    QCommandLineOption dias(QStringLiteral("dias"), QStringLiteral("dias de abate (250)"), QStringLiteral("N"),
                            QStringLiteral("250"));
    QCommandLineOption lotes(QStringLiteral("lotes-por-dia"), QStringLiteral("lotes por dia nas duas linhas (15)"),
                             QStringLiteral("N"), QStringLiteral("15"));
    p.addOption(dias);
    p.addOption(lotes);
    p.process(app);
    if (p.positionalArguments().size() != 1)
        p.showHelp(2);
    const QString arquivo = p.positionalArguments().first();
    // SQLite would open an existing file without complaint, and the schema and seed would then be
    // applied on top of its contents.
    if (QFile::exists(arquivo)) {
        std::fprintf(stderr, "O arquivo %s já existe.\n", qPrintable(arquivo));
        return 2;
    }
    anoabate::Opcoes o;
    bool ok1 = false, ok2 = false;
    // Only these two values come from the command line; heads per lot, last day and seed keep the
    // defaults of Opcoes. Text that is not a number clears the flag.
    o.dias = p.value(dias).toInt(&ok1);
    o.lotesPorDia = p.value(lotes).toInt(&ok2);
    if (!ok1 || !ok2 || o.dias < 1 || o.lotesPorDia < 1) {
        std::fprintf(stderr, "Valores inválidos para --dias ou --lotes-por-dia.\n");
        return 2;
    }
    int rc = 0;
    {
        // The inner block ends the life of this handle before removeDatabase runs, because Qt
        // warns about a connection still in use when a handle to it remains.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("ano-abate"));
        db.setDatabaseName(arquivo);
        if (!db.open()) {
            std::fprintf(stderr, "Não foi possível criar %s: %s\n", qPrintable(arquivo), qPrintable(db.lastError().text()));
            return 1;
        }
        try {
            QElapsedTimer relogio;
            // The time printed covers the schema and the demo seed as well as the year itself.
            relogio.start();
            oracle::setupConnection(db);
            oracle::createSchema(db);
            oracle::loadDemoSeed(db);
            const anoabate::Totais t = anoabate::preencheAno(db, o);
            std::printf("%d dias, %d lotes, %d currais, %lld carcaças e registros de abate em %.1f s\n", t.dias,
                        t.lotes, t.currais, static_cast<long long>(t.carcacas), relogio.elapsed() / 1000.0);
        } catch (const oracle::OracleError &e) {
            // The file is not deleted after a failure, so a new run with the same path stops at
            // the check for an existing file.
            std::fprintf(stderr, "%s\n", e.what());
            rc = 1;
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("ano-abate"));
    return rc;
}
