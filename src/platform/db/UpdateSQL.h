#pragma once
// The update object of a cached-updates data set: one statement per kind of change, whose
// parameters name the fields (:FIELD, new value) and their old values (:OLD_FIELD).

#include "DataSet.h"

namespace db {

class UpdateSQL : public QObject {
    Q_OBJECT
public:
    explicit UpdateSQL(QObject *parent = nullptr) : QObject(parent) {}

    QString databaseName = QStringLiteral("Data_Base");
    QString modifySQL, insertSQL, deleteSQL;

    void apply(UpdateKind kind, const QVector<FieldDef> &defs, const QVector<QVariant> &values,
               const QVector<QVariant> &original);
};

} // namespace db
