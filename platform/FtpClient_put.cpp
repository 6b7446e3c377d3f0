// The FTP client's upload. A file goes up under a temporary name of its own
// and takes its name by a rename only once the server holds it whole, so
// that neither a transfer cut short nor another sender's upload of the same
// name ever lies under that name. A rename the server refused or never
// answered leaves the whole copy where it is, to be renamed a moment later
// or at the next try; one the server may have done is asked about at the
// copy's name before anything is deleted or sent again, and only evidence
// of that very copy (a 550 to SIZE, a listing that showed it after its
// store and no longer does) says it is gone. The file goes under its own
// name only on a server that has no rename command (500, 502, 504 to
// RNFR), refuses both temporary names, or has refused RNFR of the very
// copy for some minutes (an account that may not rename); that store is
// recorded before it begins, so that a run ending inside it sends the file
// so again at once. A refusal of RNTO after its 350, however many, and of
// RNFR for a minute or two, is a refusal of the moment (a scanner holding
// the new file).
#include "FtpClient.h"
#include "FtpClient_upload.h"

#include "Clock.h"
#include "Cp950.h"
#include "FtpListing.h"
#include "TemporaryFiles.h"

#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <curl/curl.h>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// The tries of a rename in one call, and the pauses before the second and
// the third: a server of the other system refuses to rename a file its virus
// scanner or its import holds open for a moment ("550 The process cannot
// access the file because it is being used by another process.").
constexpr int kRenameTries = 3;
constexpr int kRenamePausesMs[kRenameTries - 1] = {2000, 6000};

// The letters of an upload's tag: about 50 bits drawn for each upload, so
// that no two senders (two stores, two tries) write one copy.
constexpr int kTagLetters = 10;

// A name a raw command line can carry.
bool fitsCommandLine(const QByteArray& name)
{
    return !name.contains('\r') && !name.contains('\n') && !name.contains('\0');
}

// A server's permanent refusal of the name a STOR asked for (553 "file name
// not allowed", 550 "permission denied" as a server that takes no name
// beginning with "." says it, 501 a name it cannot parse), not of the
// transfer: a 4xx (451 a local error, 425 no data connection) is for now,
// and 552 (out of room) would refuse any name as well.
bool refusesTheName(int libraryCode, const QByteArray& answer)
{
    return libraryCode == CURLE_UPLOAD_FAILED &&
           (answer.startsWith("553") || answer.startsWith("550") || answer.startsWith("501"));
}

// An answer that says the server has no such command (500 not understood,
// 502 not implemented, 504 not for that parameter): it refuses renames as
// such.
bool saysNoSuchCommand(const QByteArray& answer)
{
    return answer.startsWith("500") || answer.startsWith("502") || answer.startsWith("504");
}

// A refusal for good: a 5xx, but not 503 ("bad sequence"), which says only
// that the server knew no RNFR before the RNTO.
bool refusesForGood(const QByteArray& answer)
{
    return answer.startsWith('5') && !answer.startsWith("503");
}

QByteArray temporaryForm(const QString& first, const QByteArray& name, const QByteArray& tag)
{
    return TemporaryFiles::fittedName(first, Cp950::decode(name), u'.' + QString::fromLatin1(tag) + QStringLiteral(".part"),
                                      [](const QString& text) { return Cp950::encode(text); });
}

}  // namespace

QByteArray FtpClient::temporaryName(const QByteArray& name, const QByteArray& tag)
{
    return temporaryForm(QStringLiteral("."), name, tag);
}

QByteArray FtpClient::otherTemporaryName(const QByteArray& name, const QByteArray& tag)
{
    return temporaryForm(QStringLiteral("~"), name, tag);
}

bool FtpClient::isTemporaryName(const QString& name)
{
    return name.size() > 6 && (name.startsWith(u'.') || name.startsWith(u'~')) &&
           name.endsWith(QStringLiteral(".part"), Qt::CaseInsensitive);
}

