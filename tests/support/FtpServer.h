// A real FTP server for the tests of the FTP routines: pyftpdlib (Debian
// python3-pyftpdlib) run with /usr/bin/python3 on 127.0.0.1, on a free port
// that the server picks itself, serving a temporary folder to one user. It
// can refuse passive or active data connections, so that a test sees which
// mode a client used; refuse renames; take uploads slowly (so that a test
// can cut one off half-way) and trickle downloads; announce sizes that are
// not the files'; list names that are no files of its folder, as a
// hostile server or one on a hostile path would; answer every NLST with a
// line of the test's (a refusal, an empty folder's "No files found");
// connect to an active-mode client only after a wait, or only after another
// account did; hold the answer to its first rename, or its first fetch of
// a name; withhold a final answer; keep part of what it is sent while
// answering 226; read names as a server of the other system does; take
// each file the moment it is closed under a name of head office's (a hot
// folder); answer the first upload with a passing refusal; leave the QUIT
// of a connection that renamed a file unanswered; refuse to rename a file
// for a while after it closed; and refuse a rename onto a name it holds,
// or close the connection at its first rename, before or after doing it,
// and go down with it, to be started again on its port; refuse even RNFR
// of a file for a while after it closed; and leave names beginning with
// "." out of its listings, or list only some names, or every name
// upper-cased; and cut only its first stored file. What it closed
// under which name, with sizes and digests,
// is its own log (closings()), by which tests judge what head office
// received. Stopped when the object goes.
#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <atomic>
#include <thread>

namespace testsupport {

class FtpServer {
public:
    enum DataModes { BothModes, PassiveOnly, ActiveOnly };

    static QString host() { return QStringLiteral("127.0.0.1"); }
    static QString user() { return QStringLiteral("kitchen"); }
    static QString password() { return QStringLiteral("s3cret"); }

