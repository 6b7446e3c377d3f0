// A full disk of the store as the kitchen meets it, with the real programs:
// ZAN's order screen (which starts ZAN_PF) and a kitchen control screen
// beside it work on a store on a small disk of its own, and the disk fills
// while a POS terminal drops an order. ZAN_PF keeps the print file waiting,
// and both screens say why in ZAN_PF's own words for as long as the disk is
// full; once there is room the order reaches the order screen and the words
// go from both. And the same with one disk for everything, as a store PC
// has: the store, the program folder and the settings store full at once.
#include "ZanInstall.h"

#include <Commands.h>
#include <IniFile.h>
#include <SmallDisk.h>
#include <basADODB.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>

namespace testsupport {
namespace {

const QString kFullText = QStringLiteral("資料庫磁碟已滿, 出單檔留在POS資料夾, 稍後自動重試:");
const QString kOrderFile = QStringLiteral("POS20240501A00001.PRT");

class FullStoreDiskProgramTest : public ZanInstallTest {
protected:
    QString serviceLog() const { return readFile(file(QStringLiteral("ZAN_PF.LOG")), true); }
    QString controlShown() const { return readFile(stationFile(QStringLiteral("KC01"), QStringLiteral("shown.txt")), false); }
    // The control screen's status line: its clock, and behind it what it says.
    QString controlStatus() const
    {
        static const QRegularExpression status(QStringLiteral("^elaMsg\\t\\d\\d:\\d\\d:\\d\\d(.*)$"),
                                               QRegularExpression::MultilineOption);
        const QRegularExpressionMatch match = status.match(controlShown());
        return match.hasMatch() ? match.captured(1).trimmed() : QStringLiteral("(no clock)");
    }
};

TEST_F(FullStoreDiskProgramTest, BothScreensSayNewOrdersWaitWhileTheStoresDiskIsFull)
{
    SmallDisk disk(16 * 1024 * 1024);
    if (!disk.isMounted())
        GTEST_SKIP() << disk.skipReason().toStdString();
    const QString store = QDir(disk.path()).filePath(QStringLiteral("STORE.db"));
    ASSERT_NO_FATAL_FAILURE(installStoreAndService(1, store));
    const QString stationIni = stationFile(QStringLiteral("KC01"), QStringLiteral("ZAN.INI"));
    ASSERT_TRUE(QDir(install.path()).mkpath(QStringLiteral("KC01")));
    platform::IniFile::write(stationIni, QStringLiteral("PARAM"), QStringLiteral("GCNT"),
                             basADODB::StoreConnectionText(store, {}, {}, {}));
    platform::IniFile::write(stationIni, QStringLiteral("PARAM"), QStringLiteral("RefershTime"), QStringLiteral("1"));

    // Both screens and the service at work on the store, the order screen
    // connected at once with "連線".
    startZan({{QStringLiteral("ZAN_PF_START_DELAY"), QStringLiteral("0")}});
    startStation(QStringLiteral("KC01"), {QStringLiteral("/KC01")});
    ASSERT_TRUE(shows(QStringLiteral("cmdStart\t連線"), 20000));
    ASSERT_NO_FATAL_FAILURE(touch({QStringLiteral("cmdStart")}));
    ASSERT_TRUE(shows(QStringLiteral("cmdDayEnd\t"), 20000));
    ASSERT_TRUE(waitFor([&] { return serviceLog().contains(QStringLiteral("服務已啟動")); }, 60000)) << serviceLog().toStdString();
    ASSERT_TRUE(waitFor([&] { return controlStatus().isEmpty(); }, 30000)) << "the control screen's clock ticks\n"
                                                                           << controlShown().toStdString();

    ASSERT_TRUE(disk.fill());
    ASSERT_TRUE(QFile::copy(QStringLiteral(SAMPLES_DIR "/") + kOrderFile, posFolder(1) + u'/' + kOrderFile));
    ASSERT_TRUE(waitFor([&] { return serviceLog().contains(kFullText); }, 60000)) << serviceLog().toStdString();
    EXPECT_TRUE(shows(QStringLiteral("elaHead\t") + kFullText, 30000));
    EXPECT_TRUE(waitFor([&] { return controlStatus().startsWith(kFullText); }, 30000)) << controlShown().toStdString();
    EXPECT_EQ(QDir(posFolder(1)).entryList({QStringLiteral("POS*")}, QDir::Files).size(), 1)
        << "the order waits in its POS folder";
    EXPECT_FALSE(shownTexts().contains(QStringLiteral("雞腿飯")));

    ASSERT_TRUE(disk.makeRoom());
    EXPECT_TRUE(waitFor([&] { return serviceLog().contains(QStringLiteral("磁碟已有空間, 繼續轉檔")); }, 60000))
        << serviceLog().toStdString();
    EXPECT_TRUE(waitFor([&] { return shownTexts().contains(QStringLiteral("雞腿飯")) && !shownTexts().contains(kFullText); },
                        30000))
        << shownTexts().toStdString();
    EXPECT_TRUE(waitFor([&] { return controlStatus().isEmpty(); }, 30000)) << controlShown().toStdString();
}

// The demo's layout: ZAN, ZAN_PF, the control screen's station, ZAN.INI,
// the settings store and STORE.db all on one small disk (mounted over the
// install folder); only the POS terminals' share lies elsewhere. The disk
// fills while a terminal drops an order: within 20 s, at the kitchen's own
// refresh of ten seconds, both screens say that new orders wait, though
// nothing can be written on that disk; once there is room the order shows
// and nothing is lost.
TEST_F(FullStoreDiskProgramTest, OneFullDiskForStoreProgramsAndSettingsIsSaidOnBothScreens)
{
    const qint64 programs = 2 * QFileInfo(file(QStringLiteral("ZAN"))).size() + QFileInfo(file(QStringLiteral("ZAN_PF"))).size();
    SmallDisk disk(programs + 32 * 1024 * 1024);
    if (!disk.isMounted())
        GTEST_SKIP() << disk.skipReason().toStdString();
    ASSERT_NO_FATAL_FAILURE(installStoreAndService(10));
    QTemporaryDir share, watch;
    for (int n = 1; n <= 4; ++n) {
        ASSERT_TRUE(QDir(share.path()).mkpath(QStringLiteral("POS%1").arg(n)));
        platform::IniFile::write(file(QStringLiteral("ZAN.INI")), QStringLiteral("PARAM"), QStringLiteral("KPFileDir%1").arg(n),
                                 share.filePath(QStringLiteral("POS%1").arg(n)));
    }
    const QString stationIni = stationFile(QStringLiteral("KC01"), QStringLiteral("ZAN.INI"));
    ASSERT_TRUE(QDir(install.path()).mkpath(QStringLiteral("KC01")));
    platform::IniFile::write(stationIni, QStringLiteral("PARAM"), QStringLiteral("GCNT"),
                             basADODB::StoreConnectionText(storeFile(), {}, {}, {}));
    // Everything of the install onto the disk, at the install's own path.
    ASSERT_TRUE(runCommand(QStringLiteral("cp"), {QStringLiteral("-a"), install.path() + QStringLiteral("/."), disk.path()}).ok);
    ASSERT_TRUE(runCommand(QStringLiteral("mount"), {QStringLiteral("--bind"), disk.path(), install.path()}).ok);
    auto unmount = qScopeGuard([&] {
        // Every program of the install ends first, ZAN_PF (started by ZAN)
        // too; the lazy unmount leaves no mount behind the test whatever is
        // still ending on it.
        ZanInstallTest::TearDown();
        runCommand(QStringLiteral("umount"), {QStringLiteral("--lazy"), install.path()});
    });

    // What the screens show is written off the full disk.
    const QString orderShown = watch.filePath(QStringLiteral("order.txt")), controlShown = watch.filePath(QStringLiteral("control.txt"));
    const auto shown = [](const QString& shownFile) { return readFile(shownFile, false); };
    const auto statusOf = [&] {
        static const QRegularExpression status(QStringLiteral("^elaMsg\\t\\d\\d:\\d\\d:\\d\\d(.*)$"),
                                               QRegularExpression::MultilineOption);
        const QRegularExpressionMatch match = status.match(shown(controlShown));
        return match.hasMatch() ? match.captured(1).trimmed() : QStringLiteral("(no clock)");
    };
    startZan({{QStringLiteral("ZAN_PF_START_DELAY"), QStringLiteral("0")}, {QStringLiteral("ZAN_SHOWN_TEXTS_FILE"), orderShown}});
    startStation(QStringLiteral("KC01"), {QStringLiteral("/KC01")}, {{QStringLiteral("ZAN_SHOWN_TEXTS_FILE"), controlShown}});
    ASSERT_TRUE(waitFor([&] { return shown(orderShown).contains(QStringLiteral("cmdStart\t連線")); }, 30000));
    ASSERT_NO_FATAL_FAILURE(touch({QStringLiteral("cmdStart")}));
    ASSERT_TRUE(waitFor([&] { return shown(orderShown).contains(QStringLiteral("cmdDayEnd\t")); }, 30000));
    ASSERT_TRUE(waitFor([&] { return serviceLog().contains(QStringLiteral("服務已啟動")); }, 60000)) << serviceLog().toStdString();
    ASSERT_TRUE(waitFor([&] { return statusOf().isEmpty(); }, 60000)) << shown(controlShown).toStdString();
    const QString first = QStringLiteral("POS20240501A00001.PRT"), waiting = QStringLiteral("POS20240501U00003.PRT");
    ASSERT_TRUE(QFile::copy(QStringLiteral(SAMPLES_DIR "/") + first, share.filePath(QStringLiteral("POS1/")) + first));
    ASSERT_TRUE(waitFor([&] { return shown(orderShown).contains(QStringLiteral("雞腿飯")); }, 60000)) << shown(orderShown).toStdString();

    ASSERT_TRUE(disk.fill());
    ASSERT_TRUE(QFile::copy(QStringLiteral(SAMPLES_DIR "/") + waiting, share.filePath(QStringLiteral("POS1/")) + waiting));
    QElapsedTimer sinceDrop;
    sinceDrop.start();
    const QString fullSaid = QStringLiteral("磁碟已滿, 出單檔留在POS資料夾, 稍後自動重試:");
    EXPECT_TRUE(waitFor([&] { return shown(orderShown).contains(QRegularExpression(QStringLiteral("elaHead\t[^\n]*") + fullSaid)); },
                        30000))
        << shown(orderShown).toStdString();
    const qint64 orderScreenMs = sinceDrop.elapsed();
    EXPECT_TRUE(waitFor([&] { return statusOf().contains(fullSaid); }, 30000)) << shown(controlShown).toStdString();
    const qint64 controlScreenMs = sinceDrop.elapsed();
    EXPECT_LE(orderScreenMs, 20000);
    EXPECT_LE(controlScreenMs, 20000);
    EXPECT_EQ(QDir(share.filePath(QStringLiteral("POS1"))).entryList({QStringLiteral("POS*")}, QDir::Files).size(), 1)
        << "the order waits in its POS folder";
    EXPECT_FALSE(shown(orderShown).contains(QStringLiteral("牛肉麵")));

    ASSERT_TRUE(disk.makeRoom());
    EXPECT_TRUE(waitFor([&] { return shown(orderShown).contains(QStringLiteral("牛肉麵")) && !shown(orderShown).contains(fullSaid); },
                        90000))
        << shown(orderShown).toStdString();
    EXPECT_TRUE(waitFor([&] { return statusOf().isEmpty(); }, 30000)) << shown(controlShown).toStdString();
    EXPECT_EQ(QDir(file(QStringLiteral("LOG"))).entryList(QDir::Files), (QStringList{first, waiting}));
    EXPECT_FALSE(QFileInfo::exists(file(QStringLiteral("ERROR"))));
}

}  // namespace
}  // namespace testsupport
