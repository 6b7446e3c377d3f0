// Jobs to CUPS queues: a job made (Create-Job), then its document sent
// (Send-Document), both on one connection with the job's deadline
// (CupsConnection). The job's number lets the scheduler be asked about a
// document whose answer did not come in time (CupsJob).
#include "CupsConnection.h"
#include "CupsJob.h"
#include "PrintScheduler.h"
#include "RawPrintJob.h"

#include <cmath>
#include <cups/cups.h>

namespace platform::RawPrintJob {
namespace {

// The job's deadline runs from the connect to the scheduler's answer to its
// document: it answers once it has started the queue's filters, which takes
// longer than a device takes bytes. After kAnswerLook without that answer
// the scheduler is asked whether it has the document: one that has it and
// is slow to say so costs this wait, not the job's whole deadline.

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

IppMessage createJobRequest(const QString& queue, const QString& jobName, const char* format, const QSizeF& paperMm)
{
    IppMessage request = queueRequest(IPP_OP_CREATE_JOB, queue);
    ippAddString(request.get(), IPP_TAG_OPERATION, IPP_TAG_NAME, "job-name", nullptr, jobName.toUtf8().constData());
    cups_option_t* options = nullptr;
    const int optionCount = jobOptions(format, paperMm, &options);
    cupsEncodeOptions2(request.get(), optionCount, options, IPP_TAG_JOB);
    cupsFreeOptions(optionCount, options);
    return request;
}

IppMessage sendDocumentRequest(const QString& queue, int jobId, const char* format)
{
    IppMessage request = queueRequest(IPP_OP_SEND_DOCUMENT, queue);
    ippAddInteger(request.get(), IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", jobId);
    ippAddString(request.get(), IPP_TAG_OPERATION, IPP_TAG_MIMETYPE, "document-format", nullptr, format);
    ippAddBoolean(request.get(), IPP_TAG_OPERATION, "last-document", 1);
    return request;
}

bool accepted(const IppMessage& response)
{
    return response && ippGetStatusCode(response.get()) <= IPP_STATUS_OK_CONFLICTING;
}

// The job's number in the scheduler's answer to Create-Job; 0 without one.
int jobIdOf(const IppMessage& response)
{
    ipp_attribute_t* id = accepted(response) ? ippFindAttribute(response.get(), "job-id", IPP_TAG_INTEGER) : nullptr;
    return id ? ippGetInteger(id, 0) : 0;
}

// Why the scheduler refused the job: its status message, else its status.
QString refusalOf(const IppMessage& response)
{
    if (!response)
        return QStringLiteral("the job was refused");
    ipp_attribute_t* message = ippFindAttribute(response.get(), "status-message", IPP_TAG_TEXT);
    return QString::fromUtf8(message ? ippGetString(message, 0, nullptr) : ippErrorString(ippGetStatusCode(response.get())));
}

bool fail(QString* error, const QString& queue, const QString& failure)
{
    if (error)
        *error = queue + QStringLiteral(": ") + failure;
    return false;
}

// A job the scheduler has whole is on its way to paper: taken, whatever
// became of the answer.
bool takenWithoutAnswer(const QString& queue, int jobId)
{
    PrintScheduler::log(QStringLiteral("印表機排程服務未即時回覆, 經查已收下列印工作, 視為已印出: %1 工作%2")
                            .arg(CupsConnection::server() + QStringLiteral(": ") + queue)
                            .arg(jobId));
    return true;
}

// A job that gets no answer makes the scheduler silent for the printer
// look-up too, so the prints after it do not each wait for it. A document
// without an answer is asked about: taken when the scheduler has it whole;
// a job still waiting for it is cancelled and counts as refused, so that it
// prints once, when it is sent again.
bool sendJob(const QString& queue, const QByteArray& document, const QString& jobName, const char* format,
             const QSizeF& paperMm, QString* error)
{
    CupsConnection scheduler(kQueueDeadline);
    const QByteArray resource = queueResource(queue);
    const IppMessage created = scheduler.exchange(createJobRequest(queue, jobName, format, paperMm), resource);
    if (!scheduler.answered()) {
        PrintScheduler::noteNoAnswer(scheduler.failure());
        return fail(error, queue, scheduler.failure());
    }
    const int jobId = jobIdOf(created);
    if (jobId <= 0)
        return fail(error, queue, refusalOf(created));
    IppMessage response;
    if (scheduler.post(sendDocumentRequest(queue, jobId, format), resource, document)) {
        if (!scheduler.answerArrives(kAnswerLook) &&
            CupsJob::ask(queue, jobId, std::min(PrintScheduler::kLookupDeadline, scheduler.remaining()),
                         CupsJob::IfIncoming::Wait) == CupsJob::Fate::Taken)
            return takenWithoutAnswer(queue, jobId);
        response = scheduler.answer(resource);
        if (accepted(response))
            return true;
    }
    const QString failure = scheduler.answered() ? refusalOf(response) : scheduler.failure();
    if (!scheduler.answered())
        PrintScheduler::noteNoAnswer(failure);
    QString fate;
    switch (CupsJob::ask(queue, jobId, PrintScheduler::kLookupDeadline, CupsJob::IfIncoming::Cancel, &fate)) {
    case CupsJob::Fate::Taken:
        return takenWithoutAnswer(queue, jobId);
    case CupsJob::Fate::NotTaken:
        return fail(error, queue, failure + QStringLiteral("; ") + fate);
    case CupsJob::Fate::Incoming:
    case CupsJob::Fate::Unknown:
        break;
    }
    return fail(error, queue, failure + QStringLiteral("; not known whether job %1 prints: ").arg(jobId) + fate);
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
