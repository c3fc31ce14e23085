// Unit U_ParametrosEtiqueta: the named values that feed the bind parameters of a label
// layout's query. Both libraries use it.
#pragma once

#include <QString>
#include <QVariant>
#include <memory>
#include <vector>

// The data types a label parameter takes, with the run time's ordinals (they appear in the
// binding error message).
enum TFieldType {
    ftUnknown = 0,
    ftString = 1,
    ftSmallint = 2,
    ftInteger = 3,
    ftWord = 4,
    ftBoolean = 5,
    ftFloat = 6,
    ftCurrency = 7,
    ftBCD = 8,
    ftDate = 9,
    ftTime = 10,
    ftDateTime = 11,
};

struct TParametrosEtiqueta {
    QString nome;      // compared without regard to case
    QVariant valor;    // null or invalid: no value
    TFieldType tipoDados = ftUnknown;
};
using PParametrosEtiqueta = TParametrosEtiqueta *;

// Owns its items.
class TParametrosEtiquetaList {
public:
    TParametrosEtiquetaList() = default;
    TParametrosEtiquetaList(const TParametrosEtiquetaList &) = delete;
    TParametrosEtiquetaList &operator=(const TParametrosEtiquetaList &) = delete;
    virtual ~TParametrosEtiquetaList() = default;

    int Add(PParametrosEtiqueta value); // takes ownership; returns the new index
    PParametrosEtiqueta Get(int index) const;
    int Count() const { return int(m_items.size()); }
    // First item whose name equals ParamName, both upper-cased; none: nullptr.
    PParametrosEtiqueta GetParam(const QString &ParamName) const;

private:
    std::vector<std::unique_ptr<TParametrosEtiqueta>> m_items;
};

// `valor` converted to what a parameter of type `tipo` holds (a string, a whole number, a
// float or a date-time); null stays null. A value that does not convert throws
// std::invalid_argument.
QVariant ValorParametroEtiqueta(TFieldType tipo, const QVariant &valor);
