/*
 * Writes one changed record back to the database: picks the statement for the kind of change,
 * fills its parameters from the record by field name and runs it through a Query kept for that
 * kind, so later records reuse it.
 */
#include "UpdateSQL.h"
#include "DbError.h"
#include "Query.h"

namespace db {

UpdateSQL::UpdateSQL(const QString &databaseName, QObject *parent) : QObject(parent), databaseName(databaseName) {}
UpdateSQL::~UpdateSQL() = default;

void UpdateSQL::apply(UpdateKind kind, const QVector<FieldDef> &defs, const QVector<QVariant> &values,
                      const QVector<QVariant> &original)
{
    const QString &text = kind == UpdateKind::Modify ? modifySQL : kind == UpdateKind::Insert ? insertSQL : deleteSQL;
    if (text.trimmed().isEmpty())
        throw DbError(QStringLiteral("Não há instrução de atualização para este tipo de alteração"));
    std::unique_ptr<Query> &kept = m_queries[int(kind)];
    if (!kept)
        kept = std::make_unique<Query>(databaseName);
    Query &q = *kept;
    if (q.databaseName() != databaseName)
        q.setDatabaseName(databaseName);
    // Compared first because setSql closes the query and rebuilds its parameter list, wasted work
    // when the text is the same.
    if (q.sqlText() != text)
        q.setSql(text);
    for (Param &p : q.params()) {
        QString name = p.name();
        bool old = name.startsWith(QLatin1String("OLD_"), Qt::CaseInsensitive);
        int idx = -1;
        for (int i = 0; i < defs.size(); ++i) {
            if (defs[i].name.compare(old ? name.mid(4) : name, Qt::CaseInsensitive) == 0) { idx = i; break; }
        }
        // With a field OLD_CODE but no CODE, :OLD_CODE matches here and takes the new value; when
        // CODE exists, the first search has already bound CODE's old value.
        if (idx < 0 && old) { // a field that itself starts with OLD_
            for (int i = 0; i < defs.size(); ++i)
                if (defs[i].name.compare(name, Qt::CaseInsensitive) == 0) { idx = i; old = false; break; }
        }
        if (idx < 0)
            throw DbError(QStringLiteral("Parâmetro '%1' não corresponde a nenhum campo").arg(name));
        p.setValue(old ? original.value(idx) : values.value(idx));
    }
    q.execSQL();
}

} // namespace db
