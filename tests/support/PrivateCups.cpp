// The test's own cupsd.
#include "PrivateCups.h"

#include "FreePort.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <cups/cups.h>

namespace testsupport {
namespace {

// Replaces what the file held; false when it cannot be opened or given its permissions.
bool writeText(const QString& path, const QString& text, QFileDevice::Permissions permissions)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    file.write(text.toUtf8());
    file.close();
    return file.setPermissions(permissions);
}

// The rules of Debian's stock configuration for jobs: a job's name is told
// to its owner only, and only its owner sends its documents or cancels it
// (the requesting user, without a password). The rest is open, so that the
// test's lpadmin needs no password.
const QString kStockJobRules = QStringLiteral(
    "  JobPrivateAccess default\n  JobPrivateValues default\n"
    "  <Limit Send-Document Send-URI Hold-Job Release-Job Restart-Job Purge-Jobs Set-Job-Attributes "
    "Create-Job-Subscription Renew-Subscription Cancel-Subscription Get-Notifications Reprocess-Job "
    "Cancel-Current-Job Suspend-Current-Job Resume-Job Cancel-My-Jobs Close-Job CUPS-Move-Job>\n"
    "    Require user @OWNER @SYSTEM\n    Order deny,allow\n  </Limit>\n"
    "  <Limit Cancel-Job CUPS-Authenticate-Job>\n    Require user @OWNER @SYSTEM\n    Order deny,allow\n  </Limit>\n");

}  // namespace

