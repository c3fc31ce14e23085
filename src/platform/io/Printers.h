// The printers of this machine as the stations see them, and raw output to printer ports.
//
// Every byte a station sends to a printer goes through sendToPort or sendRawJob: the port name
// is mapped by printerTarget (WindowsNames.h) to a file, a device or a CUPS queue; CUPS jobs
// are raw (no filter touches the bytes).
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <stdexcept>

namespace io {

// A printer that could not be reached or did not take the data; what() tells why (for logs;
// the stations show their own message).
class PrinterError : public std::runtime_error {
public:
    enum Stage { Open, Write, Close };
    explicit PrinterError(const QString &message, Stage stage = Open)
        : std::runtime_error(message.toStdString()), m_stage(stage) {}
    Stage stage() const { return m_stage; }

private:
    Stage m_stage;
};

// The default CUPS destination (the queue raw print jobs go to when a station names the
// Windows default printer); empty when there is none or CUPS does not answer.
QString defaultPrinter();

// Why CUPS lists no queue, in the operator's words (the scheduler is not running); empty when
// it answered. Asked when a named queue is not found.
QString cupsSchedulerProblem();

// The CUPS queues, in the order CUPS lists them.
QStringList printers();

// The first queue whose name contains `text`, ignoring letter case; empty when none does.
QString printerContaining(const QString &text);

// One raw job of `bytes` to a CUPS queue (empty: the default destination). A queue that is
// missing, stopped or not accepting jobs, or a job CUPS refuses, throws PrinterError.
void sendRawJob(const QString &queue, const QByteArray &bytes,
                const QString &title = QStringLiteral("Spooler Document Name"));

// How a port mapped to a file takes a write: a label replaces the file; a ticket printer's
// port accumulates, as the paper of a line printer does.
enum class FileWrite { Truncate, Append };

// Writes `bytes` to a printer port as the mapping says: a file, a device, or a raw CUPS job.
// A CUPS target goes to the queue of that name (any letter case); when none has it, to the
// first queue whose name contains it ("GENERIC" reaches "Zebra_Generic"). A blank port name is refused (PrinterError at Open),
// never taken for the default printer. Throws PrinterError.
void sendToPort(const QString &portName, const QByteArray &bytes, FileWrite fileWrite = FileWrite::Truncate);

} // namespace io
