// restore-store [--new-disk] <store file> <backup file>: puts a backup of
// the embedded store into it while the programs run (see
// platform/StoreRestore.h), as restore-store.sh asks; --new-disk starts the
// store afresh from the backup where its path lies now, for a store whose
// disk is lost for good (or from the file at the path itself: the store
// copied off its disk, or its own disk written to while it was mounted
// elsewhere). Whichever account runs it, the records outside the
// store's folder are those of the account the store belongs to. What it
// did, and why it refused, go to stderr; after the backup went in, what it
// did with the closed days and the print files to drop again
// (RestoreReport).
#include "ClosedAgain.h"
#include "PrintFilesToDropAgain.h"
#include "RestoreReport.h"

#include <LastStore.h>
#include <Paths.h>
#include <PrintFileOrders.h>
#include <SqliteFileWatch.h>
#include <SqliteRunningNumbers.h>
#include <StoreDisk.h>
#include <StoreRestore.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QStringList>

using RestoreReport::say;

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    QStringList arguments = application.arguments().mid(1);
    platform::StoreRestore::Request request;
    // The store's disk lost for good: the store starts afresh where its
    // path lies now.
    request.newDisk = !arguments.isEmpty() && arguments.first() == QStringLiteral("--new-disk");
    if (request.newDisk)
        arguments.removeFirst();
    if (arguments.size() != 2) {
        say(QStringLiteral("usage: restore-store.sh [--new-disk] <store file> <backup file>"));
        return 1;
    }
    request.store = arguments[0];
    request.backup = arguments[1];
    // The tables every store of this system has.
    request.tables = {QStringLiteral("ORDERH"), QStringLiteral("ORDERI"), QStringLiteral("xxPARAM"), QStringLiteral("xxNO")};
    // The install the restore was put in (run.sh puts it beside ZAN), or
    // the one in the store's folder, names the store it used last: that
    // store is restored also when its file and its record are both gone.
    const QString store = platform::SqliteFileWatch::realPath(request.store);
    // Whichever account runs it (root's cron): the records of the account
    // the store belongs to, or none at all.
    QString why;
    if (!platform::StoreDisk::useTheRecordOfTheStoresAccount(store, why)) {
        say(why + QStringLiteral("; nothing was changed."));
        return 1;
    }
    QStringList installs;
    for (const QString& folder : {platform::Paths::programFolder(), QFileInfo(store).absolutePath()})
        if (LastStore::usedBy(folder) == store && !installs.contains(folder))
            installs.append(folder);
    request.usedByTheInstall = !installs.isEmpty();
    // The installs' LOG folders, whose records the restore goes by. What
    // day-ends closed since the backup is closed again in it before it goes
    // in, as they closed it.
    QStringList logFolders;
    for (const QString& folder : installs)
        logFolders << PrintFileOrders::logFolder(folder);
    ClosedAgain::Done closedAgain;
    request.amendCopy = [&](sqlite3* copy, QString& failure) {
        return ClosedAgain::closeAgain(copy, logFolders, closedAgain, failure);
    };
    QStringList notes;
    QString failure;
    QByteArray backupsNumbers;
    const bool restored = platform::StoreRestore::run(request, notes, failure, &backupsNumbers);
    for (const QString& note : notes)
        say(note);
    if (!restored) {
        say(failure);
        return 1;
    }
    say(QStringLiteral("%1 restored into %2").arg(arguments[1], arguments[0]));
    RestoreReport::sayClosedAgain(closedAgain);
    // The orders imported after the backup was made are not in it: their
    // print files, named one a line, each becomes an order once when put
    // into a POS folder again.
    const qint64 backupsLastOrder =
        platform::SqliteRunningNumbers::counterOf(backupsNumbers, QByteArrayLiteral("ORDERH"));
    for (const QString& log : logFolders)
        RestoreReport::sayPrintFiles(log, PrintFilesToDropAgain::judge(store, log, backupsLastOrder));
    return 0;
}
