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
    // name (then removed), or final name, it then gave another size than
    // the file sent. MissingOnServer: an upload the server took whose name
    // it then held no file of (550 to SIZE, and not in the folder's
    // listing). NotAHost: the host text is no host name or address (a port
    // written into it: "127.0.0.1:47415"); NoSuchHost: the name resolves to
    // no address; NoServer: nothing at the address takes the connection;
    // NotFtp: what answered sent a line that is no FTP reply, which
    // serverAnswer() gives (the lines after it are not kept);
    // LoginRefused: the server refused the user or the password (530).
    // NotRecorded: a step of the rename could not be recorded by the caller
    // (RenameSteps), and was not taken.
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
        NotRecorded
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
    // What the caller records of a rename as it goes (an upload's mark):
    // told the temporary name the moment before the rename is asked (RNFR),
    // and again the moment the server took it up (its 350), before the new
    // name goes (RNTO). False: the step could not be recorded, and it is
    // not taken (NotRecorded).
    struct RenameSteps {
        std::function<bool(const QByteArray& temporaryName)> asked;
        std::function<bool(const QByteArray& temporaryName)> takenUp;
    };
    // Stores the local file under the remote name in the current folder:
    // under a temporary name (temporaryName(); otherTemporaryName() where
    // the server refuses that name itself: dotNameRefused()) whose size the
    // server is then asked, renamed only when the server holds it whole (a
    // cut copy is removed, never renamed: NotWholeOnServer; a server that
    // ran out of room may still answer 226; one that kept nothing:
    // MissingOnServer). A rename the server answered 250 is the delivery:
    // what head office's import does with the name afterwards (take it at
    // once) is its own. The rename goes as RNFR, then RNTO, each step told
    // to steps first, so that a run ending before the answer leaves it to be
    // asked about with what the server took up (finishEarlierRename). A
    // rename whose answer never came (the connection went first) is asked
    // about at once in a new login: the temporary name still holding the
    // whole file is renamed again; one gone a moment after the server took
    // the rename up was renamed (nothing is asked of the name, which head
    // office may have taken already). A server
    // whose rename does not replace a file of the name loses that file
    // first. Only on a server that refuses renames (or both temporary
    // names) does the file go under its own name (sentUnderOwnName()), and
    // its 226 to the whole file is then the delivery. A refusal for now
    // (4xx: a 451, a 425 when the data connection cannot be opened) or a
    // lost connection is a failed try; a transfer cut under any name is
    // removed where the server allows. The file is opened without
    // following a link and must be a regular file with no other name
    // (NotRegular otherwise: a hard link laid in an upload folder would send
    // the file it shares, Tolvix.INI among them).
    bool put(const QString& localPath, const QString& remoteName, const RenameSteps& steps = {});
    // An earlier try of a file of this size asked the server to rename its
    // whole copy under the temporary name (temporaryName() or
    // otherTemporaryName()) to remoteName, and never heard the answer;
    // takenUp: the server took that rename up (350 to RNFR) for the copy
    // confirmed whole just before. Delivered: the server did it (the
    // temporary name is gone and the name holds a file of the size, or,
    // taken up, holds nothing: head office took it), or does it now (the
    // temporary name still held the whole file: renamed, answered 250).
    // NotDelivered: nothing proves it (the temporary name is gone, not
    // taken up, and the name holds no such file; or the name holds another
    // file; or the copy is cut), so the file goes again: twice is better
    // than lost. Unknown: the server could not be asked, or answered for
    // now: the question waits. NotRecorded: the rename asked again could
    // not be recorded (steps), and was not finished.
    enum class EarlierRename { Delivered, NotDelivered, Unknown, NotRecorded };
    EarlierRename finishEarlierRename(const QByteArray& temporaryName, const QString& remoteName, qint64 size,
                                      bool takenUp, const RenameSteps& steps = {});
    // After put: the server's answer refusing the temporary name beginning
    // with "." when the other one carried the file ("" otherwise); and the
    // server's answer that sent the file under its own name (its refusal of
    // the rename or of both temporary names), once that transfer began.
    const QByteArray& dotNameRefused() const { return dotNameRefused_; }
    const QByteArray& sentUnderOwnName() const { return sentUnderOwnName_; }
    // The names an upload travels under on the server (".<name>.part", and
    // "~<name>.part" on a server that takes no name beginning with "."),
    // and whether a name has one of those forms (without regard to case, as
    // a server on the other system compares names): a file so named would
    // take, or be taken by, another file's upload.
    static QByteArray temporaryName(const QByteArray& name);
    static QByteArray otherTemporaryName(const QByteArray& name);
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

    // The size the server announces for the name in the current folder
    // (SIZE), -1 when it has no such file or tells no size; false only when
    // the request itself failed.
    bool sizeOf(const QString& remoteName, qint64& size);

    // The client library's reason for the last failure (for diagnosis).
    QString lastError() const { return lastError_; }
    Failure lastFailure() const { return lastFailure_; }

    struct Transfer;

private:
    // What the server holds under a name, against the size of a file:
    // Whole also where it tells no size and lists the name (such a server
    // is taken at its word, as after a store).
    enum class Held { Whole, Other, Nothing, Unknown };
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
    bool holdsWhole(const QByteArray& remoteName, qint64 size);
    Held heldAs(const QByteArray& name, qint64 size);
    // How a rename, RNFR then RNTO, went.
    enum class Rename { Done, FromRefused, ToRefused, AnswerLost, NotRecorded };
    Rename rename(const QByteArray& from, const QByteArray& to, const RenameSteps& steps, bool& takenUp);
    bool renamedAfterALostAnswer(const QByteArray& temporary, const QByteArray& name, qint64 size, bool takenUp,
                                 const RenameSteps& steps);
    // Whether the server took the unanswered rename up: no; at an earlier
    // try (the upload's mark); or just now, in the session that lost the
    // answer.
    enum class TakenUp { No, Earlier, JustNow };
    EarlierRename askAfterAnUnansweredRename(const QByteArray& temporary, const QByteArray& name, qint64 size,
                                             TakenUp takenUp, const RenameSteps& steps);
    bool putUnderOwnName(int fd, qint64 size, const QByteArray& name, const QByteArray& why);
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
    QByteArray dotNameRefused_;
    QByteArray sentUnderOwnName_;
    // The library's open sockets, as opened and closed by it through this
    // client: after a stop the library may keep a connection it no longer
    // names as the active one, and its own end of the session would wait
    // for the server's goodbye on it.
    QList<int> librarySockets_;
};

}  // namespace platform
