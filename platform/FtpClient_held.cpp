// The FTP client's looks at what the server holds under a name: its size
// (SIZE), or where it tells none, the folder's listing (LIST, or its names
// alone where LIST is refused), or the bytes of a copy counted by fetching
// it. Only evidence of the very name counts: the line of the file's own
// name in its own case (another case only on a server known not to tell
// case apart), a copy's line in either case (its tag is its own), a 550 to
// SIZE, or a listing that showed a copy after its store and no longer does.
#include "FtpClient.h"

#include "FtpListing.h"

#include <curl/curl.h>

namespace platform {

// What the server holds under the name in the current folder: its size, or
// where it tells none, its listing's line of the name, with the size the
// line gives. A name the listing leaves out is gone only on evidence of
// this very name: the server said it holds no such name (550 to SIZE), or
// its listing showed it after its store and no longer does. Otherwise
// nothing says whether it is there (Unseen): a listing may leave out names
// beginning with ".", show only some names ("*.txt"), or be refused
// whole.
FtpClient::Held FtpClient::heldAs(const QByteArray& name, qint64 size, Named named)
{
    qint64 held = -1;
    if (!askSize(name, held))
        return Held::Unknown;
    if (held >= 0)
        return held == size ? Held::Whole : Held::Other;
    const bool saidMissing = sizeRefused_;
    FtpListing::Entry listed;
    switch (findListed(name, named, listed)) {
    case Looked::Failed:
        return Held::Unknown;
    case Looked::Refused:
        return saidMissing ? Held::Nothing : Held::Unseen;
    case Looked::Seen:
        break;
    }
    if (listed.listed)
        return listed.size < 0 || listed.size == size ? Held::Whole : Held::Other;
    return saidMissing || name == listedAfterStore_ ? Held::Nothing : Held::Unseen;
}

// The name's line in the folder's listing (LIST, or, on a server that
// refuses LIST for good, its names: NLST). Refused: the server refuses both
// for good, and no listing will tell anything.
FtpClient::Looked FtpClient::findListed(const QByteArray& name, Named named, FtpListing::Entry& entry)
{
    const auto refusedForGood = [this] {
        return lastFailure_ == Failure::Other && serverRefusal().startsWith('5');
    };
    QList<QByteArray> lines;
    if (!linesRefused_ && !list(false, lines)) {
        if (!refusedForGood())
            return Looked::Failed;
        linesRefused_ = true;
    }
    if (linesRefused_ && !list(true, lines))
        return refusedForGood() ? Looked::Refused : Looked::Failed;
    const bool eitherCase = named == Named::Copy || foldsCase_;
    entry = FtpListing::find(lines, name, eitherCase ? FtpListing::Case::Either : FtpListing::Case::Exact);
    return Looked::Seen;
}

// A 226 says the server read the data, not that it kept it: a server out of
// room or over a quota may keep part of the file and answer so all the
// same, or keep nothing, and the sender would file away (or delete) the
// only whole copy. The copy must hold what was sent: its size (SIZE), or
// where the server tells none, the size its listing's line gives, or where
// that gives none either (no size in the line, a listing that does not
// show the copy or is refused), the bytes counted by fetching it. A server
// that refuses even that is taken at its answer. A copy its listing shows
// now, its absence later says it is gone (heldAs); shown in another case,
// the server does not tell case apart. A 550 to SIZE of the copy just
// stored is asked again of the listing: some servers cannot tell a size
// (a file in text mode) and list the file, but a name the listing does not
// hold either is not there, and a server that lists nothing either (its
// listing refused) confirms nothing.
bool FtpClient::holdsWhole(const QByteArray& copy, qint64 size)
{
    qint64 kept = -1;
    if (!askSize(copy, kept))
        return false;
    if (kept < 0) {
        const bool saidMissing = sizeRefused_;
        FtpListing::Entry listed;
        const Looked looked = findListed(copy, Named::Copy, listed);
        if (looked == Looked::Failed && lastFailure_ == Failure::Stopped)
            return false;
        if (saidMissing && looked != Looked::Seen) {
            lastError_ = QStringLiteral("the server tells no size of the name just stored (550 to SIZE), and "
                                        "refuses its listing: ") + QString::fromLatin1(serverAnswer());
            lastFailure_ = Failure::UnconfirmedOnServer;
            return false;
        }
        if (saidMissing && !listed.listed) {
            lastError_ = QStringLiteral("the server holds no file of the name just stored (550 to SIZE, and its "
                                        "listing names none)");
            lastFailure_ = Failure::MissingOnServer;
            return false;
        }
        if (listed.listed) {
            listedAfterStore_ = copy;
            foldsCase_ = foldsCase_ || !listed.exact;
            kept = listed.size;
        }
        if (kept < 0) {
            switch (countBytes(copy, size, kept)) {
            case Counted::Counted:
                break;
            case Counted::Refused:
                kept = -1;  // the server gives no means to tell: its 226 stands
                break;
            case Counted::Failed:
                return false;
            }
        }
    }
    if (kept >= 0 && kept != size) {
        keptOnly(kept, size);
        return false;
    }
    lastError_.clear();
    lastFailure_ = Failure::None;
    return true;
}

void FtpClient::keptOnly(qint64 kept, qint64 size)
{
    lastError_ = QStringLiteral("the server holds %1 bytes of the %2 sent").arg(kept).arg(size);
    lastFailure_ = Failure::NotWholeOnServer;
}

// The size the server tells of the file's own name: SIZE, or its listing's
// line of the name; -1 where it tells none. False only when the server
// could not be asked.
bool FtpClient::sizeUnderTheName(const QByteArray& name, qint64& told)
{
    if (!askSize(name, told))
        return false;
    if (told >= 0 || sizeRefused_)
        return true;
    FtpListing::Entry listed;
    const Looked looked = findListed(name, Named::Own, listed);
    if (looked == Looked::Failed)
        return false;
    if (looked == Looked::Seen && listed.listed)
        told = listed.size;
    return true;
}

// The copy removed, or shown not to be there (heldAs: a 550 to SIZE, a
// listing that showed it after its store and no longer does); the failure
// that went before stays the one to tell.
bool FtpClient::removeCopy(const QByteArray& copy)
{
    const LastFailure kept = lastFailureState();
    const bool gone = sendAfterwards({"DELE " + copy}) || heldAs(copy, -1, Named::Copy) == Held::Nothing;
    restoreFailure(kept);
    return gone;
}

}  // namespace platform
