// A real FTP server for the tests of the FTP routines: pyftpdlib (Debian
// python3-pyftpdlib) run with /usr/bin/python3 on 127.0.0.1, on a free port
// that the server picks itself, serving a temporary folder to one user. It
// can refuse passive or active data connections, so that a test sees which
// mode a client used; refuse renames; take uploads slowly (so that a test
// can cut one off half-way) and trickle downloads; announce sizes that are
// not the files'; and list names that are no files of its folder, as a
// hostile server or one on a hostile path would. Stopped when the object
// goes.
#pragma once

#include <QByteArray>
#include <QMap>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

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

private:
    QTemporaryDir root_;
    QTemporaryDir work_;
    QProcess process_;
    int port_ = 0;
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

private:
    int socket_ = -1;
    int port_ = 0;
};

}  // namespace testsupport
