// The whole kitchen killed as a power cut ends it (kill -9 of the order
// screen, the ZAN_PF it started, the control and dish-out screens), with
// nothing else touching the store, then the order screen started again:
// its ZAN_PF imports the print files that waited, each an order once, and
// no program's words say the store changed where nothing changed it (no
// change while no program had it open, no lost log, no older copy). With
// orders only in the log, and with the log copied into the file by another
// client's checkpoint that every screen took up before the kill.
#include "WholeKitchen.h"

#include <SqliteFileWatch.h>

namespace testsupport {
namespace {

class StoreKilledKitchenProgramTest : public WholeKitchenTest, public ::testing::WithParamInterface<bool> {};

TEST_P(StoreKilledKitchenProgramTest, TheStartAfterSaysNoChangeAndEveryPrintFileIsAnOrderOnce)
{
    ASSERT_NO_FATAL_FAILURE(startKitchen());
    QStringList dropped = {dropNext(), dropNext()};
    ASSERT_TRUE(allImported(60000)) << logs().join(u'\n').toStdString();
    if (GetParam()) {
        ASSERT_NO_FATAL_FAILURE(logCopiedIntoTheFileAndTakenUp());
    }
    ASSERT_NO_FATAL_FAILURE(killKitchen());
    const QString saidBefore = logs().join(u'\n');
    dropped << dropNext() << dropNext();

    orderScreen = &startZan({{QStringLiteral("ZAN_PF_START_DELAY"), QStringLiteral("1")}});
    ASSERT_TRUE(shows(QStringLiteral("cmdStart\t"), 20000));
    ASSERT_NO_FATAL_FAILURE(touch({QStringLiteral("cmdStart")}));
    ASSERT_TRUE(allImported(60000)) << logs().join(u'\n').toStdString();
    expectEachFileAnOrderOnce(dropped, 3);
    const QString said = logs().join(u'\n');
    for (const char* change : {"資料庫檔案在沒有程式開啟時有變動", "記錄檔(-wal)不見了", "換成了較舊的一份",
                               "在程式執行中被其他程式"})
        EXPECT_EQ(said.count(QString::fromUtf8(change)), saidBefore.count(QString::fromUtf8(change))) << said.toStdString();
    noneSaysToAct();
}

INSTANTIATE_TEST_SUITE_P(Log, StoreKilledKitchenProgramTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "CopiedIntoTheFile" : "HoldingOrders");
                         });

}  // namespace
}  // namespace testsupport
