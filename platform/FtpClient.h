// An FTP client on libcurl in place of the original platform's WinINet FTP
// functions: one logged-in connection to one server, on which the folder is
// changed (never created), files are stored, fetched and listed. Names and
// folders go to the server as code-page-950 bytes, exactly as given (one CWD
// with the whole folder text, STOR and RETR with the name). Transfers are
// binary. Every call is bounded by what really moves, never by what the
// server says it will send: a connect time-out covers reaching the server and
// logging in, a response time-out every later answer of the server and every
// stalled data transfer, and an overall time limit (the two time-outs, and
// the bytes that came, or the file that goes, at the slowest rate a store's
// line is expected to carry) a server that trickles its bytes; the caller
// may stop any call at about once a second (keepGoing), so no call can hang
// for ever. A download is written as a hidden file of its own, never into
// what lies at its name, and stops when it passes its size limit or would
// leave its disk without a margin free; it counts only when it brought
// exactly the size the server announced. An upload sends only a regular file
// with a single name. In active mode the data connection is taken only from
// the server's own address (the control connection's peer): whoever else
// connects to the listening port, first or not, is closed before a byte goes,
// and the call goes on waiting for the server's (FtpDataPort). A request
// stopped or cut off on this side ends the control connection without QUIT
// (the server may never give the answer it owes); the session's end says
// QUIT in a request the caller can stop.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>
#include <initializer_list>

struct curl_slist;

namespace platform {

class FolderHandle;
namespace FtpListing {
struct Entry;
}

class FtpClient {
public:
    struct Options {
        QString host;
        int port = 21;
        QString user;          // "" logs in as anonymous
        QString password;
        bool passive = false;  // passive (the client connects for data) or active
        int connectTimeoutMs = 25000;
        int responseTimeoutMs = 30000;
        // Past the two time-outs a transfer may take as long as its bytes
        // (what has come of a download, the file an upload sends) take at
        // this rate.
        int slowestBytesPerSecond = 8 * 1024;
        // How long a server may take to confirm an upload (its 226) after
        // the last byte went, at least: a head office that scans or imports
        // each file before it answers is silent meanwhile.
        int confirmationWaitMs = 120000;
        qint64 mostBytes = -1;     // a larger download is stopped (-1: no limit)
        qint64 keepFreeBytes = 0;  // a download stops before its disk has less free
        // Asked about once a second during every call and the session's end,
        // and more often while bytes flow or a data connection is awaited;
        // false stops the call (Failure::Stopped). Empty: never.
        std::function<bool()> keepGoing;
        // Told the address of each connection to an active-mode data port
        // that was not the server's and was closed, once a request.
        std::function<void(const QString& address)> refusedDataPeer;
    };

    // Why the last call failed, where the client knows more than the library.
    // ForeignPeer: an active-mode data connection came from another address
    // than the server's and was closed before a byte went over it, and the
    // server's own did not come within the response time-out (lastError
    // names the refused addresses, comma-separated).
    // NotWholeOnServer: an upload the server took (226) but whose temporary
    // name, or final name (either then removed), it then gave another size
    // than the file sent. MissingOnServer: an upload the server took whose
    // name it then held no file of (550 to SIZE, and not in the folder's
    // listing). UnconfirmedOnServer: an upload the server took whose
    // temporary name (then removed) it gave no size of (550 to SIZE) and
    // whose folder it would not list: nothing says the copy is whole.
    // NotAHost: the host text is no host name or address (a port
    // written into it: "127.0.0.1:47415"); NoSuchHost: the name resolves to
    // no address; NoServer: nothing at the address takes the connection;
    // NotFtp: what answered sent a line that is no FTP reply, which
    // serverAnswer() gives (the lines after it are not kept);
    // LoginRefused: the server refused the user or the password (530).
    // NotRecorded: a step of the upload could not be recorded by the caller
    // (UploadSteps), and was not taken. NotConfirmed: the server took the
    // whole of an upload's data and did not confirm it (226) within
    // Options::confirmationWaitMs after its last byte went (lastError says
    // how long it was waited for).
    // RenameFromRefused: the server refused RNFR of an upload's whole copy
    // at every try of the call (a scanner it consults there, or an account
    // that may not rename): the copy waits under its temporary name, and
    // serverAnswer() is the refusal. RenameToRefused: it took RNFR up and
    // refused RNTO at every try (a scanner or an import holding the new
    // file), the same. DeliveryUnknown: the server may have renamed the
    // copy (the rename's answer lost, or RNTO refused after a 350) and
    // cannot show whether it did (no size told, a listing that does not
    // show the copy), and RNFR no longer takes the copy up: nothing says
    // whether head office has the file.
    enum class Failure {
        None,
        Other,
        TooLarge,
        DiskLow,
        TooSlow,
        NotRegular,
        Stopped,
        WrongSize,
        ForeignPeer,
        NotWholeOnServer,
        MissingOnServer,
        NotAHost,
        NoSuchHost,
        NoServer,
        NotFtp,
        LoginRefused,
        NotRecorded,
        NotConfirmed,
        UnconfirmedOnServer,
        RenameFromRefused,
        RenameToRefused,
        DeliveryUnknown
    };

