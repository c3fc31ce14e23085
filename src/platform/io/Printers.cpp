/*
 * Lists the CUPS queues and sends raw bytes to a printer. sendToPort maps a port name to its
 * target: a file or device is written directly, while a CUPS target is first resolved to an
 * existing queue and then handed to sendRawJob, which creates a job, streams one document and
 * closes it. Failures leave as PrinterError, whose stage tells whether the printer was not
 * reached, broke off during the data or failed at the end.
 */
#include "Printers.h"

#include "WindowsNames.h"

#include "platform/rtl/TextosQt.h"

#include <QFile>
#include <cups/cups.h>

namespace io {

namespace {

// Owns one listing of the CUPS destinations and frees it on leaving scope. Copying is disabled
// because two owners would free the same list twice. Names and options found in the list point
// into it, so they must be copied or used while this object lives.
struct Dests {
    cups_dest_t *list = nullptr;
    int count = 0;
    Dests() { count = cupsGetDests2(CUPS_HTTP_DEFAULT, &list); }
    ~Dests() { cupsFreeDests(count, list); }
    Dests(const Dests &) = delete;
    Dests &operator=(const Dests &) = delete;
};

QString cupsMessage() { return QString::fromUtf8(cupsLastErrorString()); }

// A queue was not found: CUPS's own reason when it did not answer, else `semFila`.
[[noreturn]] void queueNotFound(const QString &semFila)
{
    const QString causa = cupsSchedulerProblem();
    throw PrinterError(causa.isEmpty() ? semFila : causa);
}

// The queue a CUPS target names: the default, the queue of that exact name, else the first
// whose name contains it.
QString resolveQueue(const QString &target)
{
    if (target.isEmpty()) {
        const QString def = defaultPrinter();
        if (def.isEmpty())
            queueNotFound(QStringLiteral("nenhuma impressora padrão no CUPS"));
        return def;
    }
    // The exact pass runs over the whole list before the partial one, so target "ZEBRA" reaches
    // the queue "Zebra" even when "Zebra_2" is listed earlier.
    const QStringList filas = printers();
    for (const QString &fila : filas)
        if (fila.compare(target, Qt::CaseInsensitive) == 0)
            return fila;
    const QString found = printerContaining(target);
    if (found.isEmpty())
        queueNotFound(QStringLiteral("nenhuma impressora do CUPS com \"%1\" no nome").arg(target));
    return found;
}

} // namespace

QString cupsSchedulerProblem()
{
    Dests d;
    if (d.count > 0)
        return QString();
    // Read right after the listing that failed: CUPS's own status of that request.
    const ipp_status_t status = cupsLastError();
    // A scheduler that answered with no queue ("No destinations added.") is not a fault of it.
    if (status == IPP_STATUS_ERROR_SERVICE_UNAVAILABLE)
        return QStringLiteral("o serviço de impressão (CUPS) não está em execução");
    return QString();
}

QString defaultPrinter()
{
    Dests d;
    QString name;
    // A null name asks CUPS for the default destination. The name is copied into a QString before
    // `d` frees the list.
    if (cups_dest_t *dest = cupsGetDest(nullptr, nullptr, d.count, d.list))
        name = QString::fromUtf8(dest->name);
    return name;
}

QStringList printers()
{
    Dests d;
    QStringList names;
    // An instance is a saved set of options for a queue and carries the same name; listing it
    // would repeat the queue.
    for (int i = 0; i < d.count; ++i)
        if (!d.list[i].instance)
            names << QString::fromUtf8(d.list[i].name);
    return names;
}

QString printerContaining(const QString &text)
{
    for (const QString &name : printers())
        if (name.contains(text, Qt::CaseInsensitive))
            return name;
    return QString();
}

void sendRawJob(const QString &queue, const QByteArray &bytes, const QString &title)
{
    const QString name = queue.isEmpty() ? defaultPrinter() : queue;
    if (name.isEmpty())
        queueNotFound(QStringLiteral("nenhuma impressora padrão no CUPS"));
    // `d` must stay alive while dest, state and accepting are in use: all three point into its
    // list.
    Dests d;
    const QByteArray name8 = name.toUtf8();
    cups_dest_t *dest = cupsGetDest(name8.constData(), nullptr, d.count, d.list);
    if (!dest)
        queueNotFound(QStringLiteral("impressora %1 não existe no CUPS").arg(name));
    // A stopped queue would hold the job and report success: refuse it here.
    const char *state = cupsGetOption("printer-state", dest->num_options, dest->options);
    const char *accepting = cupsGetOption("printer-is-accepting-jobs", dest->num_options, dest->options);
    // Both options are checked for null first; a queue that does not report them is let through,
    // and CUPS decides when the job is created.
    if ((state && qstrcmp(state, "5") == 0) || (accepting && qstricmp(accepting, "false") == 0))
        throw PrinterError(QStringLiteral("impressora %1 parada no CUPS").arg(name));

    const QByteArray title8 = title.toUtf8();
    // The job is created without options and has no data yet. From here on, a failure before the
    // document is finished must cancel it, or an incomplete job would stay in the queue.
    const int job = cupsCreateJob(CUPS_HTTP_DEFAULT, name8.constData(), title8.constData(), 0, nullptr);
    if (job <= 0)
        throw PrinterError(cupsMessage());
    if (cupsStartDocument(CUPS_HTTP_DEFAULT, name8.constData(), job, title8.constData(), CUPS_FORMAT_RAW, 1) !=
        HTTP_STATUS_CONTINUE) {
        // Read before the cancel, which is a CUPS request of its own and would replace the last
        // error.
        const QString err = cupsMessage();
        cupsCancelJob2(CUPS_HTTP_DEFAULT, name8.constData(), job, 0);
        throw PrinterError(err, PrinterError::Write);
    }
    // Empty data skips the write but still starts and finishes a document.
    if (!bytes.isEmpty() && cupsWriteRequestData(CUPS_HTTP_DEFAULT, bytes.constData(), size_t(bytes.size())) !=
                                HTTP_STATUS_CONTINUE) {
        const QString err = cupsMessage();
        // The document request is still open on this connection and has to be ended before the
        // cancel request can use it.
        cupsFinishDocument(CUPS_HTTP_DEFAULT, name8.constData());
        cupsCancelJob2(CUPS_HTTP_DEFAULT, name8.constData(), job, 0);
        throw PrinterError(err, PrinterError::Write);
    }
    if (cupsFinishDocument(CUPS_HTTP_DEFAULT, name8.constData()) != IPP_STATUS_OK)
        throw PrinterError(cupsMessage(), PrinterError::Close);
}

void sendToPort(const QString &portName, const QByteArray &bytes, FileWrite fileWrite)
{
    // No port chosen is not "the default printer": the label would come out somewhere else.
    if (portName.trimmed().isEmpty())
        throw PrinterError(QStringLiteral("nenhuma porta de impressora informada"));
    const PrinterTarget t = printerTarget(portName);
    if (t.kind == PrinterTarget::Cups) {
        sendRawJob(resolveQueue(t.target), bytes);
        return;
    }
    QFile f(t.target);
    // The file write mode matters only for a target mapped to a file; a device is just opened for
    // writing.
    QIODevice::OpenMode mode = QIODevice::WriteOnly;
    if (t.kind == PrinterTarget::File)
        mode |= fileWrite == FileWrite::Append ? QIODevice::Append : QIODevice::Truncate;
    if (!f.open(mode))
        throw PrinterError(QStringLiteral("%1: %2").arg(t.target, rtl::textoErroQt(f.errorString())));
    // QFile buffers what it is given, so flush is needed for a refused write to show here, at the
    // Write stage, and not at close.
    if (f.write(bytes) != bytes.size() || !f.flush())
        throw PrinterError(QStringLiteral("%1: %2").arg(t.target, rtl::textoErroQt(f.errorString())), PrinterError::Write);
    f.close();
    if (f.error() != QFileDevice::NoError)
        throw PrinterError(QStringLiteral("%1: %2").arg(t.target, rtl::textoErroQt(f.errorString())), PrinterError::Close);
}

} // namespace io
