// The folder of the records kept outside the store's folder (see
// StoreStateFolder.h).
#include "StoreStateFolder.h"

#include "SqliteCheckpointRecord.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <cerrno>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace platform::StoreStateFolder {
namespace {

// The store's account, once a tool took it up for another than its own.
struct Account {
    bool another = false;
    uid_t uid = 0;
    gid_t gid = 0;
    QString name;
    QString folder;
};

// One record for the whole process, empty until useTheStoresAccount() fills it. No lock guards it,
// so a tool takes the account up before it asks for path() or makes anything.
Account& taken()
{
    static Account account;
    return account;
}

QString ownFolder()
{
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    // A relative value counts as unset: it would lead to a different folder from each working
    // directory.
    if (state.isEmpty() || QDir::isRelativePath(state))
        state = QDir::homePath() + QStringLiteral("/.local/state");
    return state + QStringLiteral("/zan-store");
}

// The first of the store's files that is there tells; none there, this
// process's account. False where one cannot be looked at.
bool ownerOfTheStore(const QString& storePath, uid_t& owner)
{
    owner = ::geteuid();
    for (const QString& file : {SqliteCheckpointRecord::pathFor(storePath), storePath, QFileInfo(storePath).absolutePath()}) {
        struct stat info {};
        if (::stat(QFile::encodeName(file).constData(), &info) == 0) {
            owner = info.st_uid;
            return true;
        }
        // Only a file that is not there passes the question on to the next one. Any other error,
        // such as EACCES on the record, ends the search, since a later file may have a different
        // owner.
        if (errno != ENOENT && errno != ENOTDIR)
            return false;
    }
    return true;
}

}  // namespace

QString path()
{
    return taken().another ? taken().folder : ownFolder();
}

bool useTheStoresAccount(const QString& storePath, QString& why)
{
    uid_t owner = 0;
    if (!ownerOfTheStore(storePath, owner)) {
        why = QStringLiteral("the store's files cannot be looked at by this account: %1; run it as the account the "
                             "programs run under, or as root")
                  .arg(storePath);
        return false;
    }
    if (owner == ::geteuid())
        return true;
    std::vector<char> buffer(16384);
    struct passwd entry {};
    struct passwd* found = nullptr;
    // getpwuid_r returns 0 with a null result for a number that has no entry, so both are checked.
    if (::getpwuid_r(owner, &entry, buffer.data(), buffer.size(), &found) != 0 || !found || !found->pw_dir ||
        found->pw_dir[0] != '/') {
        why = QStringLiteral("the store belongs to the account numbered %1, which has no home where its programs keep "
                             "their records: %2")
                  .arg(owner)
                  .arg(storePath);
        return false;
    }
    // The strings of the entry lie in the local buffer and are copied here. XDG_STATE_HOME is not
    // asked, as it is this process's setting and not the other account's.
    taken() = {true, owner, found->pw_gid, QString::fromLocal8Bit(found->pw_name),
               QFile::decodeName(found->pw_dir) + QStringLiteral("/.local/state/zan-store")};
    return true;
}

bool anotherAccounts()
{
    return taken().another;
}

QString accountName()
{
    return taken().name;
}

QString madeFolder(const QString& name)
{
    const QString folder = path() + u'/' + name;
    QStringList missing;
    // Climbs to the nearest folder that exists. With only ~/.local there, the list becomes state,
    // zan-store, name: outermost first, as mkdir makes one level at a time.
    for (QString level = folder; !QFileInfo(level).isDir() && level != u'/'; level = QFileInfo(level).absolutePath())
        missing.prepend(level);
    for (const QString& level : std::as_const(missing)) {
        // The records are the account's own: their folder private.
        const bool made = level == folder ? QDir().mkdir(level, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner)
                                          : QDir().mkdir(level);
        // A failed mkdir is no failure where another process made the folder in the meantime.
        if (!made && !QFileInfo(level).isDir())
            return QString();
        giveToTheAccount(level);
    }
    return folder;
}

void giveToTheAccount(const QString& file)
{
    // lchown changes a link itself and not the file it points to.
    if (taken().another)
        ::lchown(QFile::encodeName(file).constData(), taken().uid, taken().gid);
}

void giveToTheAccount(int descriptor)
{
    if (taken().another)
        ::fchown(descriptor, taken().uid, taken().gid);
}

}  // namespace platform::StoreStateFolder