    explicit FtpClient(const Options& options);
    ~FtpClient();
    FtpClient(const FtpClient&) = delete;
    FtpClient& operator=(const FtpClient&) = delete;

    // False when the client library could not give a session at all.
    bool isOpen() const { return curl_ != nullptr; }
    const QString& host() const { return options_.host; }

    // Connects and logs in.
    bool login();
    // Makes the folder current ("" = the login folder); a missing folder is
    // not created.
    bool changeFolder(const QString& folder);
    // The server's refusals of RNFR of one whole copy, as the caller's record
    // keeps them: how many calls (cycles) met one, the run that met the last
    // of them ("": a run of an earlier version), and that run's first on its
    // steady clock. Refusal minutes are counted only on a clock that moves
    // forward while the program runs: a PC's clock set forward between two
    // refusals is no refusal.
    struct RenameRefusals {
        int cycles = 0;
        QByteArray run;
        qint64 sinceSteadyMs = 0;
    };
    // What an earlier try of a file left on the server, as the caller
    // recorded it (the upload's mark): a copy under a temporary name whose
    // store was under way, or the whole copy with its rename asked, or
    // taken up by the server too (its 350 to RNFR), the answer never heard;
    // whether the folder's listing showed that copy after its store (its
    // absence from a later listing then says it is gone); and the server's
    // refusals of RNFR of it since it was stored or last taken up. Or the
    // file's store under its own name (a server that takes no rename of
    // it), under way: temporaryName is then the name itself, and
    // earlierVersion says the try was of an earlier version of the file
    // (what lies under the name then says nothing of this one).
    struct EarlierCopy {
        enum class Stage { Storing, RenameAsked, RenameTakenUp, UnderOwnName };
        QByteArray temporaryName;  // "": none
        Stage stage = Stage::Storing;
        bool listedAfterStore = false;
        RenameRefusals refusals = {};
        bool earlierVersion = false;
    };
    // What the caller records of an upload as it goes (its mark): the whole
    // record of the copy, the moment before each step (record): before a
    // copy is stored under a temporary name (STOR), before its rename is
    // asked (RNFR), the server's taking it up (its 350) before the new name
    // goes (RNTO), before the file goes under its own name. False: the step
    // could not be recorded, and it is not
    // taken (NotRecorded). A copy stored without a record (no record) is
    // removed where the call leaves it unrenamed: nothing would find it
    // again. Each call's refusal of RNFR of the copy is told apart
    // (refused: the record with its count, to be written where it can be;
    // no step waits on it). And a copy of the upload's that the record no
    // longer names
    // and whose removal is about to be asked (copyLeft, before the DELE:
    // false, not recorded, and the step is not taken), and its removal
    // (copyGone): one the server would not remove stays for a later call
    // to remove (removeCopy).
    struct UploadSteps {
        std::function<bool(const EarlierCopy& copy)> record;
        std::function<void(const EarlierCopy& copy)> refused;
        std::function<bool(const QByteArray& copy)> copyLeft;
        std::function<void(const QByteArray& copy)> copyGone;
    };
    // Stores the local file under the remote name in the current folder.
    // It goes under a temporary name of its own (temporaryName(): no other
    // sender's upload of the name, nor another try of this one, writes the
    // same copy; otherTemporaryName() where the server refuses names
    // beginning with ".": dotNameRefused()), whose size the server is then
    // asked; only a whole copy is renamed (a cut copy is removed:
    // NotWholeOnServer; a server that ran out of room may still answer
    // 226; one that kept nothing: MissingOnServer; one that confirms
    // nothing: UnconfirmedOnServer). A copy whose size neither SIZE nor the
    // folder's listing tells (no SIZE, and a listing that leaves out names
    // beginning with ".", shows some names only, gives no sizes or is
    // refused) has its bytes counted by fetching it first; only a server
    // that refuses that too is taken at its 226. A copy whose every byte
    // went and whose 226 never came, or came after
    // Options::confirmationWaitMs, is renamed where the server then holds
    // it at the file's size. The rename answered 250 is the delivery: what
    // head office's import does with the name afterwards (take it at once)
    // is its own.
    //
    // A rename refused or left unanswered leaves the whole copy under its
    // temporary name, and is asked again (RNFR, then RNTO, in a new login
    // where the connection went) a few seconds later, and at the caller's
    // next try (earlier). A refusal of RNTO after a 350 (any 4xx or 5xx: a
    // file its scanner holds) is of the moment however often it comes, and
    // the call fails (RenameToRefused), the copy left whole; so is a
    // refusal of RNFR (RenameFromRefused), for some minutes. Where the
    // server may have done it (RNTO answered 550, or its answer lost), the
    // temporary name is asked first: gone after the server took the rename
    // up, the file was delivered (head office may have taken it from its
    // name at once); still whole, it was not. Only evidence of the copy
    // says it is gone (heldAs: a 550 to SIZE, or a listing that showed it
    // after its store and no longer does); where nothing can show it
    // (Held::Unseen: also a server that refuses every listing) the rename
    // is asked again, RNFR asking whether the copy is there, and nothing is
    // taken for delivered nor sent again (DeliveryUnknown once RNFR no
    // longer takes it up: asked once a call). A server whose rename does
    // not replace a file of the name loses that file first; what the
    // rename replaced or deleted so is told (nameHeldBefore()). The file
    // goes under its own name (sentUnderOwnName()) only on a server whose
    // answer to RNFR says it has no such command (500, 502, 504), on one
    // that refuses both temporary names, and on one that has refused RNFR
    // of the very copy for some minutes of this run, or in a run before
    // this one and again now, never taking it up since it was stored
    // (renamesRefusedForGood(): an account that may store but not rename),
    // the copy removed first (where the server will not remove it,
    // copyLeft). That store is recorded before it begins. There the 226 to
    // the whole file, and the name's size then the file's where the server
    // tells one (SIZE, or its listing's line of the name), is the delivery
    // (another size: NotWholeOnServer, the cut file removed).
    //
    // earlier: the caller's record of what an earlier try left: a copy
    // whose store was under way is removed and the file stored afresh; a
    // whole copy is renamed; one gone after the server took its rename up
    // is asked about at the name (the server holds the file there, or
    // nothing: delivered, foundDelivered()); one gone otherwise, or with
    // another file under the name, proves nothing, and the file goes again,
    // twice being better than lost. A store under the file's own name that
    // was under way: where the server tells the file's very size under the
    // name, it was delivered; otherwise the file goes under its own name
    // again at once (resumedUnderOwnName()), replacing what a cut transfer
    // left there. A server that cannot be asked, or answers for now, fails
    // the call and leaves the question to the next try.
    //
    // A refusal for now (4xx: a 451, a 425 when the data connection cannot
    // be opened) or a lost connection is a failed try; a transfer cut under
    // any name is removed where the server allows. The file is opened
    // without following a link and must be a regular file with no other
    // name (NotRegular otherwise: a hard link laid in an upload folder would
    // send the file it shares, Tolvix.INI among them).
    bool put(const QString& localPath, const QString& remoteName, const UploadSteps& steps,
             const EarlierCopy& earlier);
    // After put: the file was found delivered by an earlier try's rename,
    // or its store under its own name, and nothing was sent.
    bool foundDelivered() const { return foundDelivered_; }
    // After put: the server's answer refusing the temporary name beginning
    // with "." when the other one carried the file ("" otherwise); and the
    // server's answer that sent the file under its own name (its refusal of
    // the rename or of both temporary names), once that transfer began,
    // and whether that refusal was of RNFR for some minutes; and whether an
    // earlier try's store under the file's own name, cut short, was taken
    // up by sending the file so again.
    const QByteArray& dotNameRefused() const { return dotNameRefused_; }
    const QByteArray& sentUnderOwnName() const { return sentUnderOwnName_; }
    bool renamesRefusedForGood() const { return renamesRefusedForGood_; }
    bool resumedUnderOwnName() const { return resumedUnderOwnName_; }
    // After a put that delivered by a rename: the file that lay under the
    // name before (another day's, another store's), which the rename
    // replaced, or which was deleted first on a server whose rename does not
    // replace.
    enum class NameHeld { Nothing, Replaced, Deleted };
    NameHeld nameHeldBefore() const { return nameHeldBefore_; }
    // A copy of an upload's in the current folder asked to go (one an
    // earlier upload left, its removal refused then: UploadSteps::copyLeft):
    // true once it is gone (removed now, or the server shows it is not
    // there).
    bool removeCopy(const QByteArray& copy);
    // The names an upload travels under on the server, ".<name>.<tag>.part"
    // (and "~<name>.<tag>.part" on a server that takes no name beginning
    // with "."), the tag ten random letters and digits (lower case: a
    // server of the other system compares names without case) drawn for
    // each upload, the name cut short where the whole would pass 255 bytes;
    // and whether a name has the form ".<name>.part" or "~<name>.part"
    // (without regard to case): a file so named would take, or be taken
    // for, another file's upload.
    static QByteArray temporaryName(const QByteArray& name, const QByteArray& tag);
    static QByteArray otherTemporaryName(const QByteArray& name, const QByteArray& tag);
    static bool isTemporaryName(const QString& name);
    // The names in the current folder as the server lists them (NLST), as raw
    // bytes in the server's order. A name that holds a CR or an LF comes back
    // whole, with it, so that the caller can refuse it. An empty folder is an
    // empty list, also where the server answers NLST with 450 or 550 "No
    // files found"; any other refusal fails with the server's answer in
    // serverAnswer(), and a listing past 16 MB fails (TooLarge), never cut.
    bool listNames(QList<QByteArray>& names);
    // The server's last answer on the control connection in the last
    // request ("550 Permission denied."), "" when none came; and that
    // answer where it refuses (4xx, 5xx), "" otherwise: what a failure
    // says in the server's own words.
    QByteArray serverAnswer() const;
    QByteArray serverRefusal() const;
    // Fetches one listed name into the file localName of the folder. The
    // size the server announces (SIZE) is asked first; the bytes are written
    // under a fresh hidden name in the folder (TemporaryFiles: no reader of
    // the folder takes it, and what a kill leaves of it is known as this
    // program's own) and renamed over the target only when
    // complete and of the announced size (WrongSize otherwise; a server that
    // announces none is taken at its word), so a failed or stopped transfer
    // leaves an existing local file as it was and nothing beside it, and a
    // link at the target's name is replaced, never written through.
    bool get(const QByteArray& remoteName, const FolderHandle& folder, const QString& localName);

