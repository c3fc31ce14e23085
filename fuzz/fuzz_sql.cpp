// The SQL stand-in on any text: translated and run on the demo plant, every bind given a
// value. A text yields rows or an OracleError; anything else is a fault. Each text runs in a
// transaction that is rolled back; one that commits a change by itself (COMMIT, a block) puts
// the database and the session back as they were built, so the runs never pile up data. What a
// text gave (its error, or its columns and rows) is its result for the reset check.

#include "BancoDemo.h"
#include "Conferencia.h"

#include "platform/oracle/Oracle.h"

#include <QDateTime>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QSqlRecord>

#include <sqlite3.h>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace {

const QString Conexao = QStringLiteral("fuzz-sql");

// Set by any commit, a block's own included: the rollback at the end no longer undoes it all.
bool comitou = false;

struct Banco {
    Banco()
    {
        fuzz::bancoDemo(Conexao);
        const QSqlDatabase db = QSqlDatabase::database(Conexao, false);
        copia = std::make_unique<fuzz::CopiaBanco>(Conexao);
        sessao = oracle::sessionState(db);
        const QVariant h = db.driver()->handle();
        handle = *static_cast<sqlite3 *const *>(h.constData());
        sqlite3_commit_hook(handle, [](void *) {
            comitou = true;
            return 0;
        }, nullptr);
    }
    // Rows written or the schema changed: a commit without either (a bare COMMIT) leaves
    // nothing to put back, and a restore costs a new read of the whole schema.
    qint64 marca() const
    {
        sqlite3_stmt *st = nullptr;
        qint64 versao = 0;
        if (sqlite3_prepare_v2(handle, "PRAGMA schema_version", -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
            versao = sqlite3_column_int64(st, 0);
        sqlite3_finalize(st);
        return sqlite3_total_changes64(handle) * 1000003 + versao;
    }
    void restaura(bool dados) const
    {
        if (dados)
            copia->restaura();
        oracle::restoreSessionState(QSqlDatabase::database(Conexao, false), sessao);
    }
    std::unique_ptr<fuzz::CopiaBanco> copia;
    QVariantMap sessao;
    sqlite3 *handle = nullptr;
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
    fuzz::executaConferindo([&] {
        QByteArray resultado;
        QVariantMap binds;
        try {
            int i = 0;
            for (const QString &nome : oracle::bindNames(sql))
                binds.insert(nome, valor(i++));
        } catch (const oracle::OracleError &) {
        }
        comitou = false;
        const qint64 antes = banco.marca();
        oracle::beginTransaction(db);
        try {
            QSqlQuery q = oracle::execute(db, sql, binds);
            // Columns and rows; not the values, which SYSDATE makes differ from run to run.
            resultado = "colunas " + QByteArray::number(q.record().count());
            int linhas = 0;
            while (q.next()) {
                ++linhas;
                for (int c = 0; c < q.record().count(); ++c)
                    (void)q.value(c);
            }
            resultado += ", linhas " + QByteArray::number(linhas);
        } catch (const oracle::OracleError &e) {
            resultado = QByteArray("erro: ") + e.what();
        }
        if (oracle::inTransaction(db))
            oracle::rollback(db);
        if (comitou)
            banco.restaura(banco.marca() != antes);
        return resultado;
    });
    return 0;
}
