// The serial port of a scale or a reader: QSerialPort under the Windows port name, with the
// settings kept as values (so settings this machine's driver refuses can still be stored and
// compared), stored in and loaded from an ini file under the component's name, and a
// packet framer (DataPacket) that cuts the byte stream at start and stop strings.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QQueue>
#include <QSerialPort>
#include <QString>
#include <stdexcept>

#include "WindowsNames.h" // FolderError

namespace io {

enum class StopBits { One, OneAndHalf, Two };
enum class Parity { None, Odd, Even, Mark, Space };
enum class FlowControl { Hardware, Software, None };

// The ini text forms shared by both libraries: BaudRate "9600"; StopBits "1", "1.5", "2";
// DataBits "5".."8"; Parity "None", "Odd", "Even", "Mark", "Space"; FlowControl
// "Hardware", "Software", "None".
QString stopBitsText(StopBits v);
QString parityText(Parity v);
QString flowControlText(FlowControl v);
// What the port set-up dialogs show the operator for the same choices.
QString parityCaption(Parity v);
QString flowControlCaption(FlowControl v);

struct SerialSettings {
    QString port = QStringLiteral("COM1"); // Windows name; the device comes from the mapping
    int baudRate = 9600;
    int dataBits = 8;
    StopBits stopBits = StopBits::One;
    Parity parity = Parity::None;
    FlowControl flowControl = FlowControl::None;
    bool operator==(const SerialSettings &) const = default;
};

// Opening failed. `unsupportedSetting` is set when the driver refused one of the settings
// (the message then names the port and the setting).
class PortError : public std::runtime_error {
public:
    PortError(const QString &message, bool unsupportedSetting)
        : std::runtime_error(message.toStdString()), m_unsupported(unsupportedSetting) {}
    QString message() const { return QString::fromStdString(what()); }
    bool unsupportedSetting() const { return m_unsupported; }

private:
    bool m_unsupported;
};

// Title of the stations' warnings.
QString tituloAdvertencia();

class SerialPort : public QObject {
    Q_OBJECT
public:
    // `componentName` names the ini section of the settings ("ComPort", "ComPortLeitor").
    explicit SerialPort(const QString &componentName, QObject *parent = nullptr);
    ~SerialPort() override;

    SerialSettings settings;

    QString deviceName() const; // mapped device of settings.port
    bool isOpen() const;

    // Opens the port with `settings` (aboutToOpen first, opened after). Throws PortError; the
    // port is left closed then.
    void open();
    void close();
    void clearBuffers();
    // Drops what was received and not read yet; what is being written still goes out.
    void clearInput();
    // Reads at once what the device holds, delivered as dataReceived as usual.
    void readPending();
    qint64 write(const QByteArray &data);

    // Stores the settings in section objectName() of the ini file / loads them from it. Loading
    // keeps the current value of every key the file lacks; returns false when the file has no
    // section for this port.
    bool storeSettings(const QString &iniPath) const;
    bool loadSettings(const QString &iniPath);

Q_SIGNALS:
    void aboutToOpen();
    void opened();
    void closed();
    void dataReceived(const QByteArray &data);
    // The port reported a read error (its peer vanished): it has been closed. Emitted once per
    // loss, with the text the caller shows the operator.
    void connectionLost(const QString &message);

private:
    void onError(QSerialPort::SerialPortError error);
    QSerialPort *m_port;
};

// Frames the bytes of a port into packets: a packet starts at `startString` (anything before
// it is discarded; empty: at once) and ends with `stopString` (empty: each arrival is a
// packet). Bytes are characters 0-255. With `includeStrings` the packet carries both strings.
// Buffered text beyond `maxBufferSize` characters without a complete packet is discarded.
//
// Packets are delivered from the event loop, one at a time and in the order they arrived.
// The handler of a packet may wait on the operator or the network (a nested event loop):
// meanwhile the port keeps being read and framed, the next packet is held, and it is
// delivered as soon as that handler returns. So no packet waits for the next bytes to arrive,
// and none is handled inside the handling of another.
//
// With `latestOnly` (a scale: a reading is only worth its newest frame) nothing is held for
// later: packets framed while a handler runs are superseded, and of several framed at once
// only the newest is delivered.
class DataPacket : public QObject {
    Q_OBJECT
public:
    explicit DataPacket(QObject *parent = nullptr);

    QString startString;
    QString stopString;
    bool includeStrings = false;
    int maxBufferSize = 512;
    bool latestOnly = false;

    void setPort(SerialPort *port);
    SerialPort *port() const { return m_port; }
    void feed(const QByteArray &data);
    // Drops the partial text and the packets not yet delivered.
    void resetBuffer();
    // The same, each complete packet not yet delivered emitted as superseded first.
    void dropPending();
    // Packets framed and waiting for delivery.
    qsizetype pendingPackets() const { return m_pending.size(); }

Q_SIGNALS:
    void packet(const QString &str);
    void discarded(const QString &str);
    // A complete packet that is not delivered (latestOnly, dropPending).
    void superseded(const QString &str);

private:
    void deliver();
    void scheduleDelivery();
    QPointer<SerialPort> m_port;
    QMetaObject::Connection m_connection;
    QString m_buffer;
    QQueue<QString> m_pending;
    bool m_delivering = false;
    bool m_scheduled = false;
};

// Whether the port can be opened for reading and writing by this process alone right now
// (the device exists and no one holds it). Nothing is configured.
bool portExists(const QString &portName);

// False when the port's device exists and is something else than a serial port (a file, a
// folder, a device that is no terminal); true otherwise, a missing device included.
bool isSerialDevice(const QString &portName);

// The folder both stations keep their serial settings ("PORT.INI") in: "TALVOREN" under the
// temporary folder, as privateTempFolder makes it. Ends with '/'.
QString serialSettingsFolder();

} // namespace io
