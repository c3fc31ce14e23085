#pragma once
// Grid view of a data set: one row per record, one column per field (or the chosen ones).
// The grid's current row follows the data set and the other way round.

#include "DataSet.h"

#include <QAbstractTableModel>
#include <QPointer>

namespace db {

class DataSetModel : public QAbstractTableModel {
    Q_OBJECT
public:
    struct Column {
        QString field;
        QString caption;
        QString displayFormat; // FormatFloat / FormatDateTime pattern; empty: the field's text
    };

    explicit DataSetModel(DataSet *ds, QObject *parent = nullptr);

    // Empty list: every field, captioned with its name.
    void setColumns(const QList<Column> &columns);
    const QList<Column> &columns() const { return m_columns; }
    QString fieldOfColumn(int column) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation o, int role = Qt::DisplayRole) const override;

    // Hook for row colours and the like.
    std::function<QVariant(int row, int column, int role)> extraData;

private:
    int fieldIndex(int column) const;
    QPointer<DataSet> m_ds;
    QList<Column> m_columns;
};

} // namespace db
