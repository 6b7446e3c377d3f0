/*
 * Plays another account with a python3 child that gives up root and then locks a file. lockFile()
 * returns without waiting for the lock, so the caller reads the child's output to learn how it
 * went.
 */
#include "OtherAccount.h"

#include <unistd.h>

namespace testsupport::OtherAccount {

bool canBePlayed()
{
    return ::geteuid() == 0;
}

QString skipReason()
{
    return QStringLiteral("a second local account is played by dropping to uid 65534, which needs root: run as root, "
                          "as CI does");
}

void lockFile(QProcess& child, const QString& file)
{
    // The group is dropped before the user, since uid 65534 may no longer change it. LOCK_EX waits
    // for another holder to let go, and the flush gets the word through the pipe while the child
    // sleeps on with its lock.
    child.start(QStringLiteral("/usr/bin/python3"),
                {QStringLiteral("-c"), QStringLiteral("import fcntl, os, sys, time\n"
                                                      "os.setgid(65534); os.setuid(65534)\n"
                                                      "try:\n"
                                                      "    f = os.open(sys.argv[1], os.O_RDONLY)\n"
                                                      "    fcntl.flock(f, fcntl.LOCK_EX)\n"
                                                      "    print('held', flush=True)\n"
                                                      "except OSError as refused:\n"
                                                      "    print('refused:', refused, flush=True)\n"
                                                      "time.sleep(60)\n"),
                 file});
}

}  // namespace testsupport::OtherAccount
