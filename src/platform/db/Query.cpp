#include "Query.h"
#include "Database.h"
#include "DbError.h"
#include "platform/oracle/Oracle.h"
#include "platform/rtl/DateTime.h"

#include <QHash>
#include <QMutex>
#include <QSqlError>
#include <QSqlField>
#include <QSqlRecord>

namespace db {

Query::Query(const QString &databaseName, QObject *parent) : DataSet(parent), m_databaseName(databaseName) {}

Query::~Query()
{
    if (Database *d = Database::find(m_databaseName))
        d->detach(this);
}

void Query::setDatabaseName(const QString &name)
{
    close();
    if (Database *d = Database::find(m_databaseName)) {
        d->detach(this);
        disconnect(d, &Database::disconnecting, this, &Query::dropPrepared);
    }
    dropPrepared();
    m_databaseName = name;
}

namespace {

// The forms set the same few statements again and again (a query made for each check of a
// save): their parameter names are read once per thread.
// (Not thread_local: a library with thread-local objects stays loaded after dlclose, and its
// static objects would then be destroyed after the application.)
QStringList nomesDosParametros(const QString &sql)
{
    static QMutex trava;
    static QHash<QString, QStringList> lidos;
    {
        const QMutexLocker l(&trava);
        if (const auto it = lidos.constFind(sql); it != lidos.cend())
            return *it;
    }
    const QStringList nomes = oracle::bindNames(sql);
    const QMutexLocker l(&trava);
    if (lidos.size() > 1024) // statements made up at run time (search filters) do not pile up
        lidos.clear();
    lidos.insert(sql, nomes);
    return nomes;
}

} // namespace

void Query::setSql(const QStringList &lines)
{
    close();
    m_sql = lines;
    QList<Param> params;
    for (const QString &name : nomesDosParametros(sqlText())) {
        Param p(name);
        if (Param *old = findParam(name); old && old->bound())
            p.setValue(old->value());
        params.push_back(p);
    }
    m_params = params;
}

Param *Query::findParam(const QString &name)
{
    QString n = name.startsWith(QLatin1Char(':')) ? name.mid(1) : name;
    for (Param &p : m_params)
        if (p.name().compare(n, Qt::CaseInsensitive) == 0)
            return &p;
    return nullptr;
}

Param &Query::paramByName(const QString &name)
{
    if (Param *p = findParam(name))
        return *p;
    throw DbError(QStringLiteral("Parâmetro '%1' não encontrado").arg(name));
}

QVariantMap Query::bindValues() const
{
    QVariantMap binds;
    for (const Param &p : m_params) {
        if (!p.bound())
            throw DbError(QStringLiteral("Parâmetro '%1' sem valor").arg(p.name()));
        binds.insert(p.name().toUpper(), p.value());
    }
    return binds;
}

namespace {

QVariant normalise(const QVariant &v, FieldType t)
{
    if (v.isNull())
        return QVariant();
    switch (t) {
    case FieldType::DateTime:
        if (v.typeId() == QMetaType::QDateTime)
            return v;
        if (v.typeId() == QMetaType::QDate)
            return v.toDate().startOfDay();
        return rtl::fromDays(v.toDouble());
    case FieldType::Integer:
        return v.typeId() == QMetaType::Double ? QVariant(v.toDouble()) : QVariant(v.toLongLong());
    case FieldType::Float:
        return v.toDouble();
    case FieldType::String:
        return v.toString();
    case FieldType::Blob:
        return v.toByteArray();
    default:
        return v;
    }
}

} // namespace

void Query::openData(QVector<FieldDef> &defs, QVector<QVector<QVariant>> &rows)
{
    Database &d = Database::byName(m_databaseName);
    QVariantMap binds = bindValues();
    QVector<FieldType> types;
    QSqlQuery q = d.backend().run(d.connection(), sqlText(), binds, types);
    if (!q.isSelect())
        throw DbError(QStringLiteral("A instrução não retorna registros"));
    const QSqlRecord rec = q.record();
    for (int i = 0; i < rec.count(); ++i) {
        FieldDef def;
        def.name = rec.fieldName(i);
        def.type = types.value(i, FieldType::Unknown);
        defs.push_back(def);
    }
    while (q.next()) {
        QVector<QVariant> row(defs.size());
        for (int i = 0; i < defs.size(); ++i)
            row[i] = normalise(q.value(i), defs[i].type);
        rows.push_back(std::move(row));
    }
    // An error raised while fetching a later row must not pass for the end of the data.
    const QSqlError erro = q.lastError();
    q.finish(); // the statement may be kept for the next run: it holds nothing meanwhile
    if (erro.isValid())
        throw DbError(erro.text());
    d.attach(this);
}

void Query::execSQL()
{
    close();
    Database &d = Database::byName(m_databaseName);
    QVariantMap binds = bindValues();
    // The kept statement must not outlive the connection it was prepared on.
    connect(&d, &Database::disconnecting, this, &Query::dropPrepared, Qt::UniqueConnection);
    m_rowsAffected = d.backend().exec(d.connection(), sqlText(), binds, m_prepared);
    // OUT parameters of blocks come back in the bind map.
    for (Param &p : m_params) {
        auto it = binds.constFind(p.name().toUpper());
        if (it != binds.cend())
            p.setValue(*it);
    }
}

} // namespace db
