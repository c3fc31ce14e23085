#include "PesoDecimal.h"

#include <QString>

#include <cmath>

namespace pesagem {

namespace {

Inteiro128 potencia10(int n)
{
    Inteiro128 r = 1;
    for (int i = 0; i < n; ++i)
        r *= 10;
    return r;
}

// Divides by 10^n with the rest deciding by `paraPar` (halves to even) or away from zero.
Inteiro128 divideArredondando(Inteiro128 m, int n, bool paraPar)
{
    if (n <= 0)
        return m * potencia10(-n);
    const Inteiro128 d = potencia10(n);
    const bool negativo = m < 0;
    const Inteiro128 a = negativo ? -m : m;
    Inteiro128 q = a / d;
    const Inteiro128 resto = a % d;
    const Inteiro128 dobro = resto * 2;
    if (dobro > d || (dobro == d && (!paraPar || (q % 2) != 0)))
        ++q;
    return negativo ? -q : q;
}

// Floor modulo (m - n * FLOOR(m / n)), n > 0.
Inteiro128 modPiso(Inteiro128 m, Inteiro128 n)
{
    Inteiro128 r = m % n;
    if (r < 0)
        r += n;
    return r;
}

} // namespace

PesoDecimal PesoDecimal::deDouble(double v)
{
    // 15 significant digits in plain decimal form, then read exactly.
    const QString t = QString::number(v, 'g', 15);
    PesoDecimal r;
    bool negativo = false;
    int expoente = 0;
    bool fracao = false;
    for (qsizetype i = 0; i < t.size(); ++i) {
        const QChar c = t.at(i);
        if (c == QLatin1Char('-'))
            negativo = true;
        else if (c == QLatin1Char('.'))
            fracao = true;
        else if (c == QLatin1Char('e') || c == QLatin1Char('E')) {
            expoente = t.mid(i + 1).toInt();
            break;
        } else if (c.isDigit()) {
            r.m = r.m * 10 + (c.unicode() - u'0');
            if (fracao)
                ++r.casas;
        }
    }
    r.casas -= expoente;
    if (r.casas < 0) {
        // Callers pass only values below 1e15 (representavel), which never get here with
        // more than 20 places to add.
        r.m *= potencia10(qMin(-r.casas, 20));
        r.casas = 0;
    } else if (r.casas > 18) {
        // Below a billionth of a gram nothing is a weight: 18 places keep the arithmetic in range.
        r.m = r.casas - 18 > 30 ? 0 : divideArredondando(r.m, r.casas - 18, false);
        r.casas = 18;
    }
    if (negativo)
        r.m = -r.m;
    return r;
}

double PesoDecimal::paraDouble() const
{
    // Both operands exact in a double for weights: the quotient is correctly rounded.
    const double n = double(m);
    return n / double(potencia10(casas));
}

PesoDecimal PesoDecimal::escala(int novasCasas) const
{
    if (novasCasas <= casas)
        return *this;
    return {m * potencia10(novasCasas - casas), novasCasas};
}

static void iguala(PesoDecimal &a, PesoDecimal &b)
{
    const int c = qMax(a.casas, b.casas);
    a = a.escala(c);
    b = b.escala(c);
}

PesoDecimal operator+(PesoDecimal a, PesoDecimal b)
{
    iguala(a, b);
    return {a.m + b.m, a.casas};
}

PesoDecimal operator-(PesoDecimal a, PesoDecimal b)
{
    iguala(a, b);
    return {a.m - b.m, a.casas};
}

PesoDecimal operator*(PesoDecimal a, PesoDecimal b) { return {a.m * b.m, a.casas + b.casas}; }

int compara(PesoDecimal a, PesoDecimal b)
{
    iguala(a, b);
    return a.m < b.m ? -1 : (a.m > b.m ? 1 : 0);
}

PesoDecimal arredondaLonge(PesoDecimal v, int casas)
{
    if (v.casas <= casas)
        return v;
    return {divideArredondando(v.m, v.casas - casas, false), casas};
}

PesoDecimal arredondaPar(PesoDecimal v, int casas)
{
    if (v.casas <= casas)
        return v;
    return {divideArredondando(v.m, v.casas - casas, true), casas};
}

bool representavel(double v) { return std::isfinite(v) && std::fabs(v) < 1e15; }

double ArredondarPeso(int decimais, int intervalo, double peso)
{
    if (!representavel(peso))
        return peso;
    const bool aplica = intervalo == 1 || intervalo == 2 || (intervalo == 5 && decimais >= 1 && decimais <= 3);
    if (!aplica || decimais < 0 || decimais > 18)
        return peso;
    const PesoDecimal p = PesoDecimal::deDouble(peso);
    // r in units of the last place: the interval is `intervalo` of those units.
    const PesoDecimal r = arredondaLonge(p, decimais).escala(decimais);
    const Inteiro128 resto = modPiso(r.m, intervalo);
    if (resto == 0)
        return r.paraDouble();
    if (intervalo == 5)
        return arredondaLonge(p, decimais - 1).paraDouble();
    return PesoDecimal{r.m + resto, decimais}.paraDouble();
}

double AplicarFatorPeso(double w, const FatorPeso &f, bool sexoMacho, double *deduzido)
{
    if (deduzido)
        *deduzido = 0;
    if (!representavel(w) || !representavel(f.k) || !representavel(f.macho) || !representavel(f.femea))
        return w;
    const PesoDecimal p = PesoDecimal::deDouble(w);
    const PesoDecimal fator = PesoDecimal::deInteiro(f.fator);
    const PesoDecimal cem = PesoDecimal::deInteiro(100);
    const PesoDecimal tres = PesoDecimal::deInteiro(3);
    switch (f.tipo.unicode()) {
    case u'K':
        if (compara(p, tres * fator) > 0) {
            if (deduzido)
                *deduzido = f.fator;
            return (p - fator).paraDouble();
        }
        return w;
    case u'P':
    case u'A': {
        // w > w * fator / 100 * 3, kept exact: w * 100 > w * fator * 3.
        if (compara(p * cem, p * fator * tres) <= 0)
            return w;
        if (f.tipo == QLatin1Char('P')) {
            const PesoDecimal k = PesoDecimal::deDouble(f.k);
            // w * (fator * k / 100): exact, the division by 100 is two decimal places.
            PesoDecimal deducao = p * fator * k;
            deducao.casas += 2;
            // The recorded factor is the setting itself; k only scales the deduction.
            if (deduzido)
                *deduzido = f.fator;
            return (p - deducao).paraDouble();
        }
        const double perc = sexoMacho ? f.macho : f.femea;
        // Round(perc / 100 * w * 100) / 100 = Round(perc * w) hundredths, halves to even.
        const PesoDecimal centesimos = arredondaPar(PesoDecimal::deDouble(perc) * p, 0).escala(0);
        if (deduzido)
            *deduzido = perc;
        return (p - PesoDecimal{centesimos.m, 2}).paraDouble();
    }
    default:
        return w;
    }
}

} // namespace pesagem
