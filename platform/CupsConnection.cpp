// The print scheduler's connection with a deadline.
#include "CupsConnection.h"

#include <cerrno>
#include <cups/cups.h>
#include <poll.h>

namespace platform {
namespace {

// libcups waits in slices and, after a slice without a byte, asks whether to
// go on waiting: it goes on only until the connection's deadline.
constexpr double kSliceSeconds = 0.25;

}  // namespace

void IppDeleter::operator()(ipp_t* message) const
{
    ippDelete(message);
}

CupsConnection::CupsConnection(std::chrono::milliseconds deadline)
    : deadline_(std::chrono::steady_clock::now() + deadline)
{
    const int connectMs = std::max(1, int(deadline.count()));
    http_ = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, connectMs, nullptr);
    if (!http_) {
        failure_ = server() + QStringLiteral(": ") + QString::fromUtf8(cupsLastErrorString());
        return;
    }
    httpSetTimeout(
        http_, kSliceSeconds,
        [](http_t*, void* self) { return static_cast<CupsConnection*>(self)->beforeDeadline() ? 1 : 0; }, this);
}

CupsConnection::~CupsConnection()
{
    if (http_)
        httpClose(http_);
}

bool CupsConnection::beforeDeadline() const
{
    return std::chrono::steady_clock::now() < deadline_;
}

std::chrono::milliseconds CupsConnection::remaining() const
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - std::chrono::steady_clock::now());
    return std::max(left, std::chrono::milliseconds(0));
}

IppMessage CupsConnection::exchange(const IppMessage& request, const QByteArray& resource, const QByteArray& document)
{
    return post(request, resource, document) ? answer(resource) : IppMessage();
}

bool CupsConnection::post(const IppMessage& request, const QByteArray& resource, const QByteArray& document)
{
    answered_ = false;
    if (!http_)
        return false;
    // A document goes chunked, as libcups's own print calls send it.
    const size_t length = document.isEmpty() ? 0 : CUPS_LENGTH_VARIABLE;
    http_status_t status = cupsSendRequest(http_, request.get(), resource.constData(), length);
    if (status == HTTP_STATUS_CONTINUE && !document.isEmpty()) {
        status = cupsWriteRequestData(http_, document.constData(), size_t(document.size()));
        // The last, empty chunk ends the request now, not when the answer is
        // read: the scheduler has the document whole before it is awaited.
        if (status == HTTP_STATUS_CONTINUE && httpWrite2(http_, "", 0) < 0)
            status = HTTP_STATUS_ERROR;
    }
    if (status == HTTP_STATUS_CONTINUE)
        return true;
    settle(IppMessage());
    return false;
}

bool CupsConnection::answerArrives(std::chrono::milliseconds wait)
{
    // The socket itself: libcups may still hold the end of an interim
    // "100 Continue", which is no answer.
    if (!http_)
        return false;
    pollfd socket{httpGetFd(http_), POLLIN, 0};
    int ready;
    do
        ready = ::poll(&socket, 1, int(std::min(wait, remaining()).count()));
    while (ready < 0 && errno == EINTR);
    return ready > 0;
}

IppMessage CupsConnection::answer(const QByteArray& resource)
{
    if (!http_)
        return {};
    return settle(IppMessage(cupsGetResponse(http_, resource.constData())));
}

IppMessage CupsConnection::settle(IppMessage response)
{
    // An HTTP refusal (a forbidden queue, a document too large) is an answer
    // too; only a broken or silent connection is none.
    const http_status_t httpStatus = httpGetStatus(http_);
    answered_ = response || (httpStatus != HTTP_STATUS_ERROR && httpStatus != HTTP_STATUS_CONTINUE);
    if (!answered_) {
        failure_ = server() + QStringLiteral(": ") +
                   (beforeDeadline() ? QString::fromUtf8(cupsLastErrorString()) : QStringLiteral("no answer before the deadline"));
        httpClose(http_);
        http_ = nullptr;
    }
    return response;
}

QString CupsConnection::server()
{
    const QString name = QString::fromUtf8(cupsServer());
    return name.startsWith(u'/') ? name : name + u':' + QString::number(ippPort());
}

IppMessage queueRequest(int operation, const QString& queue)
{
    char uri[HTTP_MAX_URI];
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", ippPort(), "/printers/%s",
                     queue.toUtf8().constData());
    IppMessage request(ippNewRequest(ipp_op_t(operation)));
    ippAddString(request.get(), IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
    ippAddString(request.get(), IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    return request;
}

QByteArray queueResource(const QString& queue)
{
    return "/printers/" + queue.toUtf8();
}

}  // namespace platform
