// TransferCycle: the uploads, from the listing of each upload rule's folder
// to the filing away of what was sent. Nothing goes from a folder that holds
// the service's own files. A name goes up only when it travels as it is (its
// code-page-950 form names this file and no other, and holds no control
// character), every server reads it as this one file in its folder (the
// receive rules' check of listed names) and no other file of the cycle for
// the same server folder differs from it only in case, and it is no
// temporary name of an upload while its own fits on the server; a file
// goes only when it kept its size while it settled and no program holds it
// open for writing, and is filed away only when the server holds it whole
// (FtpClient::put) and it is still, after the upload, the file that went
// (its size and modification time on the descriptor held while it
// travelled) with no writer; each upload is marked before it
// begins (UploadMarks), so that a file whose last run ended inside its
// upload or after its delivery is filed away, not sent again, where its
// delivery was recorded or what the last run left on the server shows it
// done. Nothing filed away keeps a set-user-id, set-group-id or sticky bit.
#include "TransferCycle.h"

#include <Cp950.h>
#include <FileCopy.h>
#include <FtpClient.h>
#include <Paths.h>
#include <RegularFile.h>
#include <basBase.h>
#include <basFTP.h>

#include <QDir>
#include <QFile>
#include <QSet>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <sys/stat.h>

namespace update_service {

namespace {

constexpr mode_t kSpecialBits = S_ISUID | S_ISGID | S_ISVTX;

const QString kNotRegularToBackup = QStringLiteral("非一般檔案,不移入備份目錄");
const QString kChangedWhileSent = QStringLiteral("檔案於傳送中改變,留待下次傳送");

QString sizeText(qint64 bytes)
{
    return QString::number(bytes);
}

// A name the server gets as this very name: code page 950 carries every
// character of it (two names that differ only in characters it lacks would
// both go as the same "?" name), and it holds no control character (a CR, LF
// or NUL would end the command that carries it; the FTP library refuses
// the others, and a receiving side takes none of them, DEL and C1 too).
bool travelsAsItIs(const QString& name)
{
    return !basFTP::HoldsControlCharacter(name) &&
           platform::Cp950::decode(platform::Cp950::encode(name)) == name;
}

// A name that fits a folder entry on the server in the form of an upload's
// temporary name, ".<name>.part" (FtpClient::temporaryName cuts the name
// short where its tag would not fit beside it).
bool fitsTemporaryName(const QString& name)
{
    return platform::Cp950::encode(u'.' + name + QStringLiteral(".part")).size() <= NAME_MAX;
}

// The name a server of the other system knows a file by in a remote folder
// (without regard to case); two files of a cycle with one such name would
// be one file there.
QString serverName(const QString& remoteFolder, const QString& name)
{
    return remoteFolder.toUpper() + u'/' + name.toUpper();
}

// A path as a log line shows it: the configured folder, and the file's name
// as a server's names are shown, so that no name can break or forge a line.
QString shownPath(const FileListRow& row)
{
    return row.source + basFTP::ShownName(row.name);
}

bool sameContents(const struct stat& before, const struct stat& after)
{
    return platform::sameFile(before, after) && before.st_size == after.st_size &&
           before.st_mtim.tv_sec == after.st_mtim.tv_sec && before.st_mtim.tv_nsec == after.st_mtim.tv_nsec;
}

// A file another account put in an upload folder keeps its owner when it is
// moved into the backup folder; it loses the bits that would let it run as
// that owner, as a copy does.
void dropSpecialBits(const platform::FolderHandle& folder, const QString& name, const struct stat& sent)
{
    if ((sent.st_mode & kSpecialBits) == 0)
        return;
    QFile file;
    struct stat opened {};
    if (folder.openForReading(name, file, opened) == platform::FolderHandle::Opened::Regular &&
        platform::sameFile(opened, sent))
        ::fchmod(file.handle(), opened.st_mode & 0777);
}

}  // namespace

// An empty or missing backup folder is created (one level); when that fails
// the uploaded files of this cycle are deleted. A backup folder that is
// there but cannot be used as itself (a link, no right) keeps every
// uploaded file where it was.
void TransferCycle::prepareBackupFolder(const QString& backupDir)
{
    backupRoot_ = {};
    backupCycle_ = {};
    deleteAfterUpload_ = false;
    if (!backupDir.isEmpty() && basBase::IsFolder(backupDir)) {
        backupRoot_ = platform::FolderHandle(localFolderOf(backupDir));
        if (!backupRoot_.isOpen())
            logGridAndFile(QStringLiteral("備份目錄無法使用,上傳的檔案留在原處:") + backupDir, true);
        return;
    }
    basBase::WriteLog(QStringLiteral("備份目錄不存在,將嘗試建立備份目錄"));
    if (!backupDir.isEmpty() && QDir().mkdir(platform::Paths::normalized(backupDir))) {
        backupRoot_ = platform::FolderHandle(platform::Paths::normalized(backupDir));
        return;
    }
    logGridAndFile(QStringLiteral("無法建立備份目錄,檔案上傳後,將刪除上傳檔案"), true);
    deleteAfterUpload_ = true;
}

// This cycle's subfolder of the backup folder, made with the first file
// that goes there (without the set-group-id bit a backup folder would pass
// on to it); the backup folder itself when it cannot be made. None when the
// backup folder is not at its path any more.
const platform::FolderHandle* TransferCycle::cycleBackupFolder()
{
    if (!backupRoot_.isOpen() || !backupRoot_.isStillAtItsPath())
        return nullptr;
    if (!backupCycle_.isOpen()) {
        backupRoot_.makeFolder(stamp(), 0777);
        backupCycle_ = backupRoot_.folder(stamp());
        if (backupCycle_.isOpen() && (backupCycle_.info().st_mode & kSpecialBits) != 0)
            backupCycle_.setMode(backupCycle_.info().st_mode & 0777);
    }
    return backupCycle_.isOpen() ? &backupCycle_ : &backupRoot_;
}

void TransferCycle::listUploadCandidates(const QList<TransferRule>& rules)
{
    fileList_.clear();
    uploadFolders_.clear();
    listedFolders_.clear();
    folderPlaces_.clear();
    refusals_.beginListing();
    missingUploadFolders_.beginRound();
    ServerNames bound;
    try {
        for (const TransferRule& rule : rules) {
            if (!rule.upload || rule.source.isEmpty())
                continue;
            // A share not mounted, a typo, a trailing space: the sales of
            // the rule would never go, so it is said (once while it stays
            // so), as a receive rule's missing folder is.
            if (!basBase::IsFolder(rule.source)) {
                if (missingUploadFolders_.isNew(rule.source.toUtf8()))
                    logGridAndFile(QStringLiteral("上傳目錄(") + rule.source + QStringLiteral(")不存在"), true);
                continue;
            }
            const QString source = basBase::AddTailChar(rule.source, QStringLiteral("/"));
            const auto [opened, first] = uploadFolders_.try_emplace(source, localFolderOf(rule.source));
            const platform::FolderHandle& folder = opened->second;
            if (!folder.isOpen()) {
                if (first)
                    logGridAndFile(QStringLiteral("上傳目錄無法使用,略過:") + source, true);
                continue;
            }
            // Nothing of the service's own goes (the FTP password among
            // them), nor is it filed away out of its reach: the rule is
            // refused whole.
            if (protectedFiles_.guardOf(folder).holdsOwnFiles) {
                refusals_.refuse(UploadRefusals::OwnFiles, source, rule.target.toUtf8(),
                                 source + QStringLiteral("=>") + rule.target);
                logNewRefusals();
                continue;
            }
            listedFolders_.insert(source);
            folderPlaces_.insert(source, folder.place());
            QList<QByteArray> undecodable;
            QStringList names = folder.entryNames(&undecodable);
            std::sort(names.begin(), names.end());
            const basFTP::NamePattern wanted(rule.pattern + u'*');
            for (const QByteArray& name : std::as_const(undecodable)) {
                stayAnswering();
                if (wanted.matches(QFile::decodeName(name)))
                    refusals_.refuse(UploadRefusals::UnknownBytes, source, name, source + basFTP::ShownName(name));
            }
            for (const QString& name : std::as_const(names)) {
                stayAnswering();
                struct stat entry {};
                if (!wanted.matches(name) || !folder.entryInfo(name, entry) || S_ISDIR(entry.st_mode) ||
                    !goesAsItIs(source, name))
                    continue;
                bound[serverName(rule.target, name)].insert({source, name});
                qint64 size = 0;
                if (takeForUpload(folder, source, name, entry, size))
                    fileList_.append({kUploadWord, source, rule.target, name, sizeText(size), QString()});
            }
            logNewRefusals();
            pumpAndNotify();
        }
        refuseCaseTwins(bound);
        logNewRefusals();
        refusals_.endListing();
        missingUploadFolders_.endRound();
    } catch (const Abandoned&) {
        throw;
    } catch (...) {
        basBase::ShowError(QStringLiteral("ListFile"));
    }
    if (fileListChanged)
        fileListChanged(fileList_);
    // Files that stay in an upload folder are not "nothing to send": the
    // lines above (or those of an earlier cycle) say why each stays.
    if (fileList_.isEmpty() && refusals_.refusedInListing() > 0)
        logGridAndFile(QStringLiteral("沒有可上傳的檔案,上傳目錄中有%1個檔案不上傳(原因見記錄)")
                           .arg(refusals_.refusedInListing()));
    else if (fileList_.isEmpty())
        logGridAndFile(QStringLiteral("無待上傳的檔案"));
}

// The new refusals of the listing, the first few of each kind with a line.
void TransferCycle::logNewRefusals()
{
    const auto lines = refusals_.takeNewLines();
    for (int kind = 0; kind < UploadRefusals::kKinds; ++kind)
        logFirstOfMany(lines[kind], UploadRefusals::isRed(UploadRefusals::Kind(kind)));
}

// A file of an upload folder whose name goes as it is: every server reads
// it as this very name, in this very folder (the check the listed names of
// the receive rules pass, basFTP::IsPlainFileName: a backslash would be a
// folder there, a trailing space or dot trimmed away, a device's name a
// device), code page 950 carries it whole, it is not another file's
// temporary name on the server, and its own fits there. Otherwise it is
// passed over with a line in the logs.
bool TransferCycle::goesAsItIs(const QString& source, const QString& name)
{
    if (!travelsAsItIs(name))
        return refuseFile(UploadRefusals::CannotTravel, source, name);
    if (!basFTP::IsPlainFileName(name))
        return refuseFile(UploadRefusals::ReadOtherwise, source, name);
    if (platform::FtpClient::isTemporaryName(name))
        return refuseFile(UploadRefusals::TemporaryName, source, name);
    if (!fitsTemporaryName(name))
        return refuseFile(UploadRefusals::NameTooLong, source, name);
    return true;
}

bool TransferCycle::refuseFile(UploadRefusals::Kind kind, const QString& source, const QString& name)
{
    refusals_.refuse(kind, source, QFile::encodeName(name), source + basFTP::ShownName(name));
    return false;
}

// Files of a cycle whose names differ only in case and go to one server
// folder would be one file on a server that compares names without case:
// the last sent would replace the others. None of them goes; each is said.
void TransferCycle::refuseCaseTwins(const ServerNames& bound)
{
    QSet<QPair<QString, QString>> twins;
    for (const QSet<QPair<QString, QString>>& files : bound) {
        stayAnswering();
        QSet<QString> spellings;
        for (const auto& [source, name] : files)
            spellings.insert(name);
        if (spellings.size() < 2)
            continue;
        twins.unite(files);
        for (const auto& [source, name] : files)
            refuseFile(UploadRefusals::CaseTwin, source, name);
    }
    fileList_.removeIf([&](const FileListRow& row) { return twins.contains({row.source, row.name}); });
}

// Only a regular file with one name goes up: a link (one laid in an upload
// folder could send the file it points at, the settings with their password
// among them), a hard link (the same, by a second name), a pipe or a device
// is passed over with a line in the logs; an empty file is simply no file
// of the rule. A file that a program holds open for writing (a journal it
// appends to) waits until it is closed: sent now, it would be filed away
// with the writer's next records landing in the backup copy, never at head
// office.
bool TransferCycle::takeForUpload(const platform::FolderHandle& folder, const QString& source, const QString& name,
                                  const struct stat& entry, qint64& size)
{
    if (!S_ISREG(entry.st_mode))
        return refuseFile(UploadRefusals::NotRegular, source, name);
    if (entry.st_nlink != 1)
        return refuseFile(UploadRefusals::MoreNames, source, name);
    size = qint64(entry.st_size);
    if (size == 0)
        return false;
    if (platform::RegularFile::writersOf(folder.entryPath(name)) == platform::RegularFile::Writers::Some)
        return refuseFile(UploadRefusals::BeingWritten, source, name);
    return true;
}

// The marks of files gone from the folders this cycle looked at are
// forgotten (a folder that is away, or not looked at, or an empty mount
// point where its share is not mounted yet, keeps its marks: a delivered
// file there is never sent again when it comes back).
void TransferCycle::uploadAll(const CycleSettings& settings)
{
    uploadMarks_.load();
    for (const QString& source : std::as_const(listedFolders_)) {
        const platform::FolderHandle& folder = uploadFolders_.at(source);
        const auto isGone = [&folder](const QString& name) {
            struct stat entry {};
            return !folder.entryInfo(name, entry) && errno == ENOENT;
        };
        uploadMarks_.forgetGoneFrom(source, folderPlaces_.value(source), folder.info().st_dev, isGone);
    }
    for (FileListRow& row : fileList_) {
        stopIfEnding();
        if (pastDeadline())
            row.result = QStringLiteral("留待下次傳送");
        else
            uploadOne(row, settings);
    }
}

// The upload of a row, as its mark knows it.
UploadMarks::Upload TransferCycle::uploadOf(const FileListRow& row) const
{
    return {row.source, row.name, row.target, folderPlaces_.value(row.source)};
}

void TransferCycle::uploadOne(FileListRow& row, const CycleSettings& settings)
{
    const QString shown = shownPath(row);
    basBase::WriteLog(QStringLiteral("開始傳送檔案:") + shown);
    const platform::FolderHandle& folder = uploadFolders_.at(row.source);
    // The file is held open while it travels: what it is afterwards is
    // asked of this descriptor.
    QFile held;
    struct stat file {};
    using Opened = platform::FolderHandle::Opened;
    const bool stillThere = folder.isStillAtItsPath();
    const Opened opened = stillThere ? folder.openForReading(row.name, held, file) : Opened::Failed;
    if (!stillThere)
        row.result = QStringLiteral("上傳目錄已被更換");
    else if (opened == Opened::Failed)
        row.result = QStringLiteral("檔案不存在");
    else if (opened == Opened::NotRegular)
        row.result = UploadRefusals::why(UploadRefusals::NotRegular);
    else if (file.st_nlink != 1)
        row.result = UploadRefusals::why(UploadRefusals::MoreNames);
    else if (sizeText(qint64(file.st_size)) != row.size)
        row.result = QStringLiteral("檔案大小已改變");
    if (!row.result.isEmpty()) {
        const bool red = row.result != QStringLiteral("檔案不存在") && row.result != QStringLiteral("檔案大小已改變");
        logGridAndFile(row.result + QStringLiteral(",檔名:") + shown, red);
        return;
    }
    // A file the server took in an earlier run that ended before filing it
    // away (a kill after the server's answer, a backup folder that could
    // not take it) is filed away now, whatever the server holds now (head
    // office may have taken it from the folder). One whose answer was lost
    // is asked about through what that run left on the server (below).
    const UploadMarks::Upload upload = uploadOf(row);
    if (uploadMarks_.recordedDelivered(upload, file)) {
        deliveredEarlier(row, true);
        if (fileAway(row, folder, file))
            uploadMarks_.end(upload);
        return;
    }
    // An upload that could not be marked is not begun: a later run would
    // not know what became of it. The window says so where the log cannot
    // be written (the same full disk).
    const UploadMarks::EarlierCopy earlierCopy = uploadMarks_.earlierCopy(upload, file);
    if (!uploadMarks_.begin(upload, file)) {
        row.result = UploadMarks::notWrittenText();
        logGridAndFile(row.result + QStringLiteral(",檔名:") + shown, true);
        return;
    }

    // Always active mode: the passive setting governs the downloads only.
    // The file is opened through the folder's handle, never by its path.
    // The copy's temporary name, what is asked of the server, what it took
    // up, and its answer that delivered the file, are recorded at once; what
    // an earlier run left on the server is taken up before anything goes
    // again.
    QString message;
    bool foundOnServer = false;
    basFTP::UploadHooks hooks;
    hooks.keepGoing = [this] { return keepGoing(); };
    hooks.earlier = earlierCopy;
    uploadMarks_.recordSteps(upload, hooks);
    hooks.delivered = [this, &upload, &foundOnServer](basFTP::Delivery how) {
        uploadMarks_.delivered(upload);
        foundOnServer = how == basFTP::Delivery::FoundOnServer;
    };
    if (!basFTP::PutFileInMode(false, folder.entryPath(row.name), row.name, settings.host, settings.user,
                               settings.password, row.target, message, hooks)) {
        stopIfEnding();
        row.result = message;
        logGridAndFile(message + QStringLiteral(",檔名:") + shown, message == UploadMarks::notWrittenText());
        return;  // the mark stays: the server may have it whole all the same
    }
    if (foundOnServer) {
        deliveredEarlier(row, false);
        if (fileAway(row, folder, file))
            uploadMarks_.end(upload);
        return;
    }
    // What the server got is not this file as it stands now (records were
    // appended while it travelled), or a program opened it for writing
    // meanwhile (its next records would land in the backup copy): it stays,
    // and goes again whole next cycle.
    struct stat after {};
    const bool changed = ::fstat(held.handle(), &after) != 0 || !sameContents(file, after);
    if (changed ||
        platform::RegularFile::writersOf(folder.entryPath(row.name)) == platform::RegularFile::Writers::Some) {
        uploadMarks_.end(upload);
        row.result = changed ? kChangedWhileSent : UploadRefusals::why(UploadRefusals::BeingWritten);
        logGridAndFile(row.result + QStringLiteral(",檔名:") + shown);
        return;
    }
    row.result = QStringLiteral("成功上傳");
    logGridAndFile(row.result + QStringLiteral(",檔名:") + shown + QStringLiteral("=>") + row.target);
    if (fileAway(row, folder, file))
        uploadMarks_.end(upload);
}

// A file an earlier run delivered, by the server's answer it recorded, or
// as the server shows it now: not sent again.
void TransferCycle::deliveredEarlier(FileListRow& row, bool answerRecorded)
{
    row.result = QStringLiteral("成功上傳");
    logGridAndFile((answerRecorded ? QStringLiteral("前次已成功上傳,伺服器已確認收到,不再傳送,檔名:")
                                   : QStringLiteral("前次已成功上傳,伺服器已有此檔,不再傳送,檔名:")) +
                   shownPath(row) + QStringLiteral("=>") + row.target);
}

// A file that cannot leave its folder after the upload is this file's
// failure only: it stays, is uploaded again by a later cycle, and the other
// files and the receive rules go on. Only the file that was sent leaves: a
// file put under its name meanwhile stays where it is. True once it left.
bool TransferCycle::fileAway(FileListRow& row, const platform::FolderHandle& folder, const struct stat& sent)
{
    const QString shown = shownPath(row);
    struct stat now {};
    const bool stillThere = folder.entryInfo(row.name, now) && platform::sameFile(now, sent);
    if (deleteAfterUpload_) {
        if (stillThere && folder.removeEntry(row.name))
            return true;
        row.result = QStringLiteral("成功上傳,無法刪除上傳檔案");
        logGridAndFile(QStringLiteral("無法刪除上傳檔案,檔名:") + shown, true);
        return false;
    }
    const platform::FolderHandle* backup = stillThere ? cycleBackupFolder() : nullptr;
    bool moved = backup && folder.moveTo(row.name, *backup, row.name);
    if (moved)
        dropSpecialBits(*backup, row.name, sent);
    // A backup folder on another disk takes a copy of the file that was
    // sent, read through its own descriptor, and the file goes after it.
    struct stat taken {};
    if (!moved && backup && errno == EXDEV && !backup->entryInfo(row.name, taken)) {
        const platform::FileCopy::Moved across = platform::FileCopy::moveAcrossDisks(folder, row.name, *backup, sent);
        if (across == platform::FileCopy::Moved::NotRegular)
            logGridAndFile(kNotRegularToBackup + QStringLiteral(",檔名:") + shown, true);
        moved = across == platform::FileCopy::Moved::Yes;
    }
    if (!moved) {
        const QString target = backup ? backup->path() : backupRoot_.path();
        row.result = QStringLiteral("成功上傳,無法移入備份目錄");
        logGridAndFile(QStringLiteral("無法移入備份目錄:") + platform::Paths::join(target, basFTP::ShownName(row.name)) +
                           QStringLiteral(",檔名:") + shown,
                       true);
    }
    return moved;
}

}  // namespace update_service
