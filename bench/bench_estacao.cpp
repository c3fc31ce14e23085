// Start-up time and resident memory of each station as the host runs it, over a year of plant
// data (tools/ano-abate): dravo-host is started offscreen on a copy of the database, and the
// time runs from the process start until the host lists the station's window (the window has
// been shown and the events queued behind its showing have run). The memory is the host's
// VmRSS (and peak VmHWM) after the station has been on screen for a second.
//   bench_estacao [ARQUIVO]   (or DRAVO_ANO_ABATE=ARQUIVO; without one a database is built first)
// ESTACAO_VEZES=<n> start-ups per station (5; the median and the slowest are given).

#include "MedicaoSqlite.h"
#include "tools/ano-abate/AnoAbate.h"
#include "platform/oracle/Oracle.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

struct Execucao {
    double ms = -1; // -1: the window was never listed
    medicao::Memoria memoria;
    QString erros;
};

// Runs the station until its window is listed; `fechaApos` ms later the host closes it.
Execucao roda(const QString &arquivo, const QString &estacao, int fechaApos, const QString &log)
{
    QProcess p;
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    e.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    e.insert(QStringLiteral("ClientName"),
             estacao == QLatin1String("pesagem") ? QStringLiteral("DEMO-PESAGEM") : QStringLiteral("DEMO-CLASSIFICACAO"));
    if (!e.contains(QStringLiteral("DRAVO_ROLE_PASSWORD")))
        e.insert(QStringLiteral("DRAVO_ROLE_PASSWORD"), QStringLiteral("BENCH2026"));
    e.insert(QStringLiteral("DRAVO_DIALOG_LOG"), log);
    p.setProcessEnvironment(e);
    p.setProcessChannelMode(QProcess::SeparateChannels);
    Execucao r;
    QElapsedTimer t;
    t.start();
    p.start(QStringLiteral(DRAVO_HOST), {QStringLiteral("--db"), arquivo, QStringLiteral("--station"), estacao,
                                         QStringLiteral("--auto-close"), QString::number(fechaApos),
                                         QStringLiteral("--print-windows")});
    QByteArray saida;
    while (p.waitForReadyRead(30000)) {
        saida += p.readAllStandardOutput();
        if (saida.contains("janela: ")) {
            if (fechaApos == 0)
                r.ms = double(t.nsecsElapsed()) / 1e6;
            else
                r.memoria = medicao::memoria(p.processId());
            break;
        }
    }
    if (!p.waitForFinished(30000))
        p.kill();
    r.erros = QString::fromUtf8(p.readAllStandardError()).trimmed();
    return r;
}

// The copy's stations start as on the line: the classification station's reader is the keyboard
// (no serial device here) and the demo plant has no cold chambers to choose addresses in.
bool preparaCopia(const QString &origem, const QString &copia)
{
    if (!QFile::copy(origem, copia))
        return false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench-estacao"));
        db.setDatabaseName(copia);
        if (!db.open())
            return false;
        oracle::setupConnection(db);
        QVariantMap semBinds;
        oracle::execute(db, QStringLiteral("UPDATE DRAVO_PCP.PARAMETRO_BALANCA SET TIPO_LEITOR = 'L' "
                                           "WHERE ESTACAO = 'DEMO-CLASSIFICACAO'"),
                        semBinds);
        oracle::execute(db, QStringLiteral("UPDATE DRAVO_PEC.PARAMETROS SET UTILIZA_END_CLASS_FINAL = 0"), semBinds);
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bench-estacao"));
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    QString origem = app.arguments().value(1, qEnvironmentVariable("DRAVO_ANO_ABATE"));
    if (origem.isEmpty()) {
        origem = dir.filePath(QStringLiteral("ano-origem.db"));
        if (!anoabate::abreAno(QStringLiteral("bench-ano"), origem, true)) {
            std::fprintf(stderr, "banco %s não abriu\n", qPrintable(origem));
            return 1;
        }
        QSqlDatabase::database(QStringLiteral("bench-ano"), false).close();
        QSqlDatabase::removeDatabase(QStringLiteral("bench-ano"));
    }
    const QString arquivo = dir.filePath(QStringLiteral("ano.db"));
    if (!preparaCopia(origem, arquivo)) {
        std::fprintf(stderr, "não foi possível preparar a cópia de %s\n", qPrintable(origem));
        return 1;
    }
    const int vezes = std::max(1, qEnvironmentVariableIntValue("ESTACAO_VEZES") > 0 ? qEnvironmentVariableIntValue("ESTACAO_VEZES") : 5);
    const QString log = dir.filePath(QStringLiteral("dialogos.log"));
    int rc = 0;
    for (const QString &estacao : {QStringLiteral("pesagem"), QStringLiteral("classificacao")}) {
        std::vector<double> ms;
        QString erros;
        for (int i = 0; i < vezes; ++i) {
            const Execucao r = roda(arquivo, estacao, 0, log);
            if (r.ms < 0) {
                erros = r.erros;
                break;
            }
            ms.push_back(r.ms);
        }
        const Execucao m = roda(arquivo, estacao, 1000, log);
        QFile dialogos(log);
        const QString mensagens = dialogos.open(QIODevice::ReadOnly) ? QString::fromUtf8(dialogos.readAll()).trimmed() : QString();
        dialogos.close();
        QFile::remove(log);
        if (ms.size() != size_t(vezes) || m.memoria.rssMb < 0 || !mensagens.isEmpty()) {
            std::fprintf(stderr, "estação %s: janela não mostrada ou com mensagem\n%s\n%s\n%s\n", qPrintable(estacao),
                         qPrintable(erros), qPrintable(m.erros), qPrintable(mensagens));
            rc = 1;
            continue;
        }
        std::sort(ms.begin(), ms.end());
        std::printf("estacao %s inicio_ms %.1f inicio_max_ms %.1f rss_mb %.1f pico_mb %.1f\n", qPrintable(estacao),
                    ms[ms.size() / 2], ms.back(), m.memoria.rssMb, m.memoria.picoMb);
    }
    return rc;
}
