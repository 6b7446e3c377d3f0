// A job's fate at the scheduler, and the cancel of one whose document did
// not come.
#include "CupsJob.h"
#include "CupsConnection.h"

#include <cups/cups.h>

namespace platform::CupsJob {
namespace {

const QByteArray kJobsResource = "/jobs/";

// The queue and the number together name the job; both questions asked here, its state and its
// cancel, start from this request.
IppMessage jobRequest(ipp_op_t operation, const QString& queue, int jobId)
{
    IppMessage request = queueRequest(operation, queue);
    ippAddInteger(request.get(), IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", jobId);
    return request;
}

// A null response counts as failure. The IPP success codes 0 to 2 pass, while the client and
// server errors start at 0x0400.
bool succeeded(const IppMessage& response)
{
    return response && ippGetStatusCode(response.get()) <= IPP_STATUS_OK_CONFLICTING;
}

QString statusOf(const CupsConnection& scheduler, const IppMessage& response)
{
    // Without an answer there is no IPP status to read, so the connection's own reason comes
    // first.
    if (!scheduler.answered())
        return scheduler.failure();
    return QString::fromUtf8(response ? ippErrorString(ippGetStatusCode(response.get())) : "the question was refused");
}

// Needs a non-null response that has passed succeeded(). A reply without a job-state is Unknown,
// not a refusal.
Fate fateOf(const IppMessage& response)
{
    ipp_attribute_t* state = ippFindAttribute(response.get(), "job-state", IPP_TAG_ENUM);
    if (!state)
        return Fate::Unknown;
    switch (ipp_jstate_t(ippGetInteger(state, 0))) {
    case IPP_JSTATE_HELD:
        // Held by a rule of the queue (a hold-until), the job has its document.
        return ippContainsString(ippFindAttribute(response.get(), "job-state-reasons", IPP_TAG_KEYWORD),
                                 "job-incoming")
                   ? Fate::Incoming
                   : Fate::Taken;
    case IPP_JSTATE_CANCELED:
    case IPP_JSTATE_ABORTED:
        return Fate::NotTaken;
    default:  // pending, processing, stopped, completed
        return Fate::Taken;
    }
}

// Puts one question and writes why only for a fate other than Taken, so the caller reads it only
// then.
Fate askOn(CupsConnection& scheduler, const QString& queue, int jobId, QString& why)
{
    static const char* const attributes[] = {"job-state", "job-state-reasons"};
    IppMessage request = jobRequest(IPP_OP_GET_JOB_ATTRIBUTES, queue, jobId);
    ippAddStrings(request.get(), IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 2, nullptr, attributes);
    const IppMessage response = scheduler.exchange(request, kJobsResource);
    // Tested ahead of succeeded(), which would count this status as a failed question and give
    // Unknown. It is a definite answer: the scheduler has no such job.
    if (response && ippGetStatusCode(response.get()) == IPP_STATUS_ERROR_NOT_FOUND) {
        why = QStringLiteral("job %1 unknown to the scheduler").arg(jobId);
        return Fate::NotTaken;
    }
    if (!succeeded(response)) {
        why = statusOf(scheduler, response);
        return Fate::Unknown;
    }
    const Fate fate = fateOf(response);
    if (fate != Fate::Taken)
        why = QStringLiteral("job %1 %2").arg(jobId).arg(fate == Fate::Incoming ? QStringLiteral("waits for its document")
                                                                                  : QStringLiteral("ended unprinted"));
    return fate;
}

}  // namespace

// One connection serves up to three exchanges: the state, the cancel, and the state again when the
// cancel failed. With Cancel the result is never Incoming; with Wait it is handed back as found.
Fate ask(const QString& queue, int jobId, std::chrono::milliseconds deadline, IfIncoming ifIncoming, QString* why)
{
    CupsConnection scheduler(deadline);
    QString reason;
    Fate fate = askOn(scheduler, queue, jobId, reason);
    if (fate == Fate::Incoming && ifIncoming == IfIncoming::Cancel) {
        const IppMessage cancelled = scheduler.exchange(jobRequest(IPP_OP_CANCEL_JOB, queue, jobId), kJobsResource);
        if (succeeded(cancelled)) {
            reason = QStringLiteral("job %1 cancelled before its document came").arg(jobId);
            fate = Fate::NotTaken;
        } else {
            // Its document may have come meanwhile, and a job that has it
            // cannot always be cancelled: what it is now decides.
            fate = askOn(scheduler, queue, jobId, reason);
            // Neither cancelled nor complete, the job could still get its document and print.
            // NotTaken would be a false promise here, so the caller gets Unknown with the reason
            // the cancel failed.
            if (fate == Fate::Incoming) {
                reason = QStringLiteral("job %1 waits for its document and could not be cancelled: ").arg(jobId) +
                         statusOf(scheduler, cancelled);
                fate = Fate::Unknown;
            }
        }
    }
    if (why)
        *why = reason;
    return fate;
}

}  // namespace platform::CupsJob