bool FtpClient::put(const QString& localPath, const QString& remoteName, const UploadSteps& steps,
                    const EarlierCopy& earlier)
{
    dotNameRefused_.clear();
    sentUnderOwnName_.clear();
    renamesRefusedForGood_ = false;
    resumedUnderOwnName_ = false;
    nameHeldBefore_ = NameHeld::Nothing;
    nameHeldSeen_ = false;
    foundDelivered_ = false;
    listedAfterStore_.clear();
    // What goes out is what was opened: no link is followed (a link laid in
    // an upload folder must not send the file it points at), and nothing but
    // a regular file is read (a pipe would hold the call).
    const int fd = ::open(QFile::encodeName(localPath).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    struct stat info {};
    if (fd < 0 || ::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_nlink != 1) {
        const int number = fd < 0 ? errno : 0;
        if (fd >= 0)
            ::close(fd);
        lastError_ = localPath + QStringLiteral(": ") +
                     (number != 0                ? QString::fromLocal8Bit(std::strerror(number))
                      : S_ISREG(info.st_mode) ? QStringLiteral("more than one name")
                                                : QStringLiteral("not a regular file"));
        lastCode_ = CURLE_READ_ERROR;
        lastFailure_ = number == 0 || number == ELOOP ? Failure::NotRegular : Failure::Other;
        serverAnswers_.clear();
        return false;
    }
    struct ClosedAtEnd {
        int fd;
        ~ClosedAtEnd() { ::close(fd); }
    } closing{fd};

    Upload upload{fd, qint64(info.st_size), Cp950::encode(remoteName), steps};
    if (!fitsCommandLine(upload.name))
        return store(fd, upload.size, upload.name, nullptr);
    bool fromEarlier = false;
    if (!earlier.temporaryName.isEmpty()) {
        switch (takeUpEarlierCopy(upload, earlier)) {
        case Earlier::Delivered:
            foundDelivered_ = true;
            return true;
        case Earlier::Unknown:
            return false;
        case Earlier::OwnNameAgain:
            return putUnderOwnName(upload, QByteArray());
        case Earlier::Whole:
            fromEarlier = true;
            break;
        case Earlier::Gone:
            break;
        }
    }
    if (!fromEarlier) {
        switch (storeCopy(upload)) {
        case Stored::Whole:
            break;
        case Stored::Failed:
            return false;
        case Stored::UnderOwnName:
            return true;
        }
    }
    switch (renameWholeCopy(upload)) {
    case Renamed::Delivered:
        foundDelivered_ = fromEarlier && sentUnderOwnName_.isEmpty();
        lastError_.clear();
        lastFailure_ = Failure::None;
        return true;
    case Renamed::GoneUnproven:
        lastError_ = QStringLiteral("the copy under the temporary name went before the rename was known done");
        lastFailure_ = Failure::Other;
        return false;
    case Renamed::Failed:
        break;
    }
    return false;
}

// The file under a fresh temporary name, recorded before it goes (a run
// that ends inside the store leaves the next try the name to remove), and
// confirmed whole on the server (holdsWhole). A server that refuses the
// name itself gets the other form; one that refuses both gets the file
// under its own name. A store whose every byte went and whose answer never
// came, or came too late (a head office that scans each file before it
// confirms it), is asked about at the copy's name: held at the file's very
// size, the copy is whole, and is renamed rather than sent again.
FtpClient::Stored FtpClient::storeCopy(Upload& upload)
{
    using Stage = EarlierCopy::Stage;
    const QByteArray tag = TemporaryFiles::randomLetters(kTagLetters, TemporaryFiles::LetterCase::LowerOnly).toLatin1();
    if (!recordStep(upload, Stage::Storing, temporaryName(upload.name, tag)))
        return Stored::Failed;
    bool stored = store(upload.fd, upload.size, upload.temporary(), nullptr);
    if (!stored && refusesTheName(lastCode_, serverAnswer())) {
        const QByteArray refusal = serverAnswer();
        if (!recordStep(upload, Stage::Storing, otherTemporaryName(upload.name, tag)))
            return Stored::Failed;
        stored = store(upload.fd, upload.size, upload.temporary(), nullptr);
        if (stored)
            dotNameRefused_ = refusal;
        else if (refusesTheName(lastCode_, serverAnswer()))
            return putUnderOwnName(upload, serverAnswer()) ? Stored::UnderOwnName : Stored::Failed;
    }
    if (!stored && unansweredAfterTheData() && heldAtItsSize(upload.temporary(), upload.size))
        return Stored::Whole;
    if (!stored) {
        removeWhatBegan(upload.temporary());
        return Stored::Failed;
    }
    if (!holdsWhole(upload.temporary(), upload.size)) {
        // A cut copy goes, and so does one the server cannot confirm whole;
        // refused, it stays under a name no reader takes.
        if (lastFailure_ == Failure::NotWholeOnServer || lastFailure_ == Failure::UnconfirmedOnServer)
            removeKeepingTheFailure(upload.temporary());
        return Stored::Failed;
    }
    // Recorded with the rename's record, before RNFR goes.
    upload.copy.listedAfterStore = listedAfterStore_ == upload.temporary();
    return Stored::Whole;
}

// What an earlier try left under its temporary name. A copy whose store was
// under way was never renamed: it goes, and the file is stored afresh. A
// copy whose rename was asked is renamed where it is still whole, and where
// it is gone, the server's name says whether the rename was done. A store
// under the file's own name is taken up there.
FtpClient::Earlier FtpClient::takeUpEarlierCopy(Upload& upload, const EarlierCopy& earlier)
{
    upload.copy = earlier;
    upload.recorded = earlier.stage;
    if (earlier.stage == EarlierCopy::Stage::UnderOwnName)
        return takeUpOwnName(upload);
    if (earlier.stage == EarlierCopy::Stage::Storing) {
        if (!sendAfterwards({"DELE " + upload.temporary()}) &&
            (lastCode_ != CURLE_QUOTE_ERROR || serverAnswer().startsWith('4')))
            return Earlier::Unknown;
        return Earlier::Gone;
    }
    listedAfterStore_ = earlier.listedAfterStore ? earlier.temporaryName : QByteArray();
    switch (copyAfterARename(upload, earlier.stage == EarlierCopy::Stage::RenameTakenUp, false)) {
    case Copy::Whole:
        return Earlier::Whole;
    case Copy::Delivered:
        return Earlier::Delivered;
    case Copy::Unknown:
        return Earlier::Unknown;
    case Copy::Unseen:
        // Its rename, RNFR first, asks whether it is there.
        upload.mayBeRenamed = earlier.stage == EarlierCopy::Stage::RenameTakenUp;
        return Earlier::Whole;
    case Copy::GoneUnproven:
        break;
    }
    return Earlier::Gone;
}

// The whole copy's rename, asked up to three times in the call. A rename
// whose answer was lost, or one refused after the server took it up, is
// asked about first (the server may have done it). A rename RNTO asked
// alone in a new login (the connection went after the 350) renamed
// nothing: it is asked again at once, RNFR first. A refusal waits a few
// seconds before the next try. A server that took RNFR up renames: RNTO
// refused there (a 550 while its virus scanner holds the new file) is a
// refusal of the moment, however often it comes; so is a refusal of RNFR
// (a scanner the server consults already there) for some minutes: one
// that lasts longer, of a copy whose rename the server never took up, is
// the account's lack of the right, and the file goes under its own name;
// so it does at once where the server refuses RNFR saying it has no such
// command. A copy the server may have renamed already is asked about once:
// RNFR refusing it a few seconds later would say nothing more. Otherwise
// the copy stays under its temporary name for the next try, the record
// saying its rename was asked (or taken up, where the server could not show
// the copy since an RNTO went: it may be renamed).
FtpClient::Renamed FtpClient::renameWholeCopy(Upload& upload)
{
    // The server took an RNFR of the copy up, in this call or an earlier one.
    bool renames = upload.recorded == EarlierCopy::Stage::RenameTakenUp;
    bool nameCleared = false;
    Rename last = Rename::FromRefused;
    noteWhatTheNameHolds(upload);
    for (int tries = 0; tries < kRenameTries;) {
        if (!recordAsked(upload)) {
            // Only a copy no record names as asked about goes: one a record
            // says the server took up must be there to be asked about.
            if (!upload.recorded || upload.recorded == EarlierCopy::Stage::Storing)
                removeKeepingTheFailure(upload.temporary());
            return Renamed::Failed;
        }
        bool takenUp = false;
        const Rename renamed = rename(upload, takenUp);
        last = renamed;
        renames = renames || takenUp || renamed == Rename::ToRefused || renamed == Rename::Interrupted;
        if (renamed == Rename::Done)
            return Renamed::Delivered;
        if (renamed == Rename::NotRecorded)
            return Renamed::Failed;  // the copy stays: the record says the rename was asked
        if (renamed == Rename::AnswerLost && lastFailure_ == Failure::Stopped)
            return Renamed::Failed;
        ++tries;
        if (renamed == Rename::Interrupted)
            continue;
        if (renamed == Rename::AnswerLost || (renamed == Rename::ToRefused && takenUp)) {
            // The server may have renamed it all the same.
            const LastFailure answered = lastFailureState();
            const Copy copy = copyAfterARename(upload, takenUp, true);
            if (copy == Copy::Delivered)
                return Renamed::Delivered;
            // A copy the server cannot show may be renamed: the next RNFR
            // asks whether it is there, and nothing under the name goes.
            if (copy == Copy::Whole)
                upload.mayBeRenamed = false;
            else if (copy == Copy::Unseen)
                upload.mayBeRenamed = upload.mayBeRenamed || takenUp;
            const bool cleared = copy == Copy::Whole && renamed == Rename::ToRefused && !nameCleared &&
                                 refusesForGood(answered.answers.value(answered.answers.size() - 1)) &&
                                 clearedTheName(upload);
            restoreFailure(answered);
            if (copy == Copy::GoneUnproven)
                return Renamed::GoneUnproven;
            if (copy == Copy::Unknown)
                return Renamed::Failed;
            if (cleared) {
                nameCleared = true;
                --tries;
                continue;
            }
            if (renamed == Rename::AnswerLost)
                continue;
        }
        if (renamed == Rename::FromRefused) {
            const QByteArray refusal = serverAnswer();
            if (!renames && saysNoSuchCommand(refusal))
                return underOwnName(upload, refusal) ? Renamed::Delivered : Renamed::Failed;
            if (upload.mayBeRenamed)
                break;
            if (!renames && upload.recorded == EarlierCopy::Stage::RenameAsked && refusedForGood(upload)) {
                renamesRefusedForGood_ = true;
                return underOwnName(upload, refusal) ? Renamed::Delivered : Renamed::Failed;
            }
        }
        if (tries < kRenameTries && !pauseInANewLogin(kRenamePausesMs[tries - 1]))
            return Renamed::Failed;
    }
    // The copy stays whole for the next try, its record saying the rename
    // was asked and not taken up (it was not done), or still taken up where
    // it may have been done; a copy no record names goes.
    const LastFailure failed = lastFailureState();
    if (!upload.recorded)
        removeKeepingTheFailure(upload.temporary());
    else if (upload.recorded == EarlierCopy::Stage::RenameTakenUp && !upload.mayBeRenamed)
        recordStep(upload, EarlierCopy::Stage::RenameAsked, upload.temporary());
    restoreFailure(failed);
    sayWhyNotRenamed(upload, last);
    return Renamed::Failed;
}

// Why the copy still waits, in the failure's kind: the server's own
// refusal of the rename (of RNTO after its 350, or of RNFR), or, where the
// server may have renamed it and nothing can show whether it did, that the
// delivery is not known (RNFR refusing it says "No such file", which would
// read as if the file were missing at head office). A connection lost
// stays what it was.
void FtpClient::sayWhyNotRenamed(const Upload& upload, Rename last)
{
    if (last == Rename::ToRefused)
        lastFailure_ = Failure::RenameToRefused;
    else if (upload.mayBeRenamed && (last == Rename::FromRefused || last == Rename::AnswerLost))
        lastFailure_ = Failure::DeliveryUnknown;
    else if (last == Rename::FromRefused)
        lastFailure_ = Failure::RenameFromRefused;
}

// What lies under the name before the copy takes it, asked once a call
// before its first rename (not where the copy may be renamed already: the
// name may hold this very file then). Its size, or where the server tells
// none, its listing's line of the very name; a 550 to SIZE is nothing
// there.
void FtpClient::noteWhatTheNameHolds(const Upload& upload)
{
    if (nameHeldSeen_ || upload.mayBeRenamed)
        return;
    nameHeldSeen_ = true;
    const LastFailure before = lastFailureState();
    qint64 size = -1;
    FtpListing::Entry listed;
    const bool held = askSize(upload.name, size) &&
                      (size >= 0 || (!sizeRefused_ && findListed(upload.name, Named::Own, listed) == Looked::Seen &&
                                     listed.listed));
    restoreFailure(before);
    nameHeldBefore_ = held ? NameHeld::Replaced : NameHeld::Nothing;
}

// A server whose rename does not replace a file of the name refuses RNTO
// while one lies there: that file goes, once (the whole copy is still under
// its temporary name: the rename was not done).
bool FtpClient::clearedTheName(const Upload& upload)
{
    const Held target = heldAs(upload.name, upload.size, Named::Own);
    if ((target != Held::Whole && target != Held::Other) || !sendAfterwards({"DELE " + upload.name}))
        return false;
    nameHeldBefore_ = NameHeld::Deleted;
    return true;
}

// A rename in two requests, RNFR, then RNTO, with nothing between them on
// the connection: the server's taking it up (350) is recorded (steps) before
// the new name goes, so that a run ending before RNTO's answer knows the
// server held the whole copy under the temporary name then. takenUp: it did.
// An RNTO that went in a new login (the library logs in afresh on a
// connection that went after the 350) is answered 503 there, and renamed
// nothing.
FtpClient::Rename FtpClient::rename(Upload& upload, bool& takenUp)
{
    takenUp = false;
    if (!sendAfterwards({"RNFR " + upload.temporary()}))
        return lastCode_ == CURLE_QUOTE_ERROR ? Rename::FromRefused : Rename::AnswerLost;
    takenUp = serverAnswer().startsWith("350");
    if (takenUp && !recordStep(upload, EarlierCopy::Stage::RenameTakenUp, upload.temporary()))
        return Rename::NotRecorded;
    if (sendAfterwards({"RNTO " + upload.name}))
        return Rename::Done;
    if (lastCode_ != CURLE_QUOTE_ERROR)
        return Rename::AnswerLost;
    long connects = 0;
    curl_easy_getinfo(static_cast<CURL*>(curl_), CURLINFO_NUM_CONNECTS, &connects);
    if (connects > 0 || serverAnswer().startsWith("503"))
        return Rename::Interrupted;
    return Rename::ToRefused;
}

// Asked at the copy's temporary name, in a new login where the connection
// went: still whole, it was not renamed; of another size, it was cut or
// changed, and goes (the file goes again). Gone, it was renamed only where
// the server took the rename up (its 350, recorded before RNTO went: the
// copy was this upload's alone, whole, and no RNTO of this upload went
// without that record); a moment ago (justNow), nothing is asked of the
// name, which head office may have taken already. Gone at a later look, the
// name holding a file of the file's size, or nothing (head office took the
// file the moment it had its name), says so too; another file of another
// size there proves nothing. Gone without the rename taken up, something
// else removed the copy, and whatever lies under the name (another
// sender's file, of whatever size) proves nothing: the file goes again,
// twice being better than lost. A server that cannot be asked, or answers
// for now, leaves the question to the next try.
FtpClient::Copy FtpClient::copyAfterARename(const Upload& upload, bool takenUp, bool justNow)
{
    switch (heldAs(upload.temporary(), upload.size, Named::Copy)) {
    case Held::Whole:
        return Copy::Whole;
    case Held::Unknown:
        return Copy::Unknown;
    case Held::Unseen:
        return Copy::Unseen;
    case Held::Other:
        removeKeepingTheFailure(upload.temporary());
        return Copy::GoneUnproven;
    case Held::Nothing:
        break;
    }
    if (!takenUp)
        return Copy::GoneUnproven;
    if (justNow)
        return Copy::Delivered;
    switch (heldAs(upload.name, upload.size, Named::Own)) {
    case Held::Whole:
    case Held::Nothing:
    case Held::Unseen:  // whole, or nothing
        return Copy::Delivered;
    case Held::Unknown:
        return Copy::Unknown;
    case Held::Other:
        break;
    }
    return Copy::GoneUnproven;
}

// Whether the last store's every byte went into the data connection and
// its answer never came (the server's confirmation waited for in vain, or
// the connection gone with it owed), the server refusing nothing: the
// server may hold what it was sent whole.
bool FtpClient::unansweredAfterTheData() const
{
    return lastStoreHandedOver_ && lastFailure_ != Failure::Stopped && serverRefusal().isEmpty();
}

// Whether the server holds the name at exactly the size, by its own word
// (SIZE); the failure that went before stays the one to tell otherwise. A
// server that tells no size confirms nothing here.
bool FtpClient::heldAtItsSize(const QByteArray& name, qint64 size)
{
    const LastFailure before = lastFailureState();
    qint64 held = -1;
    if (askSize(name, held) && held == size) {
        lastError_.clear();
        lastFailure_ = Failure::None;
        return true;
    }
    restoreFailure(before);
    return false;
}

// The copy's record at a step, written before the step is taken. A new
// copy (or the file itself going under its own name) starts a record of
// its own: nothing shown of it, nothing refused; the server's taking a
// rename up ends the count of its refusals. A record that cannot be
// written leaves what the call knew as it was (NotRecorded). Without a
// record, only the server's taking the rename up is known to the call.
bool FtpClient::recordStep(Upload& upload, EarlierCopy::Stage stage, const QByteArray& name)
{
    using Stage = EarlierCopy::Stage;
    EarlierCopy next = upload.copy;
    if (name != next.temporaryName || stage == Stage::Storing || stage == Stage::UnderOwnName)
        next = EarlierCopy{};
    next.temporaryName = name;
    next.stage = stage;
    if (stage == Stage::RenameTakenUp)
        next.refusals = {};
    if (upload.steps.record && !upload.steps.record(next)) {
        notRecorded();
        return false;
    }
    upload.copy = next;
    if (upload.steps.record || stage == Stage::RenameTakenUp)
        upload.recorded = stage;
    else if (stage == Stage::Storing || stage == Stage::UnderOwnName)
        upload.recorded.reset();
    return true;
}

// Recorded the moment before RNFR, where the record does not say so
// already; one that says the server took an earlier rename up goes back to
// asked, the copy being whole still (not where it may be renamed).
bool FtpClient::recordAsked(Upload& upload)
{
    if (upload.recorded == EarlierCopy::Stage::RenameAsked ||
        (upload.recorded == EarlierCopy::Stage::RenameTakenUp && upload.mayBeRenamed))
        return true;
    return recordStep(upload, EarlierCopy::Stage::RenameAsked, upload.temporary());
}

void FtpClient::notRecorded()
{
    lastError_ = QStringLiteral("a step of the upload could not be recorded");
    lastFailure_ = Failure::NotRecorded;
}

// A pause between two tries of a rename, which the caller may stop. The
// session ends first (a connection left idle past the response time-out
// would fail its next request), and the next try logs in afresh.
bool FtpClient::pauseInANewLogin(int milliseconds)
{
    const LastFailure refused = lastFailureState();
    sayGoodbye();
    restoreFailure(refused);
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < milliseconds) {
        if (options_.keepGoing && !options_.keepGoing()) {
            lastError_ = QStringLiteral("stopped");
            lastFailure_ = Failure::Stopped;
            return false;
        }
        QThread::msleep(ulong(std::min<qint64>(100, milliseconds - clock.elapsed())));
    }
    return true;
}

}  // namespace platform
