// The kitchen's programs run under an account of their own and the nightly
// backup from root's cron, as restaurants lay it out, on a store on a disk
// of its own with an older copy of the store under the mount. The store's
// scripts judge the disk by the record the kitchen's programs keep, whoever
// runs them: with the disk away, root's backup refuses and the last good
// backup stays whole, root's restore writes nothing under the mount, and an
// account that cannot read the kitchen's record refuses as well. With the
// disk plugged back, root's backup holds every order.
#include "ImportingStore.h"

#include <KitchenAccount.h>
#include <LoopDisk.h>
#include <SqliteFileWatch.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace testsupport {
namespace {

class StoreOfTheKitchensAccountProgramTest : public ImportingStoreTest {
protected:
    // The store made in its folder and given to the kitchen's account,
    // whose ZAN_PF imports two orders into it; then, with ZAN_PF stopped,
    // the folder copied onto a disk mounted over it (the copy under the
    // mount left), and ZAN_PF started on it.
    void SetUp() override
    {
        QString why;
        if (!KitchenAccount::ready(why))
            GTEST_SKIP() << why.toStdString();
        storeName = QStringLiteral("store/STORE.db");
        underTheKitchensAccount = true;
        ASSERT_TRUE(QDir(install.path()).mkpath(QStringLiteral("store")));
        ImportingStoreTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        storeKey = storeSays(QStringLiteral("SELECT StoreKey FROM xxSTOREKEY;"));
        ASSERT_TRUE(KitchenAccount::give(install.path()));
        QProcess& onTheSystemDisk = startImporting();
        dropNext();
        dropNext();
        ASSERT_TRUE(allImported(60000)) << serviceLog().toStdString();
        ASSERT_NO_FATAL_FAILURE(stopService(onTheSystemDisk));
        ASSERT_TRUE(inInstall(QStringLiteral("cp -a store store-copy")).ok);
        underTheMount = LoopDisk::filesIn(storeFolder());
        disk = std::make_unique<LoopDisk>(file(QStringLiteral("disk.img")), storeFolder());
        if (!disk->isMounted())
            GTEST_SKIP() << disk->skipReason().toStdString();
        ASSERT_TRUE(inInstall(QStringLiteral("cp -a store-copy/. store/ && rm -rf store/lost+found")).ok);
        ASSERT_TRUE(KitchenAccount::give(storeFolder()));
        startImporting();
    }
    void TearDown() override
    {
        ImportingStoreTest::TearDown();
        disk.reset();
        KitchenAccount::forget(platform::SqliteFileWatch::realPath(storeFile()), storeKey);
    }

    QString storeFolder() const { return file(QStringLiteral("store")); }
    QString backup() const { return file(QStringLiteral("nightly.db")); }
    // The README's backup and restore, run by root.
    CommandResult backUp() const
    {
        return runCommand(QStringLiteral(BUILD_ROOT "/tools/backup-store.sh"), {storeFile(), backup()}, 120000);
    }
    CommandResult restore() const
    {
        return runCommand(QStringLiteral(BUILD_ROOT "/tools/restore-store.sh"), {storeFile(), backup()}, 120000);
    }
    QByteArray backupBytes() const
    {
        QFile made(backup());
        return made.open(QIODevice::ReadOnly) ? made.readAll() : QByteArray();
    }

