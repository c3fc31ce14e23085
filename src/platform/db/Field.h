#pragma once
// One field of a data set's current record, with typed access (text, number, date, bytes).

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QVariant>

namespace db {

enum class FieldType { Unknown, String, Integer, Float, DateTime, Blob };

// How a provider uses a field when it writes the data set's changes back: written
// (pfInUpdate), part of the WHERE clause that finds the row (pfInWhere), part of the key
// (pfInKey), left out of the packet (pfHidden).
enum ProviderFlag { pfInUpdate = 0x1, pfInWhere = 0x2, pfInKey = 0x4, pfHidden = 0x8 };
using ProviderFlags = unsigned;

class DataSet;

class Field {
public:
    Field(DataSet *owner, const QString &name, FieldType type, int index)
        : m_owner(owner), m_name(name), m_type(type), m_index(index) {}

    const QString &fieldName() const { return m_name; }
    FieldType dataType() const { return m_type; }
    int index() const { return m_index; }
    bool isBlob() const { return m_type == FieldType::Blob; }

    // Current value of the current record (new value while editing).
    QVariant value() const;
    // Value as read from the database (the record before the pending change).
    QVariant oldValue() const;
    bool isNull() const;

    QString asString() const;
    double asFloat() const;
    qint64 asInteger() const;
    bool asBoolean() const;
    QDateTime asDateTime() const;
    double asDays() const;
    QByteArray asBytes() const;

    // Writing needs the data set in edit or insert state; validate and change events fire.
    void setValue(const QVariant &v);
    void setAsString(const QString &v) { setValue(v.isEmpty() && m_type != FieldType::String ? QVariant() : QVariant(v)); }
    void setAsFloat(double v) { setValue(v); }
    void setAsInteger(qint64 v) { setValue(v); }
    void setAsDateTime(const QDateTime &v) { setValue(v); }
    void clear() { setValue(QVariant()); }

    // BLOB fields: set when the value was written in the current edit.
    bool modified() const;

    ProviderFlags providerFlags() const { return m_providerFlags; }
    void setProviderFlags(ProviderFlags flags) { m_providerFlags = flags; }
    bool required() const { return m_required; }
    void setRequired(bool on) { m_required = on; }

    // FormatFloat / FormatDateTime pattern of the value on screen (empty: the plain text).
    // Set after the data set opens: its fields are made again at each open.
    const QString &displayFormat() const { return m_displayFormat; }
    void setDisplayFormat(const QString &pattern) { m_displayFormat = pattern; }
    // The current value as a grid or label shows it.
    QString displayText() const { return formatForDisplay(value(), m_type, m_displayFormat); }
    static QString formatForDisplay(const QVariant &v, FieldType type, const QString &pattern);

    // Conversion rules shared by fields and parameters.
    static QString variantToString(const QVariant &v, FieldType type);
    static double variantToFloat(const QVariant &v);
    static QDateTime variantToDateTime(const QVariant &v);

private:
    DataSet *m_owner;
    QString m_name;
    FieldType m_type;
    int m_index;
    ProviderFlags m_providerFlags = pfInUpdate | pfInWhere;
    bool m_required = false;
    QString m_displayFormat;
};

} // namespace db
