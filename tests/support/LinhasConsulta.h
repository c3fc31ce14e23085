#pragma once
// The rows of a query (Oracle text) on a named connection, `colunas` values each: what a test
// compares stored rows with.

#include "platform/db/Query.h"

#include <QList>
#include <QVariantList>

inline QList<QVariantList> linhasConsulta(const QString &conexao, const QString &sql, int colunas)
{
    db::Query q{conexao};
    q.setSql(sql);
    q.open();
    QList<QVariantList> r;
    for (q.first(); !q.eof(); q.next()) {
        QVariantList l;
        for (int i = 0; i < colunas; ++i)
            l << q.field(i).value();
        r << l;
    }
    return r;
}
