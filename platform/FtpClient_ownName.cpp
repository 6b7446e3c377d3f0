// The FTP client's upload under the file's own name, on a server that takes
// no rename of its copy: how long a refusal of RNFR must last before it is
// taken for the account's lack of the right to rename, the file's store
// under its name (recorded before it begins), and the next call's taking up
// of such a store that a run ended inside.
#include "FtpClient.h"
#include "FtpClient_upload.h"

#include "Clock.h"
#include "TemporaryFiles.h"

#include <chrono>

namespace platform {

namespace {

// How long the server must have refused RNFR of one copy, across the
// calls of a run, before that is taken for the account's lack of the right
// to rename: longer than a scanner holds a new file (seconds, a minute or
// two), so that a store's file reaches such an account within one cycle or
// two of the default five minutes.
constexpr qint64 kRefusedForGoodMs = 3 * 60 * 1000;

qint64 steadyMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::steadyNow().time_since_epoch()).count();
}

// This run of the program, told apart from the runs before it: its steady
// clock means nothing to them.
const QByteArray& thisRun()
{
    static const QByteArray run = TemporaryFiles::randomLetters(10, TemporaryFiles::LetterCase::LowerOnly).toLatin1();
    return run;
}

}  // namespace

// A refusal of RNFR of a copy the server never took up since it was
// stored. Each call that meets one counts it once, and tells the caller's
// record. It lasts for good once this run has
// met it for some minutes on its steady clock (a PC's clock set forward
// meanwhile moves nothing), or once a run before this one met it and this
// one meets it again: the minutes across a restart cannot be counted, but
// a refusal that outlives one is no scanner's moment.
bool FtpClient::refusedForGood(Upload& upload)
{
    RenameRefusals& refusals = upload.copy.refusals;
    const qint64 now = steadyMs();
    bool outlivedARestart = false;
    if (!upload.refusalCounted) {
        upload.refusalCounted = true;
        outlivedARestart = refusals.cycles > 0 && refusals.run != thisRun();
        ++refusals.cycles;
        if (refusals.run != thisRun()) {
            refusals.run = thisRun();
            refusals.sinceSteadyMs = now;
        }
        if (upload.steps.refused)
            upload.steps.refused(upload.copy);
    }
    return outlivedARestart || now - refusals.sinceSteadyMs >= kRefusedForGoodMs;
}

// A server that takes no rename of the copy gets the file under its own
// name. The copy is named in the caller's record of leftovers before its
// removal is asked, and the store under the name is recorded before it
// begins, so that a run ending inside it sends the file so again at once;
// a copy the server would not remove (one its scanner still holds) stays
// named, for a later call to remove.
bool FtpClient::underOwnName(Upload& upload, const QByteArray& why)
{
    const QByteArray copy = upload.temporary();
    if (upload.steps.copyLeft && !upload.steps.copyLeft(copy)) {
        notRecorded();
        return false;
    }
    if (!recordStep(upload, EarlierCopy::Stage::UnderOwnName, upload.name))
        return false;
    if (removeCopy(copy) && upload.steps.copyGone)
        upload.steps.copyGone(copy);
    return putUnderOwnName(upload, why);
}

// The file under its own name: its 226 followed by the name's size being
// the file's is the delivery. A server out of room or over a quota may
// keep part of the file and answer 226 all the same: another size there
// (SIZE, or where the server tells none, its listing's line of the very
// name) is no delivery, and the cut file goes (NotWholeOnServer). Where the
// server tells no size of the name (head office may have taken it the
// moment it was closed), its 226 is taken. A transfer cut there is removed
// where the server allows; what it left lies under the final name until
// the next try replaces it, which the record of this store makes the next
// call do at once.
bool FtpClient::putUnderOwnName(Upload& upload, const QByteArray& why)
{
    // Recorded as this very file's store (not where a record of it stands).
    if ((upload.copy.stage != EarlierCopy::Stage::UnderOwnName || upload.copy.earlierVersion) &&
        !recordStep(upload, EarlierCopy::Stage::UnderOwnName, upload.name))
        return false;
    const bool stored = store(upload.fd, upload.size, upload.name, nullptr);
    if (stored || serverBegan_)
        sentUnderOwnName_ = why;
    if (!stored) {
        removeWhatBegan(upload.name);
        return false;
    }
    // A server that cannot be asked now leaves the question to the next
    // call, which the record of this store lets ask it again.
    qint64 kept = -1;
    if (!sizeUnderTheName(upload.name, kept))
        return false;
    if (kept >= 0 && kept != upload.size) {
        keptOnly(kept, upload.size);
        removeKeepingTheFailure(upload.name);
        return false;
    }
    lastError_.clear();
    lastFailure_ = Failure::None;
    return true;
}

// A store under the file's own name that an earlier try began and never
// saw answered: where the server tells this very file's size under the
// name, that store was whole, and the file is delivered; otherwise (a cut
// file there, nothing, or a size nobody tells) the file goes under its own
// name again at once, replacing what the cut transfer left, never back
// through a copy and its rename's refusals. A try of an earlier version of
// the file proves nothing of this one.
FtpClient::Earlier FtpClient::takeUpOwnName(Upload& upload)
{
    if (!upload.copy.earlierVersion) {
        qint64 told = -1;
        if (!sizeUnderTheName(upload.name, told))
            return Earlier::Unknown;
        if (told == upload.size)
            return Earlier::Delivered;
    }
    resumedUnderOwnName_ = true;
    return Earlier::OwnNameAgain;
}

}  // namespace platform