    // The client library's reason for the last failure (for diagnosis).
    QString lastError() const { return lastError_; }
    Failure lastFailure() const { return lastFailure_; }

    struct Transfer;

private:
    // What the server holds under a name, against the size of a file:
    // Whole also where it tells no size and lists the name without one
    // (such a server is taken at its word, as after a store). Unseen: it
    // tells no size, and its listing leaves the name out, but nothing shows
    // that it would show it (it did not list it after its store): a listing
    // of some names only, or none beginning with ".", or none at all (every
    // listing refused). Nothing says whether it is there.
    enum class Held { Whole, Other, Nothing, Unknown, Unseen };
    // Which names a name is looked for as: an upload's copy (its tag its
    // own) in either case, the file's own name in its own case only, but
    // on a server known not to tell case apart (foldsCase_).
    enum class Named { Copy, Own };
    // How a look at the folder's listing went: seen (the entry says whether
    // the name is in it), refused for good (LIST and NLST: 5xx), or failed
    // for now (the connection, a 4xx, a stop).
    enum class Looked { Seen, Refused, Failed };
    // How counting a copy's bytes by fetching it went.
    enum class Counted { Counted, Refused, Failed };
    // The last request's failure, kept across a step that asks the server
    // more (a cut copy's removal, the question after a lost answer).
    struct LastFailure {
        QString error;
        int code = 0;
        Failure failure = Failure::None;
        QList<QByteArray> answers;
        bool began = false;
    };
    bool perform(const QByteArray& encodedPath, Transfer& transfer);
    bool perform(const QByteArray& encodedPath);
    bool store(int fd, qint64 size, const QByteArray& remoteName, curl_slist* afterwards);
    bool askSize(const QByteArray& remoteName, qint64& announced);
    bool holdsWhole(const QByteArray& copy, qint64 size);
    bool heldAtItsSize(const QByteArray& name, qint64 size);
    void keptOnly(qint64 kept, qint64 size);
    bool unansweredAfterTheData() const;
    Held heldAs(const QByteArray& name, qint64 size, Named named);
    Looked findListed(const QByteArray& name, Named named, FtpListing::Entry& entry);
    Counted countBytes(const QByteArray& copy, qint64 size, qint64& counted);
    using WriteBytes = size_t (*)(char* data, size_t size, size_t count, void* transfer);
    bool fetch(const QByteArray& remoteName, Transfer& transfer, WriteBytes write);
    bool sizeUnderTheName(const QByteArray& name, qint64& told);
    bool list(bool namesOnly, QList<QByteArray>& lines);

