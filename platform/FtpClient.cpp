// The FTP client on libcurl. One easy handle per client keeps the control
// connection open between the steps (login, folder change, transfer). The
// URL is built part by part, the path fully percent-encoded, so that no
// host, folder or name text can change what is asked of which server; with
// the single-CWD method the whole folder text goes out in one CWD, as the
// original's folder change sent it.
#include "FtpClient.h"

#include "Cp950.h"
#include "DiskRoom.h"
#include "FolderHandle.h"
#include "FtpDataPort.h"
#include "FtpListing.h"
#include "StagedFile.h"
#include "TemporaryFiles.h"

#include <QElapsedTimer>
#include <QFile>

#include <curl/curl.h>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

CURL* handle(void* curl)
{
    return static_cast<CURL*>(curl);
}

void initialiseLibraryOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Every byte but letters, digits, "-", "_" and "~" is percent-encoded, "/"
// and "." included (so that no "." or ".." segment is folded away): the text
// reaches the server as these exact bytes.
QByteArray encodePathPart(const QByteArray& bytes)
{
    return bytes.toPercentEncoding(QByteArray(), QByteArray("."));
}

long wholeSeconds(qint64 milliseconds)
{
    return std::max(1L, long((milliseconds + 999) / 1000));
}

size_t readFromFile(char* data, size_t size, size_t count, void* fd)
{
    ssize_t read = 0;
    do
        read = ::read(*static_cast<int*>(fd), data, size * count);
    while (read < 0 && errno == EINTR);
    return read < 0 ? CURL_READFUNC_ABORT : size_t(read);
}

// The most a name listing may bring: far more than any folder's names.
constexpr qint64 kLongestListing = 16 * 1024 * 1024;

}  // namespace

// What one request may take, and why it was stopped when it took more.
struct FtpClient::Transfer {
    QElapsedTimer clock;
    qint64 baseMs = 0;
    qint64 responseTimeoutMs = 0;
    qint64 slowestBytesPerSecond = 1;
    qint64 mostBytes = -1;
    qint64 keepFreeBytes = 0;
    std::function<bool()> keepGoing;
    StagedFile* file = nullptr;  // a download's file
    QByteArray* listing = nullptr;  // a listing's bytes
    qint64 announced = -1;       // the size the server announced for it (-1: none)
    qint64 received = 0;
    qint64 uploadSize = -1;      // a store's file (-1: no store)
    qint64 moved = 0;            // bytes that moved, either way
    qint64 lastHeardMs = 0;      // when an answer came, a command went or bytes moved last
    qint64 handedOverMs = -1;    // when a store's last byte went into the data connection
    qint64 confirmationWaitMs = 0;  // how long a store's 226 may take after that, at least
    Failure stopped = Failure::None;

    int stop(Failure why)
    {
        stopped = why;
        return 1;
    }
    void heard() { lastHeardMs = clock.elapsed(); }
    // The moment the request has taken too long. Past the two time-outs the
    // bytes that moved may take their time at the slowest rate, and nothing
    // heard nor moved for a response time-out is a silent server. Once a
    // store's last byte went, the server may still have all of it to read
    // (the sockets on the way hold megabytes, and a slow server drains them
    // at its rate, silent meanwhile), and a head office may scan or import
    // the file before it confirms it: its answer may come as late as the
    // file's size at the slowest rate allows, and at least the confirmation
    // wait (no less than a response time-out) after that last byte.
    qint64 confirmationAllowMs() const { return std::max(responseTimeoutMs, confirmationWaitMs); }
    qint64 deadlineMs() const
    {
        const qint64 bytesAllowMs = baseMs + moved * 1000 / slowestBytesPerSecond;
        if (handedOverMs >= 0)
            return std::max(bytesAllowMs, handedOverMs + confirmationAllowMs());
        return std::min(bytesAllowMs, lastHeardMs + responseTimeoutMs);
    }
    // The client library's own time-out for an answer: for a store, past
    // what deadlineMs() allows the answer after the data, which then bounds
    // every answer of the request.
    qint64 answerTimeoutMs() const
    {
        if (uploadSize < 0)
            return responseTimeoutMs;
        return baseMs + uploadSize * 1000 / slowestBytesPerSecond + confirmationAllowMs();
    }
};

