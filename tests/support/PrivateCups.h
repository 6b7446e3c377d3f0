// A print scheduler of the test's own: a real cupsd with its configuration,
// spool and logs in a temporary folder, reached through its socket there
// (this process's libcups and CUPS_SERVER point at it while it lives). Its
// backend "tofile" appends each job to the file that the queue's device
// names, so a raw queue's jobs land in output(queue) as they were sent. Its
// rules for jobs are those of Debian's stock configuration. On
// request it listens on a port of 127.0.0.1 too, where a test relay can
// stand between it and a program.
#pragma once

#include <QMap>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace testsupport {

class PrivateCups {
public:
    PrivateCups() = default;
    ~PrivateCups();
    PrivateCups(const PrivateCups&) = delete;
    PrivateCups& operator=(const PrivateCups&) = delete;

    // Starts cupsd and points libcups at it; false, with the reason, when it
    // could not (the Debian package cups missing). onTcp: it listens on
    // tcpPort() of 127.0.0.1 as well.
    bool start(QString& error, bool onTcp = false);
    quint16 tcpPort() const { return tcpPort_; }
    // A raw queue whose jobs land in output(name).
    bool addRawQueue(const QString& name, QString& error);
    // A queue with the printer description (PPD) file, whose jobs are thrown
    // away: for what the scheduler says about such a queue.
    bool addDescribedQueue(const QString& name, const QString& ppdFile, QString& error);
    // Makes the queue the scheduler's default.
    bool setDefault(const QString& name, QString& error);
    QString output(const QString& queue) const;
    // Every job the scheduler knows, ended ones too: its number and its
    // state (IPP job-state: 4 held, 7 cancelled, 9 completed, ...).
    QMap<int, int> jobStates() const;

private:
    bool admin(const QStringList& arguments, QString& error);
    QString socket() const;

    QTemporaryDir folder;
    QProcess daemon;
    quint16 tcpPort_ = 0;
};

}  // namespace testsupport
