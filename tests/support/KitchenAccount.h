// The account a restaurant runs its kitchen's programs under, beside root,
// which runs the nightly backup from its cron: a system account of the
// tests, "zan-kitchen-test", with a home of its own, made where it is
// missing (the tests run as root, as CI does; elsewhere ready() says why
// not). It stays for the next test; what a test's programs leave in its
// home (the records of the test's store) the test removes with forget().
#pragma once

#include <QProcess>
#include <QString>

#include <sys/types.h>

namespace testsupport::KitchenAccount {

// The account is there (made now where it was missing); false, with why,
// where it cannot be.
bool ready(QString& why);
uid_t uid();
QString home();

// The process starts as the account (its groups, gid and uid), with no
// signal ignored, and the environment as the account's own login gives
// it: its home, and none of root's folders (the state folder is then the
// one the account's programs use by default).
void startAs(QProcess& process, QProcessEnvironment& environment);
// The folder and all in it given to the account (chown -R).
bool give(const QString& folder);
// What the account's programs recorded of the store outside its folder
// (the disk it lies on, the second mark of its numbers) removed.
void forget(const QString& storePath, const QString& storeKey);

}  // namespace testsupport::KitchenAccount
