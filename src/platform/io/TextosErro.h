// The error kinds of serial ports and sockets in the operator's Portuguese. The system's own
// texts (strerror, Qt) are English and open-ended; the kind is what the operator can act on,
// and the detail is added only when it has a Portuguese text as well.
#pragma once

#include <QAbstractSocket>
#include <QSerialPort>
#include <QString>

namespace io {

QString textoErro(QSerialPort::SerialPortError tipo, const QString &detalhe = QString());
QString textoErro(QAbstractSocket::SocketError tipo, const QString &detalhe = QString());

} // namespace io