// Lays out a server root, writes the configuration, starts cupsd and waits for its socket. Only on
// success is this process pointed at the new server, so queues are added after start() has
// returned true.
bool PrivateCups::start(QString& error, bool onTcp)
{
    const QString root = folder.path();
    // Mode 755: a cupsd run by root starts its filters as an unprivileged user, who must be able
    // to pass through this folder.
    QFile::setPermissions(root, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                    QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                    QFileDevice::ExeOther);
    for (const char* sub : {"spool", "cache", "state", "tmp", "log", "bin/backend", "out"})
        QDir(root).mkpath(QString::fromLatin1(sub));
    // ServerBin names one folder for all helper programs, so the system's are linked in beside a
    // backend folder that holds the test's own backend. Those not installed are left out.
    for (const char* linked : {"filter", "daemon", "cgi-bin", "notifier", "monitor", "driver"}) {
        const QString target = QStringLiteral("/usr/lib/cups/") + QString::fromLatin1(linked);
        if (QFileInfo::exists(target))
            QFile::link(target, root + QStringLiteral("/bin/") + QString::fromLatin1(linked));
    }
    const auto owner = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    // Zero stands both for no TCP wanted and for no port found; only the second, with onTcp set,
    // is an error.
    tcpPort_ = onTcp ? freeLocalPort() : 0;
    if (onTcp && !tcpPort_) {
        error = QStringLiteral("no free port on 127.0.0.1 for cupsd");
        return false;
    }
    const QString tcpListen = tcpPort_ ? QStringLiteral("Listen 127.0.0.1:%1\n").arg(tcpPort_) : QString();
    // cupsd calls a backend without arguments to list devices, and otherwise with five, or six
    // when the document is a file; with five the document comes on standard input. The script cuts
    // "tofile:" from the device URI and appends, so the jobs of one queue add up in one file. Its
    // owner-only mode makes a cupsd run by root start it as root.
    const bool written =
        writeText(root + QStringLiteral("/bin/backend/tofile"),
                  QStringLiteral("#!/bin/sh\n"
                                 "[ $# -eq 0 ] && { echo 'direct tofile \"Unknown\" \"job to a file\"'; exit 0; }\n"
                                 "out=\"${DEVICE_URI#tofile:}\"\n"
                                 "if [ -n \"$6\" ]; then cat \"$6\" >> \"$out\"; else cat >> \"$out\"; fi\n"),
                  owner | QFileDevice::ExeOwner) &&
        writeText(root + QStringLiteral("/cups-files.conf"),
                  QStringLiteral("ServerRoot %1\nServerBin %1/bin\nRequestRoot %1/spool\nCacheDir %1/cache\n"
                                 "StateDir %1/state\nTempDir %1/tmp\nErrorLog %1/log/error_log\n"
                                 "AccessLog %1/log/access_log\nPageLog %1/log/page_log\n")
                      .arg(root),
                  owner) &&
        writeText(root + QStringLiteral("/cupsd.conf"),
                  QStringLiteral("Listen %1/cups.sock\n%2LogLevel warn\nWebInterface No\nBrowsing No\n"
                                 "DefaultAuthType None\n<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                                 "<Policy default>\n%3  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n")
                      .arg(root, tcpListen, kStockJobRules),
                  owner);
    if (!written) {
        error = QStringLiteral("cannot write the configuration of cupsd in ") + root;
        return false;
    }
    daemon.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // With -f cupsd stays in the foreground, so the QProcess holds the daemon itself and can end
    // it later.
    daemon.start(QStringLiteral("/usr/sbin/cupsd"),
                 {QStringLiteral("-f"), QStringLiteral("-c"), root + QStringLiteral("/cupsd.conf"), QStringLiteral("-s"),
                  root + QStringLiteral("/cups-files.conf")});
    if (!daemon.waitForStarted(5000)) {
        error = QStringLiteral("cupsd did not start (is the Debian package cups installed?)");
        return false;
    }
    QElapsedTimer waited;
    waited.start();
    // The wait ends early when cupsd exits, for instance over its configuration; the socket is
    // then looked for once more to tell the two endings apart.
    while (!QFileInfo::exists(socket()) && waited.elapsed() < 10000 && daemon.state() == QProcess::Running)
        QThread::msleep(20);
    if (!QFileInfo::exists(socket())) {
        error = QStringLiteral("cupsd did not open its socket");
        return false;
    }
    // The variable reaches child processes such as lpadmin, and cupsSetServer() the libcups calls
    // of this thread. A server name that begins with a slash is taken as a socket path.
    qputenv("CUPS_SERVER", socket().toLocal8Bit());
    cupsSetServer(socket().toLocal8Bit().constData());
    return true;
}

// lpadmin finds the private server through the inherited CUPS_SERVER. On failure, error receives
// whatever it printed on either channel.
bool PrivateCups::admin(const QStringList& arguments, QString& error)
{
    QProcess lpadmin;
    lpadmin.setProcessChannelMode(QProcess::MergedChannels);
    lpadmin.start(QStringLiteral("/usr/sbin/lpadmin"), arguments);
    if (!lpadmin.waitForFinished(10000) || lpadmin.exitCode() != 0) {
        error = QString::fromLocal8Bit(lpadmin.readAll());
        return false;
    }
    return true;
}

bool PrivateCups::addRawQueue(const QString& name, QString& error)
{
    // After -p, -E enables the queue and lets it accept jobs; before it, it would ask for
    // encryption. With no PPD given, the data reaches the backend unfiltered. A queue "bar" writes
    // to out/bar.prn under the root.
    return admin({QStringLiteral("-p"), name, QStringLiteral("-E"), QStringLiteral("-v"), QStringLiteral("tofile:") + output(name)},
                 error);
}

bool PrivateCups::addDescribedQueue(const QString& name, const QString& ppdFile, QString& error)
{
    // Jobs are filtered as the PPD says and then discarded, so output() has no file for such a
    // queue. /dev/null is the one file: device cupsd accepts without FileDevice being set.
    return admin({QStringLiteral("-p"), name, QStringLiteral("-E"), QStringLiteral("-v"), QStringLiteral("file:/dev/null"),
                  QStringLiteral("-P"), ppdFile},
                 error);
}

bool PrivateCups::setDefault(const QString& name, QString& error)
{
    return admin({QStringLiteral("-d"), name}, error);
}

QString PrivateCups::output(const QString& queue) const
{
    return folder.filePath(QStringLiteral("out/") + queue + QStringLiteral(".prn"));
}

// Maps each job's number to its IPP state, such as 5 for processing or 9 for completed. The map is
// empty when the server cannot be reached or gives no answer.
QMap<int, int> PrivateCups::jobStates() const
{
    QMap<int, int> states;
    http_t* http = httpConnect2(socket().toLocal8Bit().constData(), 0, nullptr, AF_UNSPEC, HTTP_ENCRYPTION_NEVER, 1,
                                5000, nullptr);
    if (!http)
        return states;
    ipp_t* request = ippNewRequest(IPP_OP_GET_JOBS);
    // The URI names no printer, so the jobs of every queue are returned; "all" adds the finished
    // ones, which the default leaves out.
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, "ipp://localhost/");
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "which-jobs", nullptr, "all");
    static const char* const attributes[] = {"job-id", "job-state"};
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 2, nullptr, attributes);
    // cupsDoRequest() frees the request, which leaves only the response to delete.
    ipp_t* response = cupsDoRequest(http, request, "/");
    // The response is one flat list, so the last job-id seen is the job a job-state belongs to: 1,
    // 9, 2, 5 gives job 1 state 9 and job 2 state 5. Separators between jobs have no name, hence
    // the null test.
    int id = 0;
    for (ipp_attribute_t* attribute = ippFirstAttribute(response); attribute; attribute = ippNextAttribute(response)) {
        const char* name = ippGetName(attribute);
        if (name && qstrcmp(name, "job-id") == 0)
            id = ippGetInteger(attribute, 0);
        else if (name && qstrcmp(name, "job-state") == 0)
            states.insert(id, ippGetInteger(attribute, 0));
    }
    ippDelete(response);
    httpClose(http);
    return states;
}

QString PrivateCups::socket() const
{
    return folder.filePath(QStringLiteral("cups.sock"));
}

PrivateCups::~PrivateCups()
{
    // The process is turned back to the default server first, so that later CUPS calls do not look
    // for a socket that is going away.
    cupsSetServer(nullptr);
    qunsetenv("CUPS_SERVER");
    if (daemon.state() != QProcess::NotRunning) {
        // A polite end lets cupsd stop its own children; it is killed only after five seconds.
        daemon.terminate();
        if (!daemon.waitForFinished(5000))
            daemon.kill();
    }
}

}  // namespace testsupport
