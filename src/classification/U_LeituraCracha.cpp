/*
 * Splits a badge code into animal code, band and day, reports whether that day is readable and
 * matches the station's, and reduces raw serial input to code characters.
 */
#include "U_LeituraCracha.h"

#include "platform/rtl/DateTime.h"
#include "platform/rtl/FormatSettings.h"

#include <cmath>

namespace classificacao {

Cracha LeCracha(const CrachaLido &lido)
{
    Cracha c;
    const QString &t = lido.texto;
    // For example, 000110052024A gives code 0001 and day 10/05/2024, and its 13th character gives
    // band A.
    if (!lido.metodoC) {
        c.codigo = t.left(4);
        c.dataTexto = t.mid(4, 2) + QLatin1Char('/') + t.mid(6, 2) + QLatin1Char('/') + t.mid(8, 4);
    } else {
        // The code carries no day: the badge is taken as the station's day.
        c.codigo = t;
        c.dataTexto = lido.textoDataAbate;
    }
    c.banda = BandaDoCodigo(t, lido.metodoC);
    // Badges print the day as dd/mm/yyyy whatever the station's own date settings are.
    const rtl::FormatSettings fs;
    double dias = 0;
    if (!rtl::TryStrToDate(c.dataTexto, dias, fs))
        c.erro = ErroCracha::DataInvalida;
    else {
        // The date is filled in before the day check, so a badge from another day still tells the
        // caller which day it carries.
        c.data = rtl::fromDays(dias).date();
        if (std::floor(dias) != std::floor(rtl::toDays(lido.dataAbate)))
            c.erro = ErroCracha::DataDeOutroDia;
    }
    return c;
}

QString BandaDoCodigo(const QString &texto, bool metodoC)
{
    // The size test keeps at(12) within the text.
    if (metodoC || texto.size() < 13)
        return QStringLiteral("AB");
    const QChar c = texto.at(12);
    if (c == QLatin1Char('A') || c == QLatin1Char('B'))
        return QString(c);
    return QStringLiteral("AB");
}

QString FiltraCodigoSerial(const QString &pacote)
{
    QString codigo;
    for (QChar c : pacote)
        if ((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('A') || c == QLatin1Char('B'))
            codigo += c;
    return codigo;
}

} // namespace classificacao
