#pragma once
// The record buffer behind forms and queries: open/close, navigation, locate, states,
// fields with old and new values, the events forms hang logic on, and cached updates.
//
// Event order (the forms rely on it). A before-event sees the data set as it was; an
// after-event sees the outcome.
//   open:    beforeOpen, afterOpen, afterScroll (when not empty)
//   close:   beforeClose, afterClose          (a pending edit is dropped)
//   scroll:  [auto-post], beforeScroll, move, afterScroll
//            (one pair per call, moveBy included; nothing when already at the end it moves to)
//   insert:  [auto-post], beforeInsert, beforeScroll, newRecord, afterInsert, afterScroll
//            (append too: the before-events see the record that was current, the new one
//            goes before it, or after the last one on append)
//   edit:    beforeEdit, afterEdit            (nothing when already editing; insert when empty)
//   post:    beforePost, store, afterPost
//   cancel:  beforeCancel, revert, afterCancel (a cancelled insert returns to the record
//            that was current before it)
//   delete:  [auto-post], beforeDelete, beforeScroll, remove, afterDelete, afterScroll
//            (in insert state: cancel)
//   field:   validate (may throw: nothing changes), store, change
//   apply:   onUpdateRecord once per pending record, deletes first; while it runs the fields,
//            updateStatus and old values are those of that record, a deleted one included
// [auto-post] posts a modified edit and cancels an unmodified one, with their events.
// An exception thrown by a before-event (the silent abort among them) stops the operation
// and leaves the state as it was.

#include "Field.h"

#include <QHash>
#include <QObject>
#include <QStringList>
#include <QVector>
#include <functional>
#include <memory>
#include <vector>

namespace db {

class Database;
class UpdateSQL;

enum class DataSetState { Inactive, Browse, Edit, Insert };
enum class UpdateStatus { Unmodified, Modified, Inserted, Deleted };
enum class UpdateKind { Modify, Insert, Delete };
// What onUpdateRecord did with a record: Applied and Skip go on to the next record, Retry
// calls the handler again for the same record, Fail and Abort stop the apply with an error.
enum class UpdateAction { Fail, Abort, Skip, Retry, Applied };

struct FieldDef {
    QString name;
    FieldType type = FieldType::Unknown;
};

class DataSet : public QObject {
    Q_OBJECT
public:
    using Event = std::function<void(DataSet &)>;
    using FieldEvent = std::function<void(Field &)>;
    using UpdateRecordEvent = std::function<void(DataSet &, UpdateKind, UpdateAction &)>;

    explicit DataSet(QObject *parent = nullptr);
    ~DataSet() override;

    // ---- life cycle
    void open();
    void close();
    bool active() const { return m_state != DataSetState::Inactive; }
    void setActive(bool a) { a ? open() : close(); }
    DataSetState state() const { return m_state; }
    // Close and open again, keeping the position by record number; refused while cached
    // changes are pending (they would be lost).
    void refresh();

    // ---- navigation
    void first();
    void last();
    void next();
    void prior();
    int moveBy(int distance);
    bool eof() const { return m_eof; }
    bool bof() const { return m_bof; }
    bool isEmpty() const { return m_rows.isEmpty(); }
    int recordCount() const { return m_rows.size(); }
    int recNo() const { return m_cur + 1; } // 1-based, 0 when empty
    void setRecNo(int recNo);
    // Case-sensitive equality on one or more fields (names separated by ';').
    bool locate(const QString &fieldNames, const QVariantList &values);

    // ---- fields
    int fieldCount() const { return m_fields.size(); }
    Field &field(int i);
    Field &fieldByName(const QString &name);     // throws DbError when missing
    Field *findField(const QString &name);
    QStringList fieldNames() const;
    QVariant fieldValues(const QString &name) { return fieldByName(name).value(); }
    const QVector<FieldDef> &fieldDefs() const { return m_defs; }

    // ---- editing
    void insert();
    void append();
    void edit();
    void post();
    void cancel();
    void remove();        // deletes the current record
    void checkBrowseMode();
    bool modified() const { return m_modified; }

