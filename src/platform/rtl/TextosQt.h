#pragma once
// Qt's error texts (sockets, serial ports, network replies) are English; the operator reads
// Portuguese. One table turns the texts the stations can meet into Portuguese; an unknown
// text is kept as it is, so nothing the operator should read is lost.

#include <QString>

namespace rtl {

QString textoErroQt(const QString &texto);

} // namespace rtl
