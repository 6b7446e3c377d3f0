// A copy of the store's own disk (last night's backup disk, a mix-up of
// labels in the mount table) mounted over the running store's folder while
// print files arrive, the store's own disk still mounted beneath it: every
// program lets the store go as one whose disk is away, nothing is imported
// into the copy, and once the copy is unmounted every print file becomes an
// order once on the store's own disk. With the store's folder the mount
// point, and with the store in a folder of the disk.
#include "WholeKitchen.h"

#include <LoopDisk.h>
#include <SqliteFileWatch.h>

#include <QDir>
#include <QFileInfo>
#include <QThread>

namespace testsupport {
namespace {

struct StackedCase {
    const char* name;
    const char* storeName;  // in the install, the disk mounted at "disk"
};

void PrintTo(const StackedCase& c, std::ostream* out)
{
    *out << c.name;
}

class StoreDiskStackedProgramTest : public WholeKitchenTest, public ::testing::WithParamInterface<StackedCase> {
protected:
    // ZAN_PF imports two orders into the store on the system disk; with
    // every program stopped, the folder is copied onto a disk mounted over
    // it; then the whole kitchen runs on it.
    void SetUp() override
    {
        storeName = QString::fromLatin1(GetParam().storeName);
        ASSERT_TRUE(QDir(install.path()).mkpath(QFileInfo(storeName).path()));
        WholeKitchenTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_NO_FATAL_FAILURE(importTwoOrdersThenStop());
        ASSERT_NO_FATAL_FAILURE(folderOntoItsOwnDisk(QStringLiteral("disk"), false, disk));
        if (!disk->isMounted())
            GTEST_SKIP() << disk->skipReason().toStdString();
        ASSERT_NO_FATAL_FAILURE(startKitchen());
    }
    void TearDown() override
    {
        WholeKitchenTest::TearDown();
        copy.reset();
        disk.reset();
    }

    std::unique_ptr<LoopDisk> disk, copy;
};

TEST_P(StoreDiskStackedProgramTest, NothingIsImportedIntoTheCopyAndEveryFileIsAnOrderOnceOnTheStoresOwnDisk)
{
    QStringList dropped = {dropNext(), dropNext()};
    ASSERT_TRUE(allImported(60000)) << logs().join(u'\n').toStdString();
    const QString storeFolder = QFileInfo(storeFile()).path();
    copy = disk->copyMountedAt(file(QStringLiteral("copy.img")), file(QStringLiteral("disk")));
    ASSERT_TRUE(copy->isMounted()) << copy->skipReason().toStdString();
    const QMap<QString, QByteArray> onTheCopy = LoopDisk::filesIn(storeFolder);
    for (int n = 0; n < 3; ++n) {
        dropped << dropNext();
        QThread::msleep(300);
    }

    // Every program lets the store go as one whose disk is away.
    const QString away = platform::SqliteFileWatch::describe(platform::SqliteFileWatch::Change::Away,
                                                             platform::SqliteFileWatch::realPath(storeFile()));
    EXPECT_TRUE(waitFor([&] { return everyLogSays(away); }, 20000)) << logs().join(u'\n').toStdString();
    // For longer than the programs' longest pause between tries: no print
    // file imported, nothing of the copy's store written or made.
    EXPECT_FALSE(waitFor([&] { return LoopDisk::filesIn(storeFolder) != onTheCopy ||
                                      !QFileInfo::exists(posFolder(1) + u'/' + dropped.last()); },
                         12000))
        << "a print file was imported, or the copy's store was written";
    EXPECT_EQ(LoopDisk::filesIn(storeFolder), onTheCopy) << "the copy's store was written";
    EXPECT_FALSE(logs().join(u'\n').contains(QStringLiteral("已照現狀接手"))) << logs().join(u'\n').toStdString();

    // The copy unmounted: the store's own disk is the store's again.
    ASSERT_TRUE(copy->comeLoose());
    ASSERT_TRUE(allImported(60000)) << logs().join(u'\n').toStdString();
    expectEachFileAnOrderOnce(dropped, 5);
    EXPECT_TRUE(kitchenRuns());
}

INSTANTIATE_TEST_SUITE_P(Stacked, StoreDiskStackedProgramTest,
                         ::testing::Values(StackedCase{"TheFolderIsTheMountPoint", "disk/STORE.db"},
                                           StackedCase{"TheStoreInAFolderOfTheDisk", "disk/store/STORE.db"}),
                         [](const ::testing::TestParamInfo<StackedCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace testsupport
