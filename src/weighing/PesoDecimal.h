// Weights as the scale delivered them: decimal values held as scaled integers, so that the
// weight rounding and the factor deductions give the database's decimal results and not the
// binary noise of doubles (123.45 is 123.45, not 123.4500000000000028...).
#pragma once

#include <QChar>
#include <QtGlobal>

namespace pesagem {

// 128 bits hold the products of two weights with all their digits.
__extension__ typedef __int128 Inteiro128;

struct PesoDecimal {
    Inteiro128 m = 0; // value = m / 10^casas
    int casas = 0;

    // A double enters with 15 significant digits, as the database takes it.
    static PesoDecimal deDouble(double v);
    static PesoDecimal deInteiro(qint64 v) { return {v, 0}; }
    double paraDouble() const;

    PesoDecimal escala(int novasCasas) const; // exact; only to more places
    bool zero() const { return m == 0; }
};

PesoDecimal operator+(PesoDecimal a, PesoDecimal b);
PesoDecimal operator-(PesoDecimal a, PesoDecimal b);
PesoDecimal operator*(PesoDecimal a, PesoDecimal b);
int compara(PesoDecimal a, PesoDecimal b);

// Finite and below 1e15 in magnitude: what the decimal arithmetic here takes. Anything else
// is no weight, and the routines below leave it as it is.
bool representavel(double v);

// ROUND(v, casas): halves away from zero.
PesoDecimal arredondaLonge(PesoDecimal v, int casas);
// The run time's Round at `casas` places: halves to even.
PesoDecimal arredondaPar(PesoDecimal v, int casas);

// The weight rounding of the weighing form: to `decimais` places, then up to the next multiple
// of the interval (1 or 2 units of the last place), or for interval 5 (1 to 3 decimals) back to
// one place less when the rounded weight is not a multiple of five. Other intervals: unchanged.
double ArredondarPeso(int decimais, int intervalo, double peso);

// The weight factor on `w` ("K" kilograms, "P" percent times k, "A" percent by sex with the
// deduction rounded to hundredths, halves to even; anything else: no factor), each behind its
// guard. `deduzido` receives the factor to record with the band: `fator` for "K" and "P", the
// sex's percent for "A", 0 when the guard held the factor back or there is none.
struct FatorPeso {
    QChar tipo;      // 'K', 'P', 'A' or anything else
    int fator = 0;
    double k = 0, macho = 0, femea = 0;
};
double AplicarFatorPeso(double w, const FatorPeso &f, bool sexoMacho, double *deduzido = nullptr);

} // namespace pesagem
