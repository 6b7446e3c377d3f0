#include "TransferCycle.h"

#include "ServiceSettings.h"

#include <Clock.h>
#include <CommaText.h>
#include <FileIO.h>
#include <Paths.h>
#include <SettingsStore.h>
#include <basBase.h>
#include <basFTP.h>

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <sys/stat.h>

namespace update_service {

const QStringList kFileListHeadings = {QStringLiteral("類型"),     QStringLiteral("來源"),
                                       QStringLiteral("目標"),     QStringLiteral("檔案名稱"),
                                       QStringLiteral("檔案大小"), QStringLiteral("傳送結果")};
const QString kCycleLogType = QStringLiteral("資料傳送");

namespace {

constexpr int kSettleMs = 3000;       // a file must keep its size this long before it goes
constexpr int kAfterReceiveMs = 1000;

QString sizeText(qint64 bytes)
{
    return QString::number(bytes);
}

// What lies under a name, the name itself and not what a link there points at.
struct Entry {
    enum Kind { Missing, Regular, Folder, Other } kind = Missing;
    qint64 size = 0;
};

Entry entryAt(const QString& path)
{
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return {};
    if (S_ISREG(info.st_mode))
        return {Entry::Regular, qint64(info.st_size)};
    return {S_ISDIR(info.st_mode) ? Entry::Folder : Entry::Other, 0};
}

const QString kNotRegular = QStringLiteral("非一般檔案,不上傳");

// A local folder as the rule names it, found without regard to case when it
// was stored in upper case by an earlier version of the rule dialog.
QString localFolderOf(const QString& folder)
{
    return platform::Paths::resolveNoCase(platform::Paths::normalized(folder));
}

}  // namespace

TransferCycle::TransferCycle()
{
    pause = [](int milliseconds) { basBase::Wait(float(milliseconds) / 1000.0f); };
}

TransferRule TransferCycle::updateRule()
{
    TransferRule rule;
    rule.upload = false;
    rule.source = QStringLiteral("UPDATE");
    rule.target = platform::Paths::programFolder();
    rule.pattern = QStringLiteral("UPD*.exe");
    return rule;
}

void TransferCycle::logGrid(const QString& text, bool red)
{
    if (toLogGrid)
        toLogGrid(kCycleLogType, text, red);
}

void TransferCycle::logGridAndFile(const QString& text, bool red)
{
    logGrid(text, red);
    basBase::WriteLog(text);
}

namespace {
struct CycleAbandoned {};
}  // namespace

void TransferCycle::pumpAndNotify()
{
    if (fileListChanged)
        fileListChanged(fileList_);
    if (pumpEvents)
        pumpEvents();
    if (ending && ending())
        throw CycleAbandoned{};
}

QString TransferCycle::stamp() const
{
    return startTime_.toString(QStringLiteral("yyyyMMdd-HHmmss"));
}

QString TransferCycle::cycleLogPath() const
{
    if (!startTime_.isValid())
        return QString();
    const QString folder = platform::Paths::programFolder();
    QString logFolder = platform::Paths::findNoCase(folder, QStringLiteral("LOG"));
    if (logFolder.isEmpty())
        logFolder = platform::Paths::join(folder, QStringLiteral("LOG"));
    return platform::Paths::join(logFolder, QStringLiteral("LOG_") + stamp() + QStringLiteral(".csv"));
}

TransferCycle::Ending TransferCycle::run(const CycleSettings& settings, const QList<TransferRule>& rules)
{
    if (settings.host.trimmed().isEmpty() || settings.user.trimmed().isEmpty())
        return Ending::MissingServer;
    CycleSettings trimmed = settings;
    trimmed.host = settings.host.trimmed();
    trimmed.user = settings.user.trimmed();
    trimmed.password = settings.password.trimmed();
    const QString today = dayStamp();
    if (settings.execDaily && !programValue(QStringLiteral("ExecDate")).isEmpty() &&
        programValue(QStringLiteral("ExecDate")) == today)
        return Ending::DoneToday;

    platform::SettingsStore::save(QStringLiteral("Harbex"), QStringLiteral("Vanlow"), QStringLiteral("chkPassiveMode"),
                                  settings.passiveMode ? QStringLiteral("Y") : QStringLiteral("N"));
    const QString backupDir = prepareBackupFolder(settings.backupDir.trimmed());
    startTime_ = platform::Clock::now();
    skippedThisCycle_.clear();
    protectedFiles_ = ProtectedFiles::ofThisStore(settings.updatePublicKey);
    if (started)
        started(startTime_);

    try {
        listUploadCandidates(rules);
        pumpAndNotify();
        pause(kSettleMs);
        uploadAll(trimmed, backupDir);

        pumpAndNotify();
        basBase::WriteLog(QStringLiteral("開始接收檔案"));
        UpdatePrograms::removeEndedCopies();
        UpdatePrograms updates(settings.updatePublicKey, startProgram);
        receive(updateRule(), trimmed, updates);
        for (const TransferRule& rule : rules)
            if (!rule.upload && !rule.target.isEmpty())
                receive(rule, trimmed, updates);
    } catch (const CycleAbandoned&) {
        return Ending::Abandoned;
    }

    if (!fileList_.isEmpty())
        writeCycleLog();
    if (settings.execDaily)
        saveProgramValue(QStringLiteral("ExecDate"), today);
    return Ending::Finished;
}

// An empty or missing backup folder is created (one level); when that fails
// the uploaded files of this cycle are deleted.
QString TransferCycle::prepareBackupFolder(const QString& backupDir)
{
    if (!backupDir.isEmpty() && basBase::IsFolder(backupDir))
        return localFolderOf(backupDir);
    basBase::WriteLog(QStringLiteral("備份目錄不存在,將嘗試建立備份目錄"));
    if (!backupDir.isEmpty() && QDir().mkdir(platform::Paths::normalized(backupDir)))
        return platform::Paths::normalized(backupDir);
    logGridAndFile(QStringLiteral("無法建立備份目錄,檔案上傳後,將刪除上傳檔案"), true);
    return QString();
}

void TransferCycle::listUploadCandidates(const QList<TransferRule>& rules)
{
    fileList_.clear();
    try {
        for (const TransferRule& rule : rules) {
            if (!rule.upload || rule.source.isEmpty() || !basBase::IsFolder(rule.source))
                continue;
            const QString source = basBase::AddTailChar(rule.source, QStringLiteral("/"));
            const QString folder = localFolderOf(rule.source);
            QStringList names = platform::FileIO::entryNames(folder);
            std::sort(names.begin(), names.end());
            for (const QString& name : std::as_const(names)) {
                qint64 size = 0;
                if (!basFTP::MatchesPattern(name, rule.pattern + u'*') || !takeForUpload(source, name, size) ||
                    size == 0)
                    continue;
                fileList_.append({kUploadWord, source, rule.target, name, sizeText(size), QString()});
                pumpAndNotify();
            }
        }
    } catch (const CycleAbandoned&) {
        throw;
    } catch (...) {
        basBase::ShowError(QStringLiteral("ListFile"));
    }
    if (fileListChanged)
        fileListChanged(fileList_);
    if (fileList_.isEmpty())
        logGridAndFile(QStringLiteral("無待上傳的檔案"));
}

// Only a regular file goes up: a link (one laid in an upload folder could
// send the file it points at, the settings with their password among them)
// or a pipe or device is passed over with a line in the logs; a folder is
// simply no file of the rule.
bool TransferCycle::takeForUpload(const QString& source, const QString& name, qint64& size)
{
    const Entry entry = entryAt(platform::Paths::join(localFolderOf(source), name));
    if (entry.kind == Entry::Other)
        logGridAndFile(kNotRegular + QStringLiteral(",檔名:") + source + name, true);
    size = entry.size;
    return entry.kind == Entry::Regular;
}

void TransferCycle::uploadAll(const CycleSettings& settings, const QString& backupDir)
{
    for (FileListRow& row : fileList_)
        uploadOne(row, settings, backupDir);
}

void TransferCycle::uploadOne(FileListRow& row, const CycleSettings& settings, const QString& backupDir)
{
    const QString path = localFolderOf(row.source) + u'/' + row.name;
    const QString shownPath = row.source + row.name;
    basBase::WriteLog(QStringLiteral("開始傳送檔案:") + shownPath);
    const Entry file = entryAt(path);
    if (file.kind == Entry::Missing) {
        row.result = QStringLiteral("檔案不存在");
        logGridAndFile(row.result + QStringLiteral(",檔名:") + shownPath);
        return;
    }
    if (file.kind != Entry::Regular) {
        row.result = kNotRegular;
        logGridAndFile(row.result + QStringLiteral(",檔名:") + shownPath, true);
        return;
    }
    if (sizeText(file.size) != row.size) {
        row.result = QStringLiteral("檔案大小已改變");
        logGridAndFile(row.result + QStringLiteral(",檔名:") + shownPath);
        return;
    }
    // Always active mode: the passive setting governs the downloads only.
    QString message;
    if (!basFTP::PutFileInMode(false, path, row.name, settings.host, settings.user, settings.password, row.target,
                               message)) {
        row.result = message;
        logGridAndFile(message + QStringLiteral(",檔名:") + shownPath);
        return;
    }
    row.result = QStringLiteral("成功上傳");
    logGridAndFile(row.result + QStringLiteral(",檔名:") + shownPath + QStringLiteral("=>") + row.target);
    fileAway(row, path, backupDir);
}

// A file that cannot leave its folder after the upload is this file's
// failure only: it stays, is uploaded again by a later cycle, and the other
// files and the receive rules go on.
void TransferCycle::fileAway(FileListRow& row, const QString& path, const QString& backupDir)
{
    const QString shownPath = row.source + row.name;
    if (backupDir.isEmpty()) {
        if (!QFile::remove(path)) {
            row.result = QStringLiteral("成功上傳,無法刪除上傳檔案");
            logGridAndFile(QStringLiteral("無法刪除上傳檔案,檔名:") + shownPath, true);
        }
        return;
    }
    QDir backup(backupDir);
    QString target = backup.filePath(stamp());
    if (!QFileInfo(target).isDir() && !backup.mkdir(stamp()))
        target = backupDir;
    const QString moved = platform::Paths::join(target, row.name);
    if (QFileInfo::exists(moved) || QFileInfo(moved).isSymLink() || !QFile::rename(path, moved)) {
        row.result = QStringLiteral("成功上傳,無法移入備份目錄");
        logGridAndFile(QStringLiteral("無法移入備份目錄:") + moved + QStringLiteral(",檔名:") + shownPath, true);
    }
}

void TransferCycle::receive(const TransferRule& rule, const CycleSettings& settings, UpdatePrograms& updates)
{
    const QString localFolder = localFolderOf(rule.target);
    if (!basBase::IsFolder(localFolder)) {
        logGridAndFile(QStringLiteral("下載目錄(") + rule.target + QStringLiteral(")不存在"), true);
        return;
    }
    QStringList received;
    basFTP::GetDirReport report;
    basFTP::GetDirLimits limits;
    limits.mostBytes = settings.receiveLimitBytes;
    limits.mayFetch = [&](const QString& name) { return !protectedFiles_.holds(localFolder, name); };
    QString message;
    const bool fetched = basFTP::FTP_GetDir(localFolder, rule.pattern + u'*', received, report, settings.host,
                                            settings.user, settings.password, rule.source, message, limits);
    reportNotFetched(rule, report);
    if (!fetched && report.failed.isEmpty()) {
        logGridAndFile(message + QStringLiteral(",下載目錄:") + rule.target);
        return;
    }
    logGrid(QStringLiteral("下載更新檔案(存入") + rule.target + u')');
    for (const basFTP::GetDirReport::Failed& failed : std::as_const(report.failed))
        fileList_.append({kReceiveWord, rule.source, rule.target, failed.name, QString(), failed.why});
    for (const QString& name : std::as_const(received)) {
        const QString local = platform::Paths::join(localFolder, name);
        FileListRow row{kReceiveWord, rule.source, rule.target, name, sizeText(QFileInfo(local).size()),
                        QStringLiteral("成功下載")};
        logGridAndFile(QStringLiteral("成功下載") + name + u',' + rule.source + QStringLiteral("=>") + rule.target);
        const UpdatePrograms::Outcome update = updates.startIfDue(localFolder, name, received);
        if (update.started) {
            logGridAndFile(QStringLiteral("執行更新程式:") + local + QStringLiteral(" /SILENT,執行檔:") + update.startedAs);
        } else if (!update.why.isEmpty()) {
            row.result += QStringLiteral(",未執行:") + update.why;
            logGridAndFile(QStringLiteral("更新程式未執行:") + local + u',' + update.why, true);
        }
        fileList_.append(row);
    }
    pumpAndNotify();
    pause(kAfterReceiveMs);
}

// The names the rule did not bring: each refused or failed one with a red
// line in the logs, the rule having gone on with the others.
void TransferCycle::reportNotFetched(const TransferRule& rule, const basFTP::GetDirReport& report)
{
    reportSkipped(rule, report.skipped);
    for (const QString& name : report.refused)
        logGridAndFile(QStringLiteral("受保護的檔案不可接收,略過:") + name + QStringLiteral(",下載目錄:") + rule.target,
                       true);
    for (const basFTP::GetDirReport::Failed& failed : report.failed)
        logGridAndFile(failed.why + QStringLiteral(",檔名:") + failed.name + QStringLiteral(",下載目錄:") + rule.target,
                       true);
}

// A name of the server's listing that is no plain file name was not asked
// for; it is reported once a cycle, also when two rules list its folder.
void TransferCycle::reportSkipped(const TransferRule& rule, const QStringList& names)
{
    for (const QString& name : names) {
        const QString key = rule.source.toUpper() + u'/' + name;
        if (skippedThisCycle_.contains(key))
            continue;
        skippedThisCycle_.insert(key);
        logGridAndFile(QStringLiteral("檔名不合法,略過:") + basFTP::ShownName(name), true);
    }
}

void TransferCycle::writeCycleLog()
{
    QList<QStringList> rows{kFileListHeadings};
    for (const FileListRow& row : std::as_const(fileList_))
        rows.append(row.cells());
    const QString path = cycleLogPath();
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (!platform::FileIO::replaceContents(path, platform::CommaText::encode(rows)))
        logGridAndFile(QStringLiteral("無法寫入傳送記錄:") + path, true);
}

}  // namespace update_service