namespace {

using DiskRoom::roomFor;

// Called by the client library about once a second whatever the server
// does, so a silent or trickling server cannot hold the request past its
// limits: the caller's word first, then the announced or the received size
// against the download's limit and its disk, and the time against what the
// bytes that really moved may take. An announced size only ever stops a
// download early; it never buys a server more time (a server announcing
// 100 MB and sending a trickle would otherwise hold the call for hours).
int watchTransfer(void* data, curl_off_t, curl_off_t downloaded, curl_off_t uploadTotal, curl_off_t uploaded)
{
    auto* transfer = static_cast<FtpClient::Transfer*>(data);
    // Stopped between two calls (what answered is no FTP server).
    if (transfer->stopped != FtpClient::Failure::None)
        return 1;
    if (transfer->keepGoing && !transfer->keepGoing())
        return transfer->stop(FtpClient::Failure::Stopped);
    const qint64 downloadSize = std::max<qint64>(transfer->announced, downloaded);
    if (transfer->mostBytes >= 0 && downloadSize > transfer->mostBytes)
        return transfer->stop(FtpClient::Failure::TooLarge);
    if (transfer->file && transfer->announced > downloaded &&
        !roomFor(transfer->file->handle(), transfer->announced - downloaded, transfer->keepFreeBytes))
        return transfer->stop(FtpClient::Failure::DiskLow);
    const qint64 moved = std::max<qint64>(downloaded, std::max<qint64>(uploadTotal, uploaded));
    if (moved != transfer->moved) {
        transfer->moved = moved;
        transfer->heard();
    }
    if (transfer->handedOverMs < 0 && transfer->uploadSize > 0 && uploaded >= transfer->uploadSize)
        transfer->handedOverMs = transfer->clock.elapsed();
    if (transfer->clock.elapsed() > transfer->deadlineMs())
        return transfer->stop(transfer->handedOverMs >= 0 ? FtpClient::Failure::NotConfirmed
                                                          : FtpClient::Failure::TooSlow);
    return 0;
}

// A download's bytes into its staged file, within its size and its disk's
// margin also where the server announced no size.
size_t writeDownload(char* data, size_t size, size_t count, void* context)
{
    auto* transfer = static_cast<FtpClient::Transfer*>(context);
    const qint64 bytes = qint64(size * count);
    transfer->received += bytes;
    if (transfer->mostBytes >= 0 && transfer->received > transfer->mostBytes) {
        transfer->stop(FtpClient::Failure::TooLarge);
        return 0;
    }
    if (!roomFor(transfer->file->handle(), bytes, transfer->keepFreeBytes)) {
        transfer->stop(FtpClient::Failure::DiskLow);
        return 0;
    }
    return transfer->file->device().write(data, bytes) == bytes ? size_t(bytes) : 0;
}

// A copy's bytes counted, not kept: a fetch that proves its size.
size_t countDownload(char*, size_t size, size_t count, void* context)
{
    auto* transfer = static_cast<FtpClient::Transfer*>(context);
    transfer->received += qint64(size * count);
    if (transfer->mostBytes >= 0 && transfer->received > transfer->mostBytes) {
        transfer->stop(FtpClient::Failure::TooLarge);
        return 0;
    }
    return size * count;
}

// What one perform asks of the server: nothing but the login and folder
// change (or, on a file, its size), a store, a listing of names (NLST) or
// of lines with sizes (LIST), or a fetch.
enum class Request { FolderOnly, Store, ListNames, ListLines, Fetch };

size_t discardData(char*, size_t size, size_t count, void*)
{
    return size * count;
}

size_t noData(char*, size_t, size_t, void*)
{
    return 0;
}

// What one request heard: the server's answers on the control connection,
// and, for a listing, the data connection's bytes as they arrived; the
// code of a reply of several lines under way ("" when none), whose lines
// between its first and its last may be any text.
struct Exchange {
    QList<QByteArray> answers;
    QByteArray* data = nullptr;
    FtpClient::Transfer* transfer = nullptr;
    QByteArray openReply;
};

bool beginsWithCode(const QByteArray& line)
{
    return line.size() >= 3 && std::all_of(line.begin(), line.begin() + 3, [](char c) { return c >= '0' && c <= '9'; });
}

// A line of the control connection, as an FTP server would send it: a
// reply's line begins with its code, and one of several lines opens with
// "<code>-" and ends with "<code> ". Anything else (a web server's status
// line, another service's banner) is no FTP server's: the request stops at
// the next watch, with that line as the last answer, and the lines after
// it (a web server's headers) are not kept.
void noteAnswerLine(Exchange& exchange, const QByteArray& line)
{
    if (exchange.transfer && exchange.transfer->stopped == FtpClient::Failure::NotFtp)
        return;
    if (!exchange.openReply.isEmpty()) {
        if (beginsWithCode(line) && line.size() > 3 && line.at(3) == ' ')
            exchange.openReply.clear();
    } else if (beginsWithCode(line)) {
        if (line.size() > 3 && line.at(3) == '-')
            exchange.openReply = line.left(3);
    } else if (!line.trimmed().isEmpty() && exchange.transfer) {
        exchange.transfer->stop(FtpClient::Failure::NotFtp);
    }
    const QByteArray answer = line.trimmed();
    if (!answer.isEmpty())
        exchange.answers.append(answer);
}

// Seen through the library's debug callback, which every request has. A
// name listing travels in ASCII mode, and the client library turns every CR
// LF and every lone CR of it into LF before its write callback sees it, so
// a name holding a CR or an LF would come out as two names; the debug
// callback sees the bytes before that. Of the control connection only the
// server's answers are kept (what goes out carries the password). No option
// of the library stops that conversion for a listing: it always sends TYPE
// A before LIST and NLST, as RFC 959 asks, and keys the conversion on that
// type; CURLOPT_TRANSFERTEXT and ";type=i" choose the type of file
// transfers only, CURLOPT_CRLF concerns uploads, and a TYPE I sent by
// CURLOPT_PREQUOTE leaves the library converting.
int noteExchange(CURL*, curl_infotype type, char* data, size_t size, void* context)
{
    auto* exchange = static_cast<Exchange*>(context);
    // Whatever went or came (a command, an answer, data, the data
    // connection taken) is no silence.
    if (exchange->transfer)
        exchange->transfer->heard();
    if (type == CURLINFO_DATA_IN && exchange->data) {
        exchange->data->append(data, qsizetype(size));
    } else if (type == CURLINFO_HEADER_IN) {
        QByteArray line(data, qsizetype(size));
        while (line.endsWith('\n') || line.endsWith('\r'))
            line.chop(1);
        noteAnswerLine(*exchange, line);
    }
    return 0;
}

// A server's answer that refuses what was asked: 4xx (for now) or 5xx
// (for good).
bool isRefusal(const QByteArray& answer)
{
    return answer.size() >= 3 && (answer.startsWith('4') || answer.startsWith('5'));
}

// Some servers answer NLST on an empty folder with 450 or 550 "No files
// found" instead of an empty listing.
bool saysNoFiles(long code, const QByteArray& answer)
{
    return (code == 450 || code == 550) && answer.toLower().contains("no files found");
}

// The lines of a listing. Lines end in CR LF; a name that holds a lone CR or
// LF keeps it (the caller refuses such a name). Only a server that ends its
// lines with LF alone is split at every LF.
QList<QByteArray> listingLines(const QByteArray& listing)
{
    const QByteArray end = listing.contains("\r\n") ? QByteArray("\r\n") : QByteArray("\n");
    QList<QByteArray> lines;
    qsizetype from = 0;
    while (from < listing.size()) {
        qsizetype at = listing.indexOf(end, from);
        if (at < 0)
            at = listing.size();
        if (at > from)
            lines.append(listing.mid(from, at - from));
        from = at + end.size();
    }
    return lines;
}

// Every operation starts here, so no callback of an earlier operation (and
// its buffer or file, long gone) is left in place.
void setRequest(CURL* curl, Request request)
{
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, discardData);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, nullptr);
    curl_easy_setopt(curl, CURLOPT_READFUNCTION, noData);
    curl_easy_setopt(curl, CURLOPT_READDATA, nullptr);
    curl_easy_setopt(curl, CURLOPT_NOBODY, long(request == Request::FolderOnly));
    curl_easy_setopt(curl, CURLOPT_UPLOAD, long(request == Request::Store));
    curl_easy_setopt(curl, CURLOPT_DIRLISTONLY, long(request == Request::ListNames));
    // A fetch reads to the end of what the server sends, so that a file
    // longer than announced is seen (the library would cut it at the
    // announced size and call it whole); get() compares the two.
    curl_easy_setopt(curl, CURLOPT_IGNORE_CONTENT_LENGTH, long(request == Request::Fetch));
    curl_easy_setopt(curl, CURLOPT_POSTQUOTE, nullptr);
    curl_easy_setopt(curl, CURLOPT_FORBID_REUSE, 0L);
}

}  // namespace

