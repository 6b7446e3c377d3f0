#include "DayEndUpload.h"

#include "DayEndFile.h"
#include "DayEndUploadReport.h"
#include "ScreenBoxes.h"
#include "basADODB.h"
#include "basBase.h"
#include "basFTP.h"

#include <MountPlace.h>
#include <Paths.h>
#include <SingleInstance.h>
#include <UploadMarks.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <QFutureWatcher>
#include <QThreadPool>
#include <QTimer>
#include <QtConcurrentRun>

#include <cerrno>
#include <memory>
#include <sys/stat.h>

namespace ZAN::DayEndUpload {
namespace {

// How often a finished transfer's box asks again whether it may be shown.
constexpr int kBoxRetryMs = 200;
// How often a transfer asks again for the upload lock another copy holds.
constexpr int kUploadLockPollMs = 200;

// One thread: the transfers go one after another in the order asked, so the
// start's round and a day-end never send at once. It ends with the program.
QThreadPool& transfers()
{
    static QThreadPool* pool = [] {
        auto* made = new QThreadPool(QCoreApplication::instance());
        made->setMaxThreadCount(1);
        return made;
    }();
    return *pool;
}

// Without an FTP host nothing is sent: the activity log says so.
bool hostSet(const FtpSettings& settings)
{
    if (!settings.host.isEmpty())
        return true;
    basBase::WriteLog(QStringLiteral("沒有設定FTP主機, 不執行FTP傳檔."));
    return false;
}

// The file a path names now, by its device and inode.
bool identityOf(const QString& path, struct stat& identity)
{
    return ::stat(QFile::encodeName(path).constData(), &identity) == 0;
}

// A file left behind is only sent again; but a day-end of the same date
// may have put a new export under the name meanwhile, which stays.
void removeSent(const QString& path, const struct stat& sent)
{
    struct stat now {};
    if (identityOf(path, now) && now.st_dev == sent.st_dev && now.st_ino == sent.st_ino)
        QFile::remove(path);
}

// An export's upload mark: the program folder (and where it lies on its
// file system), its name and the server folder it goes to.
UploadMarks::Upload markedUpload(const QString& name, const FtpSettings& settings)
{
    const QString programFolder = platform::Paths::programFolder();
    return {programFolder, name, settings.folder, platform::MountPlace::ofPath(programFolder)};
}

void showBox(const QString& path, const Result& result)
{
    const QString text = DayEndUploadReport::BoxText(basBase::GetFileName(path), result);
    if (!text.isEmpty())
        ScreenBoxes::message(text);
}

// The box waits for the kitchen's other boxes and the screen's steps: the
// transfer may end inside any of them (their event loops run), and the
// kitchen's confirm box is one window that cannot show two texts at once.
void showBoxWhenAllowed(QObject* context, const QString& path, const Result& result,
                        const std::function<bool()>& mayShowBox)
{
    if (QApplication::activeModalWidget() || (mayShowBox && !mayShowBox())) {
        QTimer::singleShot(kBoxRetryMs, context,
                           [context, path, result, mayShowBox] { showBoxWhenAllowed(context, path, result, mayShowBox); });
        return;
    }
    showBox(path, result);
}

// Waits for the program folder's upload lock, which another copy of ZAN
// holds while it sends (bounded by its FTP time-outs; the kernel lets the
// lock go when that copy ends). A folder where the lock file cannot be
// opened cannot hold exports either: the transfer goes on without it.
std::unique_ptr<platform::SingleInstance> uploadLock()
{
    auto lock = std::make_unique<platform::SingleInstance>(platform::Paths::programName() + QStringLiteral(".upload"));
    while (!lock->acquire() && lock->failure().isEmpty())
        QThread::msleep(kUploadLockPollMs);
    return lock;
}

// Sends the file and writes how it went into the activity log, on the
// transfer's thread: a program that ends before the day-end's box shows has
// still said it. A file that was not whole, or that another copy sent, has
// Send's own line.
Result sendAndLog(DayEndUploadReport::When when, const QString& path, const FtpSettings& settings)
{
    const Result result = Send(path, settings);
    if (result.outcome == Outcome::Sent || result.outcome == Outcome::Failed)
        basBase::WriteLog(DayEndUploadReport::LogLine(when, basBase::GetFileName(path), settings, result));
    return result;
}

// The start's round, off the window's thread. What a kill left of a
// rewrite of the marks goes, and the marks of exports that are gone from
// the program folder (sent, or removed by hand) are forgotten first, under
// the upload lock as every other change of the marks.
int sendRound(const QStringList& paths, const FtpSettings& settings)
{
    {
        const auto sending = uploadLock();
        UploadMarks::removeLeftovers();
        UploadMarks marks;
        marks.load();
        const QString programFolder = platform::Paths::programFolder();
        const QDir folder(programFolder);
        const auto isGone = [&folder](const QString& name) {
            struct stat entry {};
            return ::lstat(QFile::encodeName(folder.filePath(name)).constData(), &entry) != 0 && errno == ENOENT;
        };
        struct stat folderInfo {};
        if (::stat(QFile::encodeName(programFolder).constData(), &folderInfo) == 0)
            marks.forgetGoneFrom(programFolder, platform::MountPlace::ofPath(programFolder), folderInfo.st_dev, isGone);
    }
    int sent = 0;
    for (const QString& path : paths) {
        const Result result = sendAndLog(DayEndUploadReport::When::Start, path, settings);
        if (result.outcome == Outcome::NotWhole || result.outcome == Outcome::Gone)
            continue;
        if (result.outcome != Outcome::Sent)
            break;  // the server is not reachable now: the rest waits too
        ++sent;
    }
    return sent;
}

}  // namespace

FtpSettings ReadSettings()
{
    FtpSettings settings;
    const QString ini = platform::Paths::findNoCase(platform::Paths::programFolder(), QStringLiteral("Tolvix.ini"));
    if (!ini.isEmpty()) {
        const QString section = QStringLiteral("PARAM");
        settings.host = basBase::ReadINI(ini, section, QStringLiteral("FTPHost"));
        settings.user = basBase::ReadINI(ini, section, QStringLiteral("FTPUser"));
        settings.password = basBase::ReadINI(ini, section, QStringLiteral("FTPPwd"));
        settings.folder = basBase::ReadINI(ini, section, QStringLiteral("FTPSendDir"));
    }
    if (settings.folder.isEmpty())
        settings.folder = QStringLiteral("upload");
    settings.passive = basFTP::PassiveModeSetting();
    return settings;
}

Result Send(const QString& path, const FtpSettings& settings)
{
    const QString name = basBase::GetFileName(path);
    const auto sending = uploadLock();
    if (!QFileInfo::exists(path)) {
        basBase::WriteLog(QStringLiteral("日結檔已由另一個ZAN傳送:") + name);
        return Result{Outcome::Gone, QString()};
    }
    if (!DayEndFile::IsWhole(path)) {
        // An empty or cut-short file is no day's export: head office must
        // not take it for one, and it stays here to be looked at.
        const Result notWhole{Outcome::NotWhole, QStringLiteral("日結檔不完整, 不傳送:") + name};
        basBase::WriteLog(notWhole.failure);
        return notWhole;
    }
    struct stat sent {};
    const bool known = identityOf(path, sent);
    // The upload is marked before it begins, and the server's answer that
    // delivered it is recorded at once: a ZAN that ended after it (a power
    // cut after the server's rename, before the export was deleted) deletes
    // the export at its next start without sending it again, whatever the
    // server holds by then (head office may have taken it away), also while
    // the server cannot be reached; one that ended with the answer owed
    // finds the rename done through what it left on the server (the copy
    // gone after the server took its rename up). Another file under the
    // export's name proves nothing.
    UploadMarks marks;
    marks.load();
    const UploadMarks::Upload upload = markedUpload(name, settings);
    if (known && marks.recordedDelivered(upload, sent)) {
        basBase::WriteLog(QStringLiteral("日結檔前次已送達, 伺服器已確認收到, 不再傳送:") + name);
        removeSent(path, sent);
        marks.end(upload);
        return Result{Outcome::Sent, QString(), qint64(sent.st_size)};
    }
    basFTP::UploadHooks hooks;
    if (known)
        hooks.earlier = marks.earlierCopy(upload, sent);
    // An export whose upload cannot be marked is not sent: a power cut
    // inside it would leave nothing to tell the next start.
    if (known && !marks.begin(upload, sent)) {
        const Result notMarked{Outcome::Failed, UploadMarks::notWrittenText()};
        basBase::WriteLog(notMarked.failure);
        return notMarked;
    }
    bool deliveredEarlier = false;
    marks.recordSteps(upload, hooks);
    hooks.delivered = [&](basFTP::Delivery how) {
        marks.delivered(upload);
        deliveredEarlier = how == basFTP::Delivery::FoundOnServer;
    };
    Result result;
    if (!basFTP::PutFileInMode(settings.passive, path, name, settings.host, settings.user, settings.password,
                               settings.folder, result.failure, hooks))
        return result;  // the mark stays: the server may hold the export whole all the same
    if (deliveredEarlier)
        basBase::WriteLog(QStringLiteral("日結檔前次已送達, 伺服器已有此檔, 不再傳送:") + name);
    if (known)
        removeSent(path, sent);
    marks.end(upload);
    return Result{Outcome::Sent, QString(), qint64(sent.st_size)};
}

void SendWithBoxes(const QString& path, QObject* context, std::function<bool()> mayShowBox)
{
    const FtpSettings settings = ReadSettings();
    if (!hostSet(settings))
        return;
    auto* transfer = new QFutureWatcher<Result>(context);
    QObject::connect(transfer, &QFutureWatcherBase::finished, transfer, [context, transfer, path, mayShowBox] {
        showBoxWhenAllowed(context, path, transfer->result(), mayShowBox);
        transfer->deleteLater();
    });
    transfer->setFuture(QtConcurrent::run(
        &transfers(), [path, settings] { return sendAndLog(DayEndUploadReport::When::DayEnd, path, settings); }));
}

QStringList WaitingFiles()
{
    const QDir folder(platform::Paths::programFolder());
    QStringList paths;
    const QStringList names = folder.entryList({QStringLiteral("ZANLOG*.txt")}, QDir::Files,
                                               QDir::Name | QDir::IgnoreCase);
    for (const QString& name : names)
        paths << folder.filePath(name);
    return paths;
}

QFuture<int> SendWaitingFiles()
{
    DayEndFile::PlaceLeftovers(basADODB::gCnn);
    const QStringList waiting = WaitingFiles();
    if (waiting.isEmpty())
        return QtFuture::makeReadyFuture(0);
    const FtpSettings settings = ReadSettings();
    if (!hostSet(settings))
        return QtFuture::makeReadyFuture(0);
    return QtConcurrent::run(&transfers(), [waiting, settings] { return sendRound(waiting, settings); });
}

void WaitForTransfers()
{
    transfers().waitForDone();
}

}  // namespace ZAN::DayEndUpload