    struct Behaviour {
        bool refuseRename = false;
        int uploadBytesPerSecond = 0;  // 0: as fast as the client sends
        int downloadBytesPerSecond = 0;  // 0: as fast as the client takes; else a few bytes at a time
        bool refuseSize = false;         // no SIZE command: a download's size is never announced
        // SIZE of a file whose name matches the pattern (fnmatch) answers
        // this size (below 0: 550).
        QMap<QString, qint64> announcedSizes = {};
        // Every listing (NLST, LIST) is answered with this line ("550
        // Permission denied.", an empty folder's "550 No files found").
        QByteArray listingReply = {};
        int activeConnectDelayMs = 0;   // the wait before the server connects to an active-mode client's port
        // The first rename (RNTO) is done, and its answer held until
        // releaseHeld() (at most two minutes): a client can be ended while
        // the answer is outstanding.
        bool holdFirstRenameAnswer = false;
        // The server connects to an active-mode client's port only once the
        // other account (DataPortRacer) has connected to it, then after
        // activeConnectDelayMs: a server farther away than a local account.
        bool otherAccountFirst = false;
        // "STOR", "RETR" (their 226 after the data), "RNTO" (its 250) or
        // "QUIT" (its 221), or one of them with a name ("STOR SALE.txt":
        // of that name only): that answer never comes, no later command
        // (QUIT included) is answered, and the control connection stays
        // open.
        QByteArray withholdAnswerTo = {};
        // The address active-mode connections come from ("127.0.0.3"), where
        // it is not the control connection's: a server behind a NAT or on a
        // host with two addresses.
        QByteArray activeConnectFrom = {};
        // Every stored file (of a name matching keptUploadOf, fnmatch, where
        // that is given) is cut to this many bytes once its data came, and
        // its 226 is sent all the same: a server out of room or over a
        // quota (below 0: files are kept whole).
        qint64 keptUploadBytes = -1;
        // The first fetch (RETR) of this name waits, before a byte goes,
        // until releaseHeld() (at most two minutes; the whole server waits
        // meanwhile).
        QByteArray holdFetchOf = {};
        // Names read as a server of the other system reads them: a
        // backslash separates folders, each part loses its trailing spaces
        // and dots ("..." is the folder itself), a part names the entry
        // whose name it equals without regard to case, and a name kept for
        // a device there (CON, NUL.txt ...) is the device: what is stored
        // there is gone from the served folder (deviceBytes()).
        bool windowsNames = false;
        // Head office's import watches the folder: each file closed under a
        // name matching this pattern (fnmatch, "SALE_*"; a STOR that ended,
        // whole or cut, or a rename's target) is taken the moment it is
        // closed, SIZE of the name then answers 550 and its listing names
        // none ("": nothing is taken).
        QByteArray hotFolder = {};
        // Every stored file is dropped once its data came, and its 226 is
        // sent all the same: a server that keeps nothing (SIZE of the name
        // answers 550, and its listing names none).
        bool keepNothing = false;
        // STOR of a name that begins with "." is refused (553).
        bool refuseDotNames = false;
        // The first STOR is answered with this line and not done ("451
        // Local error.", "425 Can't open data connection."): a refusal
        // for now.
        QByteArray firstStorAnswer = {};
        // The QUIT of a connection that renamed a file is never answered:
        // a client ended meanwhile has had the rename's 250.
        bool holdQuitAfterRename = false;
        // A rename onto a name the folder holds is refused (550), as a
        // server of the other system refuses it.
        bool renameDoesNotReplace = false;
        // "RNFR" or "RNTO": the first such command closes the control
        // connection before its answer, as a link dropped just then does
        // (RNTO: once the rename is done; RNFR: nothing is renamed); "350":
        // the first RNFR is answered 350, then the connection closes;
        // "RNTO-undone": the first RNTO closes it with nothing renamed.
        QByteArray dropConnectionAt = {};
        // The server's process ends with that dropped connection, as a
        // server that goes down (waitForEnd(), startAgain()).
        bool endAtDrop = false;
        // The first RNTO (the first renameAnswerTimes of them) is answered
        // with this line ("550 The process cannot access the file because
        // it is being used by another process.") and not done, or, with
        // firstRenameDone, done all the same.
        QByteArray firstRenameAnswer = {};
        int renameAnswerTimes = 1;
        bool firstRenameDone = false;
        // No RNFR or RNTO command at all: a server that answers them "500
        // not understood".
        bool renameUnsupported = false;
        // Every RNFR is answered 350, whether its name is there or not: the
        // server looks at RNTO.
        bool rnfrAlwaysTaken = false;
        // A STOR's 226 comes this long after its data came (a head office
        // that scans each file before it confirms it); meanwhile the server
        // serves the other connections.
        int confirmAfterMs = 0;
        // A file closed (stored) less than this long ago is held, as the
        // virus scanner of a server of the other system holds each new
        // file: RNTO of it answers "550 The process cannot access the file
        // because it is being used by another process." (its RNFR 350, as
        // ever) and renames nothing.
        int busyAfterClosingMs = 0;
        QByteArray keptUploadOf = {};
        // Names beginning with "." are left out of every listing (NLST,
        // LIST), as the usual listing of a Unix-like server leaves them.
        bool hideDotNames = false;
        // As busyAfterClosingMs, but the server's scanner is consulted
        // already at RNFR: RNFR of a file closed less than this long ago is
        // answered "550 The process cannot access the file because it is
        // being used by another process.".
        int rnfrBusyAfterClosingMs = 0;
        // Listings (NLST, LIST) name only the entries whose names match this
        // pattern (fnmatch, "*.txt"), as a server set to show some kinds of
        // files only.
        QByteArray listOnly = {};
        // Listings name every entry upper-cased, as some servers of the
        // other system do; the entries keep their names.
        bool upperCaseListings = false;
        // Only the first stored file is cut (keptUploadBytes).
        bool cutFirstUploadOnly = false;
        // Head office's import takes each file of hotFolder's pattern only
        // once it has lain closed and unchanged this long (never while a
        // STOR writes it), as an import that polls the folder does;
        // closings() then has it as "taken" (0: at once, as hotFolder says).
        int importAfterQuietMs = 0;
        // LIST and MLSD (not NLST) are answered with this line ("502 Command
        // not implemented."): a server that gives names only.
        QByteArray listLinesReply = {};
        // As rnfrBusyAfterClosingMs, for DELE: the scanner holds the file
        // against its removal too.
        int deleBusyAfterClosingMs = 0;
    };

    explicit FtpServer(DataModes modes = BothModes);
    FtpServer(DataModes modes, Behaviour behaviour);
    ~FtpServer();
    FtpServer(const FtpServer&) = delete;
    FtpServer& operator=(const FtpServer&) = delete;

    bool isRunning() const { return port_ != 0; }
    int port() const { return port_; }
    // Whether the server's process has ended (endAtDrop), waited for with a
    // bound; and the server started again on its port, with its folder and
    // its log, as the same server without the faults of its first run
    // (drops, holds, withheld or passing answers). False when it is not
    // back on its port.
    bool waitForEnd(int timeoutMs);
    bool startAgain();

