#pragma once
// A query on a named database: SQL lines, named parameters, typed fields. Created, used and
// freed inside one routine, or owned by a form as its record buffer (it is a DataSet).

#include "DataSet.h"

#include <QSqlQuery>
#include <QStringList>
#include <QVariant>

namespace db {

class Param {
public:
    explicit Param(const QString &name = QString()) : m_name(name) {}
    const QString &name() const { return m_name; }
    bool bound() const { return m_bound; }
    QVariant value() const { return m_value; }
    bool isNull() const { return m_value.isNull(); }

    void setValue(const QVariant &v) { m_value = v; m_bound = true; }
    void setAsString(const QString &v) { setValue(v); }
    void setAsFloat(double v) { setValue(v); }
    void setAsInteger(qint64 v) { setValue(v); }
    void setAsDateTime(const QDateTime &v) { setValue(v); }
    void setAsDate(const QDate &v) { setValue(v.startOfDay()); }
    void clear() { setValue(QVariant()); }

private:
    QString m_name;
    QVariant m_value;
    bool m_bound = false;
};

class Query : public DataSet {
    Q_OBJECT
public:
    // Every query names its connection: each library reaches the database under its own name.
    explicit Query(const QString &databaseName, QObject *parent = nullptr);
    ~Query() override;

    QString databaseName() const { return m_databaseName; }
    void setDatabaseName(const QString &name);

    // The SQL text as lines. Changing it closes the query and rebuilds the parameter list
    // (values of parameters that keep their name are kept).
    QStringList sql() const { return m_sql; }
    void setSql(const QStringList &lines);
    void setSql(const QString &text) { setSql(text.split(QLatin1Char('\n'))); }
    void addSql(const QString &line) { setSql(m_sql + QStringList{line}); }
    void clearSql() { setSql(QStringList{}); }
    QString sqlText() const { return m_sql.join(QLatin1Char('\n')); }

    // Parameters (names compare without regard to case; an unknown name is an error).
    QList<Param> &params() { return m_params; }
    Param &paramByName(const QString &name);
    Param *findParam(const QString &name);
    int paramCount() const { return m_params.size(); }

    // Runs a statement that returns no rows. Run again (once per row, new parameter values),
    // the statement prepared by the first run is only bound and run while the SQL stays.
    void execSQL();
    int rowsAffected() const { return m_rowsAffected; }


protected:
    void openData(QVector<FieldDef> &defs, QVector<QVector<QVariant>> &rows) override;

private:
    QVariantMap bindValues() const;
    void dropPrepared() { m_prepared = QSqlQuery(); }

    QString m_databaseName;
    QStringList m_sql;
    QList<Param> m_params;
    int m_rowsAffected = 0;
    QSqlQuery m_prepared; // execSQL's statement, kept for its next run
};

} // namespace db
