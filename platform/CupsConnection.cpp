// The print scheduler's connection with a deadline.
#include "CupsConnection.h"

#include <cups/cups.h>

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

IppMessage CupsConnection::exchange(const IppMessage& request, const QByteArray& resource, const QByteArray& document)
{
    answered_ = false;
    if (!http_)
        return {};
    // A document goes chunked, as libcups's own print calls send it.
    const size_t length = document.isEmpty() ? 0 : CUPS_LENGTH_VARIABLE;
    http_status_t status = cupsSendRequest(http_, request.get(), resource.constData(), length);
    if (status == HTTP_STATUS_CONTINUE && !document.isEmpty())
        status = cupsWriteRequestData(http_, document.constData(), size_t(document.size()));
    IppMessage response;
    if (status == HTTP_STATUS_CONTINUE)
        response.reset(cupsGetResponse(http_, resource.constData()));
    // An HTTP refusal (a forbidden queue, a document too large) is an answer
    // too; only a broken or silent connection is none.
    const http_status_t httpStatus = httpGetStatus(http_);
    answered_ = response || (httpStatus != HTTP_STATUS_ERROR && httpStatus != HTTP_STATUS_CONTINUE);
    if (!answered_)
        noAnswer();
    return response;
}

void CupsConnection::noAnswer()
{
    failure_ = server() + QStringLiteral(": ") +
               (beforeDeadline() ? QString::fromUtf8(cupsLastErrorString()) : QStringLiteral("no answer before the deadline"));
    httpClose(http_);
    http_ = nullptr;
}

QString CupsConnection::server()
{
    const QString name = QString::fromUtf8(cupsServer());
    return name.startsWith(u'/') ? name : name + u':' + QString::number(ippPort());
}

}  // namespace platform
