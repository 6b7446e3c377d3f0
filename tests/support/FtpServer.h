// A real FTP server for the tests of the FTP routines: pyftpdlib (Debian
// python3-pyftpdlib) run with /usr/bin/python3 on 127.0.0.1, on a free port
// that the server picks itself, serving a temporary folder to one user. It
// can refuse passive or active data connections, so that a test sees which
// mode a client used; refuse renames; take uploads slowly (so that a test
// can cut one off half-way) and trickle downloads; announce sizes that are
// not the files'; list names that are no files of its folder, as a
// hostile server or one on a hostile path would; answer every NLST with a
// line of the test's (a refusal, an empty folder's "No files found"); and
// connect to an active-mode client only after a wait. Stopped when the
// object goes.
#pragma once

#include <QByteArray>
#include <QMap>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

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
        QMap<QString, qint64> announcedSizes = {};  // SIZE of a file of this name answers this size (below 0: 550)
        QByteArray nlstReply = {};      // every NLST is answered with this line ("550 Permission denied.")
        int activeConnectDelayMs = 0;   // the wait before the server connects to an active-mode client's port
    };

    explicit FtpServer(DataModes modes = BothModes);
    FtpServer(DataModes modes, Behaviour behaviour);
    ~FtpServer();
    FtpServer(const FtpServer&) = delete;
    FtpServer& operator=(const FtpServer&) = delete;

    bool isRunning() const { return port_ != 0; }
    int port() const { return port_; }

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

private:
    QTemporaryDir root_;
    QTemporaryDir work_;
    QProcess process_;
    int port_ = 0;
};

// Another local account that connects to an active-mode client's data port
// before the server does (the server's activeConnectDelayMs gives it the
// time): from its own address, 127.0.0.2, it connects to the port of the
// server's next PORT or EPRT and keeps whatever comes until the other side
// closes or its time is up. It works on a thread of its own.
class DataPortIntruder {
public:
    explicit DataPortIntruder(const FtpServer& server, int timeoutMs = 60000);
    ~DataPortIntruder();
    DataPortIntruder(const DataPortIntruder&) = delete;
    DataPortIntruder& operator=(const DataPortIntruder&) = delete;

    // Waits for its work to end: whether it got a connection, and what came.
    bool connected();
    QByteArray received();

private:
    void run(const FtpServer& server, int timeoutMs);

    std::thread thread_;
    bool connected_ = false;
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

}  // namespace testsupport
