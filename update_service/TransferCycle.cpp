// TransferCycle: a cycle's course, its logs and its time, the receive rules
// with the update programs they bring, and the cycle's list; the uploads are
// in TransferCycle_uploads.cpp.
#include "TransferCycle.h"

#include "ServiceSettings.h"

#include <Clock.h>
#include <CommaText.h>
#include <DiskRoom.h>
#include <FileIO.h>
#include <Paths.h>
#include <SettingsStore.h>
#include <TemporaryFiles.h>
#include <basBase.h>
#include <basFTP.h>

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <cerrno>
#include <sys/stat.h>

namespace update_service {

const QStringList kFileListHeadings = {QStringLiteral("類型"),     QStringLiteral("來源"),
                                       QStringLiteral("目標"),     QStringLiteral("檔案名稱"),
                                       QStringLiteral("檔案大小"), QStringLiteral("傳送結果")};
const QString kCycleLogType = QStringLiteral("資料傳送");

namespace {

constexpr int kSettleMs = 3000;       // a file must keep its size this long before it goes
constexpr int kAfterReceiveMs = 1000;
constexpr qint64 kPumpEveryMs = 100;  // the window's events while a file moves
constexpr qsizetype kLinesOfAKind = 5;  // a rule's lines of one kind before the rest is counted
constexpr qint64 kCycleListDays = 31;     // cycle lists older than this go
constexpr qsizetype kMostCycleLists = 10000;  // and past this many, the oldest

// A cell that a spreadsheet would take for a formula ("=", "+", "-" or "@"
// first: a received name can be anything) is written with an apostrophe
// before it, so that it shows as the text it is.
QString asSpreadsheetText(const QString& cell)
{
    if (!cell.isEmpty() && QStringLiteral("=+-@").contains(cell.front()))
        return u'\'' + cell;
    return cell;
}

}  // namespace

// A local folder as the rule names it, found without regard to case when it
// was stored in upper case by an earlier version of the rule dialog.
QString TransferCycle::localFolderOf(const QString& folder)
{
    return platform::Paths::resolveNoCase(platform::Paths::normalized(folder));
}

TransferCycle::TransferCycle()
{
    pause = [](int milliseconds) { basBase::Wait(float(milliseconds) / 1000.0f); };
    sincePump_.start();  // a listing outside a cycle pumps on the same beat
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

// Red lines of one kind: the first few each, then one line that counts the
// rest, so that a server listing thousands of names cannot fill the log.
void TransferCycle::logFirstOfMany(const QStringList& lines, bool red)
{
    for (const QString& line : lines.mid(0, kLinesOfAKind))
        logGridAndFile(line, red);
    if (lines.size() > kLinesOfAKind)
        logGridAndFile(QStringLiteral("...另有%1個檔名同上,未列出").arg(lines.size() - kLinesOfAKind), red);
}

void TransferCycle::pumpAndNotify()
{
    if (fileListChanged)
        fileListChanged(fileList_);
    if (pumpEvents)
        pumpEvents();
    stopIfEnding();
}

// Inside every loop over names (a folder or a listing can hold any number):
// the window's events run a few times a second, and the program's end
// stops the cycle there.
void TransferCycle::stayAnswering()
{
    if (sincePump_.elapsed() < kPumpEveryMs)
        return;
    sincePump_.restart();
    if (pumpEvents)
        pumpEvents();
    stopIfEnding();
}

// The program's end stops the cycle where it stands: a transfer it stopped
// is no failure to log after the program's last line.
void TransferCycle::stopIfEnding()
{
    if (ending && ending())
        throw Abandoned{};
}

// Asked by every transfer, about once a second and more often while bytes
// flow: the window's events run, and the program's end or the cycle's
// deadline stops the transfer.
bool TransferCycle::keepGoing()
{
    if (pumpEvents && sincePump_.elapsed() >= kPumpEveryMs) {
        sincePump_.restart();
        pumpEvents();
    }
    return !(ending && ending()) && !pastDeadline();
}

// The cycle's time in two shares: the uploads' half (run), then the
// whole deadline for the receive rules. A share that runs out is said once
// in the logs, and a cycle cut so does not count as the day's.
void TransferCycle::beginPhase(qint64 endMs, const QString& lateLine)
{
    phaseEndMs_ = endMs;
    phaseLateLine_ = lateLine;
    phaseLateSaid_ = false;
}

bool TransferCycle::pastDeadline()
{
    if (cycleClock_.elapsed() <= phaseEndMs_)
        return false;
    if (!phaseLateSaid_) {
        phaseLateSaid_ = true;
        deadlinePassed_ = true;
        logGridAndFile(phaseLateLine_, true);
    }
    return true;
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
    prepareBackupFolder(settings.backupDir.trimmed());
    startTime_ = platform::Clock::now();
    cycleClock_.start();
    sincePump_.start();
    deadlinePassed_ = false;
    skippedThisCycle_.clear();
    protectedFiles_ = ProtectedFiles::ofThisStore(settings.updateKey.file);
    // What a killed run left half made (a download, a copy into the backup
    // folder, a rewrite of the upload marks) goes; nothing the cycle makes
    // is under way now.
    platform::TemporaryFiles::removeLeftovers();
    UploadMarks::removeLeftovers();
    if (started)
        started(startTime_);

    try {
        // The uploads (with their listing and settling) have half the
        // cycle's time: what they leave waits for the next cycle, and the
        // receive rules and update programs always get the rest.
        beginPhase(deadlineMs / 2, QStringLiteral("本次上傳已超過時限,其餘上傳檔案留待下次傳送"));
        listUploadCandidates(rules);
        pumpAndNotify();
        pause(kSettleMs);
        uploadAll(trimmed);

        pumpAndNotify();
        basBase::WriteLog(QStringLiteral("開始接收檔案"));
        beginPhase(deadlineMs, QStringLiteral("本次傳送已超過時限,其餘檔案留待下次傳送"));
        // The copies that ended go before any start of this cycle: a copy
        // started now may not be open yet (a script's interpreter opens it
        // a moment after the start), and its end is judged next cycle.
        QString why;
        if (!UpdatePrograms::removeEndedCopies(why))
            logGridAndFile(why, true);
        UpdatePrograms updates(settings.updateKey, startProgram);
        finishPendingUpdates(updates);
        refusedUpdates_.beginRound();
        receive(updateRule(), true, trimmed, updates);
        for (const TransferRule& rule : rules)
            if (!rule.upload && !rule.target.isEmpty())
                receive(rule, false, trimmed, updates);
        refusedUpdates_.endRound();
        if (!fileList_.isEmpty())
            writeCycleLog();
        removeOldCycleLists();
    } catch (const Abandoned&) {
        return Ending::Abandoned;
    }

    // A day is done only when its cycle ran all its transfers: one cut at its
    // deadline left files for the next tick, which must not end at once.
    if (settings.execDaily && !deadlinePassed_)
        saveProgramValue(QStringLiteral("ExecDate"), today);
    return Ending::Finished;
}

void TransferCycle::receive(const TransferRule& rule, bool isUpdateRule, const CycleSettings& settings,
                            UpdatePrograms& updates)
{
    if (pastDeadline())
        return;
    const QString localPath = localFolderOf(rule.target);
    if (!basBase::IsFolder(localPath)) {
        logGridAndFile(QStringLiteral("下載目錄(") + rule.target + QStringLiteral(")不存在"), true);
        return;
    }
    const platform::FolderHandle folder(localPath);
    if (!folder.isOpen()) {
        logGridAndFile(QStringLiteral("下載目錄無法使用,略過:") + rule.target, true);
        return;
    }
    const ProtectedFiles::Guard guard = protectedFiles_.guardOf(folder);
    if (!isUpdateRule && guard.closed) {
        logGridAndFile(QStringLiteral("程式目錄只接收更新程式,略過接收規則:") + rule.source + QStringLiteral("=>") +
                           rule.target,
                       true);
        return;
    }
    QStringList received;
    basFTP::GetDirReport report;
    basFTP::GetDirLimits limits;
    limits.mostBytes = settings.receiveLimitBytes;
    limits.mayFetch = [&](const QString& name) {
        return (!isUpdateRule || ProtectedFiles::isUpdateRuleName(name)) && !guard.protects(name);
    };
    limits.keepGoing = [this] { return keepGoing(); };
    // Into the program folder an update program that will not start stays
    // no longer than its check: its manifest comes first, and it is checked
    // as it arrives, before the next is fetched, so that programs head
    // office (or whoever answers for it) keeps offering cannot fill the
    // disk the store's programs run from.
    QHash<QString, QString> refusedOnArrival;  // name, why
    QHash<QString, qint64> arrivedSizes;       // of those, as they arrived
    if (isUpdateRule) {
        limits.fetchFirst = [](const QString& name) { return !UpdatePrograms::isUpdateProgram(name); };
        limits.arrived = [&](const QString& name) {
            const QString why = updates.refusalOf(folder, name, received);
            if (!why.isEmpty()) {
                refusedOnArrival.insert(name, why);
                struct stat arrived {};
                if (folder.entryInfo(name, arrived))
                    arrivedSizes.insert(name, qint64(arrived.st_size));
                removeRefusedProgram(folder, name);
            }
        };
    }
    QString message;
    const bool fetched = basFTP::FTP_GetDir(folder, rule.pattern + u'*', received, report, settings.host,
                                            settings.user, settings.password, rule.source, message, limits);
    stopIfEnding();
    reportNotFetched(rule, isUpdateRule, folder, report);
    if (!report.listingFailed.isEmpty()) {
        // Not an empty folder: what head office put out would stop coming
        // unseen. Red, with its row, and the rule is asked again next cycle.
        fileList_.append({kReceiveWord, rule.source, rule.target, QString(), QString(), message});
        logGridAndFile(message + QStringLiteral(",下載目錄:") + rule.target, true);
        return;
    }
    if (!fetched && report.failed.isEmpty() && received.isEmpty()) {
        if (!report.folderReplaced)
            logGridAndFile(message + QStringLiteral(",下載目錄:") + rule.target);
        return;
    }
    logGrid(QStringLiteral("下載更新檔案(存入") + rule.target + u')');
    for (const basFTP::GetDirReport::Failed& failed : std::as_const(report.failed))
        fileList_.append({kReceiveWord, rule.source, rule.target, failed.name, QString(), failed.why});
    // Every arrival is logged before any update program starts: its
    // manifest arrived before the start that it admits.
    QList<FileListRow> rows;
    for (const QString& name : std::as_const(received)) {
        // A program refused as it arrived is gone already; its row keeps the
        // size it arrived with.
        struct stat arrived {};
        const QString size = folder.entryInfo(name, arrived) ? QString::number(qint64(arrived.st_size))
                             : arrivedSizes.contains(name) ? QString::number(arrivedSizes.value(name))
                                                           : QString();
        rows.append({kReceiveWord, rule.source, rule.target, name, size, QStringLiteral("成功下載")});
        logGridAndFile(QStringLiteral("成功下載") + basFTP::ShownName(name) + u',' + rule.source + QStringLiteral("=>") +
                       rule.target);
    }
    startUpdates(rows, folder, received, updates, isUpdateRule, refusedOnArrival);
    fileList_.append(rows);
    pumpAndNotify();
    pause(kAfterReceiveMs);
}

// The received update programs that are due start, each row saying why one
// did not; in the program folder, one that did not start is removed (head
// office's copy is on the server still).
void TransferCycle::startUpdates(QList<FileListRow>& rows, const platform::FolderHandle& folder,
                                 const QStringList& received, UpdatePrograms& updates, bool isUpdateRule,
                                 const QHash<QString, QString>& refusedOnArrival)
{
    for (FileListRow& row : rows) {
        UpdatePrograms::Outcome update;
        if (refusedOnArrival.contains(row.name)) {
            update.received = platform::Paths::join(folder.path(), row.name);
            update.why = refusedOnArrival.value(row.name);
        } else {
            update = updates.startIfDue(folder, row.name, received);
            if (isUpdateRule && !update.started && !update.why.isEmpty())
                removeRefusedProgram(folder, row.name);
        }
        reportUpdate(update, &row);
    }
}

void TransferCycle::removeRefusedProgram(const platform::FolderHandle& folder, const QString& name)
{
    struct stat info {};
    if (folder.entryInfo(name, info) && S_ISREG(info.st_mode))
        folder.removeEntry(name);
}

// The starts a killed run left between their record and their end: before
// anything is received, so that the program due starts (once) before its
// name could be offered again.
void TransferCycle::finishPendingUpdates(const UpdatePrograms& updates)
{
    for (const UpdatePrograms::Outcome& update : updates.finishPendingStarts())
        reportUpdate(update, nullptr);
}

void TransferCycle::reportUpdate(const UpdatePrograms::Outcome& update, FileListRow* row)
{
    if (update.started) {
        logGridAndFile(QStringLiteral("執行更新程式:") + update.received + QStringLiteral(" /SILENT,執行檔:") +
                       update.startedAs);
    } else if (update.startedBefore) {
        logGridAndFile(QStringLiteral("更新程式已於前次執行:") + update.received + QStringLiteral(",執行檔:") +
                       update.startedAs);
    } else if (!update.why.isEmpty()) {
        if (row)
            row->result += QStringLiteral(",未執行:") + update.why;
        // A received program refused again at every cycle (head office keeps
        // offering it) is said once while it stays so; a pending start that
        // cannot go on is said at every cycle.
        if (!row || refusedUpdates_.isNew((update.received + u'\0' + update.why).toUtf8()))
            logGridAndFile(QStringLiteral("更新程式未執行:") + update.received + u',' + update.why, true);
    }
}

// The names the rule did not bring: refused and failed ones with red lines
// in the logs (the first few of each kind, then their count), the rule
// having gone on with the others.
void TransferCycle::reportNotFetched(const TransferRule& rule, bool isUpdateRule,
                                     const platform::FolderHandle& folder, const basFTP::GetDirReport& report)
{
    reportSkipped(rule, report.skipped, QStringLiteral("檔名不合法,略過:"));
    reportSkipped(rule, report.notCp950, QStringLiteral("檔名是UTF-8編碼,不是Big5(CP950),無法接收,略過:"));
    QStringList refused;
    for (const QString& name : report.refused) {
        stayAnswering();
        if (isUpdateRule && !ProtectedFiles::isUpdateRuleName(name))
            refused.append(QStringLiteral("程式目錄只接收更新程式,略過:") + basFTP::ShownName(name));
        else
            refused.append(QStringLiteral("受保護的檔案不可接收,略過:") + basFTP::ShownName(name) +
                           QStringLiteral(",下載目錄:") + rule.target);
    }
    logFirstOfMany(refused);
    QStringList failed;
    for (const basFTP::GetDirReport::Failed& each : report.failed) {
        stayAnswering();
        failed.append(each.why + QStringLiteral(",檔名:") + basFTP::ShownName(each.name) + QStringLiteral(",下載目錄:") +
                      rule.target);
    }
    logFirstOfMany(failed);
    if (report.folderReplaced)
        logGridAndFile(QStringLiteral("下載目錄已被更換,本次不再接收:") + folder.path(), true);
}

// A name of the server's listing that is no plain file name, or not in
// code page 950, was not asked for; it is reported once a cycle, also when
// two rules list its folder.
void TransferCycle::reportSkipped(const TransferRule& rule, const QStringList& names, const QString& why)
{
    QStringList lines;
    for (const QString& name : names) {
        stayAnswering();
        const QString key = rule.source.toUpper() + u'/' + name;
        if (skippedThisCycle_.contains(key))
            continue;
        skippedThisCycle_.insert(key);
        lines.append(why + basFTP::ShownName(name));
    }
    logFirstOfMany(lines);
}

// The cycle lists stay bounded: those older than a month go, and past the
// most a LOG folder keeps, the oldest. Only the cycle's own lists
// ("LOG_<yyyyMMdd-HHmmss>.csv", regular files) are touched, relative to the
// LOG folder's handle; the other programs' logs there stay.
void TransferCycle::removeOldCycleLists()
{
    static const QRegularExpression form(QStringLiteral("^LOG_(\\d{8}-\\d{6})\\.csv$"));
    const platform::FolderHandle logFolder(QFileInfo(cycleLogPath()).absolutePath());
    const QString oldest = startTime_.addDays(-kCycleListDays).toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QStringList kept;  // by their stamps, which sort as their times
    for (const QString& name : logFolder.entryNames()) {
        stayAnswering();
        const QRegularExpressionMatch stamp = form.match(name);
        struct stat info {};
        if (!stamp.hasMatch() || !logFolder.entryInfo(name, info) || !S_ISREG(info.st_mode))
            continue;
        if (stamp.captured(1) < oldest)
            logFolder.removeEntry(name);
        else
            kept.append(name);
    }
    std::sort(kept.begin(), kept.end());
    for (qsizetype i = 0; i + kMostCycleLists < kept.size(); ++i)
        logFolder.removeEntry(kept[i]);
}

// The cycle's file list, never into the last bytes of its disk: the logs
// keep the same margin as the downloads.
void TransferCycle::writeCycleLog()
{
    QList<QStringList> rows{kFileListHeadings};
    for (FileListRow row : std::as_const(fileList_)) {
        row.name = basFTP::SpeltOutName(row.name);  // a TAB or an ESC as the log shows it
        QStringList cells;
        for (const QString& cell : row.cells())
            cells.append(asSpreadsheetText(cell));
        rows.append(cells);
    }
    const QByteArray text = platform::CommaText::encode(rows);
    const QString path = cycleLogPath();
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (!platform::DiskRoom::roomForFileIn(path, text.size(), basBase::gBuild.logKeepFreeBytes)) {
        logGridAndFile(QStringLiteral("磁碟空間不足,不寫入傳送記錄:") + path, true);
        return;
    }
    if (!platform::FileIO::replaceContents(path, text))
        logGridAndFile(QStringLiteral("無法寫入傳送記錄:") + path, true);
}

}  // namespace update_service