FtpClient::FtpClient(const Options& options) : options_(options)
{
    initialiseLibraryOnce();
    curl_ = curl_easy_init();
    if (CURL* curl = handle(curl_)) {
        curl_easy_setopt(curl, CURLOPT_CLOSESOCKETFUNCTION, closeSocket);
        curl_easy_setopt(curl, CURLOPT_CLOSESOCKETDATA, this);
    }
}

int FtpClient::closeSocket(void* client, int fd)
{
    static_cast<FtpClient*>(client)->librarySockets_.removeAll(fd);
    return ::close(fd);
}

FtpClient::~FtpClient()
{
    if (!curl_)
        return;
    sayGoodbye();
    curl_easy_cleanup(handle(curl_));
}

QByteArray FtpClient::folderPath() const
{
    return folder_.isEmpty() ? QByteArray("/") : '/' + encodePathPart(folder_) + '/';
}

bool FtpClient::perform(const QByteArray& encodedPath)
{
    Transfer transfer;
    return perform(encodedPath, transfer);
}

bool FtpClient::perform(const QByteArray& encodedPath, Transfer& transfer)
{
    lastError_.clear();
    lastCode_ = -1;
    lastFailure_ = Failure::Other;
    serverAnswers_.clear();
    serverBegan_ = false;
    CURL* curl = handle(curl_);
    if (!curl) {
        lastError_ = QStringLiteral("no FTP session");
        return false;
    }

    QString host = options_.host.trimmed();
    if (host.contains(u':') && !host.startsWith(u'['))
        host = u'[' + host + u']';
    CURLU* url = curl_url();
    const QByteArray hostBytes = host.toUtf8(), port = QByteArray::number(options_.port);
    const bool urlOk = url && curl_url_set(url, CURLUPART_SCHEME, "ftp", 0) == CURLUE_OK &&
                       !hostBytes.isEmpty() && curl_url_set(url, CURLUPART_HOST, hostBytes.constData(), 0) == CURLUE_OK &&
                       curl_url_set(url, CURLUPART_PORT, port.constData(), 0) == CURLUE_OK &&
                       curl_url_set(url, CURLUPART_PATH, encodedPath.constData(), 0) == CURLUE_OK;
    if (!urlOk) {
        curl_url_cleanup(url);
        lastError_ = QStringLiteral("not a usable FTP server name: ") + options_.host;
        lastFailure_ = Failure::NotAHost;
        return false;
    }

    char reason[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(curl, CURLOPT_CURLU, url);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, reason);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_PROXY, "");  // direct access, as the original's sessions
    curl_easy_setopt(curl, CURLOPT_FTP_FILEMETHOD, long(CURLFTPMETHOD_SINGLECWD));
    curl_easy_setopt(curl, CURLOPT_FTP_CREATE_MISSING_DIRS, long(CURLFTP_CREATE_DIR_NONE));
    curl_easy_setopt(curl, CURLOPT_FTPPORT, options_.passive ? nullptr : "-");
    transfer.baseMs = qint64(options_.connectTimeoutMs) + options_.responseTimeoutMs;
    transfer.responseTimeoutMs = options_.responseTimeoutMs;
    transfer.slowestBytesPerSecond = std::max(1, options_.slowestBytesPerSecond);
    transfer.confirmationWaitMs = options_.confirmationWaitMs;
    transfer.keepGoing = options_.keepGoing;
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, long(options_.connectTimeoutMs));
    curl_easy_setopt(curl, CURLOPT_SERVER_RESPONSE_TIMEOUT, wholeSeconds(transfer.answerTimeoutMs()));
    curl_easy_setopt(curl, CURLOPT_ACCEPTTIMEOUT_MS, long(options_.responseTimeoutMs));
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, wholeSeconds(options_.responseTimeoutMs));
    if (!options_.user.isEmpty()) {
        const QByteArray user = Cp950::encode(options_.user), password = Cp950::encode(options_.password);
        curl_easy_setopt(curl, CURLOPT_USERNAME, user.constData());
        curl_easy_setopt(curl, CURLOPT_PASSWORD, password.constData());
    }

    // Every socket of the request is opened by the data port, which keeps
    // active mode's for the server alone.
    FtpDataPort dataPort(curl, options_.responseTimeoutMs, options_.keepGoing, [this](const QByteArray& address) {
        if (options_.refusedDataPeer)
            options_.refusedDataPeer(QString::fromLatin1(address));
    }, [this](int fd) { librarySockets_.append(fd); });
    dataPort.install();
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, watchTransfer);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer);
    Exchange exchange;
    exchange.data = transfer.listing;
    exchange.transfer = &transfer;
    curl_easy_setopt(curl, CURLOPT_DEBUGFUNCTION, noteExchange);
    curl_easy_setopt(curl, CURLOPT_DEBUGDATA, &exchange);
    curl_easy_setopt(curl, CURLOPT_VERBOSE, 1L);
    transfer.clock.start();

    CURLcode code = curl_easy_perform(curl);
    lastCode_ = int(code);
    curl_easy_setopt(curl, CURLOPT_CURLU, nullptr);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, nullptr);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 1L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, nullptr);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, nullptr);
    curl_easy_setopt(curl, CURLOPT_VERBOSE, 0L);
    curl_easy_setopt(curl, CURLOPT_DEBUGFUNCTION, nullptr);
    curl_easy_setopt(curl, CURLOPT_DEBUGDATA, nullptr);
    dataPort.uninstall();
    curl_url_cleanup(url);
    serverAnswers_ = exchange.answers;
    // A preliminary answer (1xx) opened the data connection: the server
    // may hold something of the file from then on.
    curl_off_t sent = 0;
    serverBegan_ = std::any_of(serverAnswers_.cbegin(), serverAnswers_.cend(),
                               [](const QByteArray& answer) { return answer.startsWith('1'); }) ||
                   (curl_easy_getinfo(curl, CURLINFO_SIZE_UPLOAD_T, &sent) == CURLE_OK && sent > 0);
    if (transfer.stopped == Failure::None && dataPort.outcome() == FtpDataPort::Outcome::Stopped)
        transfer.stopped = Failure::Stopped;
    if (transfer.stopped == Failure::None && dataPort.outcome() == FtpDataPort::Outcome::ServerNeverCame)
        transfer.stopped = Failure::ForeignPeer;
    if (code != CURLE_OK) {
        lastError_ = QString::fromUtf8(curl_easy_strerror(code)) + QStringLiteral(": ") + QString::fromUtf8(reason);
        if (transfer.stopped == Failure::ForeignPeer)
            lastError_ = QString::fromLatin1(dataPort.refusedAddresses().join(','));
        if (transfer.stopped == Failure::NotConfirmed)
            lastError_ = QString::number((transfer.clock.elapsed() - transfer.handedOverMs + 500) / 1000);
        // A stalled transfer (the low-speed limit, an answer or a data
        // connection that never came) is as much too slow as a trickling one.
        // The library takes a 421 ("too many connections", "closing") for
        // a time-out; it is the server's refusal, said at once.
        const bool timedOut = (code == CURLE_OPERATION_TIMEDOUT && !isRefusal(serverAnswer())) ||
                              code == CURLE_FTP_ACCEPT_TIMEOUT;
        lastFailure_ = transfer.stopped != Failure::None      ? transfer.stopped
                       : timedOut                             ? Failure::TooSlow
                       : code == CURLE_COULDNT_RESOLVE_HOST   ? Failure::NoSuchHost
                       : code == CURLE_COULDNT_CONNECT        ? Failure::NoServer
                       : code == CURLE_LOGIN_DENIED           ? Failure::LoginRefused
                                                              : Failure::Other;
        // The library's own time-out for an answer leaves that answer owed
        // as a stop here does: a request on that connection would read it
        // for its own, or wait behind it in vain.
        if (transfer.stopped != Failure::None || timedOut)
            dropConnection();
        return false;
    }
    lastFailure_ = Failure::None;
    return true;
}

