#include "Names.h"

#include <QStringList>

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

NamePart partOf(const Token &t)
{
    return t.kind == Tk::Quoted ? NamePart{t.text, true} : NamePart{t.up, false};
}

namespace {
QString joined(const QVector<NamePart> &parts)
{
    QStringList names;
    for (const NamePart &p : parts)
        names << p.text;
    return names.join(QLatin1Char('.'));
}
} // namespace

QString routineName(const QVector<NamePart> &parts)
{
    if (parts.size() == 1 && !parts[0].quoted) {
        const QString syn = synonymTarget(parts[0].text);
        return syn.isEmpty() ? parts[0].text : syn;
    }
    if (parts.size() == 2 && !parts[0].quoted && !isSchema(parts[0].text)) {
        const QString syn = synonymTarget(parts[0].text);
        if (!syn.isEmpty())
            return syn + QLatin1Char('.') + parts[1].text;
    }
    return joined(parts);
}

QString sequenceName(const QVector<NamePart> &parts)
{
    if (parts.size() == 1 && !parts[0].quoted) {
        const QString syn = synonymTarget(parts[0].text);
        if (!syn.isEmpty())
            return syn;
    }
    return joined(parts);
}

QString tableObject(const QVector<NamePart> &parts, QString *implicitAlias)
{
    implicitAlias->clear();
    if (parts.size() == 2) {
        if (!parts[0].quoted && isSchema(parts[0].text))
            *implicitAlias = parts[1].text;
        return joined(parts);
    }
    if (parts.size() == 1 && !parts[0].quoted) {
        const QString syn = synonymTarget(parts[0].text);
        if (!syn.isEmpty())
            *implicitAlias = parts[0].text;
        return syn;
    }
    return QString();
}

} // namespace oracle::detail