    // One call of put: the file, its name, what the caller records, and
    // its record of the copy as the call goes.
    struct Upload;
    // How the copy's store went: whole under its temporary name, failed, or
    // (both temporary names refused) the file went under its own name.
    enum class Stored { Whole, Failed, UnderOwnName };
    Stored storeCopy(Upload& upload);
    // What an earlier try left, taken up: a whole copy to rename, the file
    // delivered, nothing to go on with (the file goes afresh), a store
    // under the file's own name to send again, or a question the server
    // cannot answer now.
    enum class Earlier { Whole, Delivered, Gone, OwnNameAgain, Unknown };
    Earlier takeUpEarlierCopy(Upload& upload, const EarlierCopy& earlier);
    Earlier takeUpOwnName(Upload& upload);
    // How the whole copy's renames went: delivered, failed (the copy stays,
    // or the file went under its own name and that failed), or the copy
    // gone without proof that the server renamed it.
    enum class Renamed { Delivered, Failed, GoneUnproven };
    Renamed renameWholeCopy(Upload& upload);
    // How a rename, RNFR then RNTO, went. Interrupted: RNTO went in a new
    // login (the connection went after the 350) or was answered 503 "bad
    // sequence": the server knew no RNFR, and renamed nothing.
    enum class Rename { Done, FromRefused, ToRefused, AnswerLost, Interrupted, NotRecorded };
    Rename rename(Upload& upload, bool& takenUp);
    // What became of the whole copy after a rename the server may have
    // done (its answer lost, or a refusal of RNTO it had taken up), or one
    // an earlier try asked (justNow false). Unseen: the server cannot show
    // whether the copy is there (Held::Unseen).
    enum class Copy { Whole, Delivered, GoneUnproven, Unknown, Unseen };
    Copy copyAfterARename(const Upload& upload, bool takenUp, bool justNow);
    bool clearedTheName(const Upload& upload);
    bool refusedForGood(Upload& upload);
    void sayWhyNotRenamed(const Upload& upload, Rename last);
    void noteWhatTheNameHolds(const Upload& upload);
    bool recordStep(Upload& upload, EarlierCopy::Stage stage, const QByteArray& name);
    bool recordAsked(Upload& upload);
    bool underOwnName(Upload& upload, const QByteArray& why);
    bool putUnderOwnName(Upload& upload, const QByteArray& why);
    bool pauseInANewLogin(int milliseconds);
    void notRecorded();
    void removeWhatBegan(const QByteArray& name);
    void removeKeepingTheFailure(const QByteArray& name);
    LastFailure lastFailureState() const;
    void restoreFailure(const LastFailure& kept);
    bool sendAfterwards(std::initializer_list<QByteArray> commands);
    QByteArray folderPath() const;
    void dropConnection();
    void sayGoodbye();
    // The library's close-socket callback: keeps librarySockets_.
    static int closeSocket(void* client, int fd);