// A request cut off on this side leaves the server's answer to it owed (a
// server that withholds it may never give it): the control connection is
// ended without QUIT, whose answer would be waited for behind the owed one
// up to the response time-out, at the end of the session, where no caller
// can stop the wait. Every socket the library still holds is shut, not only
// the one it names as active: a stop inside the wait for a transfer's last
// answer leaves it naming none, with the connection kept all the same. The
// next request logs in afresh.
void FtpClient::dropConnection()
{
    for (const int fd : std::as_const(librarySockets_))
        ::shutdown(fd, SHUT_RDWR);
}

// The session ends with QUIT, in a request of its own, so that the wait for
// the server's goodbye is one the caller can stop and the time-outs bound:
// the library's own end of a session waits for it and asks nobody. After a
// stop, and on a connection that is no longer clean (dropped, closed by the
// server, or holding an answer nobody asked for), nothing is said.
void FtpClient::sayGoodbye()
{
    CURL* curl = handle(curl_);
    curl_socket_t control = CURL_SOCKET_BAD;
    if (curl_easy_getinfo(curl, CURLINFO_ACTIVESOCKET, &control) != CURLE_OK || control == CURL_SOCKET_BAD) {
        dropConnection();
        return;
    }
    pollfd waiting{control, POLLIN | POLLRDHUP, 0};
    const bool clean = ::poll(&waiting, 1, 0) == 0;
    if (!clean || (options_.keepGoing && !options_.keepGoing())) {
        dropConnection();
        return;
    }
    setRequest(curl, Request::FolderOnly);
    curl_easy_setopt(curl, CURLOPT_FORBID_REUSE, 1L);
    perform(folderPath());
}

