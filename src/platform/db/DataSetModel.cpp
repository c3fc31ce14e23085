#include "DataSetModel.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Numbers.h"

#include <QScopedValueRollback>
#include <QVarLengthArray>

#include <algorithm>
#include <utility>

namespace db {

namespace {

bool sameFields(const QVector<FieldDef> &a, const QVector<FieldDef> &b)
{
    if (a.size() != b.size())
        return false;
    for (int i = 0; i < a.size(); ++i)
        if (a[i].type != b[i].type || a[i].name != b[i].name)
            return false;
    return true;
}

} // namespace

DataSetModel::DataSetModel(DataSet *ds, QObject *parent) : QAbstractTableModel(parent), m_ds(ds)
{
    m_defs = ds->fieldDefs();
    mapColumns();
    if (ds->active())
        for (int r = 0; r < ds->recordCount(); ++r)
            m_rows.push_back(valuesOf(r));
    // A walk with the controls disabled is shown once it ends (enableControls signals then).
    connect(ds, &DataSet::dataChanged, this, [this] {
        if (!m_ds || m_ds->controlsDisabled())
            return;
        // A closed data set is mostly opened again at once (new parameters, a refresh): the
        // rows stay shown until the next turn of the event loop, and a reopening in between is
        // told as what differs.
        if (!m_ds->active() && !m_rows.isEmpty()) {
            if (!m_fechamentoPendente) {
                m_fechamentoPendente = true;
                QMetaObject::invokeMethod(
                    this,
                    [this] {
                        m_fechamentoPendente = false;
                        if (m_ds && !m_ds->controlsDisabled())
                            sync();
                    },
                    Qt::QueuedConnection);
            }
            return;
        }
        sync();
    });
    connect(ds, &DataSet::recordChanged, this, [this](int row) {
        if (m_ds && !m_ds->controlsDisabled())
            syncRow(row);
    });
    // A data set destroyed (with its form) leaves the rows as they were shown: the views are
    // going with it, and a reset now would reach widgets half destroyed.
}

QVector<QVariant> DataSetModel::valuesOf(int row) const { return m_ds ? m_ds->rowValues(row) : QVector<QVariant>(); }

void DataSetModel::setColumns(const QList<Column> &columns)
{
    beginResetModel();
    m_columns = columns;
    mapColumns();
    endResetModel();
}

void DataSetModel::mapColumns()
{
    m_fieldOfColumn.clear();
    if (m_columns.isEmpty()) {
        for (int i = 0; i < m_defs.size(); ++i)
            m_fieldOfColumn.push_back(i);
        return;
    }
    for (const Column &c : std::as_const(m_columns)) {
        int fi = -1;
        for (int i = 0; i < m_defs.size() && fi < 0; ++i)
            if (m_defs[i].name.compare(c.field, Qt::CaseInsensitive) == 0)
                fi = i;
        m_fieldOfColumn.push_back(fi);
    }
}

void DataSetModel::sync()
{
    if (!m_ds)
        return;
    const QScopedValueRollback<bool> emSincronia(m_sincronizando, true);
    const int n = m_ds->active() ? m_ds->recordCount() : 0;
    QVector<QVector<QVariant>> now;
    now.reserve(n);
    for (int r = 0; r < n; ++r)
        now.push_back(valuesOf(r));
    if (!sameFields(m_defs, m_ds->fieldDefs())) {
        beginResetModel();
        m_defs = m_ds->fieldDefs();
        mapColumns();
        m_rows = std::move(now);
        endResetModel();
        return;
    }
    // The rows alike at both ends stay; those between are changed in place, and the
    // difference in number inserted or removed after them.
    const int antes = int(m_rows.size());
    int inicio = 0;
    while (inicio < antes && inicio < n && m_rows[inicio] == now[inicio])
        ++inicio;
    int fim = 0;
    while (fim < antes - inicio && fim < n - inicio && m_rows[antes - 1 - fim] == now[n - 1 - fim])
        ++fim;
    const int eram = antes - inicio - fim, sao = n - inicio - fim;
    const int mudam = std::min(eram, sao);
    const QVector<QVector<QVariant>> antigas = m_rows;
    if (sao > eram) {
        beginInsertRows({}, inicio + mudam, inicio + sao - 1);
        m_rows = std::move(now);
        endInsertRows();
    } else if (eram > sao) {
        beginRemoveRows({}, inicio + mudam, inicio + eram - 1);
        m_rows = std::move(now);
        endRemoveRows();
    } else {
        m_rows = std::move(now);
    }
    const int colunas = columnCount();
    if (colunas == 0)
        return;
    if (extraData && n > 0) {
        Q_EMIT dataChanged(index(0, 0), index(n - 1, colunas - 1));
    } else if (mudam > 0) {
        int de = colunas, ate = -1;
        for (int r = inicio; r < inicio + mudam; ++r)
            changedColumns(antigas.at(r), m_rows.at(r), de, ate);
        if (de <= ate)
            Q_EMIT dataChanged(index(inicio, de), index(inicio + mudam - 1, ate));
    }
}

// The columns whose values differ between two versions of a row: a record whose one field
// changed repaints one cell, not the row.
void DataSetModel::changedColumns(const QVector<QVariant> &antes, const QVector<QVariant> &agora, int &de, int &ate) const
{
    static const QVariant nulo;
    auto em = [](const QVector<QVariant> &v, int i) -> const QVariant & { return i < v.size() ? v.at(i) : nulo; };
    for (int c = 0; c < m_fieldOfColumn.size(); ++c) {
        const int fi = m_fieldOfColumn[c];
        if (fi >= 0 && (c < de || c > ate) && !(em(antes, fi) == em(agora, fi))) {
            de = std::min(de, c);
            ate = std::max(ate, c);
        }
    }
}

void DataSetModel::syncRow(int row)
{
    if (!m_ds || row < 0)
        return;
    const QScopedValueRollback<bool> emSincronia(m_sincronizando, true);
    if (!m_ds->active() || m_ds->recordCount() != m_rows.size() || row >= m_rows.size()) {
        sync();
        return;
    }
    // A field of the record being edited: only the values that changed are copied, so the
    // data set's edit buffer is not left shared with the model (and copied at its next field).
    const QVector<QVariant> agora = valuesOf(row);
    QVector<QVariant> &meus = m_rows[row];
    const int colunas = columnCount();
    int de = colunas, ate = -1;
    if (meus.size() != agora.size()) {
        meus = agora;
        de = 0;
        ate = colunas - 1;
    } else if (meus.constData() != agora.constData()) {
        QVarLengthArray<int, 8> campos;
        for (int i = 0; i < agora.size(); ++i)
            if (!(meus.at(i) == agora.at(i))) {
                meus[i] = agora.at(i);
                campos.push_back(i);
            }
        for (int c = 0; c < colunas && !campos.isEmpty(); ++c)
            if (extraData || campos.contains(m_fieldOfColumn[c])) {
                de = std::min(de, c);
                ate = std::max(ate, c);
            }
    }
    if (de <= ate)
        Q_EMIT dataChanged(index(row, de), index(row, ate));
}

QString DataSetModel::fieldOfColumn(int column) const
{
    if (!m_columns.isEmpty())
        return m_columns.value(column).field;
    return m_defs.value(column).name;
}

int DataSetModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_rows.size()); }

