// Jobs to CUPS queues: one Print-Job request with the document, on a
// connection of its own with a deadline (CupsConnection).
#include "CupsConnection.h"
#include "PrintScheduler.h"
#include "RawPrintJob.h"

#include <cmath>
#include <cups/cups.h>

namespace platform::RawPrintJob {
namespace {

// How long a job may take from the connect to the scheduler's answer: it
// answers once it has started the queue's filters, which takes longer than
// a device takes bytes.
constexpr std::chrono::milliseconds kQueueDeadline{10000};

// The job's attributes as options: raw bytes pass the queue's filters
// untouched; a drawn document names the paper it was laid out on, so that
// the queue does not scale it to a paper of its own.
int jobOptions(const char* format, const QSizeF& paperMm, cups_option_t** options)
{
    int count = 0;
    if (qstrcmp(format, CUPS_FORMAT_RAW) == 0)
        count = cupsAddOption("raw", "true", count, options);
    if (paperMm.isValid()) {
        pwg_media_t* media =
            pwgMediaForSize(int(std::lround(paperMm.width() * 100)), int(std::lround(paperMm.height() * 100)));
        if (media)
            count = cupsAddOption("media", media->pwg, count, options);
    }
    return count;
}

IppMessage printJobRequest(const QString& queue, const QString& jobName, const char* format, const QSizeF& paperMm)
{
    char uri[HTTP_MAX_URI];
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", ippPort(), "/printers/%s",
                     queue.toUtf8().constData());
    IppMessage request(ippNewRequest(IPP_OP_PRINT_JOB));
    ippAddString(request.get(), IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
    ippAddString(request.get(), IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    ippAddString(request.get(), IPP_TAG_OPERATION, IPP_TAG_NAME, "job-name", nullptr, jobName.toUtf8().constData());
    ippAddString(request.get(), IPP_TAG_OPERATION, IPP_TAG_MIMETYPE, "document-format", nullptr, format);
    cups_option_t* options = nullptr;
    const int optionCount = jobOptions(format, paperMm, &options);
    cupsEncodeOptions2(request.get(), optionCount, options, IPP_TAG_JOB);
    cupsFreeOptions(optionCount, options);
    return request;
}

// Why the scheduler refused the job: its status message, else its status.
QString refusalOf(const IppMessage& response)
{
    if (!response)
        return QStringLiteral("the job was refused");
    ipp_attribute_t* message = ippFindAttribute(response.get(), "status-message", IPP_TAG_TEXT);
    return QString::fromUtf8(message ? ippGetString(message, 0, nullptr) : ippErrorString(ippGetStatusCode(response.get())));
}

// A job that gets no answer makes the scheduler silent for the printer
// look-up too, so the prints after it do not each wait for it.
bool sendJob(const QString& queue, const QByteArray& document, const QString& jobName, const char* format,
             const QSizeF& paperMm, QString* error)
{
    CupsConnection scheduler(kQueueDeadline);
    const IppMessage response = scheduler.exchange(printJobRequest(queue, jobName, format, paperMm),
                                                   "/printers/" + queue.toUtf8(), document);
    QString failure;
    if (!scheduler.answered()) {
        PrintScheduler::noteNoAnswer(scheduler.failure());
        failure = scheduler.failure();
    } else if (!response || ippGetStatusCode(response.get()) > IPP_STATUS_OK_CONFLICTING) {
        failure = refusalOf(response);
    }
    if (failure.isEmpty())
        return true;
    if (error)
        *error = queue + QStringLiteral(": ") + failure;
    return false;
}

}  // namespace

bool sendToQueue(const QString& queue, const QByteArray& bytes, const QString& jobName, QString* error)
{
    return sendJob(queue, bytes, jobName, CUPS_FORMAT_RAW, QSizeF(), error);
}

bool sendPdfToQueue(const QString& queue, const QByteArray& pdf, const QString& jobName, const QSizeF& paperMm,
                    QString* error)
{
    return sendJob(queue, pdf, jobName, CUPS_FORMAT_PDF, paperMm, error);
}

}  // namespace platform::RawPrintJob
