// The SQL stand-in on any text: translated and run on the demo plant, every bind given a
// value. A text yields rows or an OracleError; anything else is a fault. Each text runs in a
// transaction that is rolled back; one that commits by itself (COMMIT, a block) sends the
// database back to the copy taken after it was built, so the runs never pile up data.

#include "BancoDemo.h"

#include "platform/oracle/Oracle.h"

#include <QDateTime>
#include <QFile>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QSqlRecord>

#include <sqlite3.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

const QString Conexao = QStringLiteral("fuzz-sql");

// Set by any commit, a block's own included: the rollback at the end no longer undoes it all.
bool comitou = false;

void vigiaCommits(const QSqlDatabase &db)
{
    const QVariant h = db.driver()->handle();
    sqlite3_commit_hook(*static_cast<sqlite3 *const *>(h.constData()), [](void *) {
        comitou = true;
        return 0;
    }, nullptr);
}

struct Banco {
    QString caminho;
    QString copia;
    Banco()
    {
        caminho = fuzz::bancoDemo(Conexao);
        copia = caminho + QStringLiteral(".original");
        QSqlQuery q(QSqlDatabase::database(Conexao, false));
        if (!q.exec(QStringLiteral("VACUUM INTO '%1'").arg(copia))) {
            std::fprintf(stderr, "cópia do banco não criada\n");
            std::abort();
        }
        vigiaCommits(QSqlDatabase::database(Conexao, false));
    }
    void restaura() const
    {
        {
            QSqlDatabase db = QSqlDatabase::database(Conexao, false);
            db.close();
        }
        for (const char *sufixo : {"", "-wal", "-shm"})
            QFile::remove(caminho + QLatin1String(sufixo));
        QSqlDatabase db = QSqlDatabase::database(Conexao, false);
        if (!QFile::copy(copia, caminho) || !db.open()) {
            std::fprintf(stderr, "banco não restaurado\n");
            std::abort();
        }
        oracle::setupConnection(db);
        oracle::setSessionUser(db, QStringLiteral("OPERADOR"));
        vigiaCommits(db);
    }
};

// The kinds of value the stations bind, in turn.
QVariant valor(int i)
{
    switch (i % 5) {
    case 0:
        return 1;
    case 1:
        return QStringLiteral("A");
    case 2:
        return QDateTime(QDate(2026, 3, 2), QTime(0, 0));
    case 3:
        return QVariant();
    default:
        return 2.5;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const Banco banco;
    QSqlDatabase db = QSqlDatabase::database(Conexao, false);
    const QString sql = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    QVariantMap binds;
    try {
        int i = 0;
        for (const QString &nome : oracle::bindNames(sql))
            binds.insert(nome, valor(i++));
    } catch (const oracle::OracleError &) {
    }
    comitou = false;
    oracle::beginTransaction(db);
    try {
        QSqlQuery q = oracle::execute(db, sql, binds);
        while (q.next())
            for (int c = 0; c < q.record().count(); ++c)
                (void)q.value(c);
    } catch (const oracle::OracleError &) {
    }
    if (oracle::inTransaction(db))
        oracle::rollback(db);
    if (comitou)
        banco.restaura();
    return 0;
}