int DataSetModel::columnCount(const QModelIndex &parent) const
{
    if (parent.isValid())
        return 0;
    return int(m_fieldOfColumn.size());
}

QVariant DataSetModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size() || index.column() >= m_fieldOfColumn.size())
        return {};
    if (extraData && m_ds) {
        QVariant v = extraData(index.row(), index.column(), role);
        if (v.isValid())
            return v;
    }
    const int fi = m_fieldOfColumn[index.column()];
    if (fi < 0)
        return {};
    const QVariant v = m_rows[index.row()].value(fi);
    if (role == Qt::EditRole)
        return v;
    if (role != Qt::DisplayRole)
        return {};
    // A column's own pattern, else the field's (set when the data set opened).
    QString fmt = m_columns.isEmpty() ? QString() : m_columns[index.column()].displayFormat;
    if (fmt.isEmpty() && m_ds && fi < m_ds->fieldCount() && m_ds->field(fi).fieldName() == m_defs.value(fi).name)
        fmt = m_ds->field(fi).displayFormat();
    return Field::formatForDisplay(v, m_defs.value(fi).type, fmt);
}

QVariant DataSetModel::headerData(int section, Qt::Orientation o, int role) const
{
    if (o != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, o, role);
    if (!m_columns.isEmpty())
        return m_columns.value(section).caption;
    return m_defs.value(section).name;
}

} // namespace db
