// The whole kitchen on one embedded store, as a store runs it: the real
// order screen with the ZAN_PF it starts, a kitchen control screen and a
// dish-out screen nobody touches, each in a folder of its own, for the tests
// of what befalls the store while they all run (a file deleted or put over,
// a disk that comes loose): which program holds the store's files, what
// each says, and the orders that come after.
#pragma once

#include "ImportingStore.h"

#include <LoopDisk.h>

#include <QMap>

#include <functional>
#include <memory>

namespace testsupport {

class WholeKitchenTest : public ImportingStoreTest {
protected:
    // ZAN_PF alone imports two orders, then stops: the store as a store
    // left with every program stopped.
    void importTwoOrdersThenStop();
    // The order screen (and its ZAN_PF), the control screen and the
    // dish-out screen started, each with the store open, and three orders
    // imported.
    void startKitchen();

    // With every program stopped, the install's folder `name` copied onto a
    // disk of its own of `megabytes` mounted over it (a store's folder put on
    // a disk of its own), its files left under the mount or not; underneath:
    // what lies under the mount. disk->isMounted() is false where no disk can
    // be mounted here (disk->skipReason()).
    void folderOntoItsOwnDisk(const QString& name, bool leaveUnderneath, std::unique_ptr<LoopDisk>& disk,
                              QMap<QString, QByteArray>* underneath = nullptr, int megabytes = 64);
    // The four programs killed (kill -9), as a power cut or a PC started
    // again ends them, and gone.
    void killKitchen();
    // The four programs: the screens and the ZAN_PF the order screen started.
    QList<qint64> kitchen() const;
    bool kitchenRuns() const;
    // How many of the store's files (itself, its log, its index, its
    // sessions file) the program has open, by their path or as the very
    // files at it; gone: only those of a store file that was deleted.
    int storeFilesOpen(qint64 program, bool gone) const;
    // "4711: 4 open" for each program, for a failure's message.
    std::string holdings(bool gone = false) const;
    bool everyoneHolds(const std::function<bool(int)>& files, bool gone = false) const;
    QString backup() const { return file(QStringLiteral("STORE-backup.db")); }
    // backup-store.sh as the README runs it, into backup().
    CommandResult backUp() const;
    void makeBackup();
    // restore-store.sh as the README runs it, with the arguments before the
    // store and the backup.
    CommandResult restore(const QStringList& options = {}) const;
    QString stationShown(const QString& station) const;
    // The logs of the order screen, ZAN_PF and the control screen. (The
    // dish-out screen's is stationLog(kDishOutStation).)
    QStringList logs() const;
    bool everyLogSays(const QString& text) const;
    QString stationLog(const QString& station) const;
    // No program's log, the dish-out screen's included, says words of a
    // refusal a person would have to act on, or of one that blames a copy
    // or a log.
    void noneSaysToAct() const;
    // sqlite3 copies the whole log into the file (PRAGMA wal_checkpoint),
    // and every screen (each looks every second) takes the checkpoint up,
    // recording the file it found.
    void logCopiedIntoTheFileAndTakenUp();
    // Every print file dropped from now on becomes an order within 30 s,
    // numbered above every order before it.
    void nextOrdersGoOnAbove(qint64 lastRow, qint64 lastSequence);
    // Each of the print files dropped is an order once, beside the orders
    // before them, no number given twice, and the store is whole.
    void expectEachFileAnOrderOnce(const QStringList& dropped, int ordersBefore);

    static const QString kControlStation;
    static const QString kDishOutStation;
    QProcess* orderScreen = nullptr;
    QProcess* controlScreen = nullptr;
    QProcess* dishOutScreen = nullptr;
    QString storeKey;
};

// The same kitchen with its store alone on a disk of its own, mounted at the
// store's folder "store" (no setting changes): ZAN_PF imports two orders into
// the folder on the system disk; with every program stopped the folder is
// copied onto the disk mounted over it (its files left under the mount, or
// not); then the whole kitchen runs on it. Skipped where no disk can be
// mounted here.
class KitchenOnItsOwnDiskTest : public WholeKitchenTest {
protected:
    // From SetUp(). storeMegabytes: the store first grown to about that
    // size with months of the application log (a store a restaurant has run
    // on for a while), on a disk with room for twice that.
    void startOnItsOwnDisk(bool leaveUnderneath, int storeMegabytes = 0);
    void TearDown() override;

    QString storeFolder() const { return file(QStringLiteral("store")); }

    std::unique_ptr<LoopDisk> disk;
    // What lies under the mount.
    QMap<QString, QByteArray> underTheMount;
};

}  // namespace testsupport
