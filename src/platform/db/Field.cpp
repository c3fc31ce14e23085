/*
 * Gives typed access to one column of a data set's current record. A field stores no value: reads
 * and writes go to the owning data set by the field's index, and the as… methods convert what
 * comes back. The static conversions choose by the type the variant really holds, using the
 * declared field type only where that is ambiguous, and dates pass through a day number as a
 * double. Null gives a neutral result such as empty text, zero or false.
 */
#include "Field.h"
#include "DataSet.h"
#include "DbError.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Numbers.h"

namespace db {

QVariant Field::value() const { return m_owner->currentValue(m_index); }
QVariant Field::oldValue() const { return m_owner->currentOldValue(m_index); }

bool Field::isNull() const
{
    const QVariant v = value();
    return v.isNull() || !v.isValid();
}

bool Field::modified() const
{
    // An index without an entry counts as not modified.
    return m_owner->m_blobModified.value(m_index, false);
}

void Field::setValue(const QVariant &v) { m_owner->setFieldValue(*this, v); }

QString Field::formatForDisplay(const QVariant &v, FieldType type, const QString &pattern)
{
    // Tested before the pattern, so a null shows as blank and not as a formatted zero.
    if (v.isNull() || !v.isValid())
        return QString();
    if (pattern.isEmpty())
        return variantToString(v, type);
    // Either the declared type or the value itself can mark a date, so a plain number in a
    // DateTime field is formatted as a day number.
    if (type == FieldType::DateTime || v.typeId() == QMetaType::QDateTime)
        return rtl::FormatDateTime(pattern, variantToFloat(v));
    return rtl::FormatFloat(pattern, variantToFloat(v));
}

double Field::variantToFloat(const QVariant &v)
{
    if (v.isNull() || !v.isValid())
        return 0.0;
    switch (v.typeId()) {
    case QMetaType::QDateTime:
        return rtl::toDays(v.toDateTime());
    case QMetaType::QDate:
        return rtl::toDays(v.toDate());
    case QMetaType::QString: {
        const QString s = v.toString().trimmed();
        double d = 0;
        // Text that is not a number raises an error instead of counting as 0.
        if (!rtl::TryStrToFloat(s, d))
            throw DbError(QStringLiteral("'%1' não é um valor numérico válido").arg(s));
        return d;
    }
    default:
        return v.toDouble();
    }
}

QDateTime Field::variantToDateTime(const QVariant &v)
{
    // Null becomes day 0, the same day variantToFloat gives for it.
    if (v.isNull() || !v.isValid())
        return rtl::fromDays(0);
    switch (v.typeId()) {
    case QMetaType::QDateTime:
        return v.toDateTime();
    case QMetaType::QDate:
        return v.toDate().startOfDay();
    case QMetaType::QString:
        return rtl::fromDays(rtl::StrToDate(v.toString()));
    default:
        return rtl::fromDays(v.toDouble());
    }
}

QString Field::variantToString(const QVariant &v, FieldType type)
{
    if (v.isNull() || !v.isValid())
        return QString();
    switch (v.typeId()) {
    case QMetaType::QDateTime:
        return rtl::DateTimeToStr(rtl::toDays(v.toDateTime()));
    case QMetaType::QDate:
        return rtl::DateToStr(rtl::toDays(v.toDate()));
    case QMetaType::Double:
    case QMetaType::Float:
        // A number in a DateTime field is a day count and prints as a date; in other fields the
        // same number prints as it is.
        if (type == FieldType::DateTime)
            return rtl::DateTimeToStr(v.toDouble());
        return rtl::FloatToStr(v.toDouble());
    case QMetaType::QByteArray:
        // Latin-1 maps each byte to one character, so no byte value is rejected.
        return QString::fromLatin1(v.toByteArray());
    default:
        return v.toString();
    }
}

QString Field::asString() const { return variantToString(value(), m_type); }
double Field::asFloat() const { return variantToFloat(value()); }

qint64 Field::asInteger() const
{
    const QVariant v = value();
    if (v.isNull() || !v.isValid())
        return 0;
    if (v.typeId() == QMetaType::QString) {
        bool ok = false;
        // Text must be a whole number once trimmed: " 12 " gives 12, while "12.5" or empty text
        // throws.
        qint64 n = v.toString().trimmed().toLongLong(&ok);
        if (!ok)
            throw DbError(QStringLiteral("'%1' não é um valor inteiro válido").arg(v.toString()));
        return n;
    }
    // Doubles go through rtl::Round, where a plain cast would cut off the fraction.
    if (v.typeId() == QMetaType::Double)
        return rtl::Round(v.toDouble());
    return v.toLongLong();
}

bool Field::asBoolean() const
{
    const QVariant v = value();
    if (v.isNull() || !v.isValid())
        return false;
    if (v.typeId() == QMetaType::QString) {
        const QString s = v.toString().trimmed().toUpper();
        // Any other text is false, so the text "2" is false while the number 2 is true.
        return s == QLatin1String("TRUE") || s == QLatin1String("T") || s == QLatin1String("S") || s == QLatin1String("1");
    }
    return v.toDouble() != 0.0;
}

QDateTime Field::asDateTime() const { return variantToDateTime(value()); }

double Field::asDays() const
{
    const QVariant v = value();
    if (v.isNull() || !v.isValid())
        return 0.0;
    // Text is read as a date first, because variantToFloat would try to parse it as a number.
    return variantToFloat(v.typeId() == QMetaType::QString ? QVariant(variantToDateTime(v)) : v);
}

QByteArray Field::asBytes() const
{
    const QVariant v = value();
    if (v.typeId() == QMetaType::QString)
        return v.toString().toUtf8();
    return v.toByteArray();
}

} // namespace db