    // The folder the user logs in to, and a path inside it.
    QString root() const { return root_.path(); }
    QString path(const QString& relative) const { return root_.filePath(relative); }
    // A file with a name of raw bytes (code-page-950 names, control characters).
    bool writeRawName(const QByteArray& name, const QByteArray& contents) const;
    bool rawNameExists(const QByteArray& name) const;
    // From now on the listing of the folder ("" = the login folder) also
    // names these bytes.
    bool listAlso(const QString& folder, const QByteArray& name) const;
    // What the server logged (commands and replies), for a failing test.
    QByteArray log() const;
    // The port the last PORT or EPRT asked the server to connect to, 0 before one.
    int lastActivePort() const;
    // Whether the held rename was done (its answer is outstanding); the held
    // answer, or the held fetch, let go.
    bool renameHeld() const;
    void releaseHeld() const;
    // With otherAccountFirst: every port PORT and EPRT named, in order, and
    // the other account's word that it went first to the next of them.
    QList<int> activePorts() const;
    void letServerConnect() const;
    // Whether the server has withheld its answer (withholdAnswerTo).
    bool hasWithheldAnAnswer() const;
    // What went to a device with windowsNames ("" when nothing did).
    QByteArray deviceBytes() const;
    // Every file the server closed under a name, in order: "stored" (a STOR
    // that ended whole), "cut" (one cut off), "renamed" (a rename's target),
    // or "taken" (by head office's import that waits for a quiet file), the
    // name's path in the served folder, and the file as the server held it
    // then.
    struct Closing {
        QByteArray event;
        QByteArray name;
        qint64 size = 0;
        QByteArray sha256;  // hex
    };
    QList<Closing> closings() const;
    // What head office received under a name (a path in the served folder):
    // each file closed under it, as wholeOf() shows it. A file that arrived
    // once and whole is one entry, wholeOf() of its bytes.
    QStringList arrivalsUnder(const QString& relative) const;
    // What head office's import (importAfterQuietMs) took from under a
    // name, each as wholeOf() shows it, in order.
    QStringList takenFrom(const QString& relative) const;
    static QString wholeOf(const QByteArray& bytes);
    static QString wholeOf(qint64 size, const QByteArray& sha256);
    // Whether the QUIT after a rename is being left unanswered
    // (holdQuitAfterRename).
    bool quitHeldAfterARename() const;
    // How many STORs were asked for under the temporary names of an
    // upload of the name (".<name>.<tag>.part", "~<name>.<tag>.part"); and
    // such names a folder of the server holds now (relative: "" the login
    // folder), as paths in the served folder.
    int temporaryStores(const QByteArray& name) const;
    QStringList temporariesOf(const QString& folder, const QString& name) const;
    // Whether a path in the served folder is one of an upload's temporary
    // names.
    static bool isTemporaryOf(const QString& path, const QString& name);

private:
    void launch(const Behaviour& behaviour, int port);

    QTemporaryDir root_;
    QTemporaryDir work_;
    QProcess process_;
    DataModes modes_ = BothModes;
    Behaviour behaviour_;
    int port_ = 0;
};

// Servers that answer 226 without holding an upload whole, or without
// saying so, and why an upload to each fails: one out of room keeps the
// first 10 bytes of every file; one keeps nothing (SIZE of the name just
// stored answers 550, and its listing names none); one tells no size of a
// temporary copy (550) and refuses every listing; and last, one without
// renames that keeps 10 bytes of the file under its own name (its
// temporary copy whole): the upload's record then says the file goes
// under its own name, as it does at the next try whatever the server.
struct UploadLosingServer {
    const char* label;
    FtpServer::Behaviour behaviour;
    QString why;
};
QList<UploadLosingServer> uploadLosingServers();

// Another local account that goes first to every data port an active-mode
// client opens for the server (FtpServer with otherAccountFirst, which
// connects only once this did): from its own address, 127.0.0.2, it
// connects to each port the server is asked to connect to, for as long as
// it lives, and keeps whatever comes on each connection. It works on a
// thread of its own.
class DataPortRacer {
public:
    explicit DataPortRacer(const FtpServer& server);
    ~DataPortRacer();
    DataPortRacer(const DataPortRacer&) = delete;
    DataPortRacer& operator=(const DataPortRacer&) = delete;

    // Ends its work (the connections it holds are closed) and says what it
    // did: the ports it got into, how many of those the client closed, and
    // every byte that came over them.
    void stop();
    int connections();
    int closedByTheClient();
    QByteArray received();

private:
    void run(const FtpServer& server);

    std::atomic<bool> stopping_{false};
    std::thread thread_;
    int connections_ = 0;
    int closedByTheClient_ = 0;
    QByteArray received_;
};

// A server that takes connections and never says a word: the kernel accepts
// them into its queue, nobody reads or writes.
class SilentServer {
public:
    SilentServer();
    ~SilentServer();
    SilentServer(const SilentServer&) = delete;
    SilentServer& operator=(const SilentServer&) = delete;

    int port() const { return port_; }
    // The connections made to it so far: each stays in the listening
    // socket's queue however its client ended it (up to the queue's 8). How
    // often a program asked, told apart without a clock.
    int connectionsMade() const;

private:
    int socket_ = -1;
    int port_ = 0;
};

// Something on a port that is no FTP server one can log in to: it answers
// each connection with one line (a 421 greeting of a server with too many
// connections, a web server's answer, another service's banner), then
// closes it (at once when the line is empty), or waits for the client's
// word for as long as it lives. It works on a thread of its own.
class OneLineServer {
public:
    enum class AfterTheLine { Closes, Waits };
    explicit OneLineServer(const QByteArray& line, AfterTheLine after = AfterTheLine::Closes);
    ~OneLineServer();
    OneLineServer(const OneLineServer&) = delete;
    OneLineServer& operator=(const OneLineServer&) = delete;

    int port() const { return port_; }

private:
    void run(const QByteArray& line, AfterTheLine after);

    int socket_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

}  // namespace testsupport
