/*
 * Creates a system account and prepares programs to run under it, with folders handed over to it.
 * ready() has to succeed before uid(), home() or startAs(), which use the account's entry without
 * checking that there is one; forget() does nothing when there is none. The account stays on the
 * machine afterwards, and later runs find it there.
 */
#include "KitchenAccount.h"

#include "Commands.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <csignal>
#include <grp.h>
#include <pwd.h>
#include <unistd.h>

namespace testsupport::KitchenAccount {
namespace {

const QString kName = QStringLiteral("zan-kitchen-test");

const passwd* entry()
{
    return ::getpwnam(kName.toLatin1().constData());
}

}  // namespace

bool ready(QString& why)
{
    if (::geteuid() != 0) {
        why = QStringLiteral("the kitchen's own account is played by the account %1, which only root can make and "
                             "become: run as root, as CI does")
                  .arg(kName);
        return false;
    }
    // Tests running side by side may make it at the same moment: useradd
    // refuses the one that meets the other's lock on the account files.
    CommandResult made;
    // Each try looks the account up before and after useradd, so one made by another test
    // meanwhile counts as well, whatever useradd answered.
    const bool there = waitFor(
        [&] {
            if (entry())
                return true;
            made = runCommand(QStringLiteral("useradd"),
                              {QStringLiteral("--system"), QStringLiteral("--user-group"), QStringLiteral("--create-home"),
                               QStringLiteral("--home-dir"), QStringLiteral("/var/lib/") + kName, QStringLiteral("--shell"),
                               QStringLiteral("/usr/sbin/nologin"), kName});
            return entry() != nullptr;
        },
        30000);
    if (!there)
        why = QStringLiteral("the account %1 could not be made: %2").arg(kName, made.output);
    return there;
}

uid_t uid()
{
    return entry()->pw_uid;
}

QString home()
{
    return QFile::decodeName(entry()->pw_dir);
}

void startAs(QProcess& process, QProcessEnvironment& environment)
{
    const passwd* account = entry();
    // Copied before home() looks the account up again, since getpwnam may reuse the storage behind
    // its result. The child's modifier then needs no lookup after the fork.
    const uid_t accountUid = account->pw_uid;
    const gid_t accountGid = account->pw_gid;
    // Only the caller's environment object is changed: the caller still has to set it on the
    // process, and start that.
    environment.insert(QStringLiteral("HOME"), home());
    environment.insert(QStringLiteral("USER"), kName);
    environment.insert(QStringLiteral("LOGNAME"), kName);
    for (const char* rootsOwn : {"XDG_STATE_HOME", "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR", "TMPDIR"})
        environment.remove(QString::fromLatin1(rootsOwn));
    // Runs in the child before the program is executed. Groups go first and the user last, because
    // after setuid the child may no longer change its groups. If a step fails the child exits with
    // 126, so the program never runs as root.
    process.setChildProcessModifier([accountUid, accountGid] {
        ::signal(SIGIO, SIG_DFL);
        if (::setgroups(0, nullptr) != 0 || ::setgid(accountGid) != 0 || ::setuid(accountUid) != 0)
            ::_exit(126);
    });
}

bool give(const QString& folder)
{
    return runCommand(QStringLiteral("chown"), {QStringLiteral("-R"), kName + u':' + kName, folder}).ok;
}

void forget(const QString& storePath, const QString& storeKey)
{
    if (!entry())
        return;
    // The default state folder under the home applies because startAs() removes XDG_STATE_HOME.
    const QString records = home() + QStringLiteral("/.local/state/zan-store");
    const QDir disks(records + QStringLiteral("/store-disks"));
    for (const QString& name : disks.entryList(QDir::Files)) {
        QFile record(disks.filePath(name));
        // The line breaks on both sides make the whole line match: forgetting /a/s.db leaves the
        // record of /a/s.db2 alone.
        if (record.open(QIODevice::ReadOnly) && record.readAll().contains("\npath=" + storePath.toUtf8() + '\n'))
            QFile::remove(record.fileName());
    }
    if (!storeKey.isEmpty())
        QFile::remove(records + QStringLiteral("/store-numbers/") + storeKey);
}

}  // namespace testsupport::KitchenAccount
