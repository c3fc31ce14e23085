#pragma once
// Grid view of a data set: one row per record, one column per field (or the chosen ones).
// The grid's current row follows the data set and the other way round.
//
// The model keeps the rows as it last told its views and, when the data set changes, tells
// them only what differs: a record appended, removed or changed (a data set closed and opened
// again with the same fields in one turn of the event loop included) arrives as rows inserted,
// removed or changed, so a view keeps its columns, its scroll position and its current cell,
// and repaints only those cells. A reset is left for new fields or columns.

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
    // While the views hear of a change of the data set (a view moving its current cell off a
    // removed row then is not the user choosing another record).
    bool syncing() const { return m_sincronizando; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation o, int role = Qt::DisplayRole) const override;

    // Hook for row colours and the like. It may look at more than the row's values: with a
    // hook, every row is repainted when the data set changes.
    std::function<QVariant(int row, int column, int role)> extraData;

private:
    void sync();            // the whole data set against the rows shown
    void syncRow(int row);  // one record changed in place
    void mapColumns();
    // Widens [de, ate] to the columns whose values differ between the two versions of a row.
    void changedColumns(const QVector<QVariant> &antes, const QVector<QVariant> &agora, int &de, int &ate) const;
    QVector<QVariant> valuesOf(int row) const;
    QPointer<DataSet> m_ds;
    QList<Column> m_columns;
    QVector<FieldDef> m_defs;           // the fields the rows below were read with
    QVector<int> m_fieldOfColumn;       // field index of each column, -1 for a missing field
    QVector<QVector<QVariant>> m_rows;  // the rows as the views know them
    bool m_sincronizando = false;
    bool m_fechamentoPendente = false; // the data set was closed; its rows go at the next turn
};

} // namespace db
