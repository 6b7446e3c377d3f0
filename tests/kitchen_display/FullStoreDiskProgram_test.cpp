// A full disk of the store as the kitchen meets it, with the real programs:
// ZAN's order screen (which starts ZAN_PF) and a kitchen control screen
// beside it work on a store on a small disk of its own, and the disk fills
// while a POS terminal drops an order. ZAN_PF keeps the print file waiting,
// and both screens say why in ZAN_PF's own words for as long as the disk is
// full; once there is room the order reaches the order screen and the words
// go from both.
#include "ZanInstall.h"

#include <IniFile.h>
#include <SmallDisk.h>
#include <basADODB.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>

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

}  // namespace
}  // namespace testsupport
