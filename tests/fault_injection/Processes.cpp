/*
 * Starts child programs through QProcess and steers them from outside. A ServiceProcess keeps its
 * folder, program and environment, so the same object can be started again after a kill or a move,
 * and its signals go to the pid stored by start(). A LockHolder talks to its client over pipes
 * instead: it writes the begin text, reads until the marker appears, and later writes the end
 * text.
 */
#include "Processes.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QProcessEnvironment>

#include <csignal>

namespace fault_injection {

ServiceProcess::ServiceProcess(const QString& installFolder) : folder_(installFolder)
{
}

ServiceProcess::ServiceProcess(const QString& installFolder, const QString& program, const QStringList& arguments,
                               const QMap<QString, QString>& environment, const QString& outputFile)
    : folder_(installFolder), program_(program), arguments_(arguments), environment_(environment), outputFile_(outputFile)
{
}

ServiceProcess::~ServiceProcess()
{
    if (running())
        killHard();
}

bool ServiceProcess::start()
{
    process_ = std::make_unique<QProcess>();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("ZAN_PF_START_DELAY"), QStringLiteral("0"));
    environment.insert(QStringLiteral("ZAN_SETTINGS_FILE"), QDir(folder_).filePath(QStringLiteral("settings.ini")));
    // Inserted last, so a caller's entry replaces a default of the same name, such as
    // ZAN_SETTINGS_FILE.
    for (auto it = environment_.cbegin(); it != environment_.cend(); ++it)
        environment.insert(it.key(), it.value());
    process_->setProcessEnvironment(environment);
    process_->setWorkingDirectory(folder_);
    process_->setStandardInputFile(QProcess::nullDevice());
    const QString output = outputFile_.isEmpty() ? QDir(folder_).filePath(program_ + QStringLiteral(".out")) : outputFile_;
    process_->setStandardOutputFile(output, QIODevice::Append);
    process_->setStandardErrorFile(output, QIODevice::Append);
    endWithParent(*process_);
    process_->start(QDir(folder_).filePath(program_), arguments_);
    if (!process_->waitForStarted(5000))
        return false;
    pid_ = process_->processId();
    return true;
}

bool ServiceProcess::running()
{
    // The zero wait lets QProcess notice an exit without an event loop. It also returns false for
    // a child already finished, so the state has to be tested first.
    return process_ && process_->state() != QProcess::NotRunning && !process_->waitForFinished(0);
}

void ServiceProcess::killHard()
{
    if (!process_ || pid_ <= 0)
        return;
    ::kill(pid_t(pid_), SIGKILL);
    process_->waitForFinished(5000);
}

void ServiceProcess::pause(bool paused)
{
    if (running())
        ::kill(pid_t(pid_), paused ? SIGSTOP : SIGCONT);
}

bool ServiceProcess::terminate(int waitMs)
{
    if (!running())
        return true;
    ::kill(pid_t(pid_), SIGTERM);
    // A child held by pause(true) cannot act on SIGTERM, so this wait runs out and killHard() ends
    // it: SIGKILL works on a stopped process too.
    if (process_->waitForFinished(waitMs))
        return true;
    killHard();
    return false;
}

LockHolder::LockHolder(const QString& program, const QStringList& arguments, const QByteArray& begin,
                       const QByteArray& end)
    : program_(program), arguments_(arguments), begin_(begin), end_(end)
{
}

LockHolder::~LockHolder()
{
    release();
}

bool LockHolder::take(int timeoutMs)
{
    process_ = std::make_unique<QProcess>();
    process_->setProcessChannelMode(QProcess::MergedChannels);
    endWithParent(*process_);
    process_->start(program_, arguments_);
    if (!process_->waitForStarted(5000))
        return false;
    process_->write(begin_);
    process_->waitForBytesWritten(1000);
    QByteArray seen;
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired() && process_->state() == QProcess::Running) {
        // At least 1 ms, because a negative wait would have no limit. The output is gathered in
        // seen, as the marker may arrive split over two reads.
        process_->waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime())));
        seen += process_->readAll();
        if (seen.contains("lock-taken"))
            return true;
    }
    return false;
}

void LockHolder::release()
{
    if (!process_)
        return;
    if (process_->state() == QProcess::Running) {
        process_->write(end_);
        // Gives the client end of input after the end text; if it has not left within 3 s it is
        // killed.
        process_->closeWriteChannel();
        if (!process_->waitForFinished(3000)) {
            process_->kill();
            process_->waitForFinished(3000);
        }
    }
    process_.reset();
}

}  // namespace fault_injection