    // ---- cached updates
    bool cachedUpdates() const { return m_cached; }
    void setCachedUpdates(bool on);
    bool updatesPending() const;
    void applyUpdates();
    void commitUpdates();
    void cancelUpdates();
    UpdateStatus updateStatus() const;
    // How pending rows reach the database: an update object (SQL with :FIELD and
    // :OLD_FIELD parameters), else onUpdateRecord, else nothing can be applied.
    void setUpdateObject(UpdateSQL *u) { m_updateObject = u; }
    UpdateSQL *updateObject() const { return m_updateObject; }

    // ---- events
    Event beforeOpen, afterOpen, beforeClose, afterClose;
    Event beforeInsert, afterInsert, beforeEdit, afterEdit;
    Event beforePost, afterPost, beforeCancel, afterCancel;
    Event beforeDelete, afterDelete, beforeScroll, afterScroll;
    Event onNewRecord;
    FieldEvent onFieldChange;     // any field; per-field handlers below
    FieldEvent onFieldValidate;
    UpdateRecordEvent onUpdateRecord;
    void setFieldChange(const QString &field, FieldEvent h) { m_fieldChange[field.toUpper()] = std::move(h); }
    void setFieldValidate(const QString &field, FieldEvent h) { m_fieldValidate[field.toUpper()] = std::move(h); }

    // Silences the scroll events and the grids while a routine walks the records.
    void disableControls() { ++m_controlsDisabled; }
    void enableControls();
    bool controlsDisabled() const { return m_controlsDisabled > 0; }

    // Raw access for grids and models.
    QVariant rowValue(int row, int column) const;
    QVector<QVariant> rowValues(int row) const; // the edit buffer for the record being edited
    int currentRow() const { return m_cur; }

Q_SIGNALS:
    void stateChanged();
    void dataChanged();        // rows or values changed
    void recordChanged(int row);
    void scrolled();

protected:
    // Filled by subclasses when the data set opens: field definitions and all rows.
    virtual void openData(QVector<FieldDef> &defs, QVector<QVector<QVariant>> &rows) = 0;
    virtual void closeData() {}
    // Non-cached post and delete reach the database here (default: through the update object).
    virtual void applyRow(UpdateKind kind, const QVector<QVariant> &values, const QVector<QVariant> &original);

private:
    friend class Field;
    struct Row {
        QVector<QVariant> values;
        QVector<QVariant> original;
        UpdateStatus status = UpdateStatus::Unmodified;
        int origin = -1; // position when the data set opened; -1 for inserted rows
    };

    void setState(DataSetState s);
    void fire(const Event &e) { if (e) e(*this); }
    void checkActive() const;
    void setCurrent(int row);
    bool scrollTo(int row); // with scroll events; false when nothing moved
    void insertRecord(bool atEnd);
    void dropInsertedRecord();
    void applyOne(const Row &row, int index, UpdateKind kind);
    const QVector<QVariant> *currentValues() const;
    QVariant currentValue(int i) const;
    QVariant currentOldValue(int i) const;
    void setFieldValue(Field &f, const QVariant &v);

    DataSetState m_state = DataSetState::Inactive;
    QVector<FieldDef> m_defs;
    std::vector<std::unique_ptr<Field>> m_fields;
    QHash<QString, int> m_fieldByName; // each name as spelt: its first field in any letter case
    QVector<Row> m_rows;
    QVector<Row> m_deletedRows;
    int m_cur = -1;
    bool m_eof = true, m_bof = true;
    // Edit buffer of the current record.
    QVector<QVariant> m_buffer;
    QVector<bool> m_blobModified;
    bool m_modified = false;
    int m_insertedAt = -1;
    int m_returnTo = -1;            // record to go back to when the insert is cancelled
    const Row *m_applying = nullptr; // the record onUpdateRecord works on
    bool m_cached = false;
    UpdateSQL *m_updateObject = nullptr;
    int m_controlsDisabled = 0;
    QHash<QString, FieldEvent> m_fieldChange, m_fieldValidate;
};

const char *stateName(DataSetState s);

} // namespace db
