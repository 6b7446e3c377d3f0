// fmMain.DoTheJob: list, wait, claim, copy, import, put away.
#include "FolderScan.h"

#include <AdoRecordset.h>
#include <AppError.h>
#include <Clock.h>
#include <FileCopy.h>
#include <Paths.h>
#include <SettingsStore.h>
#include <basADODB.h>
#include <basBase.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>

namespace import_service {
namespace {

const QString kLogType = QStringLiteral("DoTheJob");

const QRegularExpression& newFilePattern()
{
    static const QRegularExpression pattern(QStringLiteral(R"(^POS.*\.PRT$)"), QRegularExpression::CaseInsensitiveOption);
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

// The program folder's LOG folder, made when missing.
void makeLogFolder()
{
    if (QFileInfo(platform::Paths::join(programFolder(), QStringLiteral("LOG"))).isDir())
        return;
    if (platform::Paths::findNoCase(programFolder(), QStringLiteral("LOG")).isEmpty()) {
        QDir(programFolder()).mkpath(QStringLiteral("LOG"));
        pumpEvents();
    }
}

QString logFolder()
{
    QString found = platform::Paths::findNoCase(programFolder(), QStringLiteral("LOG"));
    return found.isEmpty() ? platform::Paths::join(programFolder(), QStringLiteral("LOG")) : found;
}

// Regular files only: a link or a device in a POS folder is never opened.
bool isPlainFile(const QFileInfo& info)
{
    return info.isFile() && !info.isSymLink();
}

void describe(PrintFileWork& work, const QFileInfo& info)
{
    work.path = info.filePath();
    work.size = info.size();
    work.modified = info.lastModified();
}

// Replaces target by source: the old target goes first (a rename never
// replaces here), a copy stands in when the two are on different disks.
bool moveReplacing(const QString& source, const QString& target)
{
    if (QFile::exists(target) && !QFile::remove(target))
        return false;
    if (QFile::rename(source, target))
        return true;
    return platform::FileCopy::copyReplacing(source, target) && QFile::remove(source);
}

}  // namespace

QString FolderScan::errorFolder()
{
    QString found = platform::Paths::findNoCase(programFolder(), QStringLiteral("ERROR"));
    return found.isEmpty() ? platform::Paths::join(programFolder(), QStringLiteral("ERROR")) : found;
}

void FolderScan::setLinkState(const QString& posID, const QString& value)
{
    // The kitchen display reads these values; writing one only when it
    // changes keeps the shared settings file from being rewritten eight
    // times a second.
    auto known = linkStates_.constFind(posID);
    if (known != linkStates_.constEnd() && *known == value)
        return;
    if (platform::SettingsStore::save(QStringLiteral("ZAN"), QStringLiteral("POSMSG"), posID, value))
        linkStates_.insert(posID, value);
}

QList<PrintFileWork> FolderScan::listFolder(const QString& folder) const
{
    QList<PrintFileWork> claimed, fresh;
    const QFileInfoList entries =
        QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo& info : entries) {
        if (!isPlainFile(info))
            continue;
        const QString name = info.fileName();
        PrintFileWork work;
        if (auto match = claimedFilePattern().match(name); match.hasMatch()) {
            work.kind = match.captured(2).isEmpty() ? PrintFileWork::Claimed : PrintFileWork::Committing;
            work.headRowNumber = match.captured(2).toLong();
            work.upperName = (match.captured(1) + QStringLiteral(".PRT")).toUpper();
            work.claimPath = info.filePath();
            describe(work, info);
            claimed.append(work);
        } else if (newFilePattern().match(name).hasMatch()) {
            work.upperName = name.toUpper();
            work.claimPath = platform::Paths::join(folder, basBase::GetFileNameNoExt(name) + QStringLiteral(".tmp"));
            describe(work, info);
            fresh.append(work);
        }
    }
    // Files left claimed by an earlier scan go first: a new file of the same
    // name can be claimed only once they are gone.
    return claimed + fresh;
}

bool FolderScan::unchanged(const PrintFileWork& work)
{
    QFileInfo now(work.path);
    if (isPlainFile(now) && now.size() == work.size && now.lastModified() == work.modified) {
        reported_.remove(work.path);
        return true;
    }
    if (now.exists())
        reportOnce(work.path, QStringLiteral("出單檔寫入中, 下次再轉:") + work.upperName);
    return false;
}

void FolderScan::reportOnce(const QString& key, const QString& text)
{
    if (reported_.contains(key))
        return;
    reported_.insert(key);
    log_.gridAndFile(kLogType, text);
}

int FolderScan::DoTheJob(const QString& folderSetting, const QString& posID, const PrintFileImport::Settings& settings)
{
    QString step = QStringLiteral("Job_S01");
    QString current;
    int done = 0;
    try {
        setLinkState(posID, QString());
        makeLogFolder();
        if (folderSetting.isEmpty())
            return done;
        QString folder = platform::Paths::normalized(folderSetting);
        if (!basBase::IsFolder(folder)) {
            setLinkState(posID, folderSetting);
            return done;
        }
        QList<PrintFileWork> work = listFolder(folder);
        if (showWorkList)
            showWorkList(work);
        if (work.isEmpty())
            return done;
        if (settleWait)
            settleWait();
        else
            basBase::Wait(0.5f);
        pumpEvents();
        step = QStringLiteral("Job_S02");
        for (PrintFileWork& item : work) {
            current = item.upperName;
            if (unchanged(item) && process(item, posID, settings))
                ++done;
        }
        if (done > 0)
            log_.gridAndFile(kLogType, QStringLiteral("轉檔作業完成"));
    } catch (...) {
        basBase::LogError(QStringLiteral("DoTheJob_") + posID + u':' + step + u':' + current);
    }
    return done;
}

// One listed file to its end: true when it ended in LOG or ERROR.
bool FolderScan::process(PrintFileWork& work, const QString& posID, const PrintFileImport::Settings& settings)
{
    if (work.kind == PrintFileWork::New && !claim(work))
        return false;
    if (work.kind == PrintFileWork::Committing) {
        bool known = false;
        bool committed = committedBefore(work, known);
        if (!known)
            return false;
        if (committed) {
            putAwayCommitted(work);
            return true;
        }
    }
    return importClaimed(work, posID, settings);
}

// The rename that takes the file from the POS terminal. It never replaces a
// claimed file of the same name; a file still held open by a terminal that
// refuses the rename stays for a later scan.
bool FolderScan::claim(PrintFileWork& work)
{
    if (!QFile::rename(work.path, work.claimPath))
        return false;
    work.path = work.claimPath;
    work.kind = PrintFileWork::Claimed;
    return true;
}

// Whether the order of a file found in the middle of its commit was
// committed: its head row is there under the file's name. Unknown while the
// database cannot be asked; the file then waits.
bool FolderScan::committedBefore(const PrintFileWork& work, bool& known)
{
    known = false;
    try {
        platform::AdoRecordset rows = basADODB::gCnn.execute(
            QStringLiteral("SELECT RNo FROM ORDERH WHERE RNo = ? AND Remark = ?"),
            {qlonglong(work.headRowNumber), work.upperName});
        known = true;
        return !rows.eof();
    } catch (...) {
        reportOnce(work.path, QStringLiteral("無法確認是否已轉入, 下次再轉:") + work.upperName);
        return false;
    }
}

void FolderScan::putAwayCommitted(const PrintFileWork& work)
{
    QString filed = platform::Paths::join(logFolder(), work.upperName);
    if (!moveReplacing(work.path, filed))
        throw platform::AppError(75, QStringLiteral("Path/File access error: ") + filed);
    QString workCopy = platform::Paths::join(programFolder(), work.upperName);
    if (QFile::exists(workCopy))
        QFile::remove(workCopy);
    log_.gridAndFile(kLogType, QStringLiteral("已轉入(ORDERH RNo=%1), 不再重複轉入:").arg(work.headRowNumber) +
                                   work.upperName);
}

bool FolderScan::importClaimed(PrintFileWork& work, const QString& posID, const PrintFileImport::Settings& settings)
{
    const QString workCopy = platform::Paths::join(programFolder(), work.upperName);
    QString why;
    if (!platform::FileCopy::copyReplacing(work.path, workCopy, &why))
        throw platform::AppError(75, QStringLiteral("Path/File access error: ") + workCopy + u' ' + why);
    const QString started = posID + QStringLiteral("_轉檔作業=>") + work.upperName;
    log_.gridAndFile(kLogType, started);
    log_.message(started);
    // Marks the claimed file with the head's RNo just before the commit.
    auto markCommitting = [&work](long headRowNumber) {
        QString marked = work.claimPath + u'.' + QString::number(headRowNumber);
        if (!QFile::rename(work.path, marked))
            throw platform::AppError(75, QStringLiteral("Path/File access error: ") + marked);
        work.path = marked;
    };
    if (import_.DoKPFile(programFolder(), work.upperName, posID, settings, markCommitting)) {
        QFile::remove(work.path);
        return true;
    }
    log_.gridAndFile(kLogType, QStringLiteral("轉檔失敗:DoKPFile failed"));
    QString kept = setAside(QFile::exists(workCopy) ? workCopy : work.path, work.upperName);
    if (kept.isEmpty()) {
        // Nowhere to keep it: the claimed file stays for the next scan.
        log_.gridAndFile(kLogType, QStringLiteral("出單檔無法移至ERROR資料夾, 保留於:") + work.path);
        return false;
    }
    log_.gridAndFile(kLogType, QStringLiteral("出單檔保留於:") + kept);
    if (kept != work.path && QFile::exists(work.path))
        QFile::remove(work.path);
    return true;
}

// Moves the file into the ERROR folder under a name no other file there has:
// the upper-case name with the time of the failure, and a count when needed.
QString FolderScan::setAside(const QString& source, const QString& upperName)
{
    QString folder = errorFolder();
    if (!QDir().mkpath(folder))
        return {};
    const QString stem = basBase::GetFileNameNoExt(upperName) + u'_' +
                         platform::Clock::now().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    const QString extension = u'.' + basBase::GetFileExt(upperName);
    for (int count = 1; count < 10000; ++count) {
        QString target = platform::Paths::join(folder, stem + (count > 1 ? u'_' + QString::number(count) : QString()) +
                                                           extension);
        if (QFile::exists(target))
            continue;
        if (QFile::rename(source, target))
            return target;
        if (QFile::copy(source, target)) {
            QFile::remove(source);
            return target;
        }
        return {};
    }
    return {};
}

}  // namespace import_service