    Options options_;
    void* curl_ = nullptr;
    QByteArray folder_;        // current folder, code-page-950 bytes
    QString lastError_;
    int lastCode_ = 0;  // the client library's result of the last request
    Failure lastFailure_ = Failure::None;
    QList<QByteArray> serverAnswers_;  // the last request's answers, in order
    bool serverBegan_ = false;  // the last request opened a data connection (1xx), or sent bytes
    bool sizeRefused_ = false;  // the last SIZE was answered 550
    bool lastStoreHandedOver_ = false;  // the last store's every byte went into the data connection
    QByteArray dotNameRefused_;
    QByteArray sentUnderOwnName_;
    bool renamesRefusedForGood_ = false;
    bool resumedUnderOwnName_ = false;
    // What lay under the name before the rename: seen before the first
    // RNFR of the call, told once the rename delivered.
    NameHeld nameHeldBefore_ = NameHeld::Nothing;
    bool nameHeldSeen_ = false;
    bool foundDelivered_ = false;
    // The copy's name, where the folder's listing showed it after its store
    // (a server that tells no size): its absence then says it is gone.
    QByteArray listedAfterStore_;
    // The server's listing showed a copy of this session's in another case
    // right after its store: it does not tell case apart, and a line of the
    // file's own name in another case is that name's.
    bool foldsCase_ = false;
    // The server refused LIST: its names (NLST) are asked for instead.
    bool linesRefused_ = false;
    // The library's open sockets, as opened and closed by it through this
    // client: after a stop the library may keep a connection it no longer
    // names as the active one, and its own end of the session would wait
    // for the server's goodbye on it.
    QList<int> librarySockets_;
};

}  // namespace platform
