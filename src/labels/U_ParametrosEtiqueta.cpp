/*
 * Keeps the named parameter values of a label layout and converts a value to the type its bind
 * parameter needs. The list owns its items and hands out plain pointers; the conversion is a free
 * function that does not use the list.
 */
#include "U_ParametrosEtiqueta.h"

#include "platform/rtl/DateTime.h"
#include "platform/rtl/Numbers.h"

#include <QDateTime>
#include <stdexcept>

int TParametrosEtiquetaList::Add(PParametrosEtiqueta value)
{
    m_items.emplace_back(value);
    return int(m_items.size()) - 1;
}

PParametrosEtiqueta TParametrosEtiquetaList::Get(int index) const
{
    if (index < 0 || index >= Count())
        throw std::out_of_range("TParametrosEtiquetaList: índice fora da lista");
    return m_items[size_t(index)].get();
}

// Linear search in insertion order, so of two items with the same name the later one is never
// found. The list keeps ownership of the result, so callers must not delete it.
PParametrosEtiqueta TParametrosEtiquetaList::GetParam(const QString &ParamName) const
{
    const QString nome = ParamName.toUpper();
    for (const auto &item : m_items)
        if (item->nome.toUpper() == nome)
            return item.get();
    return nullptr;
}

namespace {

// Booleans count as numbers, so true converts to 1. Text does not, even when it holds digits;
// comoFloat parses it separately.
bool numerico(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Double: case QMetaType::Float: case QMetaType::Bool:
        return true;
    default:
        return false;
    }
}

[[noreturn]] void naoConverte() { throw std::invalid_argument("valor incompatível com o tipo do parâmetro"); }

// Dates become a day count, and text is trimmed and parsed. Text that is not a number, such as
// "abc", throws.
double comoFloat(const QVariant &v)
{
    if (numerico(v))
        return v.toDouble();
    if (v.typeId() == QMetaType::QDateTime || v.typeId() == QMetaType::QDate)
        return rtl::toDays(v.toDateTime());
    double d = 0;
    if (!rtl::TryStrToFloat(v.toString().trimmed(), d))
        naoConverte();
    return d;
}

} // namespace

QVariant ValorParametroEtiqueta(TFieldType tipo, const QVariant &valor)
{
    // Tested before the type, so a null value passes even for a type the switch rejects.
    if (!valor.isValid() || valor.isNull())
        return QVariant();
    switch (tipo) {
    case ftString:
        if (valor.typeId() == QMetaType::Double)
            return rtl::FloatToStr(valor.toDouble());
        if (valor.typeId() == QMetaType::QDateTime)
            return rtl::DateTimeToStr(rtl::toDays(valor.toDateTime()));
        return valor.toString();
    case ftSmallint:
    case ftInteger:
    case ftWord:
        return QVariant(qint64(rtl::Round(comoFloat(valor))));
    case ftFloat:
    case ftCurrency:
    case ftBCD:
        return comoFloat(valor);
    case ftDate:
    case ftTime:
    case ftDateTime:
        if (valor.typeId() == QMetaType::QDateTime)
            return valor;
        // A plain date gets the first moment of its day, since the result must be a date-time.
        if (valor.typeId() == QMetaType::QDate)
            return valor.toDate().startOfDay();
        if (numerico(valor))
            return rtl::fromDays(valor.toDouble());
        {
            double d = 0;
            if (!rtl::TryStrToDate(valor.toString().trimmed(), d))
                naoConverte();
            return rtl::fromDays(d);
        }
    // Covers ftBoolean and ftUnknown. As ftUnknown is the default of tipoDados, a value whose type
    // was never set throws here.
    default:
        naoConverte();
    }
}
