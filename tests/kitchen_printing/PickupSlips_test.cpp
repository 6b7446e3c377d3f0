// The counted pick-up slips on both engines: which rows count, the table
// text cut from the order key, one print job per whole unit, the bound per
// call with the rest logged, and errors that answer False.
#include "ListTicketFixture.h"

#include <QFile>
#include <gtest/gtest.h>

namespace testsupport {
namespace {

class PickupSlipsTest : public ListTicketTest {
protected:
    static bool printSlips(const QString& orderPID, const QString& printer = kListPrinter)
    {
        return loadedForm().PrintKListBrask(orderPID, QStringLiteral("12:30:45"), printer);
    }
    // The table texts of the slips the printer received, one per job.
    QStringList slipTexts() const
    {
        QStringList texts;
        for (const QString& line : readText(QStringLiteral("k1.txt")).split(QStringLiteral("\r\n"))) {
            if (line.contains(QStringLiteral(" 15 bold ")))
                texts << line.section(u'"', -2, -2);
        }
        return texts;
    }
};

TEST_P(PickupSlipsTest, OneSlipPerWholeUnitOfTheKitchenQuantity)
{
    const struct {
        QString what, orderPID;
        QList<ListRow> items;
        QStringList expected;
    } cases[] = {
        {"table text before the hyphen", "A-7", {{"牛肉麵", "", 120, 2, 240, "", ""}, {"炒飯", "", 90, 1, 90, "", ""}},
         {"    A", "    A", "    A"}},
        {"key without a hyphen", "B12", {{"牛肉麵", "", 120, 1, 120, "", ""}}, {"    B12"}},
        {"key beginning with a hyphen", "-9", {{"牛肉麵", "", 120, 1, 120, "", ""}}, {"    -9"}},
        {"a fraction rounds down", "A-7", {{"牛肉麵", "", 120, 2.5, 300, "", ""}}, {"    A", "    A"}},
        {"nothing or less", "A-7", {{"牛肉麵", "", 120, -1, -120, "", ""}}, {}},
        {"no rows at all", "A-7", {}, {}},
        {"kitchen stations only",
         "A-7",
         {{"牛肉麵", "", 120, 1, 120, "", "", 10, "K", "KA"},
          {"飲料", "", 50, 3, 150, "", "", 10, "K", "AK"},
          {"甜點", "", 50, 3, 150, "", "", 10, "K", "B"},
          {"補菜", "", 50, 3, 150, "", "", 10, "補單", "K"},
          {"^隱藏", "", 50, 3, 150, "", "", 10, "K", "K"}},
         {"    A"}},
    };
    for (const auto& c : cases) {
        QFile::remove(path(QStringLiteral("k1.txt")));
        basADODB::gCnn.execute(QStringLiteral("DELETE FROM ORDERI"));
        rows(c.items, c.orderPID);
        EXPECT_TRUE(printSlips(c.orderPID)) << c.what.toStdString();
        EXPECT_EQ(slipTexts(), c.expected) << c.what.toStdString();
        EXPECT_EQ(documentsPrinted(), c.expected.size()) << c.what.toStdString();
    }
    // A slip: a rule, then the table text 200 twips below it.
    EXPECT_TRUE(all().contains(QStringLiteral("line (0,50)-(3600,50)"))) << all().toStdString();
    EXPECT_FALSE(frmTMSlip::instance().vsp->IsDocOpen());
}

TEST_P(PickupSlipsTest, TheBoundPrintsItsCountAndLogsTheRest)
{
    rows({{"牛肉麵", "", 120, 7, 840, "", ""}});
    param(QStringLiteral("KListBraskMax"), QStringLiteral("3"));
    EXPECT_TRUE(printSlips(QStringLiteral("A-7")));
    EXPECT_EQ(documentsPrinted(), 3);
    EXPECT_TRUE(activityLog().contains(QStringLiteral("PrintKListBrask: A-7/12:30:45 份數 7 超過上限 3, 未印 4 張")))
        << activityLog().toStdString();

    // Without the setting (or a useless one) the bound is 50.
    const struct {
        QString value;
        double bound;
    } bounds[] = {{"", 50}, {"0", 50}, {"x", 50}, {"12", 12}};
    for (const auto& c : bounds) {
        basADODB::gCnn.execute(QStringLiteral("DELETE FROM xxPARAM"));
        if (!c.value.isEmpty())
            param(QStringLiteral("KListBraskMax"), c.value);
        EXPECT_EQ(loadedForm().settings.KListBraskMax, c.bound) << c.value.toStdString();
    }
}

TEST_P(PickupSlipsTest, ErrorsAnswerFalse)
{
    rows({{"牛肉麵", "", 120, 2, 240, "", ""}});
    // A printer that is not there.
    EXPECT_FALSE(printSlips(QStringLiteral("A-7"), QStringLiteral("K9")));
    EXPECT_TRUE(errorLog().contains(QStringLiteral("frmTMSlip_PrintKListBrask")));
    // A printer that does not take the slip: the first failure ends the call.
    platform::Printers::configure(kListPrinter, path(QStringLiteral("missing/k1.txt")), QStringLiteral("record"));
    EXPECT_FALSE(printSlips(QStringLiteral("A-7")));
    EXPECT_FALSE(frmTMSlip::instance().vsp->IsDocOpen());
    // A lost table.
    platform::Printers::configure(kListPrinter, path(QStringLiteral("k1.txt")), QStringLiteral("record"));
    basADODB::gCnn.execute(QStringLiteral("DROP TABLE ORDERI"));
    EXPECT_FALSE(printSlips(QStringLiteral("A-7")));
    EXPECT_EQ(documentsPrinted(), 0);
}

TEST_P(PickupSlipsTest, SlipAsPdf)
{
    if (isPostgreSQL())
        GTEST_SKIP() << "one engine is enough for the picture";
    rows({{"牛肉麵", "", 120, 1, 120, "", ""}});
    expectPdf(QStringLiteral("pickup_slip.pdf"),
              [](const QString& printer) { return printSlips(QStringLiteral("A-7"), printer); });
}

INSTANTIATE_TEST_SUITE_P(Engines, PickupSlipsTest, ::testing::Values(Engine::SQLite, Engine::PostgreSQL), engineName);

}  // namespace
}  // namespace testsupport
