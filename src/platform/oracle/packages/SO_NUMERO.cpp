// DRAVO.SO_NUMERO(texto): the digits of a text, in order (tax numbers sent without their
// punctuation). NULL, or a text without any digit, gives NULL, as an empty string is in Oracle.

#include "platform/oracle/Package.h"

namespace oracle {

namespace {

QVariant soNumero(Session &, const PackageArgs &args)
{
    const QVariant v = args.value(0);
    if (v.isNull())
        return QVariant();
    QString digitos;
    for (const QChar c : v.toString()) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digitos += c;
    }
    return digitos.isEmpty() ? QVariant() : QVariant(digitos);
}

} // namespace

void registerSoNumero(PackageRegistry &r)
{
    r.add(FunctionDef{QStringLiteral("DRAVO.SO_NUMERO"), soNumero, 1, 1, false, false});
}

} // namespace oracle
