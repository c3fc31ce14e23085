/*
 * Holds a whole result set in memory and controls how it is browsed, edited and written back.
 * `open()` loads the rows from `openData()`, and each row carries its values, its original values,
 * an update status and the position it was read at. Editing works on `m_buffer`; `post()` then
 * sends the change through `applyRow()` or, with cached updates, marks the row for a later
 * `applyUpdates()`. After that, `commitUpdates()` accepts the pending changes, or
 * `cancelUpdates()` undoes them. Methods that move the cursor first settle an open edit through
 * `checkBrowseMode()`, so its post or cancel comes before the move.
 */
#include "DataSet.h"
#include "DbError.h"
#include "UpdateSQL.h"

#include <algorithm>
#include <utility>

namespace db {

const char *stateName(DataSetState s)
{
    switch (s) {
    case DataSetState::Inactive: return "Inactive";
    case DataSetState::Browse: return "Browse";
    case DataSetState::Edit: return "Edit";
    case DataSetState::Insert: return "Insert";
    }
    return "?";
}

DataSet::DataSet(QObject *parent) : QObject(parent) {}
DataSet::~DataSet() = default;

void DataSet::setState(DataSetState s)
{
    // Setting the same state again emits nothing, and listeners are told after the member has
    // changed.
    if (m_state == s)
        return;
    m_state = s;
    Q_EMIT stateChanged();
}

void DataSet::checkActive() const
{
    if (m_state == DataSetState::Inactive)
        throw DbError(QStringLiteral("Operação não permitida num conjunto de dados fechado"));
}

// ---------------------------------------------------------------- life cycle

void DataSet::open()
{
    if (active())
        return;
    fire(beforeOpen);
    QVector<FieldDef> defs;
    QVector<QVector<QVariant>> rows;
    // Loaded into locals, so if this throws the data set stays closed and its earlier fields are
    // untouched.
    openData(defs, rows);
    m_defs = defs;
    // The Field objects are built anew on each open, so a pointer or reference to one must not be
    // kept across `close()` and `open()`, or across `refresh()`.
    m_fields.clear();
    m_fieldByName.clear();
    for (int i = 0; i < defs.size(); ++i) {
        m_fields.push_back(std::make_unique<Field>(this, defs[i].name, defs[i].type, i));
        // The first field of that name in any letter case, as the scan below finds it.
        if (!m_fieldByName.contains(defs[i].name)) {
            // With columns `Cod` and `COD`, the second spelling is entered with index 0, so both
            // names reach the first field, just as a case-insensitive scan would.
            int primeiro = i;
            for (int j = 0; j < i; ++j)
                if (defs[j].name.compare(defs[i].name, Qt::CaseInsensitive) == 0) {
                    primeiro = j;
                    break;
                }
            m_fieldByName.insert(defs[i].name, primeiro);
        }
    }
    m_rows.clear();
    m_rows.reserve(rows.size());
    // Values and original start out equal. The row's index is kept as its origin, by which
    // `cancelUpdates()` later restores the order.
    for (int i = 0; i < rows.size(); ++i)
        m_rows.push_back(Row{rows[i], rows[i], UpdateStatus::Unmodified, i});
    m_deletedRows.clear();
    m_modified = false;
    m_blobModified.fill(false, defs.size());
    setCurrent(m_rows.isEmpty() ? -1 : 0);
    // A freshly opened set stands at its beginning, and also at its end when it has no rows, so a
    // loop on `eof()` does not start on an empty set.
    m_bof = true;
    m_eof = m_rows.isEmpty();
    setState(DataSetState::Browse);
    Q_EMIT dataChanged();
    fire(afterOpen);
    if (!m_rows.isEmpty() && !controlsDisabled())
        fire(afterScroll);
}

void DataSet::close()
{
    if (!active())
        return;
    fire(beforeClose);
    // A `beforeClose` that throws has stopped the close by now, with rows and edit buffer intact.
    closeData();
    m_rows.clear();
    m_deletedRows.clear();
    m_buffer.clear();
    // The definitions and fields are left in place, so field names can still be looked up after
    // closing, though there is no current record to read values from.
    m_cur = -1;
    m_insertedAt = m_returnTo = -1;
    m_eof = m_bof = true;
    m_modified = false;
    setState(DataSetState::Inactive);
    Q_EMIT dataChanged();
    fire(afterClose);
}

void DataSet::refresh()
{
    // Done first so that a modified edit is posted, and in cached mode counted as pending, before
    // the check below.
    checkBrowseMode();
    if (updatesPending())
        throw DbError(QStringLiteral("Há alterações pendentes não aplicadas"));
    const int at = m_cur;
    close();
    open();
    // If record 5 was current (`at` is 4) and 3 rows came back, this goes to record 3. For `at` 0
    // nothing is needed, as `open()` already stands on the first row.
    if (at > 0 && !m_rows.isEmpty())
        setRecNo(std::min(at, int(m_rows.size()) - 1) + 1);
}

// ---------------------------------------------------------------- navigation

void DataSet::setCurrent(int row)
{
    // The signal goes out even for an unchanged index, since after an insert or delete the same
    // index can hold another record.
    m_cur = row;
    Q_EMIT scrolled();
}

bool DataSet::scrollTo(int row)
{
    checkActive();
    checkBrowseMode();
    if (m_rows.isEmpty()) {
        m_eof = m_bof = true;
        return false;
    }
    // Clamped after `checkBrowseMode()`, because cancelling an insert removes a row. `last()`
    // called on 3 rows plus an unmodified new one asks for index 3 and lands on 2.
    row = std::clamp(row, 0, int(m_rows.size()) - 1);
    if (!controlsDisabled())
        fire(beforeScroll);
    const bool moved = row != m_cur;
    setCurrent(row);
    if (!controlsDisabled())
        fire(afterScroll);
    return moved;
}

void DataSet::first()
{
    scrollTo(0);
    // `scrollTo()` sets the end flags just for an empty set, so its callers set them for the other
    // cases.
    m_bof = true;
    m_eof = m_rows.isEmpty();
}

void DataSet::last()
{
    scrollTo(int(m_rows.size()) - 1);
    m_eof = true;
    m_bof = m_rows.isEmpty();
}

void DataSet::next() { moveBy(1); }
void DataSet::prior() { moveBy(-1); }

// One scroll however far it goes; the end it runs into sets eof or bof.
int DataSet::moveBy(int distance)
{
    checkActive();
    checkBrowseMode();
    if (distance == 0)
        return 0;
    // Read after `checkBrowseMode()`, which may itself have moved the cursor.
    const int from = m_cur;
    // Computed in 64 bits, so a very large distance cannot overflow.
    const qint64 wanted = qint64(from) + distance;
    const int last = int(m_rows.size()) - 1;
    const int to = int(std::clamp<qint64>(wanted, 0, std::max(last, 0)));
    // Nowhere to go: the flag is set without scroll events. This is what ends a loop that calls
    // `next()` until `eof()`.
    if (m_rows.isEmpty() || to == from) {
        if (distance > 0)
            m_eof = true;
        else
            m_bof = true;
        return 0;
    }
    scrollTo(to);
    // With 10 rows and the cursor at index 7, `moveBy(5)` wants 12, stops at 9, sets eof and
    // returns 2. `moveBy(2)` also reaches 9 but leaves eof false, so the last record is still
    // visited by a loop.
    m_eof = wanted > last;
    m_bof = wanted < 0;
    return m_cur - from;
}

void DataSet::setRecNo(int recNo)
{
    // Record numbers are 1-based and out-of-range ones are clamped, so 0 leads to the first
    // record. Both flags end up false, even on the first or last row.
    scrollTo(recNo - 1);
    if (!m_rows.isEmpty())
        m_bof = m_eof = false;
}

bool DataSet::locate(const QString &fieldNames, const QVariantList &values)
{
    checkActive();
    checkBrowseMode();
    // Blanks around a name are ignored, and an unknown name throws through `fieldByName()`. With
    // no names at all nothing is compared, so the first row matches.
    const QStringList names = fieldNames.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    QVector<int> idx;
    for (const QString &n : names)
        idx.push_back(fieldByName(n.trimmed()).index());
    // What is sought, converted once; the rows are read without a copy (a grid's model shares
    // their values, and a write access would copy each row).
    struct Procurado {
        QVariant v;
        bool nulo, texto;
        QString comoTexto;
        double comoNumero;
    };
    QVector<Procurado> procurados;
    for (int k = 0; k < idx.size(); ++k) {
        // If fewer values than names are given, the missing ones are null and match null columns.
        const QVariant b = values.value(k);
        const bool texto = b.typeId() == QMetaType::QString;
        procurados.push_back({b, b.isNull(), texto, b.toString(), b.isNull() || texto ? 0.0 : Field::variantToFloat(b)});
    }
    for (int r = 0; r < m_rows.size(); ++r) {
        bool match = true;
        const QVector<QVariant> &linha = m_rows.at(r).values;
        for (int k = 0; k < idx.size() && match; ++k) {
            const QVariant &a = linha.at(idx[k]);
            const Procurado &b = procurados.at(k);
            // Null matches null and nothing else. If either side is text, both are compared as
            // text, so a stored 7 matches "7" but not "07". Otherwise an equal variant or an equal
            // number is enough.
            if (a.isNull() || b.nulo)
                match = a.isNull() && b.nulo;
            else if (a.typeId() == QMetaType::QString || b.texto)
                match = a.toString() == b.comoTexto;
            else
                match = a == b.v || Field::variantToFloat(a) == b.comoNumero;
        }
        if (match) {
            scrollTo(r);
            m_bof = m_eof = false;
            return true;
        }
    }
    // When nothing is found the cursor stays where it is, though an open edit has already been
    // posted or cancelled.
    return false;
}

// ---------------------------------------------------------------- fields

Field &DataSet::field(int i)
{
    if (i < 0 || i >= int(m_fields.size()))
        throw DbError(QStringLiteral("Índice de campo fora do intervalo: %1").arg(i));
    return *m_fields[i];
}

Field *DataSet::findField(const QString &name)
{
    // Forms look fields up by name thousands of times a save: the name as the query spells it
    // is a hash look-up, another letter case a scan.
    if (const auto it = m_fieldByName.constFind(name); it != m_fieldByName.cend())
        return m_fields[size_t(*it)].get();
    // Scans in field order, so another letter case also finds the first field of that name, in
    // agreement with the hash. A name not found gives null here and an error in `fieldByName()`.
    for (auto &f : m_fields)
        if (f->fieldName().compare(name, Qt::CaseInsensitive) == 0)
            return f.get();
    return nullptr;
}

Field &DataSet::fieldByName(const QString &name)
{
    if (Field *f = findField(name))
        return *f;
    throw DbError(QStringLiteral("Campo '%1' não encontrado").arg(name));
}

QStringList DataSet::fieldNames() const
{
    QStringList l;
    for (auto &d : m_defs)
        l << d.name;
    return l;
}

const QVector<QVariant> *DataSet::currentValues() const
{
    // The order matters: a record being applied hides everything else, then the edit buffer hides
    // the stored row. The pointer leads into the data set's own storage, so it must not be kept
    // once rows or buffer change.
    if (m_applying)
        return &m_applying->values;
    if (m_state == DataSetState::Edit || m_state == DataSetState::Insert)
        return &m_buffer;
    if (m_cur < 0 || m_cur >= m_rows.size())
        return nullptr;
    return &m_rows[m_cur].values;
}

QVariant DataSet::currentValue(int i) const
{
    const QVector<QVariant> *v = currentValues();
    return v ? v->value(i) : QVariant();
}

QVariant DataSet::currentOldValue(int i) const
{
    if (m_applying)
        return m_applying->original.value(i);
    // A new record has no old values. For other rows these are the values last read or stored, not
    // those at the start of the edit, so with cached updates several posts keep the same old
    // values.
    if (m_state == DataSetState::Insert || m_cur < 0 || m_cur >= m_rows.size())
        return QVariant();
    return m_rows[m_cur].original.value(i);
}

QVariant DataSet::rowValue(int row, int column) const
{
    // Gives grids the values being typed before they are posted; the row in `m_rows` still holds
    // the previous ones.
    if (row == m_cur && (m_state == DataSetState::Edit || m_state == DataSetState::Insert))
        return m_buffer.value(column);
    if (row < 0 || row >= m_rows.size())
        return QVariant();
    return m_rows[row].values.value(column);
}

QVector<QVariant> DataSet::rowValues(int row) const
{
    if (row == m_cur && (m_state == DataSetState::Edit || m_state == DataSetState::Insert))
        return m_buffer;
    if (row < 0 || row >= m_rows.size())
        return {};
    return m_rows[row].values;
}

void DataSet::setFieldValue(Field &f, const QVariant &v)
{
    if (m_state != DataSetState::Edit && m_state != DataSetState::Insert)
        throw DbError(QStringLiteral("O conjunto de dados não está em modo de edição ou inserção"));
    // Upper case, to match the keys under which `setFieldValidate()` and `setFieldChange()`
    // register their handlers.
    const QString key = f.fieldName().toUpper();
    const QVariant previous = m_buffer[f.index()];
    // Stored before validation so that the handlers read the new value through the field. If one
    // throws, the previous value is put back and the error goes on to the caller.
    m_buffer[f.index()] = v;
    try {
        if (onFieldValidate)
            onFieldValidate(f);
        if (auto it = m_fieldValidate.constFind(key); it != m_fieldValidate.cend() && *it)
            (*it)(f);
    } catch (...) {
        m_buffer[f.index()] = previous;
        throw;
    }
    // This flag decides whether `checkBrowseMode()` posts the record or cancels it.
    m_modified = true;
    if (f.isBlob())
        m_blobModified[f.index()] = true;
    Q_EMIT recordChanged(m_cur);
    // The change handlers run once the value is accepted, so an exception from one does not take
    // it back. The field's own handler comes first here, whereas validation runs the general one
    // first.
    if (auto it = m_fieldChange.constFind(key); it != m_fieldChange.cend() && *it)
        (*it)(f);
    if (onFieldChange)
        onFieldChange(f);
}

// ---------------------------------------------------------------- editing

void DataSet::insert() { insertRecord(false); }
void DataSet::append() { insertRecord(true); }

// The before-events see the record that was current; the new record goes before it, or
// after the last one when appending.
void DataSet::insertRecord(bool atEnd)
{
    checkActive();
    checkBrowseMode();
    fire(beforeInsert);
    if (!controlsDisabled())
        fire(beforeScroll);
    // An empty set has `m_cur` at -1, which becomes position 0.
    const int at = atEnd ? int(m_rows.size()) : std::max(m_cur, 0);
    Row row;
    // One empty value per column, so fields can be read and written by index at once. The origin
    // stays -1.
    row.values.resize(m_defs.size());
    row.original.resize(m_defs.size());
    row.status = UpdateStatus::Inserted;
    // The blank row takes its place in the list right away, so it counts in `recordCount()`; the
    // typed values stay in the buffer until `post()`.
    m_rows.insert(at, row);
    m_returnTo = m_cur; // an index of the rows as they were, and will be again without the new one
    m_insertedAt = at;
    setCurrent(at);
    m_buffer = row.values;
    m_blobModified.fill(false, m_defs.size());
    m_modified = false;
    m_eof = m_bof = false;
    setState(DataSetState::Insert);
    Q_EMIT dataChanged();
    try {
        fire(onNewRecord);
    } catch (...) {
        // a failing new-record handler leaves no half-made record behind
        dropInsertedRecord();
        setState(DataSetState::Browse);
        Q_EMIT dataChanged();
        throw;
    }
    // Defaults filled in by `onNewRecord` do not count as changes, so a new record the user leaves
    // untouched is cancelled on the next move rather than posted.
    m_modified = false;
    fire(afterInsert);
    if (!controlsDisabled())
        fire(afterScroll);
}

// Takes the unposted new record out and goes back to the record that was current.
void DataSet::dropInsertedRecord()
{
    // -1 means there is no unposted new record, so there is nothing to take out.
    if (m_insertedAt < 0)
        return;
    m_rows.removeAt(m_insertedAt);
    const int back = m_returnTo;
    m_insertedAt = m_returnTo = -1;
    m_buffer.clear();
    // Appending to 3 rows from index 1 puts the new row at 3; dropping it returns to 1. If the set
    // was empty before, the cursor goes back to -1.
    setCurrent(m_rows.isEmpty() ? -1 : std::clamp(back, 0, int(m_rows.size()) - 1));
    m_eof = m_bof = m_rows.isEmpty();
}

void DataSet::edit()
{
    checkActive();
    if (m_state == DataSetState::Edit || m_state == DataSetState::Insert)
        return;
    if (m_rows.isEmpty()) {
        insert();
        return;
    }
    fire(beforeEdit);
    // Editing works on a copy, so until `post()` the stored row is unchanged and cancelling just
    // has to drop the buffer.
    m_buffer = m_rows[m_cur].values;
    m_blobModified.fill(false, m_defs.size());
    m_modified = false;
    setState(DataSetState::Edit);
    fire(afterEdit);
}

void DataSet::post()
{
    checkActive();
    if (m_state != DataSetState::Edit && m_state != DataSetState::Insert)
        return;
    fire(beforePost);
    // Taken after `beforePost`, whose handler can still set field values because the state has not
    // changed yet.
    Row &row = m_rows[m_cur];
    const bool inserting = m_state == DataSetState::Insert;
    if (!m_cached) {
        // The database comes first: if this throws, the row, buffer and state stay as they were
        // and the user can correct the record and post again.
        applyRow(inserting ? UpdateKind::Insert : UpdateKind::Modify, m_buffer, row.original);
        row.values = m_buffer;
        row.original = m_buffer;
        row.status = UpdateStatus::Unmodified;
    } else {
        // `original` is left alone for the later update. A row already marked Inserted stays so
        // after further edits, so it is applied as one insert with its latest values.
        row.values = m_buffer;
        if (!inserting && row.status == UpdateStatus::Unmodified)
            row.status = UpdateStatus::Modified;
    }
    // The new record is now an ordinary row, and a later cancel must not remove it.
    m_insertedAt = m_returnTo = -1;
    m_modified = false;
    setState(DataSetState::Browse);
    Q_EMIT recordChanged(m_cur);
    fire(afterPost);
}

void DataSet::cancel()
{
    if (m_state != DataSetState::Edit && m_state != DataSetState::Insert)
        return;
    fire(beforeCancel);
    // Needs `m_insertedAt` and `m_returnTo`, which are valid while the insert is unposted. A
    // cancelled edit has no row to remove.
    if (m_state == DataSetState::Insert)
        dropInsertedRecord();
    m_buffer.clear();
    m_modified = false;
    m_blobModified.fill(false, m_defs.size());
    setState(DataSetState::Browse);
    Q_EMIT dataChanged();
    fire(afterCancel);
}

void DataSet::remove()
{
    checkActive();
    if (m_state == DataSetState::Insert) {
        cancel();
        return;
    }
    // An open edit with changes is posted before its record is deleted, so the post events and any
    // post error come first.
    checkBrowseMode();
    if (m_rows.isEmpty())
        throw DbError(QStringLiteral("Não há registro para excluir"));
    fire(beforeDelete);
    if (!controlsDisabled())
        fire(beforeScroll);
    // A copy, because the row leaves `m_rows` below while its values may still go to
    // `m_deletedRows`.
    Row row = m_rows[m_cur];
    if (!m_cached)
        applyRow(UpdateKind::Delete, row.values, row.original);
    else if (row.status != UpdateStatus::Inserted) {
        // A row inserted and deleted before being applied never reached the database, so it skips
        // this and simply disappears.
        row.status = UpdateStatus::Deleted;
        m_deletedRows.push_back(row);
    }
    m_rows.removeAt(m_cur);
    // The following record moves into the freed index. Deleting index 2 of 3 rows gives index 1,
    // and deleting the sole row gives -1.
    setCurrent(std::min(m_cur, int(m_rows.size()) - 1));
    m_eof = m_bof = m_rows.isEmpty();
    Q_EMIT dataChanged();
    fire(afterDelete);
    if (!controlsDisabled())
        fire(afterScroll);
}

void DataSet::checkBrowseMode()
{
    if (m_state == DataSetState::Edit || m_state == DataSetState::Insert) {
        // Either path can change the cursor and the row count, so callers should read both after
        // this call. An error from `post()` passes through and stops the caller's operation.
        if (m_modified)
            post();
        else
            cancel();
    }
}

void DataSet::enableControls()
{
    // Calls nest: grids are told to reload when the outermost pair ends. A surplus call keeps the
    // counter at 0 but still sends the signal.
    if (m_controlsDisabled > 0)
        --m_controlsDisabled;
    if (m_controlsDisabled == 0)
        Q_EMIT dataChanged();
}

// ---------------------------------------------------------------- cached updates

void DataSet::setCachedUpdates(bool on)
{
    if (on == m_cached)
        return;
    if (!on && updatesPending())
        throw DbError(QStringLiteral("Há alterações pendentes não aplicadas"));
    m_cached = on;
}

bool DataSet::updatesPending() const
{
    // Values typed into an existing row do not count until posted, but an unposted new record
    // does, since its row is marked Inserted from the start.
    if (!m_deletedRows.isEmpty())
        return true;
    for (const Row &r : m_rows)
        if (r.status != UpdateStatus::Unmodified)
            return true;
    return false;
}

UpdateStatus DataSet::updateStatus() const
{
    if (m_applying)
        return m_applying->status;
    if (m_cur < 0 || m_cur >= m_rows.size())
        return UpdateStatus::Unmodified;
    return m_rows[m_cur].status;
}

void DataSet::applyRow(UpdateKind kind, const QVector<QVariant> &values, const QVector<QVariant> &original)
{
    if (!m_updateObject)
        throw DbError(QStringLiteral("Conjunto de dados somente leitura: não há instrução de atualização"));
    m_updateObject->apply(kind, m_defs, values, original);
}

// index: the record's place in m_rows, -1 for a deleted one.
void DataSet::applyOne(const Row &row, int index, UpdateKind kind)
{
    if (!onUpdateRecord) {
        applyRow(kind, row.values, row.original);
        return;
    }
    // The handler reads the record being applied through the fields, as if it were current.
    struct Restore {
        // The destructor puts the cursor back on the normal way out and on an exception, so a
        // failing handler does not leave the fields reading the applied record.
        DataSet &ds;
        int cur;
        ~Restore() { ds.m_applying = nullptr; ds.m_cur = cur; }
    } restore{*this, m_cur};
    // Points straight at the row in its list, so a handler must not add or remove rows while it
    // runs.
    m_applying = &row;
    // Set directly, without `setCurrent()`, so grids do not follow the apply. A deleted record has
    // no position, and the cursor stays put.
    if (index >= 0)
        m_cur = index;
    UpdateAction action;
    do {
        // Reset before each attempt, so a handler that sets no action counts as failed instead of
        // passing unnoticed.
        action = UpdateAction::Fail;
        onUpdateRecord(*this, kind, action);
    } while (action == UpdateAction::Retry);
    if (action == UpdateAction::Fail)
        throw DbError(QStringLiteral("Falha ao aplicar a atualização do registro"));
    if (action == UpdateAction::Abort)
        throw DbError(QStringLiteral("Atualização cancelada"));
}

void DataSet::applyUpdates()
{
    checkBrowseMode();
    // Deleted rows first, so a key freed by a delete may be reused by an insert.
    for (const Row &r : std::as_const(m_deletedRows))
        applyOne(r, -1, UpdateKind::Delete);
    // Statuses are not changed here: if a row fails halfway, those already sent are still pending
    // too, and they remain so until `commitUpdates()`.
    for (int i = 0; i < m_rows.size(); ++i) {
        const Row &r = m_rows.at(i);
        if (r.status == UpdateStatus::Modified)
            applyOne(r, i, UpdateKind::Modify);
        else if (r.status == UpdateStatus::Inserted)
            applyOne(r, i, UpdateKind::Insert);
    }
}

void DataSet::commitUpdates()
{
    m_deletedRows.clear();
    for (int i = 0; i < m_rows.size(); ++i) {
        Row &r = m_rows[i];
        r.original = r.values;
        r.status = UpdateStatus::Unmodified;
        // Renumbered to the present order, so inserted rows gain an origin and a later
        // `cancelUpdates()` restores this arrangement.
        r.origin = i;
    }
}

void DataSet::cancelUpdates()
{
    // Cancelled outright rather than through `checkBrowseMode()`, which would post a modified
    // record just to have it undone.
    if (m_state == DataSetState::Edit || m_state == DataSetState::Insert)
        cancel();
    // Stay on the current record when it survives.
    const int origin = m_cur >= 0 && m_cur < m_rows.size() ? m_rows[m_cur].origin : -1;
    QVector<Row> kept;
    for (Row &r : m_rows) {
        if (r.status == UpdateStatus::Inserted)
            continue;
        r.values = r.original;
        r.status = UpdateStatus::Unmodified;
        kept.push_back(r);
    }
    // Deleted rows join at the end and the sort puts them back: of origins 0, 1, 2 with 1 deleted,
    // `kept` holds 0, 2, 1 before it and 0, 1, 2 after.
    for (Row &r : m_deletedRows) {
        r.values = r.original;
        r.status = UpdateStatus::Unmodified;
        kept.push_back(r);
    }
    m_deletedRows.clear();
    // Deleted rows go back where they were read.
    std::stable_sort(kept.begin(), kept.end(), [](const Row &a, const Row &b) { return a.origin < b.origin; });
    m_rows = kept;
    // Stands when the current record has no origin, as with a cancelled insertion; the old index
    // is then clamped to the rows that remain.
    int at = m_cur;
    for (int i = 0; i < m_rows.size(); ++i)
        if (origin >= 0 && m_rows[i].origin == origin)
            at = i;
    setCurrent(m_rows.isEmpty() ? -1 : std::clamp(at, 0, int(m_rows.size()) - 1));
    m_eof = m_bof = m_rows.isEmpty();
    Q_EMIT dataChanged();
}

} // namespace db
