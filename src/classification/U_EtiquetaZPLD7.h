#pragma once
// Unit U_EtiquetaZPLD7: the classification library's printing of new (ZPL) label layouts, on
// its own connection. The layout checks, the parameter check and the placeholders are the
// label unit's; what differs is the resolution lookup, the binding, one stamp per call and the
// progress gauge.

#include "labels/U_ParametrosEtiqueta.h"

#include <QString>

class QProgressBar;
namespace db {
class Query;
}

namespace classificacao {

// Prints every row of new layout `idLayout` (its query, or `sqlFixa` when not empty) as one
// label on `porta`. The resolution is the workstation's setting ("1" when it has no row).
// The layout's use is stamped once, also after a failure past the layout checks; the gauge
// (may be null) counts the rows and ends hidden. Failures throw.
bool ImprimirEtiquetaZPL(const TParametrosEtiquetaList &lista, const QString &porta, const QString &sqlFixa,
                         double idLayout, QProgressBar *gauge, int *enviadas = nullptr);
// `enviadas`, when given, receives the number of labels sent (also when a later one failed); a
// row that fills to a blank text is not sent and not counted.
// The same, with the parameters (names, types and values) of `consulta`.
bool ImprimirEtiquetaZPLQuery(QProgressBar *gauge, db::Query &consulta, const QString &porta, double idLayout,
                              const QString &sqlFixa, int *enviadas = nullptr);
// One label in UTF-8 and a line break to a port: "TSPRN" the default printer, any other name
// (GENERIC too) through the port mapping. A blank text is not sent (false). Failures throw the
// port message.
bool EnviarEtiquetaPorta(const QString &texto, const QString &porta);
// The workstation name the resolution is read for: ClientName unless it is blank, too long
// for the 16-character buffer, "Console", "MS Sans Serif" or shorter than 4; else the
// computer name. Upper case.
QString NomeEstacaoEtiqueta();

} // namespace classificacao
