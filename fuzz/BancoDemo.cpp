/*
 * Builds the demo database in a file, and copies it to memory and back with SQLite's backup
 * interface. `bancoDemo` has to run first, because `CopiaBanco` finds the open Qt connection by
 * its name, both when made and at each restore. A failure to open or copy prints a message and
 * aborts.
 */
#include "BancoDemo.h"

#include "platform/oracle/Oracle.h"

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>

namespace fuzz {

namespace {

sqlite3 *handle(const QString &conexao)
{
    const QVariant h = QSqlDatabase::database(conexao, false).driver()->handle();
    // The variant holds a `sqlite3 *`, so its data is a pointer to that pointer. The driver still
    // owns the handle; callers must not close it.
    return *static_cast<sqlite3 *const *>(h.constData());
}

// Every page of `origem` over `destino`.
void copia(sqlite3 *destino, sqlite3 *origem, const char *oque)
{
    // Step -1 copies all pages in one call and gives SQLITE_DONE on success. If init returns null,
    // the error is on `destino`, and finish accepts the null.
    sqlite3_backup *b = sqlite3_backup_init(destino, "main", origem, "main");
    const int r = b ? sqlite3_backup_step(b, -1) : sqlite3_errcode(destino);
    sqlite3_backup_finish(b);
    if (r != SQLITE_DONE) {
        std::fprintf(stderr, "%s: %s\n", oque, sqlite3_errmsg(destino));
        std::abort();
    }
}

} // namespace

QString bancoDemo(const QString &conexao)
{
    static QTemporaryDir pasta;
    const QString caminho = pasta.filePath(QStringLiteral("plant.db"));
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), conexao);
    db.setDatabaseName(caminho);
    if (!pasta.isValid() || !db.open()) {
        std::fprintf(stderr, "banco de demonstração não criado: %s\n", qPrintable(db.lastError().text()));
        std::abort();
    }
    oracle::setupConnection(db);
    oracle::createSchema(db);
    oracle::loadDemoSeed(db);
    oracle::setSessionUser(db, QStringLiteral("OPERADOR"));
    return caminho;
}

CopiaBanco::CopiaBanco(const QString &conexao) : m_conexao(conexao)
{
    if (sqlite3_open(":memory:", &m_memoria) != SQLITE_OK) {
        std::fprintf(stderr, "cópia do banco não criada\n");
        std::abort();
    }
    copia(m_memoria, handle(m_conexao), "cópia do banco não criada");
}

CopiaBanco::~CopiaBanco() { sqlite3_close(m_memoria); }

void CopiaBanco::restaura() const { copia(handle(m_conexao), m_memoria, "banco não restaurado"); }

} // namespace fuzz
