// A second local account on the store PC, played by a child process that
// drops to uid and gid 65534 (nobody) before it does anything: the tests run
// as root, as CI does; elsewhere they skip with skipReason().
#pragma once

#include <QProcess>
#include <QString>

namespace testsupport::OtherAccount {

bool canBePlayed();
QString skipReason();

// Starts the other account's child: it opens the file read-only and locks
// it (flock, as a lock file is locked), then says "held" on its standard
// output, or "refused: <why>" when it may not open it, and waits a minute.
void lockFile(QProcess& child, const QString& file);

}  // namespace testsupport::OtherAccount
