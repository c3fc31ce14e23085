/*
 * Opens and watches a serial port and cuts its incoming bytes into packets. SerialPort wraps a
 * QSerialPort and passes on what it reads through dataReceived; DataPacket, once setPort has
 * connected it, collects those bytes, frames them by start and stop strings and queues the
 * results, which deliver hands out one at a time from the event loop. Port settings are stored in
 * an ini section named after the object. A failure to open throws PortError, while a fault on an
 * open port closes it and is announced by signals.
 */
#include "SerialPort.h"

#include "IniFile.h"
#include "TextosErro.h"
#include "WindowsNames.h"

#include <QDir>
#include <QFile>
#include <QLoggingCategory>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcSerial, "dravo.io.serial")

namespace io {

namespace {

// Key names shared by storeSettings and loadSettings. Renaming one makes the value in existing
// files go unread, and the setting then keeps its current value.
const QString kPort = QStringLiteral("Port");
const QString kBaud = QStringLiteral("BaudRate");
const QString kStop = QStringLiteral("StopBits");
const QString kData = QStringLiteral("DataBits");
const QString kParity = QStringLiteral("Parity");
const QString kFlow = QStringLiteral("FlowControl");

QSerialPort::Parity qtParity(Parity p)
{
    switch (p) {
    case Parity::None: return QSerialPort::NoParity;
    case Parity::Odd: return QSerialPort::OddParity;
    case Parity::Even: return QSerialPort::EvenParity;
    case Parity::Mark: return QSerialPort::MarkParity;
    case Parity::Space: return QSerialPort::SpaceParity;
    }
    return QSerialPort::NoParity;
}

QSerialPort::StopBits qtStop(StopBits s)
{
    switch (s) {
    case StopBits::One: return QSerialPort::OneStop;
    case StopBits::OneAndHalf: return QSerialPort::OneAndHalfStop;
    case StopBits::Two: return QSerialPort::TwoStop;
    }
    return QSerialPort::OneStop;
}

QSerialPort::FlowControl qtFlow(FlowControl f)
{
    switch (f) {
    case FlowControl::Hardware: return QSerialPort::HardwareControl;
    case FlowControl::Software: return QSerialPort::SoftwareControl;
    case FlowControl::None: return QSerialPort::NoFlowControl;
    }
    return QSerialPort::NoFlowControl;
}

// Reads a setting by turning each candidate into text with the same function that writes it, so
// both directions stay in step. " even " matches Even, as blanks and letter case are ignored.
// Unknown or empty text returns false and leaves `out` untouched.
template <class E>
bool fromText(const QString &text, E &out, std::initializer_list<E> values, QString (*toText)(E))
{
    for (E v : values)
        if (toText(v).compare(text.trimmed(), Qt::CaseInsensitive) == 0) {
            out = v;
            return true;
        }
    return false;
}

} // namespace

// This text is stored in the ini file as well as shown in a refusal, so a changed spelling would
// no longer match the values already stored. The same holds for parityText and flowControlText.
QString stopBitsText(StopBits v)
{
    switch (v) {
    case StopBits::One: return QStringLiteral("1");
    case StopBits::OneAndHalf: return QStringLiteral("1.5");
    case StopBits::Two: return QStringLiteral("2");
    }
    return QString();
}

QString parityText(Parity v)
{
    switch (v) {
    case Parity::None: return QStringLiteral("None");
    case Parity::Odd: return QStringLiteral("Odd");
    case Parity::Even: return QStringLiteral("Even");
    case Parity::Mark: return QStringLiteral("Mark");
    case Parity::Space: return QStringLiteral("Space");
    }
    return QString();
}

QString flowControlText(FlowControl v)
{
    switch (v) {
    case FlowControl::Hardware: return QStringLiteral("Hardware");
    case FlowControl::Software: return QStringLiteral("Software");
    case FlowControl::None: return QStringLiteral("None");
    }
    return QString();
}

// Wording for people only: storeSettings and loadSettings use parityText, so a caption can change
// without affecting stored files.
QString parityCaption(Parity v)
{
    switch (v) {
    case Parity::None: return QStringLiteral("Nenhuma");
    case Parity::Odd: return QStringLiteral("Ímpar");
    case Parity::Even: return QStringLiteral("Par");
    case Parity::Mark: return QStringLiteral("Marca");
    case Parity::Space: return QStringLiteral("Espaço");
    }
    return QString();
}

QString flowControlCaption(FlowControl v)
{
    switch (v) {
    case FlowControl::Hardware: return QStringLiteral("Hardware (RTS/CTS)");
    case FlowControl::Software: return QStringLiteral("Software (XON/XOFF)");
    case FlowControl::None: return QStringLiteral("Nenhum");
    }
    return QString();
}

QString tituloAdvertencia() { return QStringLiteral(".:: Advertência ::."); }

SerialPort::SerialPort(const QString &componentName, QObject *parent)
    : QObject(parent), m_port(new QSerialPort(this))
{
    // The object name is also the ini section that the settings are stored under and loaded from.
    setObjectName(componentName);
    connect(m_port, &QSerialPort::readyRead, this, [this] { Q_EMIT dataReceived(m_port->readAll()); });
    connect(m_port, &QSerialPort::errorOccurred, this, &SerialPort::onError);
}

SerialPort::~SerialPort() = default;

QString SerialPort::deviceName() const { return serialDevice(settings.port); }

bool SerialPort::isOpen() const { return m_port->isOpen(); }

void SerialPort::open()
{
    // Sent before the settings are read, so a directly connected slot can still change them for
    // this opening.
    Q_EMIT aboutToOpen();
    if (m_port->isOpen())
        m_port->close();
    const QString device = deviceName();
    m_port->setPortName(device);
    // Open with settings every tty takes, then apply the wanted ones one at a time, so that
    // the one the driver refuses can be named.
    m_port->setBaudRate(QSerialPort::Baud9600);
    m_port->setDataBits(QSerialPort::Data8);
    m_port->setParity(QSerialPort::NoParity);
    m_port->setStopBits(QSerialPort::OneStop);
    m_port->setFlowControl(QSerialPort::NoFlowControl);
    if (!m_port->open(QIODevice::ReadWrite)) {
        // The message is built before clearError, which resets the error text it quotes.
        const QString message = QStringLiteral("Não foi possível abrir a porta de comunicação \"%1\" (%2): %3")
                                    .arg(settings.port, device, textoErro(m_port->error(), m_port->errorString()));
        m_port->clearError();
        throw PortError(message, false);
    }
    // Gives up on a port that did open: builds the message, closes the port and throws, so
    // execution never returns to the checks below. The flag passed to PortError is true here and
    // false when the port could not be opened at all. The closed signal is not sent, as opened was
    // not sent either.
    auto refuse = [&](const QString &setting, const QString &value) {
        const QString message =
            QStringLiteral("A porta de comunicação \"%1\" (%2) não aceita %3 %4. A porta não foi aberta; "
                           "corrija a parametrização do periférico.")
                .arg(settings.port, device, setting, value);
        m_port->close();
        m_port->clearError();
        throw PortError(message, true);
    };
    if (!m_port->setBaudRate(settings.baudRate))
        refuse(QStringLiteral("a velocidade"), QString::number(settings.baudRate));
    // The range is tested before the cast, so a number such as 9, which has no DataBits value, is
    // refused without reaching QSerialPort.
    if (settings.dataBits < 5 || settings.dataBits > 8 ||
        !m_port->setDataBits(static_cast<QSerialPort::DataBits>(settings.dataBits)))
        refuse(QStringLiteral("bits de dados"), QString::number(settings.dataBits));
    // termios has no one and a half stop bits; QSerialPort would quietly use one.
    if (settings.stopBits == StopBits::OneAndHalf || !m_port->setStopBits(qtStop(settings.stopBits)))
        refuse(QStringLiteral("bits de parada"), stopBitsText(settings.stopBits));
    if (!m_port->setParity(qtParity(settings.parity)))
        refuse(QStringLiteral("a paridade"), parityText(settings.parity));
    if (!m_port->setFlowControl(qtFlow(settings.flowControl)))
        refuse(QStringLiteral("o controle de fluxo"), flowControlText(settings.flowControl));
    // Reached only when each setting was accepted, so listeners can start talking to the device at
    // once.
    Q_EMIT opened();
}

void SerialPort::close()
{
    // Closing a closed port does nothing, so closed is sent once per closing.
    if (!m_port->isOpen())
        return;
    m_port->close();
    Q_EMIT closed();
}

void SerialPort::clearBuffers()
{
    // Does nothing on a closed port, where clear would raise an error. Output not yet sent is
    // thrown away too; use clearInput to keep it.
    if (m_port->isOpen()) {
        m_port->clear(QSerialPort::AllDirections);
        m_port->readAll();
    }
}

void SerialPort::clearInput()
{
    // Drops received bytes only; a command still waiting to be sent goes out.
    if (m_port->isOpen()) {
        m_port->clear(QSerialPort::Input);
        m_port->readAll();
    }
}

void SerialPort::readPending()
{
    // A wait of 0 ms polls without blocking. Bytes that have arrived raise readyRead during the
    // call, so dataReceived can fire before readPending returns.
    if (m_port->isOpen() && !m_port->waitForReadyRead(0))
        m_port->clearError(); // nothing there: a time-out, no fault
}

// Returns the number of bytes accepted, not yet sent: QSerialPort transmits them later. A closed
// port gives -1.
qint64 SerialPort::write(const QByteArray &data) { return m_port->isOpen() ? m_port->write(data) : -1; }

void SerialPort::onError(QSerialPort::SerialPortError error)
{
    // The time-outs of readPending and the settings refused in open also arrive here. Only a read
    // error or a lost device, such as an unplugged adapter, ends the connection.
    if (error != QSerialPort::ReadError && error != QSerialPort::ResourceError)
        return;
    if (!m_port->isOpen())
        return; // already closed and reported
    // Taken before close and clearError, which would lose the reason.
    const QString why = textoErro(error, m_port->errorString());
    // Closed before the signals go out, so slots already find isOpen false and may open the port
    // again, and a further error from the same fault stops at the check above.
    m_port->close();
    m_port->clearError();
    const QString message =
        QStringLiteral("A comunicação com a porta \"%1\" foi interrompida (%2). A porta foi fechada.").arg(settings.port, why);
    qCWarning(lcSerial) << message;
    Q_EMIT closed();
    Q_EMIT connectionLost(message);
}

bool SerialPort::storeSettings(const QString &iniPath) const
{
    // The existing file is read first, so its other sections and lines survive the save.
    IniFile ini(iniPath);
    const QString s = objectName();
    ini.setValue(s, kPort, settings.port);
    ini.setValue(s, kBaud, QString::number(settings.baudRate));
    ini.setValue(s, kStop, stopBitsText(settings.stopBits));
    ini.setValue(s, kData, QString::number(settings.dataBits));
    ini.setValue(s, kParity, parityText(settings.parity));
    ini.setValue(s, kFlow, flowControlText(settings.flowControl));
    return ini.save();
}

bool SerialPort::loadSettings(const QString &iniPath)
{
    const IniFile ini(iniPath);
    const QString s = objectName();
    if (!ini.hasSection(s))
        return false;
    // From here on, each missing or unusable value leaves its setting as it was. The result tells
    // only that the section exists, not that its values were accepted.
    if (const QString port = ini.value(s, kPort); !port.isEmpty())
        settings.port = port;
    bool ok = false;
    if (const int baud = ini.value(s, kBaud).toInt(&ok); ok && baud > 0)
        settings.baudRate = baud;
    // toInt gives 0 and ok false for text such as "abc"; "9" parses but is out of range. Either
    // way the current data bits stay.
    if (const int bits = ini.value(s, kData).toInt(&ok); ok && bits >= 5 && bits <= 8)
        settings.dataBits = bits;
    fromText(ini.value(s, kStop), settings.stopBits, {StopBits::One, StopBits::OneAndHalf, StopBits::Two}, stopBitsText);
    fromText(ini.value(s, kParity), settings.parity,
             {Parity::None, Parity::Odd, Parity::Even, Parity::Mark, Parity::Space}, parityText);
    fromText(ini.value(s, kFlow), settings.flowControl,
             {FlowControl::Hardware, FlowControl::Software, FlowControl::None}, flowControlText);
    return true;
}

// ---- DataPacket -------------------------------------------------------------------------------

DataPacket::DataPacket(QObject *parent) : QObject(parent) {}

void DataPacket::setPort(SerialPort *port)
{
    // Only the connection made here is cut, so other listeners of the old port are unaffected. A
    // null port just detaches.
    if (m_connection)
        disconnect(m_connection);
    m_port = port;
    // Bytes and packets of the previous port must not be joined to or delivered among those of the
    // new one.
    resetBuffer();
    if (port)
        m_connection = connect(port, &SerialPort::dataReceived, this, &DataPacket::feed);
}

void DataPacket::resetBuffer()
{
    // Drops the queued packets silently, unlike dropPending, which reports each one as superseded.
    m_buffer.clear();
    m_pending.clear();
}

void DataPacket::dropPending()
{
    m_buffer.clear();
    // Each packet leaves the queue before its signal is sent, so a slot that calls back in does
    // not meet it again.
    while (!m_pending.isEmpty())
        Q_EMIT superseded(m_pending.dequeue());
}

void DataPacket::scheduleDelivery()
{
    // Keeps at most one deliver call waiting in the event loop. During a delivery nothing is
    // scheduled; the end of that delivery does it.
    if (m_scheduled || m_delivering || m_pending.isEmpty())
        return;
    m_scheduled = true;
    // Queued, so feed returns to the port before a slot starts on the packet, which may take long
    // or run its own event loop.
    QMetaObject::invokeMethod(this, &DataPacket::deliver, Qt::QueuedConnection);
}

void DataPacket::deliver()
{
    m_scheduled = false;
    // Called again from a nested event loop of the packet being handled: the next one waits.
    if (m_delivering || m_pending.isEmpty())
        return;
    m_delivering = true;
    // A slot may delete this object while handling the packet; the guarded pointer then turns null
    // and the clean-up leaves the members alone.
    const QPointer<DataPacket> self(this);
    // Runs when deliver ends, also if a slot throws. Without it m_delivering would stay true and
    // no later packet would be delivered. It then schedules the next packet, so each one gets its
    // own turn of the event loop.
    struct Fim {
        const QPointer<DataPacket> &self;
        ~Fim()
        {
            if (self) {
                self->m_delivering = false;
                self->scheduleDelivery();
            }
        }
    } fim{self};
    Q_EMIT packet(m_pending.dequeue());
}

void DataPacket::feed(const QByteArray &data)
{
    // Latin-1 turns each byte into exactly one character, so nothing is lost and buffer sizes
    // count bytes.
    m_buffer += QString::fromLatin1(data);
    // One chunk may hold several packets or only part of one: the loop frames what is complete and
    // leaves the rest for the next call.
    for (;;) {
        qsizetype begin = 0;
        if (!startString.isEmpty()) {
            begin = m_buffer.indexOf(startString);
            if (begin < 0) {
                // Keep only what could be the beginning of a start string.
                const qsizetype keep = qMin<qsizetype>(m_buffer.size(), startString.size() - 1);
                // With start string "ABC" and buffer "xxAB", keep is 2: "xx" is discarded and "AB"
                // waits, as the next chunk may bring "C".
                if (m_buffer.size() > keep) {
                    Q_EMIT discarded(m_buffer.left(m_buffer.size() - keep));
                    m_buffer = m_buffer.right(keep);
                }
                break;
            }
            if (begin > 0) {
                Q_EMIT discarded(m_buffer.left(begin));
                m_buffer.remove(0, begin);
            }
        }
        // Without a stop string, whatever has arrived past the start string is one packet; a bare
        // start string waits for more.
        if (stopString.isEmpty()) {
            if (m_buffer.size() <= startString.size())
                break;
            QString str = m_buffer;
            m_buffer.clear();
            m_pending.enqueue(includeStrings ? str : str.mid(startString.size()));
            break;
        }
        // The search starts behind the start string, so the two strings may be equal without the
        // opening one being taken for the end.
        const qsizetype end = m_buffer.indexOf(stopString, startString.size());
        if (end < 0) {
            // The limit applies only while the stop string is missing, so a complete packet longer
            // than it is still framed.
            if (m_buffer.size() > maxBufferSize) {
                Q_EMIT discarded(m_buffer);
                m_buffer.clear();
            }
            break;
        }
        // With "<" and ">" as strings and "<12>x" in the buffer, end is 3 and total 4: the packet
        // is "12", or "<12>" with includeStrings, and "x" remains for the next round.
        const qsizetype total = end + stopString.size();
        const QString str = includeStrings ? m_buffer.left(total)
                                           : m_buffer.mid(startString.size(), end - startString.size());
        m_buffer.remove(0, total);
        m_pending.enqueue(str);
    }
    // Three packets framed at once leave only the third in the queue; if a packet is being handled
    // at that moment, all three are superseded.
    if (latestOnly) {
        // Framed while a packet is being handled: the station could not take it.
        while (m_pending.size() > (m_delivering ? 0 : 1))
            Q_EMIT superseded(m_pending.dequeue());
    }
    scheduleDelivery();
}

// ---- shared routines ------------------------------------------------------------------------

bool portExists(const QString &portName)
{
    // "Without sharing": QSerialPort takes the port exclusively (lock file and TIOCEXCL), so a
    // port another QSerialPort holds, here or in the other station, counts as unavailable.
    QSerialPort probe(serialDevice(portName));
    const bool ok = probe.open(QIODevice::ReadWrite);
    probe.close();
    return ok;
}

bool isSerialDevice(const QString &portName)
{
    // Answers false only when the path is known to be something other than a terminal, so true
    // does not mean that the port can be opened.
    const QByteArray path = QFile::encodeName(serialDevice(portName));
    struct stat st{};
    if (::stat(path.constData(), &st) != 0)
        return true; // missing: nothing to tell about its kind
    if (!S_ISCHR(st.st_mode))
        return false;
    // A character device that is no terminal (a null device, a printer) is no serial port.
    const int fd = ::open(path.constData(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
    // O_NONBLOCK keeps the open above from waiting for a carrier signal, and O_NOCTTY keeps the
    // port from becoming the controlling terminal of the process.
    if (fd < 0)
        return true; // busy or not ours: told as such by the caller
    const bool tty = ::isatty(fd) == 1;
    ::close(fd);
    return tty;
}

QString serialSettingsFolder()
{
    return privateTempFolder(QStringLiteral("TALVOREN"), QStringLiteral("as configurações das portas seriais"));
}

} // namespace io
