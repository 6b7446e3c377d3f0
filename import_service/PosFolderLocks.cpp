// The POS folders' locks: the kernel's flock on each folder, and who holds
// one that this service is refused.
#include "PosFolderLocks.h"

#include <MarkLines.h>

#include <FileIO.h>
#include <Flocks.h>
#include <Paths.h>

#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <algorithm>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace import_service {
namespace {

const QString kLogType = QStringLiteral("DoTheJob");

// " (程序 <pid>: <program>)" for the holder of the folder's lock, as far as
// this machine can tell.
QString holderText(dev_t device, ino_t inode)
{
    qint64 pid = 0;
    for (const platform::FlockHolder& lock : platform::otherProcessesFlocks())
        if (lock.device == device && lock.inode == inode)
            pid = lock.pid;
    if (pid <= 0)
        return QString();
    const QString program = QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(pid));
    return QStringLiteral(" (程序 %1%2)").arg(pid).arg(program.isEmpty() ? QString() : QStringLiteral(": ") + program);
}

int openFolder(const QString& folder)
{
    return ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

// The mark a held folder carries: the key of the store it serves, where that
// store was, and the program folder of the service that imports from it.
const char kMarkName[] = "ZAN_PF.STORE";
const QString kKey = QStringLiteral("StoreKey");
const QString kStore = QStringLiteral("Store");
const QString kProgram = QStringLiteral("Program");
const QString kNote = QStringLiteral("此POS出單檔資料夾轉入的資料庫(StoreKey是資料庫自己的識別碼, 隨資料庫搬移)與轉入程式的資料夾. "
                                     "要改轉入另一個資料庫, 請先刪除本檔.");

struct FolderMark {
    QString key;  // "" in a mark of an earlier version
    QString store;
    QString program;
};

// Read through the folder as opened, never through a link.
FolderMark readMark(int folderFd)
{
    const int fd = ::openat(folderFd, kMarkName, O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return {};
    QByteArray bytes(4096, Qt::Uninitialized);
    const ssize_t got = ::read(fd, bytes.data(), bytes.size());
    ::close(fd);
    // An earlier version's mark: the store's path, then the program folder.
    const QHash<QString, QString> values = MarkLines::read(bytes.left(std::max<ssize_t>(got, 0)), {kStore, kProgram});
    return {values.value(kKey), values.value(kStore), values.value(kProgram)};
}

QString markPath(const QString& folder)
{
    return platform::Paths::join(folder, QLatin1String(kMarkName));
}

bool sameFile(const QString& one, const QString& other)
{
    struct stat first {}, second {};
    return ::stat(QFile::encodeName(one).constData(), &first) == 0 &&
           ::stat(QFile::encodeName(other).constData(), &second) == 0 && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino;
}

// Whose store a marked folder serves, as this service sees it.
enum class Whose {
    Ours,      // this store (under any spelling), or this install's folder
    Moved,     // this store, marked where it was before it moved
    Original,  // this store's key, but the store marked is still at its place: this one is a copy
    Another,
};

Whose whose(const FolderMark& mark, const QString& store, const QString& key)
{
    // This install's own folder follows the store its settings name: one
    // that names a file that is not there makes none (LastStore).
    if (mark.store == store || mark.program == platform::Paths::programFolder() || sameFile(mark.store, store))
        return Whose::Ours;
    if (key.isEmpty() || mark.key != key)
        return Whose::Another;
    // A server's store has no file to look at: its key tells.
    return QFileInfo::exists(mark.store) ? Whose::Original : Whose::Moved;
}

}  // namespace

PosFolderLocks::~PosFolderLocks()
{
    releaseAll();
}

bool PosFolderLocks::heldElsewhereByUs(const Held& folder) const
{
    for (const Held& held : held_)
        if (held.device == folder.device && held.inode == folder.inode)
            return true;
    return false;
}

void PosFolderLocks::serveStore(const QString& name, const QString& key)
{
    if (name == store_ && key == storeKey_)
        return;
    releaseAll();
    store_ = name;
    storeKey_ = key;
}

bool PosFolderLocks::servesAnotherStore(const QString& posID, const QString& folder, int fd)
{
    if (store_.isEmpty())
        return false;
    const FolderMark mark = readMark(fd);
    const Whose owner = mark.store.isEmpty() ? Whose::Ours : whose(mark, store_, storeKey_);
    if (owner == Whose::Ours || owner == Whose::Moved) {
        if (said_.value(folder) == Said::OtherStore)
            said_.remove(folder);
        return false;
    }
    if (said_.value(folder) != Said::OtherStore) {
        const QString marked =
            mark.store + (mark.program.isEmpty() ? QString() : QStringLiteral(" (程式資料夾:") + mark.program + u')');
        say(posID +
            (owner == Whose::Original ? QStringLiteral("出單檔資料夾轉入的資料庫仍在原處:") + marked +
                                            QStringLiteral(", 本程式的資料庫是它的複本:")
                                      : QStringLiteral("出單檔資料夾轉入的是另一個資料庫:") + marked +
                                            QStringLiteral(", 本程式的資料庫是:")) +
            store_ + QStringLiteral(", 本程式不轉入此資料夾: ") + folder +
            QStringLiteral("; 確定要改轉入本程式的資料庫, 請刪除 ") + markPath(folder));
    }
    said_.insert(folder, Said::OtherStore);
    return true;
}

void PosFolderLocks::markHeld(const QString& posID, const QString& folder, int fd)
{
    if (store_.isEmpty())
        return;
    const QString program = platform::Paths::programFolder();
    const FolderMark mark = readMark(fd);
    if (mark.key == storeKey_ && mark.store == store_ && mark.program == program)
        return;
    if (!mark.store.isEmpty() && mark.store != store_)
        say(posID + QStringLiteral("出單檔資料夾轉入的資料庫現在在:") + store_ + QStringLiteral(" (原記為:") + mark.store +
            QStringLiteral("), 由本程式照常轉入: ") + folder);
    const QByteArray text = MarkLines::write({{kKey, storeKey_}, {kStore, store_}, {kProgram, program}}, kNote);
    if (!platform::FileIO::replaceContents(markPath(folder), text, platform::FileIO::PublicMode))
        say(posID + QStringLiteral("出單檔資料夾無法記下轉入的資料庫(") + QString::fromLocal8Bit(std::strerror(errno)) +
            QStringLiteral("), 仍照常轉入: ") + folder);
}

PosFolderLocks::Hold PosFolderLocks::hold(const QString& posID, const QString& folder)
{
    if (held_.contains(folder) || said_.value(folder) == Said::NoLocks)
        return Hold::Held;
    // The folder may be there under another case, as the scan finds it.
    int fd = openFolder(folder);
    if (fd < 0 && errno == ENOENT)
        fd = openFolder(platform::Paths::resolveNoCase(folder));
    struct stat info {};
    if (fd < 0 || ::fstat(fd, &info) != 0) {
        if (fd >= 0)
            ::close(fd);
        return Hold::Refused;  // gone meanwhile: the scan says so
    }
    // Never for another store, whoever holds the folder now.
    if (servesAnotherStore(posID, folder, fd)) {
        ::close(fd);
        return Hold::Refused;
    }
    Held lock{fd, info.st_dev, info.st_ino};
    if (heldElsewhereByUs(lock)) {
        // Another setting names the same folder: one lock serves both.
        ::close(fd);
        lock.fd = -1;
        held_.insert(folder, lock);
        return Hold::Held;
    }
    if (platform::flockWithoutWaiting(fd, LOCK_EX)) {
        // A service of another store may have marked it before it ended.
        if (servesAnotherStore(posID, folder, fd)) {
            ::close(fd);
            return Hold::Refused;
        }
        held_.insert(folder, lock);
        if (said_.take(folder) == Said::HeldByAnother)
            say(posID + QStringLiteral("出單檔資料夾已無其他ZAN_PF轉入, 由本程式接手轉入: ") + folder);
        markHeld(posID, folder, fd);
        return Hold::TakenNow;
    }
    const int why = errno;
    if (why == EWOULDBLOCK) {
        ::close(fd);
        if (said_.value(folder) != Said::HeldByAnother)
            say(posID + QStringLiteral("出單檔資料夾已由另一個ZAN_PF轉入中") + holderText(lock.device, lock.inode) +
                QStringLiteral(", 本程式不轉入此資料夾: ") + folder);
        said_.insert(folder, Said::HeldByAnother);
        return Hold::Refused;
    }
    // No lock to be had here: the import goes on as it always did.
    markHeld(posID, folder, fd);
    ::close(fd);
    say(posID + QStringLiteral("出單檔資料夾無法鎖定(") + QString::fromLocal8Bit(std::strerror(why)) +
        QStringLiteral("), 無法確認沒有其他ZAN_PF轉入, 仍照常轉入: ") + folder);
    said_.insert(folder, Said::NoLocks);
    return Hold::TakenNow;
}

void PosFolderLocks::release(const QString& folder)
{
    const auto held = held_.constFind(folder);
    if (held == held_.constEnd())
        return;
    const Held gone = *held;
    held_.erase(held);
    if (gone.fd < 0)
        return;
    // Another setting that names the same folder keeps its lock.
    for (Held& other : held_) {
        if (other.device == gone.device && other.inode == gone.inode) {
            other.fd = gone.fd;
            return;
        }
    }
    ::close(gone.fd);
}

void PosFolderLocks::releaseIfReplaced(const QString& folder, quint64 device, quint64 inode)
{
    const auto held = held_.constFind(folder);
    if (held != held_.constEnd() && (quint64(held->device) != device || quint64(held->inode) != inode))
        release(folder);
}

void PosFolderLocks::releaseAll()
{
    for (const Held& held : std::as_const(held_))
        if (held.fd >= 0)
            ::close(held.fd);
    held_.clear();
    said_.clear();
}

void PosFolderLocks::say(const QString& text) const
{
    log_.gridAndFile(kLogType, text);
    log_.message(text);
}

}  // namespace import_service
