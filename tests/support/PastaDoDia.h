#pragma once
// The folder of a run of the plant through dravo-host: the files the test and the simulators
// mark and read, the rows of a query on its database, and the stations' logs shown when the
// run failed (CI keeps no folder).

#include "platform/oracle/Oracle.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>
#include <QVariantList>

#include <algorithm>

namespace pasta {

inline void marca(const QString &arquivo)
{
    QFile f(arquivo);
    f.open(QIODevice::WriteOnly);
}

inline QByteArray le(const QString &arquivo)
{
    QFile f(arquivo);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The first line a simulator prints (its pty, its ports).
inline QString primeiraLinha(QProcess &p)
{
    if (!p.waitForReadyRead(30000))
        return {};
    return QString::fromLatin1(p.readLine()).trimmed();
}

// servicos-sim on `portas` (ECOTRACE, Redsoft, Talvoren), its calls in `saida`; the first time
// (ports 0) on ports it takes itself, so that no other test can take one between its choice
// and its start.
inline void iniciaServicos(QProcess &servicos, quint16 (&portas)[3], const QString &saida, const QStringList &opcoes = {})
{
    servicos.start(QStringLiteral(SERVICOS_SIM),
                   QStringList{QStringLiteral("--ecotrace"), QString::number(portas[0]), QStringLiteral("--redsoft"),
                               QString::number(portas[1]), QStringLiteral("--talvoren"), QString::number(portas[2]),
                               QStringLiteral("--saida"), saida} +
                       opcoes);
    const QStringList pronto = primeiraLinha(servicos).split(u' ');
    QCOMPARE(pronto.size(), 4);
    QCOMPARE(pronto[0], QStringLiteral("pronto"));
    for (int i = 0; i < 3; ++i)
        portas[i] = quint16(pronto[i + 1].toUInt());
}

// On a connection of its own, waiting `ocupadoMs` for a station's write lock.
inline QList<QVariantList> consulta(const QString &banco, const QString &sql, int ocupadoMs = 10000)
{
    QList<QVariantList> linhas;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("pasta-consulta"));
        db.setDatabaseName(banco);
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(ocupadoMs));
        db.open();
        oracle::setupConnection(db);
        QVariantMap b;
        QSqlQuery q = oracle::execute(db, sql, b);
        while (q.next()) {
            QVariantList l;
            for (int i = 0; i < q.record().count(); ++i)
                l << q.value(i);
            linhas << l;
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("pasta-consulta"));
    return linhas;
}

// The second weighing workstation's rows: the demo weighing workstation's (DEMO-PESAGEM), as
// DEMO-PESAGEM2.
inline void cadastraPesagem2(const QSqlDatabase &db)
{
    auto copia = [&](const QString &tabela, const QString &chave, const QMap<QString, QString> &novos) {
        QSqlQuery info(db);
        QVERIFY(info.exec(QStringLiteral("PRAGMA table_info(\"%1\")").arg(tabela)));
        QStringList colunas, valores;
        while (info.next()) {
            const QString c = info.value(1).toString();
            colunas << QLatin1Char('"') + c + QLatin1Char('"');
            valores << novos.value(c.toUpper(), QLatin1Char('"') + c + QLatin1Char('"'));
        }
        QSqlQuery q(db);
        QVERIFY2(q.exec(QStringLiteral("INSERT INTO \"%1\" (%2) SELECT %3 FROM \"%1\" WHERE %4 = 1")
                            .arg(tabela, colunas.join(QLatin1Char(',')), valores.join(QLatin1Char(',')), chave)),
                 qPrintable(q.lastError().text()));
    };
    copia(QStringLiteral("DRAVO_PCP.PARAMETRO_BALANCA"), QStringLiteral("ID_PARAMETRO_BALANCA"),
          {{QStringLiteral("ID_PARAMETRO_BALANCA"), QStringLiteral("90")}, {QStringLiteral("ESTACAO"), QStringLiteral("'DEMO-PESAGEM2'")}});
    copia(QStringLiteral("DRAVO_PCP.PARAMETRO_BALANCA_ITEM"), QStringLiteral("ID_PARAMETRO_BALANCA_ITEM"),
          {{QStringLiteral("ID_PARAMETRO_BALANCA_ITEM"), QStringLiteral("90")}, {QStringLiteral("ID_PARAMETRO_BALANCA"), QStringLiteral("90")}});
}

// The last `n` lines of each station's log (*.err) and dialogs (dialogos-*.log).
inline void mostraRegistros(const QString &pasta, int n)
{
    for (const QString &nome : QDir(pasta).entryList({QStringLiteral("*.err"), QStringLiteral("dialogos-*.log")}, QDir::Files, QDir::Name)) {
        const QList<QByteArray> linhas = le(QDir(pasta).filePath(nome)).split('\n');
        const qsizetype de = std::max<qsizetype>(0, linhas.size() - n);
        qWarning("--- %s (últimas %d linhas)", qPrintable(nome), int(linhas.size() - de));
        for (qsizetype i = de; i < linhas.size(); ++i)
            if (!linhas[i].contains("propagateSizeHints"))
                qWarning("%s", linhas[i].constData());
    }
}

} // namespace pasta