bool FtpClient::login()
{
    if (CURL* curl = handle(curl_))
        setRequest(curl, Request::FolderOnly);
    folder_.clear();
    return perform("/");
}

bool FtpClient::changeFolder(const QString& folder)
{
    if (CURL* curl = handle(curl_))
        setRequest(curl, Request::FolderOnly);
    const QByteArray previous = folder_;
    folder_ = Cp950::encode(folder);
    if (perform(folderPath()))
        return true;
    folder_ = previous;
    return false;
}

namespace {

struct CommandListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using CommandList = std::unique_ptr<curl_slist, CommandListDeleter>;

CommandList commandList(std::initializer_list<QByteArray> lines)
{
    curl_slist* list = nullptr;
    for (const QByteArray& line : lines)
        list = curl_slist_append(list, line.constData());
    return CommandList(list);
}

}  // namespace

bool FtpClient::store(int fd, qint64 size, const QByteArray& remoteName, curl_slist* afterwards)
{
    if (::lseek(fd, 0, SEEK_SET) != 0) {
        lastError_ = QString::fromLocal8Bit(std::strerror(errno));
        lastCode_ = CURLE_READ_ERROR;
        lastFailure_ = Failure::Other;
        return false;
    }
    if (CURL* curl = handle(curl_)) {
        setRequest(curl, Request::Store);
        curl_easy_setopt(curl, CURLOPT_READFUNCTION, readFromFile);
        curl_easy_setopt(curl, CURLOPT_READDATA, &fd);
        curl_easy_setopt(curl, CURLOPT_INFILESIZE_LARGE, curl_off_t(size));
        curl_easy_setopt(curl, CURLOPT_POSTQUOTE, afterwards);
    }
    Transfer transfer;
    transfer.uploadSize = size;
    const bool stored = perform(folderPath() + encodePathPart(remoteName), transfer);
    lastStoreHandedOver_ = transfer.handedOverMs >= 0;
    if (CURL* curl = handle(curl_))
        setRequest(curl, Request::FolderOnly);
    return stored;
}

