// Raw jobs to device and file paths (POSIX writes) and to CUPS raw queues.
#include "RawPrintJob.h"
#include "PortDevice.h"
#include "PortNames.h"
#include "Printers.h"

#include <cups/cups.h>

namespace platform::RawPrintJob {
namespace {

bool fail(QString* error, const QString& reason)
{
    if (error)
        *error = reason;
    return false;
}

// One Print-Job request with the bytes as its raw document, straight to the
// queue on the given connection (the helpers that look the queue up first
// open connections of their own, without a deadline).
bool sendOnConnection(http_t* http, const QString& queue, const QByteArray& bytes, const QString& jobName,
                      QString* error)
{
    const QByteArray name = queue.toUtf8();
    const QByteArray title = jobName.toUtf8();
    const QByteArray resource = "/printers/" + name;
    char uri[HTTP_MAX_URI];
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", ippPort(), "/printers/%s",
                     name.constData());
    ipp_t* request = ippNewRequest(IPP_OP_PRINT_JOB);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "job-name", nullptr, title.constData());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_MIMETYPE, "document-format", nullptr, CUPS_FORMAT_RAW);
    cups_option_t* options = nullptr;
    const int optionCount = cupsAddOption("raw", "true", 0, &options);
    cupsEncodeOptions2(request, optionCount, options, IPP_TAG_JOB);
    cupsFreeOptions(optionCount, options);
    bool sent = cupsSendRequest(http, request, resource.constData(), CUPS_LENGTH_VARIABLE) == HTTP_STATUS_CONTINUE &&
                cupsWriteRequestData(http, bytes.constData(), size_t(bytes.size())) == HTTP_STATUS_CONTINUE;
    ipp_t* response = sent ? cupsGetResponse(http, resource.constData()) : nullptr;
    sent = response && cupsLastError() <= IPP_STATUS_OK_CONFLICTING;
    ippDelete(response);
    ippDelete(request);
    if (!sent)
        return fail(error, queue + QStringLiteral(": ") + QString::fromUtf8(cupsLastErrorString()));
    return true;
}

}  // namespace

bool send(const QString& printerName, const QByteArray& bytes, const QString& jobName, QString* error)
{
    if (printerName.isEmpty())
        return fail(error, QStringLiteral("no printer named"));
    Printers::PrinterConfig config = Printers::config(printerName);
    if (!config.device.isEmpty())
        return writeToPath(config.device, bytes, error);
    if (!Printers::isInstalled(printerName))
        return fail(error, QStringLiteral("printer not installed: ") + printerName);
    return sendToQueue(printerName, bytes, jobName, error);
}

bool writeToPath(const QString& path, const QByteArray& bytes, QString* error)
{
    // Every device or file path is opened by the port layer, under its rule
    // of what may stand in for a port; its error names the device.
    PortDevice port;
    if (!port.open(path, false, true) || !port.write(bytes) || !port.close()) {
        const QString named = PortNames::isPortName(path) ? path + QStringLiteral(": ") : QString();
        return fail(error, named + port.errorString());
    }
    return true;
}

bool sendToQueue(const QString& queue, const QByteArray& bytes, const QString& jobName, QString* error)
{
    // A connection of our own, with a deadline on every exchange: a scheduler
    // that accepts the connection but does not take the job fails it instead
    // of holding the program (the default connection waits without end).
    // The scheduler answers a job once it has started the queue's filters,
    // which takes longer than a device takes bytes.
    constexpr int kQueueDeadlineMs = 10000;
    http_t* http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, kQueueDeadlineMs,
                                nullptr);
    if (!http)
        return fail(error, queue + QStringLiteral(": ") + QString::fromUtf8(cupsLastErrorString()));
    httpSetTimeout(http, kQueueDeadlineMs / 1000.0, [](http_t*, void*) { return 0; }, nullptr);
    const bool sent = sendOnConnection(http, queue, bytes, jobName, error);
    httpClose(http);
    return sent;
}

}  // namespace platform::RawPrintJob
