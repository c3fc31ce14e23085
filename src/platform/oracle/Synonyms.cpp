#include "Synonyms.h"

#include <QHash>
#include <QSet>

namespace oracle::detail {

bool isSchema(const QString &name)
{
    static const QSet<QString> schemas = {
        QStringLiteral("DRAVO"),     QStringLiteral("DRAVO_PEC"), QStringLiteral("DRAVO_MAT"),
        QStringLiteral("DRAVO_FIS"), QStringLiteral("DRAVO_FIN"), QStringLiteral("DRAVO_PCP"),
        QStringLiteral("DRAVO_VEN"), QStringLiteral("DRAVO_RH"),  QStringLiteral("SYS"),
    };
    return schemas.contains(name);
}

QString synonymTarget(const QString &name)
{
    // The public synonyms of the plant database, as Oracle's CREATE PUBLIC SYNONYM would
    // give them. An unqualified name resolves here only in a table position (after FROM,
    // JOIN, INTO, UPDATE, DELETE and between FROM items), as a sequence before
    // NEXTVAL/CURRVAL, or as a package or procedure name; never as a column or an alias.
    // Add one line per synonym.
    static const QHash<QString, QString> synonyms = {
        {QStringLiteral("DUAL"), QStringLiteral("SYS.DUAL")},
        {QStringLiteral("PKG_DRAVO"), QStringLiteral("DRAVO.PKG_DRAVO")},
        {QStringLiteral("PKG_ERRO"), QStringLiteral("DRAVO.PKG_ERRO")},
        {QStringLiteral("SET_NLS_PARAMETERS"), QStringLiteral("DRAVO.SET_NLS_PARAMETERS")},
    };
    return synonyms.value(name);
}

} // namespace oracle::detail
