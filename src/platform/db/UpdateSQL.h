#pragma once
// The update object of a cached-updates data set: one statement per kind of change, whose
// parameters name the fields (:FIELD, new value) and their old values (:OLD_FIELD).

#include "DataSet.h"

#include <memory>

namespace db {

class Query;

class UpdateSQL : public QObject {
    Q_OBJECT
public:
    explicit UpdateSQL(const QString &databaseName, QObject *parent = nullptr);
    ~UpdateSQL() override;

    QString databaseName;
    QString modifySQL, insertSQL, deleteSQL;

    void apply(UpdateKind kind, const QVector<FieldDef> &defs, const QVector<QVariant> &values,
               const QVector<QVariant> &original);

private:
    // One statement per kind of change, prepared at its first record and rebound for the others.
    std::unique_ptr<Query> m_queries[3];
};

} // namespace db
