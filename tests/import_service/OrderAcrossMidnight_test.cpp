// An evening's orders with one written at 23:59:59 and imported after
// midnight (the PC restarted, the service waited), on both engines, through
// the order screen's own query and the day-end's own export: the late order
// keeps its evening time, so it is shown after the evening's earlier orders
// and not red at once, and head office reads its evening time; an order of
// the new day keeps this PC's time.
#include "ImportFixture.h"

#include <Clock.h>
#include <Cp950.h>
#include <DayEnd.h>
#include <OrderRows.h>
#include <OrderScreenQuery.h>
#include <PanelFill.h>
#include <basADODB.h>

#include <QFile>

namespace testsupport {
namespace {

const QDate kEvening(2026, 12, 19);
const QDate kNextDay(2026, 12, 20);
const QString kLateFile = QStringLiteral("POS20261219A00003.PRT");

class OrderAcrossMidnightTest : public ImportServiceTest {
protected:
    // A take-away order of one dish, its file dropped and imported at the
    // moment given.
    void importAt(const QDateTime& moment, const QString& file, const QString& dateLine, const QString& dish)
    {
        platform::Clock::setFixed(moment);
        drop(1, file, {QStringLiteral("P01"), dateLine, QStringLiteral("外帶"), dish});
        ASSERT_TRUE(scanTwice());
        ASSERT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ORDERI WHERE ItemName = '%1'").arg(dish)), 1)
            << gridRows.join(u'\n').toStdString();
    }
    // The order screen's rows at the moment, in its order.
    QVector<kitchen_display::OrderRow> shownAt(const QDateTime& now)
    {
        const kitchen_display::Statement query = kitchen_display::displayQuery({}, now);
        platform::AdoRecordset rows = basADODB::gCnn.execute(query.sql, query.parameters);
        return kitchen_display::orderedRows(rows);
    }
};

TEST_P(OrderAcrossMidnightTest, AnOrderOfTheEveningImportedAfterMidnightKeepsItsEveningTime)
{
    start();
    ASSERT_NO_FATAL_FAILURE(importAt(QDateTime(kEvening, QTime(21, 10, 4)), QStringLiteral("POS20261219A00001.PRT"),
                                     QStringLiteral("2026/12/19 21:10"), QStringLiteral("雞腿飯")));
    ASSERT_NO_FATAL_FAILURE(importAt(QDateTime(kEvening, QTime(23, 40, 9)), QStringLiteral("POS20261219A00002.PRT"),
                                     QStringLiteral("2026/12/19 23:40"), QStringLiteral("排骨飯")));
    ASSERT_NO_FATAL_FAILURE(importAt(QDateTime(kNextDay, QTime(0, 0, 0)), kLateFile,
                                     QStringLiteral("2026/12/19 23:59:59"), QStringLiteral("牛肉麵")));
    ASSERT_NO_FATAL_FAILURE(importAt(QDateTime(kNextDay, QTime(0, 0, 30)), QStringLiteral("POS20261220A00001.PRT"),
                                     QStringLiteral("2026/12/20 00:00"), QStringLiteral("套餐A")));
    EXPECT_TRUE(gridHas(QStringLiteral("出單檔日期(2026/12/19)早於本機日期, 點單時間用出單檔的時間(23:59:59):") +
                        kLateFile))
        << gridRows.join(u'\n').toStdString();

    // The order screen a minute after midnight, with an alert time of 10
    // minutes: the evening in its order, the late order after it and
    // before the new day's, and only the orders that waited the alert time
    // red.
    const QDateTime now(kNextDay, QTime(0, 1, 0));
    QStringList shown, red;
    for (const kitchen_display::OrderRow& row : shownAt(now)) {
        shown << row.itemName + u' ' + row.orderTime;
        if (kitchen_display::waitedTooLong(row, 10, now))
            red << row.itemName;
    }
    EXPECT_EQ(shown, (QStringList{QStringLiteral("雞腿飯 21:10:04"), QStringLiteral("排骨飯 23:40:09"),
                                  QStringLiteral("牛肉麵 23:59:59"), QStringLiteral("套餐A 00:00:30")}));
    EXPECT_EQ(red, (QStringList{QStringLiteral("雞腿飯"), QStringLiteral("排骨飯")}));

    // The day-end of the evening: the late order goes with it, with its
    // evening time; the new day's order stays open.
    platform::Clock::setFixed(QDateTime(kNextDay, QTime(0, 5, 0)));
    const QString exported = ZAN::DayEnd(basADODB::gCnn).close(kEvening, QStringLiteral("S001"));
    QFile file(exported);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << exported.toStdString();
    const QStringList lines = platform::Cp950::decode(file.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 4) << lines.join(u'\n').toStdString();  // the heading and the evening's three
    EXPECT_TRUE(lines[3].contains(QStringLiteral("牛肉麵")) && lines[3].contains(QStringLiteral("2026/12/19 23:59:59")))
        << lines.join(u'\n').toStdString();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ORDERI WHERE OPDate IS NULL AND ItemName = '套餐A'")), 1);
}

INSTANTIATE_TEST_SUITE_P(Engines, OrderAcrossMidnightTest, ::testing::Values(Engine::SQLite, Engine::PostgreSQL),
                         engineName);

}  // namespace
}  // namespace testsupport