    std::unique_ptr<LoopDisk> disk;
    QMap<QString, QByteArray> underTheMount;
    QString storeKey;
};

TEST_F(StoreOfTheKitchensAccountProgramTest, RootsBackupAndRestoreJudgeTheDiskByTheKitchensRecord)
{
    for (int n = 0; n < 3; ++n)
        dropNext();
    ASSERT_TRUE(allImported(60000)) << serviceLog().toStdString();
    const CommandResult made = backUp();
    ASSERT_TRUE(made.ok) << made.output.toStdString();
    ASSERT_EQ(storeSays(QStringLiteral("SELECT COUNT(*) FROM ORDERH;"), backup()), QStringLiteral("5"));
    const QByteArray lastGood = backupBytes();

    ASSERT_TRUE(disk->comeLoose());
    ASSERT_TRUE(waitFor([&] { return disk->released(); }, 20000)) << "ZAN_PF still holds the disk that came loose";
    const CommandResult notBackedUp = backUp();
    EXPECT_FALSE(notBackedUp.ok);
    EXPECT_TRUE(notBackedUp.output.startsWith(QStringLiteral("backup-store.sh: the store's disk looks away")))
        << notBackedUp.output.toStdString();
    EXPECT_EQ(backupBytes(), lastGood) << "the older copy under the mount was put over the last good backup";
    const CommandResult notRestored = restore();
    EXPECT_FALSE(notRestored.ok);
    EXPECT_TRUE(notRestored.output.startsWith(QStringLiteral("restore-store.sh: the store's disk looks away")))
        << notRestored.output.toStdString();
    EXPECT_EQ(LoopDisk::filesIn(storeFolder()), underTheMount) << "what lies under the mount was written";

    // Another account, which may look at the store's files but not read
    // the kitchen's record, cannot tell where the disk is: it refuses too.
    ASSERT_TRUE(QFile::setPermissions(install.path(), QFile::permissions(install.path()) | QFile::ExeOther |
                                                          QFile::ReadOther));
    QTemporaryDir elsewhere;
    ASSERT_TRUE(QFile::setPermissions(elsewhere.path(), QFileDevice::Permissions(0x7777)));
    const QString othersBackup = elsewhere.filePath(QStringLiteral("nightly.db"));
    const CommandResult byAnother = runCommand(
        QStringLiteral("setpriv"), {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                                    QStringLiteral("--clear-groups"), QStringLiteral(BUILD_ROOT "/tools/backup-store.sh"),
                                    storeFile(), othersBackup});
    EXPECT_FALSE(byAnother.ok);
    EXPECT_TRUE(byAnother.output.startsWith(QStringLiteral("backup-store.sh: the store's disk cannot be told: the "
                                                           "store belongs to zan-kitchen-test, whose record of the "
                                                           "store's disk this account cannot read")))
        << byAnother.output.toStdString();
    EXPECT_FALSE(QFileInfo::exists(othersBackup));

    QString why;
    ASSERT_TRUE(disk->plugBack(10000, why)) << why.toStdString();
    dropNext();
    ASSERT_TRUE(allImported(60000)) << serviceLog().toStdString();
    const CommandResult madeAgain = backUp();
    ASSERT_TRUE(madeAgain.ok) << madeAgain.output.toStdString();
    EXPECT_EQ(storeSays(QStringLiteral("SELECT COUNT(*) FROM ORDERH;"), backup()), QStringLiteral("6"));
}

// The store deleted while the kitchen runs, and root's restore of last
// night's backup: what the restore makes anew (the store file, its record,
// its log) is the kitchen's account's, so the kitchen's ZAN_PF takes it up
// and imports on.
TEST_F(StoreOfTheKitchensAccountProgramTest, WhatRootsRestoreMakesIsTheKitchensAccounts)
{
    const CommandResult made = backUp();
    ASSERT_TRUE(made.ok) << made.output.toStdString();
    for (const QString& name : QDir(storeFolder()).entryList({QStringLiteral("STORE.db*")}, QDir::Files))
        ASSERT_TRUE(QFile::remove(QDir(storeFolder()).filePath(name))) << name.toStdString();
    const CommandResult restored = restore();
    ASSERT_TRUE(restored.ok) << restored.output.toStdString();
    QStringList notTheKitchens;
    for (const QFileInfo& made : QDir(storeFolder()).entryInfoList({QStringLiteral("STORE.db*")}, QDir::Files))
        if (made.ownerId() != KitchenAccount::uid())
            notTheKitchens << made.fileName();
    EXPECT_TRUE(notTheKitchens.isEmpty()) << "made by root's restore as root's: " << notTheKitchens.join(u' ').toStdString();
    dropNext();
    EXPECT_TRUE(allImported(60000)) << serviceLog().toStdString();
}

}  // namespace
}  // namespace testsupport
