/*
 * Sets up a test database, a Database that adopts its connection, and a service double, with
 * company 1 already inserted. Call abrir before anything else, since the pointers are empty until
 * then, and fechar when done. The readers return query results as variants, log statuses in id
 * order.
 */
#pragma once
// Database and service double shared by the service-client tests.

#include "support/LinhasConsulta.h"
#include "ServicoFalso.h"
#include "framework/U_DataModule_Library.h"
#include "support/TestDatabase.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"

#include <memory>

struct Fixture {
    std::unique_ptr<TestDatabase> tdb;
    std::unique_ptr<db::Database> base;
    std::unique_ptr<ServicoFalso> servico;

    void abrir()
    {
        tdb = std::make_unique<TestDatabase>(false);
        base = std::make_unique<db::Database>(QStringLiteral("Data_Base"));
        base->adopt(tdb->connectionName());
        servico = std::make_unique<ServicoFalso>();
        tdb->exec("INSERT INTO DRAVO_FIS.EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL, CGC) "
                  "VALUES (1, 'FRIGORIFICO TESTE', '12.345.678/0001-90')");
    }
    void fechar()
    {
        // The Database goes first because it adopted a connection that tdb supplied.
        base.reset();
        tdb.reset();
        servico.reset();
    }
    QList<QVariantList> linhas(const QString &sql, int colunas)
    {
        return linhasConsulta(NomeDataBase, sql, colunas);
    }
    QStringList situacoes()
    {
        QStringList s;
        for (const auto &l : linhas("SELECT SITUACAO FROM DRAVO_MAT.INTEGRACAO_LOG ORDER BY ID_INTEGRACAO_LOG", 1))
            s << l[0].toString();
        return s;
    }
};