// After a STOR that failed: what the server began to take under the name
// goes, where it lets it go (through a new login when the connection went
// with the transfer); the failure stays the one to tell. Not after a stop:
// the program is ending.
void FtpClient::removeWhatBegan(const QByteArray& name)
{
    if (serverBegan_ && lastFailure_ != Failure::Stopped)
        removeKeepingTheFailure(name);
}

void FtpClient::removeKeepingTheFailure(const QByteArray& name)
{
    const LastFailure kept = lastFailureState();
    sendAfterwards({"DELE " + name});
    restoreFailure(kept);
}

FtpClient::LastFailure FtpClient::lastFailureState() const
{
    return {lastError_, lastCode_, lastFailure_, serverAnswers_, serverBegan_};
}

void FtpClient::restoreFailure(const LastFailure& kept)
{
    lastError_ = kept.error;
    lastCode_ = kept.code;
    lastFailure_ = kept.failure;
    serverAnswers_ = kept.answers;
    serverBegan_ = kept.began;
}

// Commands of the current folder (a rename, a delete), sent after a request
// that asks nothing else; true when the server took every one.
bool FtpClient::sendAfterwards(std::initializer_list<QByteArray> commands)
{
    const CommandList list = commandList(commands);
    if (CURL* curl = handle(curl_)) {
        setRequest(curl, Request::FolderOnly);
        curl_easy_setopt(curl, CURLOPT_POSTQUOTE, list.get());
    }
    const bool sent = perform(folderPath());
    if (CURL* curl = handle(curl_))
        setRequest(curl, Request::FolderOnly);
    return sent;
}

