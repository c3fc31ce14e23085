#pragma once
// Oracle NUMBER arithmetic that must be decimal-correct (ROUND, TRUNC, MOD), the implicit
// number-to-text conversion, and the TO_CHAR / TO_NUMBER number format models.

#include <QString>
#include <QVariant>

#include <optional>
#include <string>

namespace oracle::detail {

// A decimal value as Oracle's NUMBER holds it: sign, significant digits and the position of
// the decimal point (value = 0.digits x 10^point). A double enters with 15 significant
// digits, so binary noise does not decide a rounding: 2.675 (stored as 2.67499999...) is the
// decimal 2.675 and ROUND(2.675, 2) is 2.68.
struct Decimal {
    bool negative = false;
    std::string digits; // no leading or trailing zeros; empty means zero
    int point = 0;

    static Decimal fromDouble(double v);
    static Decimal fromInt(qint64 v);
    // Exact parse of "[+-]digits[.digits][E[+-]n]" (surrounding blanks allowed).
    static std::optional<Decimal> parse(QStringView text, QChar decimalChar = QLatin1Char('.'));

    bool isZero() const { return digits.empty(); }
    void roundTo(int decimals);    // half away from zero
    void truncateTo(int decimals); // toward zero
    std::string integerDigits() const;        // empty when |v| < 1
    std::string fractionDigits(int n) const;  // the first n digits after the point
    int fractionLength() const;               // significant digits after the point
    double toDouble() const;
    bool fitsInt64() const;
    qint64 toInt64() const;
    QString toText() const; // Oracle's own text of a number: "0.5" -> ".5", 3.0 -> "3"
    int compare(const Decimal &o) const;
    void normalise(); // strips leading and trailing zeros
};

// MOD(a, b) = a - b * TRUNC(a / b), exact; MOD(a, 0) = a. Empty when out of exact range.
std::optional<Decimal> decimalMod(const Decimal &a, const Decimal &b);

struct NlsNumeric {
    QChar decimal = QLatin1Char('.');
    QChar group = QLatin1Char(',');
};
// Reads "NLS_NUMERIC_CHARACTERS = ',.'" (the third argument of TO_CHAR / TO_NUMBER).
NlsNumeric parseNlsNumeric(const QString &param);

// TO_CHAR(number, model). Elements: FM, 9, 0, '.', ',', D, G, S, MI, PR, $, B, TM/TM9.
// Throws OracleError (ORA-01481) on an element this stand-in does not know.
QString formatNumber(const Decimal &value, const QString &model, const NlsNumeric &nls);
// TO_NUMBER(text[, model]). Empty result: not a number (the caller raises ORA-01722).
std::optional<Decimal> parseNumber(const QString &text, const QString &model, const NlsNumeric &nls);

} // namespace oracle::detail
