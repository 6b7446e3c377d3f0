// fmMain.DoTheJob: list, settle, claim, copy, import, put away.
#include "FolderScan.h"
#include "FilingPlace.h"

#include <AdoRecordset.h>
#include <AppError.h>
#include <Clock.h>
#include <DiskRoom.h>
#include <FileIO.h>
#include <Paths.h>
#include <RegularFile.h>
#include <PosLinkStatus.h>
#include <basADODB.h>
#include <basBase.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <sys/stat.h>

namespace import_service {
namespace {

const QString kLogType = QStringLiteral("DoTheJob");

// A file set aside across disks is copied through memory; one larger than
// this stays where it is.
constexpr qint64 kMostSetAsideCopyBytes = 64 * 1024 * 1024;

const QRegularExpression& newFilePattern()
{
    static const QRegularExpression pattern(QStringLiteral(R"(^(POS.*)\.PRT$)"), QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

const QRegularExpression& claimedFilePattern()
{
    static const QRegularExpression pattern(QStringLiteral(R"(^(POS.*)\.tmp(?:\.(\d+))?$)"),
                                            QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

void pumpEvents()
{
    QCoreApplication::processEvents();
}

QString programFolder()
{
    return platform::Paths::programFolder();
}

bool isFolder(const QByteArray& path)
{
    struct stat info {};
    return ::stat(path.constData(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The entry itself, never what a link points to.
EntryState entryState(const QString& path)
{
    EntryState state;
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return state;
    state.type = S_ISREG(info.st_mode) ? EntryState::Regular
                 : S_ISDIR(info.st_mode) ? EntryState::Folder
                                         : EntryState::Other;
    state.size = info.st_size;
    state.modifiedNs = qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    state.inode = info.st_ino;
    return state;
}

}  // namespace

QString FolderScan::errorFolder()
{
    QString found = platform::Paths::findNoCase(programFolder(), QStringLiteral("ERROR"));
    return found.isEmpty() ? platform::Paths::join(programFolder(), QStringLiteral("ERROR")) : found;
}

// The program folder's LOG folder, made when missing. Every scan that lists
// a folder asks, so the path is spelled once per program folder.
void FolderScan::makeLogFolder()
{
    const QString program = programFolder();
    if (program != logFolderOf_) {
        logFolderOf_ = program;
        logFolderPath_ = QFile::encodeName(platform::Paths::join(program, QStringLiteral("LOG")));
    }
    if (isFolder(logFolderPath_))
        return;
    if (platform::Paths::findNoCase(program, QStringLiteral("LOG")).isEmpty()) {
        QDir(program).mkpath(QStringLiteral("LOG"));
        pumpEvents();
    }
}

// The POS folder as the scan names it and its files: one spelling with no
// separator at its end (ZAN.INI may hold "D:\POS1\"), so that the listing,
// the kernel's reports and the sightings all name a file by the same path.
// Spelled once per setting: the idle scan asks four times a tick.
const FolderScan::ScanFolder& FolderScan::scanFolder(const QString& folderSetting)
{
    auto known = scanFolders_.constFind(folderSetting);
    if (known != scanFolders_.constEnd())
        return *known;
    QString folder = platform::Paths::normalized(folderSetting);
    while (folder.size() > 1 && folder.endsWith(u'/'))
        folder.chop(1);
    return *scanFolders_.insert(folderSetting, ScanFolder{folder, QFile::encodeName(folder)});
}

void FolderScan::setLinkState(const QString& posID, const QString& value)
{
    // The kitchen display reads these values; writing one only when it
    // changes keeps the shared settings file from being rewritten eight
    // times a second.
    auto known = linkStates_.constFind(posID);
    if (known != linkStates_.constEnd() && *known == value)
        return;
    if (PosLinkStatus::write(posID, value))
        linkStates_.insert(posID, value);
}

namespace {

// A folder's directory entry changes (time of change, of modification) with
// every name added, removed or renamed in it. A folder that once held
// thousands of files stays that large on disk, and reading it costs as much
// even when it is empty again: an idle scan asks only whether it changed.
// Trusted only when the listing came well after the last change (a file
// system may keep times in whole seconds) and for a few seconds at most (a
// network share may show a change late), after which it is read again.
constexpr qint64 kCoarseTimesNs = 2'000'000'000;
constexpr auto kLongestTrust = std::chrono::seconds(5);

qint64 nanoseconds(const timespec& time)
{
    return qint64(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

}  // namespace

// The folder's look now, taken before it is listed: a file made after this
// moment changes its times (see stillEmpty). None when it cannot be had (no
// folder at that path as spelled).
std::optional<FolderScan::EmptyLook> FolderScan::lookOf(const QByteArray& folder)
{
    struct stat info {};
    if (::stat(folder.constData(), &info) != 0 || !S_ISDIR(info.st_mode))
        return std::nullopt;
    return EmptyLook{quint64(info.st_dev), quint64(info.st_ino), nanoseconds(info.st_mtim), nanoseconds(info.st_ctim),
                     platform::Clock::fileTimeNow(), platform::Clock::steadyNow()};
}

// Whether the folder still looks as when a listing found it empty: trusted
// only when that listing came well after the folder's last change (coarse
// times) and not long ago.
bool FolderScan::stillEmpty(const QString& folder, const EmptyLook& now) const
{
    auto look = emptyLooks_.constFind(folder);
    if (look == emptyLooks_.constEnd() || now.listed - look->listed > kLongestTrust)
        return false;
    const qint64 changed = std::max(now.modifiedNs, now.changedNs);
    return now.device == look->device && now.inode == look->inode && now.modifiedNs == look->modifiedNs &&
           now.changedNs == look->changedNs && look->listedAtNs - changed >= kCoarseTimesNs;
}

QList<PrintFileWork> FolderScan::listFolder(const QString& folder)
{
    QList<PrintFileWork> claimed, fresh;
    QStringList names = platform::FileIO::entryNames(folder);
    std::sort(names.begin(), names.end(),
              [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    for (const QString& name : names) {
        auto claimedMatch = claimedFilePattern().match(name);
        auto newMatch = newFilePattern().match(name);
        if (!claimedMatch.hasMatch() && !newMatch.hasMatch())
            continue;
        const QString path = platform::Paths::join(folder, name);
        const EntryState state = entryState(path);
        if (state.type != EntryState::Regular) {
            setAsideOddEntry(path, name, state);
            continue;
        }
        PrintFileWork work;
        work.path = path;
        work.state = state;
        if (claimedMatch.hasMatch()) {
            work.kind = claimedMatch.captured(2).isEmpty() ? PrintFileWork::Claimed : PrintFileWork::Committing;
            work.headRowNumber = claimedMatch.captured(2).toLong();
            work.stem = claimedMatch.captured(1);
            work.claimPath = platform::Paths::join(folder, work.stem + QStringLiteral(".tmp"));
            work.upperName = (work.stem + QStringLiteral(".PRT")).toUpper();
            claimed.append(work);
        } else {
            work.stem = newMatch.captured(1);
            work.claimPath = platform::Paths::join(folder, work.stem + QStringLiteral(".tmp"));
            work.upperName = name.toUpper();
            fresh.append(work);
        }
    }
    // Forget how files looked that are gone from this folder.
    const QString prefix = folder + u'/';
    const QSet<QString> listed(names.cbegin(), names.cend());
    for (auto it = sightings_.begin(); it != sightings_.end();) {
        if (it.key().startsWith(prefix) && !listed.contains(it.key().mid(prefix.size())))
            it = sightings_.erase(it);
        else
            ++it;
    }
    // Files left claimed by an earlier scan go first: a new file of the same
    // name can be claimed only once they are gone.
    return claimed + fresh;
}

// A folder named like a print file is left where it is; a link, a device or
// a pipe is no print file either and goes aside as it is, never opened.
void FolderScan::setAsideOddEntry(const QString& path, const QString& name, const EntryState& state)
{
    if (state.type == EntryState::Folder) {
        reportOnce(path, QStringLiteral("出單檔名稱為資料夾, 無法轉入:") + path);
        return;
    }
    const QString why = QStringLiteral("出單檔不是一般檔案(連結或裝置), 不轉入:") + name;
    QString kept = setAside(path, name.toUpper(), false);
    if (kept.isEmpty()) {
        reportOnce(path, why + QStringLiteral(", 無法移至ERROR資料夾"));
        return;
    }
    log_.gridAndFile(kLogType, why);
    log_.gridAndFile(kLogType, QStringLiteral("出單檔保留於:") + kept);
}

bool FolderScan::settled(const PrintFileWork& work)
{
    const auto now = platform::Clock::steadyNow();
    auto seen = sightings_.find(work.path);
    if (seen == sightings_.end() || !(seen->state == work.state)) {
        const bool changed = seen != sightings_.end();
        if (changed)
            reportOnce(work.path, QStringLiteral("出單檔寫入中, 下次再轉:") + work.upperName);
        sightings_.insert(work.path, Sighting{work.state, now, 0, changed});
        return false;
    }
    ++seen->scans;
    if (!seen->changed && work.state.size > 0 && seenFinished(work))
        return true;
    const auto wait = work.state.size == 0 ? emptySettleTime : settleTime;
    // A file last written longer ago than the settle time (one that waited
    // for the service to start) need not be watched that long again.
    const qint64 ageMs = QDateTime::currentMSecsSinceEpoch() - work.state.modifiedNs / 1000000;
    return now - seen->since >= wait || ageMs >= qint64(wait.count());
}

// Closed after its last write by whoever wrote it, and nobody holds it open
// for writing now (a new print file only: a claimed one is ours).
bool FolderScan::seenFinished(const PrintFileWork& work) const
{
    return work.kind == PrintFileWork::New && writeWatch_.finishedWriting(work.path) &&
           platform::RegularFile::writersOf(work.path) == platform::RegularFile::Writers::None;
}

void FolderScan::reportOnce(const QString& key, const QString& text)
{
    const QString entry = key + u'\n' + text;
    if (reported_.contains(entry))
        return;
    reported_.insert(entry);
    log_.gridAndFile(kLogType, text);
}

void FolderScan::forget(const PrintFileWork& work)
{
    failures_.remove(work.claimPath);
    sightings_.remove(work.path);
    waitingForLog_.remove(work.path);
    writeWatch_.forget(work.path);
    for (auto it = reported_.begin(); it != reported_.end();) {
        // Not what was said of another file of its name that still waits
        // marked with its own order's number.
        if (it->startsWith(work.path + u'\n') || it->startsWith(work.claimPath + u'\n'))
            it = reported_.erase(it);
        else
            ++it;
    }
}

int FolderScan::DoTheJob(const QString& folderSetting, const QString& posID, const PrintFileImport::Settings& settings)
{
    QString step = QStringLiteral("Job_S01");
    int done = 0;
    try {
        if (folderSetting.isEmpty()) {
            setLinkState(posID, QString());
            return done;
        }
        const ScanFolder& scanned = scanFolder(folderSetting);
        const QString& folder = scanned.path;
        // The look is taken first: a folder it finds is there; one it
        // cannot find may still be there under another case.
        std::optional<EmptyLook> look = lookOf(scanned.encodedPath);
        const bool reachable = look || basBase::IsFolder(folder);
        setLinkState(posID, reachable ? QString() : folderSetting);
        notePresence(posID, folderSetting, reachable, kLogType);
        if (!reachable) {
            folderLocks_.release(folder);
            return done;
        }
        // Another import service on this folder would split its orders
        // between two stores.
        if (look)
            folderLocks_.releaseIfReplaced(folder, look->device, look->inode);
        const PosFolderLocks::Hold held = folderLocks_.hold(posID, folder);
        if (held == PosFolderLocks::Hold::Refused)
            return done;
        // Taken now, the folder may have got its mark: looked at again.
        if (held == PosFolderLocks::Hold::TakenNow && look)
            look = lookOf(scanned.encodedPath);
        // Watched before it is listed: a file written after this listing
        // is reported.
        writeWatch_.watch(folder);
        // A quiet empty folder costs the idle scan one look and nothing
        // more: what the kernel reported and the LOG folder are asked for
        // only when a folder is listed, before any file of it is filed.
        if (look && stillEmpty(folder, *look))
            return done;
        makeLogFolder();
        writeWatch_.collect();
        QList<PrintFileWork> work = listFolder(folder);
        if (look && work.isEmpty())
            emptyLooks_.insert(folder, *look);
        else
            emptyLooks_.remove(folder);
        if (showWorkList)
            showWorkList(work);
        if (work.isEmpty())
            return done;
        pumpEvents();
        step = QStringLiteral("Job_S02");
        for (PrintFileWork& item : work) {
            if (!settled(item))
                continue;
            if (!fullDisk.tryDue() || (storeReady && !storeReady()))
                break;
            if (waitingForLog_.contains(item.path) && !logFolderDisk.tryDue())
                continue;
            QString reason;
            Result result = Result::Failed;
            try {
                result = process(item, posID, settings, reason);
            } catch (...) {
                basBase::LogError(QStringLiteral("DoTheJob_") + posID + u':' + step + u':' + item.upperName);
                platform::ErrorInfo error = platform::currentError();
                reason = error.description;
            }
            if (result == Result::StoreAway)
                break;
            if (result == Result::Ended) {
                ++done;
                forget(item);
            } else if (result == Result::Failed) {
                failed(item, reason);
            }
        }
        if (done > 0)
            log_.gridAndFile(kLogType, QStringLiteral("轉檔作業完成"));
    } catch (...) {
        basBase::LogError(QStringLiteral("DoTheJob_") + posID + u':' + step + u':');
    }
    return done;
}

void FolderScan::notePresence(const QString& posID, const QString& folderSetting, bool present, const QString& logType)
{
    if (present) {
        if (missingFolders_.remove(folderSetting))
            log_.gridAndFile(logType, posID + QStringLiteral("出單檔資料夾已恢復: ") + folderSetting);
    } else if (!missingFolders_.contains(folderSetting)) {
        missingFolders_.insert(folderSetting);
        log_.gridAndFile(logType, posID + QStringLiteral("出單檔資料夾不存在:") + folderSetting);
    }
}

void FolderScan::releaseFolders()
{
    folderLocks_.releaseAll();
}

// One more failed scan of the file; past the limit it is set aside.
void FolderScan::failed(const PrintFileWork& work, const QString& reason)
{
    Failures& failures = failures_[work.claimPath];
    ++failures.scans;
    failures.reason = reason;
    log_.gridAndFile(kLogType, QStringLiteral("轉檔失敗(第%1次), 下次再轉:").arg(failures.scans) + work.upperName +
                                   u' ' + reason);
    if (failures.scans < mostFailedScans)
        return;
    if (setAsideWithReason(work, QStringLiteral("出單檔連續%1次轉檔失敗, 不轉入:").arg(failures.scans) + work.upperName +
                                     u' ' + reason))
        forget(work);
}

// One listed file to its end.
FolderScan::Result FolderScan::process(PrintFileWork& work, const QString& posID,
                                       const PrintFileImport::Settings& settings, QString& reason)
{
    if (work.kind == PrintFileWork::New) {
        Result claimed = claim(work, reason);
        if (claimed != Result::GoOn)
            return claimed;
    }
    if (work.kind == PrintFileWork::Committing) {
        Result resolved = resolveCommitting(work);
        if (resolved != Result::GoOn)
            return resolved;
    }
    return importClaimed(work, posID, settings, reason);
}

// The rename that takes the file from the POS terminal. It never replaces a
// claimed file of the same name (that one goes first), and the file must
// still be the one that settled: a terminal that wrote again in between
// leaves it claimed for a later scan.
FolderScan::Result FolderScan::claim(PrintFileWork& work, QString& reason)
{
    if (!QFile::rename(work.path, work.claimPath)) {
        if (entryState(work.claimPath).type == EntryState::Regular)
            return Result::Waiting;
        reason = QStringLiteral("無法更名為:") + work.claimPath;
        return Result::Failed;
    }
    sightings_.remove(work.path);
    work.path = work.claimPath;
    work.kind = PrintFileWork::Claimed;
    EntryState now = entryState(work.path);
    if (!(now == work.state)) {
        reportOnce(work.path, QStringLiteral("出單檔寫入中, 下次再轉:") + work.upperName);
        return Result::Waiting;
    }
    sightings_.insert(work.path, Sighting{now, platform::Clock::steadyNow(), 1});
    return Result::GoOn;
}

// The order's line in LOG/.orders written just before its commit: of its
// number and name, for this store, its file not yet in LOG.
std::optional<PrintFileOrders::Entry> FolderScan::lineBeforeCommit(
    const PrintFileWork& work, const QHash<QString, PrintFileOrders::Entry>& entries) const
{
    const QString logFolder = PrintFileOrders::logFolder(programFolder());
    for (const PrintFileOrders::Entry& entry : entries)
        if (entry.order == work.headRowNumber && entry.storeKey == storeKey_ && entry.name == work.upperName &&
            !QFileInfo::exists(platform::Paths::join(logFolder, entry.filed)))
            return entry;
    return std::nullopt;
}

// A file found in the middle of its commit: its order was committed when its
// head row is there under the file's name, or, for a copy dropped again,
// under its print file's own name, which the line written before the
// commit tells (or, where that line could not be written, the line of the
// file in LOG it is a copy of); the file is then only put away. GoOn means
// "not committed: import it"; while the store cannot be asked the file
// waits. LOG/.orders, which grows with every order, is read only where the
// store holds a head row of the number, and once.
FolderScan::Result FolderScan::resolveCommitting(PrintFileWork& work)
{
    bool committed = false;
    QHash<QString, PrintFileOrders::Entry> entries;
    try {
        platform::AdoRecordset rows = basADODB::gCnn.execute(QStringLiteral("SELECT Remark FROM ORDERH WHERE RNo = ?"),
                                                             {qlonglong(work.headRowNumber)});
        if (!rows.eof()) {
            const QString remark = basADODB::FieldText(rows, QStringLiteral("Remark"));
            entries = PrintFileOrders::read(PrintFileOrders::logFolder(programFolder()));
            const std::optional<PrintFileOrders::Entry> line = lineBeforeCommit(work, entries);
            const auto copied = entries.constFind(work.upperName);
            const QString orderName = line                       ? PrintFileOrders::printFileName(entries, *line)
                                      : copied != entries.cend() ? PrintFileOrders::printFileName(entries, *copied)
                                                                 : work.upperName;
            committed = remark == work.upperName || remark == orderName;
        }
    } catch (...) {
        if (storeAtFault && storeAtFault())
            return Result::StoreAway;
        reportOnce(work.path, QStringLiteral("無法確認是否已轉入, 下次再轉:") + work.upperName);
        return Result::Waiting;
    }
    if (!committed)
        return Result::GoOn;
    return putAwayCommitted(work, entries);
}

FolderScan::Result FolderScan::putAwayCommitted(const PrintFileWork& work,
                                                const QHash<QString, PrintFileOrders::Entry>& entries)
{
    // The order's line in LOG/.orders, written before its commit, says where
    // its file goes; else the line its import gave, where this run made it;
    // without either, the file gets a line as it is filed.
    const std::optional<PrintFileOrders::Entry> line = lineBeforeCommit(work, entries);
    const auto imported = waitingForLog_.constFind(work.path);
    const PrintFileOrders::Entry recorded =
        line                                ? *line
        : imported != waitingForLog_.cend() ? *imported
                                            : PrintFileOrders::Entry{storeKey_, work.headRowNumber, work.upperName, {}, {}, {}, {}, {}};
    const QString filed = fileCommitted(work, work.path, recorded);
    if (filed.isEmpty())
        return Result::Waiting;
    QString workCopy = platform::Paths::join(programFolder(), work.upperName);
    if (QFile::exists(workCopy))
        QFile::remove(workCopy);
    log_.gridAndFile(kLogType, QStringLiteral("已轉入(ORDERH RNo=%1), 不再重複轉入:").arg(work.headRowNumber) +
                                   work.upperName);
    log_.gridAndFile(kLogType, QStringLiteral("出單檔已存入LOG資料夾:") + filed);
    return Result::Ended;
}

// Files the file of a committed order (source: its work copy, or its
// claim) into LOG under the name its line gives. Where LOG cannot take it,
// the claim marked with the order's number stays in its POS folder, the log
// says once where it waits, and a later scan files it after LOG's pause.
// The path it was filed at, empty when it waits.
QString FolderScan::fileCommitted(const PrintFileWork& work, const QString& source,
                                  const PrintFileOrders::Entry& recorded)
{
    FilingPlace::NotMoved notMoved;
    const QString filed = FilingPlace::fileOrderIntoLog(source, programFolder(), work.upperName, recorded, log_,
                                                        kLogType, PrintFileImport::kMostFileBytes, &notMoved);
    if (!filed.isEmpty()) {
        waitingForLog_.remove(work.path);
        logFolderDisk.wroteAgain();
        return filed;
    }
    waitingForLog_.insert(work.path, recorded);
    if (notMoved.diskFull())
        logFolderDisk.found(QStringLiteral("LOG資料夾"), PrintFileOrders::logFolder(programFolder()));
    else
        logFolderDisk.refused();
    reportOnce(work.path, QStringLiteral("已轉入(ORDERH RNo=%1), 出單檔無法存入LOG資料夾(").arg(work.headRowNumber) +
                              notMoved.why + QStringLiteral("), 稍後自動存入, 暫存於:") + work.path);
    return {};
}

FolderScan::Result FolderScan::importClaimed(PrintFileWork& work, const QString& posID,
                                             const PrintFileImport::Settings& settings, QString& reason)
{
    // Read without following a link, from the one descriptor that was checked.
    platform::RegularFile::ReadResult read = platform::RegularFile::read(work.path, PrintFileImport::kMostFileBytes);
    switch (read.outcome) {
    case platform::RegularFile::Outcome::Read:
        break;
    case platform::RegularFile::Outcome::Missing:
        return Result::Waiting;
    case platform::RegularFile::Outcome::InUse:
        reportOnce(work.path, QStringLiteral("出單檔寫入中, 下次再轉:") + work.upperName);
        return Result::Waiting;
    case platform::RegularFile::Outcome::NotRegular:
        setAsideOddEntry(work.path, QFileInfo(work.path).fileName(), EntryState{});
        return Result::Ended;
    case platform::RegularFile::Outcome::TooLarge:
        return setAsideWithReason(work, QStringLiteral("出單檔過大(超過1MB), 不轉入:") + work.upperName) ? Result::Ended
                                                                                                  : Result::Waiting;
    case platform::RegularFile::Outcome::Failed:
        reason = read.error;
        return Result::Failed;
    }
    // The work copy is made again from the claimed file on every try, so it
    // needs no sync: the order is safe once its transaction commits.
    const QString workCopy = platform::Paths::join(programFolder(), work.upperName);
    if (!platform::FileIO::overwrite(workCopy, read.bytes)) {
        if (platform::DiskRoom::writeErrorSaysFull(errno)) {
            QFile::remove(workCopy);  // what part of it was written
            fullDisk.found(QStringLiteral("程式資料夾"), workCopy);
            return Result::StoreAway;
        }
        reason = QStringLiteral("Path/File access error: ") + workCopy;
        return Result::Failed;
    }
    // It keeps the time the POS wrote the file: an order without a date
    // line is dated by it.
    {
        QFile copy(workCopy);
        const QDateTime written = QFileInfo(work.path).lastModified();
        if (written.isValid() && copy.open(QIODevice::ReadWrite))
            copy.setFileTime(written, QFileDevice::FileModificationTime);
    }
    const QString started = posID + QStringLiteral("_轉檔作業=>") + work.upperName;
    log_.gridAndFile(kLogType, started);
    log_.message(started);
    // Marks the claimed file with the head's RNo just before the commit; the
    // mark is made from the file's own name, so a file taken up again after
    // a failed commit gets a mark that the scan still knows.
    auto markCommitting = [this, &work](long headRowNumber) {
        // A store may hand out the row number of a rolled-back head again:
        // the file may carry its mark already.
        QString marked = work.claimPath + u'.' + QString::number(headRowNumber);
        // Imported again (a restore took its order away): what it waited
        // for LOG with is of an order no longer there.
        waitingForLog_.remove(work.path);
        if (work.path != marked && !QFile::rename(work.path, marked))
            throw platform::AppError(75, QStringLiteral("Path/File access error: ") + marked);
        work.path = marked;
        work.kind = PrintFileWork::Committing;
        work.headRowNumber = headRowNumber;
    };
    if (import_.DoKPFile(programFolder(), work.upperName, posID, settings, markCommitting)) {
        fullDisk.wroteAgain();
        if (fileCommitted(work, workCopy, import_.recorded()).isEmpty()) {
            // Its claim, marked with the order's number, keeps the file.
            QFile::remove(workCopy);
            return Result::Waiting;
        }
        QFile::remove(work.path);
        return Result::Ended;
    }
    // The claimed file (or its commit mark) stays for a later scan, counted
    // towards ERROR/ only when the file itself is at fault.
    switch (import_.lastOutcome()) {
    case PrintFileImport::Outcome::Imported:
        return Result::Ended;
    case PrintFileImport::Outcome::BadContent:
        QFile::remove(workCopy);
        return setAsideWithReason(work, QString()) ? Result::Ended : Result::Waiting;
    case PrintFileImport::Outcome::StoreFull:
        QFile::remove(workCopy);
        fullDisk.found(QStringLiteral("資料庫"), import_.failure());
        return Result::StoreAway;
    case PrintFileImport::Outcome::StoreAway:
        // Said by the store's link, once.
        return Result::StoreAway;
    case PrintFileImport::Outcome::StoreFailed:
        reason = QStringLiteral("資料庫寫入失敗(") + import_.failure() + u')';
        return Result::Failed;
    case PrintFileImport::Outcome::Failed:
        break;
    }
    reason = QStringLiteral("出單檔無法讀取或更名(") + import_.failure() + u')';
    return Result::Failed;
}

// Moves the file into the ERROR folder with the reason in the log; false
// (and the file stays) when it cannot be moved.
bool FolderScan::setAsideWithReason(const PrintFileWork& work, const QString& why)
{
    if (!why.isEmpty())
        log_.gridAndFile(kLogType, why);
    QString kept = setAside(work.path, work.upperName, true);
    if (kept.isEmpty()) {
        reportOnce(work.path, QStringLiteral("出單檔無法移至ERROR資料夾, 保留於:") + work.path);
        return false;
    }
    log_.gridAndFile(kLogType, QStringLiteral("出單檔保留於:") + kept);
    QString workCopy = platform::Paths::join(programFolder(), work.upperName);
    if (QFile::exists(workCopy))
        QFile::remove(workCopy);
    return true;
}

// Moves the entry into the ERROR folder under a name no other file there
// has: the upper-case name with the time of the failure, and a count when
// needed. Across disks a regular file is copied from what was read of it; any
// other entry only moves by rename.
QString FolderScan::setAside(const QString& source, const QString& upperName, bool regularFile)
{
    const QString folder = errorFolder();
    if (!QDir().mkpath(folder))
        return {};
    const QString target = FilingPlace::freePath(folder, upperName, false);
    if (target.isEmpty())
        return {};
    if (platform::FileIO::renameNoReplace(source, target))
        return target;
    if (!regularFile)
        return {};
    return FilingPlace::moveByCopy(source, target, kMostSetAsideCopyBytes) ? target : QString();
}

}  // namespace import_service