QByteArray FtpClient::serverAnswer() const
{
    return serverAnswers_.isEmpty() ? QByteArray() : serverAnswers_.last();
}

QByteArray FtpClient::serverRefusal() const
{
    return isRefusal(serverAnswer()) ? serverAnswer() : QByteArray();
}

bool FtpClient::listNames(QList<QByteArray>& names)
{
    return list(true, names);
}

// The folder's listing: its names (NLST), or its lines (LIST), each with
// the name last.
bool FtpClient::list(bool namesOnly, QList<QByteArray>& names)
{
    QByteArray listing;
    if (CURL* curl = handle(curl_))
        setRequest(curl, namesOnly ? Request::ListNames : Request::ListLines);
    Transfer transfer;
    transfer.mostBytes = kLongestListing;
    transfer.listing = &listing;
    const bool listed = perform(folderPath(), transfer);
    long code = 0;
    if (CURL* curl = handle(curl_)) {
        setRequest(curl, Request::FolderOnly);
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &code);
    }
    const bool noFiles = saysNoFiles(code, serverAnswer());
    if (!listed && !(noFiles && lastFailure_ == Failure::Other))
        return false;
    // The client library takes any 450 for an empty folder.
    if (listed && code == 450 && !noFiles) {
        lastError_ = QString::fromLatin1(serverAnswer());
        lastFailure_ = Failure::Other;
        return false;
    }
    lastError_.clear();
    lastFailure_ = Failure::None;
    names = noFiles ? QList<QByteArray>() : listingLines(listing);
    return true;
}

