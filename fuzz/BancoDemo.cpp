#include "BancoDemo.h"

#include "platform/oracle/Oracle.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

namespace fuzz {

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

} // namespace fuzz
