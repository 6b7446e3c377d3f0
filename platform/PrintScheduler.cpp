// The scheduler's queues, asked with a deadline and remembered.
#include "PrintScheduler.h"
#include "Clock.h"
#include "CupsConnection.h"

#include <QHash>
#include <cups/cups.h>
#include <mutex>
#include <optional>

namespace platform::PrintScheduler {
namespace {

struct Answer {
    QStringList queues;
    QHash<QString, QSizeF> paperMm;
    QString defaultQueue;
};

// The last look-up: its scheduler, when, and its answer (none: the scheduler
// did not answer, a silent spell).
struct Memory {
    bool asked = false;
    QString server;
    std::chrono::steady_clock::time_point askedAt;
    std::optional<Answer> answer;
};

std::mutex memoryLock;
Memory memory;

Log& logHook()
{
    static Log log;
    return log;
}

void writeLog(const QString& line)
{
    if (logHook())
        logHook()(line);
    else
        qWarning("%s", qUtf8Printable(line));
}

IppMessage lookupRequest(ipp_op_t operation)
{
    static const char* const attributes[] = {"printer-name", "media-default"};
    IppMessage request(ippNewRequest(operation));
    ippAddString(request.get(), IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    ippAddStrings(request.get(), IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 2, nullptr, attributes);
    return request;
}

// A response the look-up can use: "not found" is an empty one (no queues,
// no default); any other refusal is as good as no answer.
bool usable(const CupsConnection& scheduler, const IppMessage& response, QString& reason)
{
    if (!response) {
        reason = scheduler.answered() ? CupsConnection::server() + QStringLiteral(": the look-up was refused")
                                      : scheduler.failure();
        return false;
    }
    const ipp_status_t status = ippGetStatusCode(response.get());
    if (status <= IPP_STATUS_OK_CONFLICTING || status == IPP_STATUS_ERROR_NOT_FOUND)
        return true;
    reason = CupsConnection::server() + QStringLiteral(": ") + QString::fromUtf8(ippErrorString(status));
    return false;
}

// A media keyword ("iso_a4_210x297mm", "na_letter_8.5x11in", or a PPD
// name such as "A4") as portrait millimetres.
QSizeF paperOfMedia(const char* keyword)
{
    if (!keyword)
        return {};
    pwg_media_t* media = pwgMediaForPWG(keyword);
    if (!media)
        media = pwgMediaForLegacy(keyword);
    if (!media)
        media = pwgMediaForPPD(keyword);
    if (!media || media->width <= 0 || media->length <= 0)
        return {};
    return QSizeF(media->width / 100.0, media->length / 100.0);  // hundredths of millimetres
}

// Each printer of the response is a group of attributes; groups are parted
// by separators (attributes without a name).
void readQueues(const IppMessage& response, Answer& answer)
{
    QString name;
    QSizeF paper;
    auto endGroup = [&] {
        if (!name.isEmpty() && !answer.queues.contains(name)) {
            answer.queues.append(name);
            if (paper.isValid())
                answer.paperMm.insert(name, paper);
        }
        name.clear();
        paper = QSizeF();
    };
    for (ipp_attribute_t* attribute = ippFirstAttribute(response.get()); attribute;
         attribute = ippNextAttribute(response.get())) {
        const char* attributeName = ippGetName(attribute);
        if (!attributeName) {
            endGroup();
            continue;
        }
        if (ippGetGroupTag(attribute) != IPP_TAG_PRINTER)
            continue;
        if (qstrcmp(attributeName, "printer-name") == 0)
            name = QString::fromUtf8(ippGetString(attribute, 0, nullptr));
        else if (qstrcmp(attributeName, "media-default") == 0)
            paper = paperOfMedia(ippGetString(attribute, 0, nullptr));
    }
    endGroup();
}

QString defaultOf(const IppMessage& response)
{
    ipp_attribute_t* attribute = ippFindAttribute(response.get(), "printer-name", IPP_TAG_NAME);
    return attribute ? QString::fromUtf8(ippGetString(attribute, 0, nullptr)) : QString();
}

// One look-up on one connection: the queues, then the default.
std::optional<Answer> ask(QString& reason)
{
    CupsConnection scheduler(kLookupDeadline);
    const IppMessage printers = scheduler.exchange(lookupRequest(IPP_OP_CUPS_GET_PRINTERS), "/");
    if (!usable(scheduler, printers, reason))
        return std::nullopt;
    Answer answer;
    readQueues(printers, answer);
    const IppMessage defaultPrinter = scheduler.exchange(lookupRequest(IPP_OP_CUPS_GET_DEFAULT), "/");
    if (!usable(scheduler, defaultPrinter, reason))
        return std::nullopt;
    answer.defaultQueue = defaultOf(defaultPrinter);
    return answer;
}

// Keeps the look-up's result; the line to log when a silent spell begins
// with it ("" otherwise).
QString remember(const QString& server, std::optional<Answer> answer, const QString& reason)
{
    const bool spellBegins = !answer && (!memory.asked || memory.server != server || memory.answer);
    memory = Memory{true, server, Clock::steadyNow(), std::move(answer)};
    return spellBegins ? QStringLiteral("印表機排程服務無回應, 其印表機暫視為未安裝: ") + reason : QString();
}

bool stillKept(const QString& server)
{
    if (!memory.asked || memory.server != server)
        return false;
    const auto now = Clock::steadyNow();
    const auto kept = memory.answer ? kAnswerKept : kSilenceKept;
    return now >= memory.askedAt && now - memory.askedAt < kept;
}

Answer current()
{
    QString line;
    Answer result;
    {
        std::lock_guard<std::mutex> guard(memoryLock);
        const QString server = CupsConnection::server();
        if (!stillKept(server)) {
            QString reason;
            std::optional<Answer> answer = ask(reason);
            line = remember(server, std::move(answer), reason);
        }
        result = memory.answer.value_or(Answer());
    }
    if (!line.isEmpty())
        writeLog(line);
    return result;
}

}  // namespace

QStringList queues()
{
    return current().queues;
}

QString defaultQueue()
{
    return current().defaultQueue;
}

QSizeF queuePaper(const QString& queue)
{
    return current().paperMm.value(queue);
}

void noteNoAnswer(const QString& reason)
{
    QString line;
    {
        std::lock_guard<std::mutex> guard(memoryLock);
        line = remember(CupsConnection::server(), std::nullopt, reason);
    }
    if (!line.isEmpty())
        writeLog(line);
}

void log(const QString& line)
{
    writeLog(line);
}

void setLog(Log log)
{
    logHook() = std::move(log);
}

}  // namespace platform::PrintScheduler
