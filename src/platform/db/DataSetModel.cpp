#include "DataSetModel.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Numbers.h"

namespace db {

DataSetModel::DataSetModel(DataSet *ds, QObject *parent) : QAbstractTableModel(parent), m_ds(ds)
{
    connect(ds, &DataSet::dataChanged, this, [this] {
        if (m_ds && !m_ds->controlsDisabled()) {
            beginResetModel();
            endResetModel();
        }
    });
    connect(ds, &DataSet::recordChanged, this, [this](int row) {
        if (row >= 0)
            Q_EMIT dataChanged(index(row, 0), index(row, columnCount() - 1));
    });
}

void DataSetModel::setColumns(const QList<Column> &columns)
{
    beginResetModel();
    m_columns = columns;
    endResetModel();
}

int DataSetModel::fieldIndex(int column) const
{
    if (!m_ds)
        return -1;
    if (m_columns.isEmpty())
        return column;
    if (column < 0 || column >= m_columns.size())
        return -1;
    const Field *f = const_cast<DataSet *>(m_ds.data())->findField(m_columns[column].field);
    return f ? f->index() : -1;
}

QString DataSetModel::fieldOfColumn(int column) const
{
    if (!m_columns.isEmpty())
        return m_columns.value(column).field;
    return m_ds ? m_ds->fieldDefs().value(column).name : QString();
}

int DataSetModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() || !m_ds || !m_ds->active() ? 0 : m_ds->recordCount();
}

int DataSetModel::columnCount(const QModelIndex &parent) const
{
    if (parent.isValid() || !m_ds)
        return 0;
    return m_columns.isEmpty() ? m_ds->fieldCount() : m_columns.size();
}

QVariant DataSetModel::data(const QModelIndex &index, int role) const
{
    if (!m_ds || !index.isValid())
        return {};
    if (extraData) {
        QVariant v = extraData(index.row(), index.column(), role);
        if (v.isValid())
            return v;
    }
    const int fi = fieldIndex(index.column());
    if (fi < 0)
        return {};
    const QVariant v = m_ds->rowValue(index.row(), fi);
    if (role == Qt::EditRole)
        return v;
    if (role != Qt::DisplayRole)
        return {};
    if (v.isNull())
        return QString();
    const FieldType t = m_ds->fieldDefs().value(fi).type;
    const QString fmt = m_columns.isEmpty() ? QString() : m_columns[index.column()].displayFormat;
    if (!fmt.isEmpty()) {
        if (t == FieldType::DateTime || v.typeId() == QMetaType::QDateTime)
            return rtl::FormatDateTime(fmt, Field::variantToFloat(v));
        return rtl::FormatFloat(fmt, Field::variantToFloat(v));
    }
    return Field::variantToString(v, t);
}

QVariant DataSetModel::headerData(int section, Qt::Orientation o, int role) const
{
    if (o != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, o, role);
    if (!m_columns.isEmpty())
        return m_columns.value(section).caption;
    return m_ds ? m_ds->fieldDefs().value(section).name : QString();
}

} // namespace db