// The size the server announces for the file (SIZE, through a request
// without data); -1 when it announces none. A 550 to SIZE is no size
// either: some servers cannot tell it (a file in text mode), and a file
// that is really missing fails its own fetch. False only when the request
// itself failed.
bool FtpClient::askSize(const QByteArray& remoteName, qint64& announced)
{
    announced = -1;
    if (CURL* curl = handle(curl_))
        setRequest(curl, Request::FolderOnly);
    sizeRefused_ = false;
    if (!perform(folderPath() + encodePathPart(remoteName))) {
        sizeRefused_ = lastCode_ == CURLE_REMOTE_FILE_NOT_FOUND;
        return sizeRefused_;
    }
    curl_off_t length = -1;
    if (curl_easy_getinfo(handle(curl_), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK && length >= 0)
        announced = qint64(length);
    return true;
}

// A fetch (RETR) of the name, its bytes handed to the write callback.
bool FtpClient::fetch(const QByteArray& remoteName, Transfer& transfer, WriteBytes write)
{
    if (CURL* curl = handle(curl_)) {
        setRequest(curl, Request::Fetch);
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, write);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
    }
    const bool fetched = perform(folderPath() + encodePathPart(remoteName), transfer);
    if (CURL* curl = handle(curl_))
        setRequest(curl, Request::FolderOnly);
    return fetched;
}

// The copy fetched and its bytes counted, where neither SIZE nor the
// listing told its size: more than the file's stop the fetch (they are
// counted all the same). A refusal (5xx: an account that may store but not
// fetch) is no means to tell; a lost connection or a refusal for now is a
// failure of the moment.
FtpClient::Counted FtpClient::countBytes(const QByteArray& copy, qint64 size, qint64& counted)
{
    Transfer transfer;
    transfer.mostBytes = size;
    const bool fetched = fetch(copy, transfer, countDownload);
    counted = transfer.received;
    if (fetched || lastFailure_ == Failure::TooLarge)
        return Counted::Counted;
    return lastFailure_ == Failure::Other && serverRefusal().startsWith('5') ? Counted::Refused : Counted::Failed;
}

bool FtpClient::get(const QByteArray& remoteName, const FolderHandle& folder, const QString& localName)
{
    auto localFailure = [&](int number) {
        lastError_ = folder.path() + u'/' + localName + QStringLiteral(": ") +
                     QString::fromLocal8Bit(std::strerror(number));
        lastFailure_ = Failure::Other;
        return false;
    };
    // A name no folder entry can carry is not asked for.
    if (QFile::encodeName(localName).size() > NAME_MAX)
        return localFailure(ENAMETOOLONG);
    if (!folder.isOpen())
        return localFailure(folder.error());
    qint64 announced = -1;
    if (!askSize(remoteName, announced))
        return false;
    const QString partial = TemporaryFiles::nameFor(localName);
    TemporaryFiles::recordBeforeMaking(folder, partial);
    StagedFile file(folder.entryPath(localName), folder.entryPath(partial));
    if (!file.open(FileIO::PublicMode))
        return localFailure(file.errorNumber());
    Transfer transfer;
    transfer.file = &file;
    transfer.announced = announced;
    transfer.mostBytes = options_.mostBytes;
    transfer.keepFreeBytes = options_.keepFreeBytes;
    if (!fetch(remoteName, transfer, writeDownload))
        return false;  // the staged file goes with `file`
    if (announced >= 0 && transfer.received != announced) {
        lastError_ = QStringLiteral("%1 bytes came, %2 were announced").arg(transfer.received).arg(announced);
        lastFailure_ = Failure::WrongSize;
        return false;
    }
    if (!file.finish() || !file.rename())
        return localFailure(file.errorNumber());
    return true;
}

}  // namespace platform
