// The pass lists on both engines through the recording back end: refusals,
// the day's running numbers, the item rows of each layout with amounts on
// and off, the sort modes, the ink and bell, the form's load and unload, the
// failures that drop a started sheet, and each layout once as PDF.
#include "ReceiptFormFixture.h"

#include <Clock.h>

#include <QRegularExpression>

namespace testsupport {
namespace {

const QString kOrder = QStringLiteral("A-7");
const QString kTime = QStringLiteral("12:30:45");

struct Item {
    QString itemName, itemType;
    double price, qty, amt;
    QString priceCap, remark;
    QString storeID{};
    QString refKPType = QStringLiteral("K");
    QString kPort = QStringLiteral("K");
    QString orderTime = QStringLiteral("12:30:45");
};

class PassListTest : public ReceiptFormTest {
protected:
    // The pass printer; the cashier's printer "CPrinter" is installed too.
    static inline const QString kPrinter = QStringLiteral("P1");

    void SetUp() override
    {
        ReceiptFormTest::SetUp();
        if (!storeReady())
            return;
        platform::Printers::configure(kPrinter, path(QStringLiteral("p1.txt")), QStringLiteral("record"));
        platform::Printers::setTestPrinters({kPrinter, QStringLiteral("CPrinter")});
        fdQM3::gOPDATE = QStringLiteral("2024/05/13");
        fdQM3::gOPDateKey = QStringLiteral("20240513");
        fdQM3::gPOSID = QStringLiteral("WS01");
        fdQM3::gHideCheckNo.clear();
        fdQM3::gKPDelay.clear();
        fdQM3::gCustApp.clear();
        basBase::gAmtFmt = QStringLiteral("#,##0");
        removeUserValues({"chkNoBell", "OPrinter2", "chkKListNoAmt", "chkNoSeqNo", "lblTopMarginKP2"});
        platform::Clock::setFixed(QDateTime(QDate(2024, 5, 14), QTime(0, 10)));
        head(kOrder, QStringLiteral("5"), QString());
        basADODB::gCnn.execute(QStringLiteral("INSERT INTO TBLAREA (AreaNo, AreaName, Remark) VALUES (1, '大廳', '')"));
    }
    void TearDown() override
    {
        platform::Clock::useSystemTime();
        fdQM3::gCustApp.clear();
        fdQM3::gHideCheckNo.clear();
        ReceiptFormTest::TearDown();
    }

    static void head(const QString& orderPID, const QString& tblName, const QString& remark, int areaNo = 1)
    {
        basADODB::gCnn.execute(
            QStringLiteral("INSERT INTO ORDERH (OrderPID, AreaNo, TblNo, TblName, CustTotal, CheckNo, StoreID, Remark) "
                           "VALUES (?, ?, 1, ?, 4, '1', '', ?)"),
            {orderPID, areaNo, tblName, remark});
    }
    static void items(const QList<Item>& list, const QString& orderPID = kOrder)
    {
        int listNo = 0;
        for (const Item& r : list)
            basADODB::gCnn.execute(
                QStringLiteral("INSERT INTO ORDERI (OrderPID, OrderTime, TypeNo, ListNo, ItemName, ItemType, Price, Qty, "
                               "Amt, PriceCap, Remark, KPort, KPMark, OrderUserID, RefKPType, StoreID, ItemCode, ServType, "
                               "FileDate) VALUES (?, ?, 10, ?, ?, ?, ?, ?, ?, ?, ?, ?, '', 'U07', ?, ?, '', '', ?)"),
                {orderPID, r.orderTime, ++listNo, r.itemName, r.itemType, r.price, r.qty, r.amt, r.priceCap, r.remark,
                 r.kPort, r.refKPType, r.storeID, QStringLiteral("2024-05-13 12:%1:00").arg(60 - listNo, 2, 10, QChar(u'0'))});
    }
    // The form as a caller finds it: loaded afresh with the current settings.
    static frmTMSlip& form()
    {
        frmTMSlip& f = frmTMSlip::instance();
        f.Form_Load();
        return f;
    }
    static bool printList(const QString& orderTime = kTime) { return form().Print_KList(kOrder, orderTime, kPrinter); }
    // Through an entry point by name: "KList", "ENG", "JX" or "KList2" (the
    // secondary list for the station type "K").
    static bool printBy(const QString& entry, const QString& orderTime = kTime, const QString& orderPID = kOrder)
    {
        frmTMSlip& f = form();
        if (entry == u"ENG")
            return f.Print_KListENG(orderPID, orderTime, kPrinter);
        if (entry == u"JX")
            return f.Print_KList_JX(orderPID, orderTime, kPrinter);
        if (entry == u"KList2")
            return f.Print_KList2(orderPID, orderTime, kPrinter, QStringLiteral("K"));
        return f.Print_KList(orderPID, orderTime, kPrinter);
    }
    static QString sheet() { return lines().join(u'\n'); }
    // The printed texts (Paragraph and Text), in print order.
    static QStringList texts()
    {
        QStringList result;
        for (const QString& line : lines()) {
            static const QRegularExpression printed(QStringLiteral(" text \\(.* a\\d+ (?:end )?\"(.*)\"$"));
            const QRegularExpressionMatch match = printed.match(line);
            if (match.hasMatch())
                result << match.captured(1);
        }
        return result;
    }
    int counter(const QString& noBy) const
    {
        platform::AdoRecordset rs = basADODB::gCnn.execute(
            QStringLiteral("SELECT COUNT(*) FROM xxNO WHERE NoCode = 'KL' AND NoBy = ?"), {noBy});
        return rs.value(0).toInt();
    }
};

// The line of the first table row whose cells contain the text.
QString rowLine(const QString& cell)
{
    for (const QString& line : platform::RecordingBackend::render(frmTMSlip::instance().vsp->record())) {
        if (line.contains(QStringLiteral(" row (")) && line.contains(u'"' + cell + u'"'))
            return line;
    }
    return QString();
}

TEST_P(PassListTest, RefusalsPrintNothingAndSayWhy)
{
    items({{"牛肉麵", "", 120, 1, 120, "", ""}});
    items({{"可樂", "", 30, 1, 30, "", "", "", "B"}, {"補湯", "", 0, 1, 0, "", "", "", "K", "補單"},
           {"^隱藏", "", 0, 1, 0, "", ""}},
          QStringLiteral("B-1"));
    head(QStringLiteral("B-1"), QStringLiteral("6"), QString());
    const struct {
        QVariant orderPID, printer;
        QString message, logLine;
    } cases[] = {
        {kOrder, QStringLiteral("P9"), "沒有安裝印表機:P9", ""},
        {kOrder, QVariant(), "沒有安裝印表機:", ""},   // no pass printer in the settings
        {kOrder, QString(""), "沒有安裝印表機:", ""},  // passed empty: not replaced
        {QStringLiteral("Z-1"), kPrinter, "無法讀取點單資料", ""},
        {QStringLiteral("B-1"), kPrinter, "", "沒有K部門點單:B-1/12:30:45"},
    };
    for (const auto& c : cases) {
        shownMessages.clear();
        EXPECT_FALSE(form().Print_KList(c.orderPID, kTime, c.printer)) << c.message.toStdString();
        EXPECT_EQ(shownMessages.join(u'|').contains(c.message) && (c.message.isEmpty() == shownMessages.isEmpty()), true)
            << shownMessages.join(u'|').toStdString();
        if (!c.logLine.isEmpty()) {
            EXPECT_TRUE(activityLog().contains(c.logLine));
        }
        EXPECT_FALSE(frmTMSlip::instance().vsp->IsDocOpen());
    }
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("p1.txt"))));
    // The pass printer of the settings serves when the caller names none.
    userValue(QStringLiteral("OPrinter2"), kPrinter);
    EXPECT_TRUE(form().Print_KList(kOrder, kTime));
    EXPECT_TRUE(activityLog().contains(QStringLiteral("WS01菜口單:A-7/12:30:45/P1")));
    EXPECT_TRUE(activityLog().contains(QStringLiteral("WS01菜口單OK:A-7/12:30:45")));
    // A closed order is no longer listed.
    basADODB::gCnn.execute(QStringLiteral("UPDATE ORDERH SET OPDate = '2024-05-13'"));
    shownMessages.clear();
    EXPECT_FALSE(printList());
    EXPECT_EQ(shownMessages.value(0), u"無法讀取點單資料");
}

// Every dated sheet draws the day's next "KL" number, reprints too; the
// whole open order draws none, and a number that cannot be drawn prints 9999.
TEST_P(PassListTest, RunningNumbersPerBusinessDay)
{
    items({{"牛肉麵", "", 120, 1, 120, "", ""}});
    const auto numberLine = [] {
        for (const QString& t : texts())
            if (t.startsWith(QStringLiteral(" 單 號: ")))
                return t;
        return QString();
    };
    const struct {
        QString dayKey, orderTime, entry;
        QString expected;
    } cases[] = {
        {"20240513", kTime, "KList", " 單 號: 0001     POS: WS01"},
        {"20240513", kTime, "KList", " 單 號: 0002     POS: WS01"},
        {"20240513", "", "KList", " 單 號: 0000     POS: WS01"},
        {"20240513", kTime, "ENG", ""},  // the English sheet draws 0003 and prints none
        {"20240513", kTime, "JX", " 單 號: 0004     POS: WS01"},
        {"20240513", kTime, "KList2", " 單 號: 0001     POS: WS01"},  // a counter of its own
        {"20240513", "", "KList2", " 單 號: 0000     POS: WS01"},
        {"20240513", kTime, "KList", " 單 號: 0005     POS: WS01"},
        {"20240513", kTime, "KList2", " 單 號: 0002     POS: WS01"},
        {"20240514", kTime, "KList", " 單 號: 0001     POS: WS01"},
    };
    for (const auto& c : cases) {
        fdQM3::gOPDateKey = c.dayKey;
        ASSERT_TRUE(printBy(c.entry, c.orderTime));
        EXPECT_EQ(numberLine(), c.expected) << c.dayKey.toStdString() << " " << c.orderTime.toStdString();
    }
    EXPECT_EQ(counter(QStringLiteral("20240513")), 1);

    // The numbering store lost: the sheet still prints, numbered 9999.
    basADODB::gCnn.execute(QStringLiteral("DROP TABLE xxNO"));
    ASSERT_TRUE(printList());
    EXPECT_EQ(numberLine(), u" 單 號: 9999     POS: WS01");
    EXPECT_TRUE(activityLog().contains(QStringLiteral("菜口單自動跳號錯誤:20240514")));
    platform::AdoRecordset log = basADODB::gCnn.execute(QStringLiteral("SELECT ActionID, LogMsg FROM xxAPLOG"));
    ASSERT_FALSE(log.eof());
    EXPECT_EQ(log.value(QStringLiteral("ActionID")).toString(), u"GetNextXXNo");
    EXPECT_EQ(log.value(QStringLiteral("LogMsg")).toString(), u"菜口單自動跳號錯誤:20240514");
}

// One batch through each layout with amounts on and off: the caption, the
// item rows with their type marks, remarks, free and returned rows, the
// modifier line, the count and the total.
TEST_P(PassListTest, ItemRowsOfEachLayout)
{
    items({{"牛肉麵", "", 120, 2, 240, "", "少辣"},
           {"加蛋", "A1", 10, 2, 20, "", "全熟"},
           {"套餐", "S1", 300, 1, 300, "", ""},
           {"湯", "S2", 0, 1, 0, "", ""},
           {"沙拉", "S2", 0, 1, 0, "", ""},
           {"醬", "S3", 0, 1, 0, "", ""},
           {"------", "", 0, 0, 0, "", ""},
           {"炒飯", "", 90, 1, 0, "大", ""},
           {"可樂-.", "", 30, 1, 30, "", ""},
           {"退菜", "", 50, -1, -50, "", ""}});
    param(QStringLiteral("PrintKListTotal"), QStringLiteral("Y"));
    const QString withAmounts = QStringLiteral("2120|^580|>880");
    const QString quantities = QStringLiteral("2650|>900");
    const struct {
        QString custApp, english, noAmt;
        QString caption;  // "": no caption row
        QString rowFormat;
        QStringList rows, remarkRows, modifierRows, totalRows;
        QString remarkFormat, modifierFormat, count;
    } cases[] = {
        {"", "N", "N", R"("<2050|^650|>880" ["      品名", "數量", "金額"])", withAmounts,
         {R"(["牛肉麵[少辣]", "2", "240"])", R"(["套餐", "1", "300"])", R"(["-湯", "1", "0"])", R"(["-沙拉", "1", "0"])",
          R"(["炒飯-大", "1", "招待"])", R"(["退菜", "-1", "退單"])"},
         {}, {R"(["", "-加蛋*2-全熟 "])"}, {R"(["合計:", "490"])"}, "200|>3300;", "<200|<3450;", " <共7項>"},
        {"", "N", "Y", R"("<2650|>900" ["      品名", "數量"])", quantities,
         {R"(["牛肉麵 [少辣]", "2"])", R"(["套餐", "1"])", R"(["-湯", "1"])", R"(["-沙拉", "1"])", R"(["炒飯-大[招待]", "1"])",
          R"(["退菜", "-1"])"},
         {}, {R"(["", "-加蛋*2-全熟 "])"}, {R"(["合計:", "490"])"}, "200|>3300;", "<200|<3450;", " <共7項>"},
        {"KORVA", "N", "N", R"("<2050|^650|>880" ["      品名", "數量", "金額"])", withAmounts,
         {R"(["牛肉麵", "2", "240"])", R"(["套餐", "1", "300"])", R"(["～湯", "1", "0"])", R"(["～沙拉", "1", "0"])",
          R"(["炒飯-大", "1", "招待"])", R"(["退菜", "-1", "退單"])"},
         {R"(["", "少辣"])"}, {R"(["", "-加蛋*2-全熟 "])"}, {}, "200|>3300;", "<200|<3300;", " <共7項>"},
        {"KORVA", "N", "Y", R"("<2650|>900" ["      品名", "數量"])", quantities,
         {R"(["牛肉麵", "2"])", R"(["套餐", "1"])", R"(["～湯", "1"])", R"(["～沙拉", "1"])", R"(["炒飯-大[招待]", "1"])",
          R"(["退菜", "-1"])"},
         {R"(["", "少辣"])"}, {R"(["", "-加蛋*2-全熟 "])"}, {}, "200|>3300;", "<200|<3300;", " <共7項>"},
        // English: quantities whatever the switch says; the customer code
        // KORVA hands over to it too.
        {"", "Y", "N", "", quantities,
         {R"(["牛肉麵", "2"])", R"(["套餐", "1"])", R"(["-湯", "1"])", R"(["-沙拉", "1"])", R"(["炒飯-大[Free]", "1"])",
          R"(["退菜", "-1"])"},
         {R"([" [少辣]"])"}, {R"(["", "-加蛋*2-全熟 "])"}, {}, "3550", "<200|<3450;", " <Items :7>"},
        {"KORVA", "Y", "Y", "", quantities,
         {R"(["牛肉麵", "2"])", R"(["套餐", "1"])", R"(["-湯", "1"])", R"(["-沙拉", "1"])", R"(["炒飯-大[Free]", "1"])",
          R"(["退菜", "-1"])"},
         {R"([" [少辣]"])"}, {R"(["", "-加蛋*2-全熟 "])"}, {}, "3550", "<200|<3450;", " <Items :7>"},
        // The JX and secondary lists: the standard rows, free always "招待", no total.
        {"JX", "N", "N", R"("<2050|^650|>880" ["      品名", "數量", "金額"])", withAmounts,
         {R"(["牛肉麵[少辣]", "2", "240"])", R"(["套餐", "1", "300"])", R"(["-湯", "1", "0"])", R"(["-沙拉", "1", "0"])",
          R"(["炒飯-大", "1", "招待"])", R"(["退菜", "-1", "退單"])"},
         {}, {R"(["", "-加蛋*2-全熟 "])"}, {}, "200|>3300;", "<200|<3450;", " <共7項>"},
        {"JX", "N", "Y", R"("<2650|>900" ["      品名", "數量"])", quantities,
         {R"(["牛肉麵 [少辣]", "2"])", R"(["套餐", "1"])", R"(["-湯", "1"])", R"(["-沙拉", "1"])", R"(["炒飯-大[招待]", "1"])",
          R"(["退菜", "-1"])"},
         {}, {R"(["", "-加蛋*2-全熟 "])"}, {}, "200|>3300;", "<200|<3450;", " <共7項>"},
        {"KList2", "N", "N", R"("<2050|^650|>880" ["      品名", "數量", "金額"])", withAmounts,
         {R"(["牛肉麵[少辣]", "2", "240"])", R"(["套餐", "1", "300"])", R"(["-湯", "1", "0"])", R"(["-沙拉", "1", "0"])",
          R"(["炒飯-大", "1", "招待"])", R"(["退菜", "-1", "退單"])"},
         {}, {R"(["", "-加蛋*2-全熟 "])"}, {}, "200|>3300;", "<200|<3450;", " <共7項>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE((c.custApp + u'/' + c.english + u'/' + c.noAmt).toStdString());
        // The entry points that take no customer code stand in its column.
        const bool byName = c.custApp == u"JX" || c.custApp == u"KList2";
        fdQM3::gCustApp = byName ? QStringLiteral("ZERAP") : c.custApp;
        param(QStringLiteral("PrintKListENG"), c.english);
        userValue(QStringLiteral("chkKListNoAmt"), c.noAmt);
        ASSERT_TRUE(printBy(byName ? c.custApp : QStringLiteral("KList")));
        const QString all = sheet();
        if (c.caption.isEmpty())
            EXPECT_FALSE(all.contains(QStringLiteral("品名")));
        else
            EXPECT_TRUE(all.contains(c.caption)) << all.toStdString();
        EXPECT_EQ(tableRows(c.rowFormat), c.rows);
        EXPECT_EQ(tableRows(c.remarkFormat), c.remarkRows);
        EXPECT_EQ(tableRows(c.modifierFormat), c.modifierRows);
        EXPECT_EQ(tableRows(QStringLiteral(">1800|<1600;")), c.totalRows);
        EXPECT_TRUE(texts().contains(c.count));
        EXPECT_FALSE(all.contains(QStringLiteral("醬")));
        EXPECT_FALSE(all.contains(QStringLiteral("可樂")));
        // The returned row stands in red ink, and the sheet is black again after it.
        EXPECT_TRUE(rowLine(QStringLiteral("退菜")).contains(QStringLiteral(" c255 "))) << rowLine(QStringLiteral("退菜")).toStdString();
        EXPECT_FALSE(rowLine(QStringLiteral("套餐")).contains(QStringLiteral(" c255 ")));
        EXPECT_EQ(frmTMSlip::instance().vsp->TextColor(), 0);
        // The remark rows of the 2018 and English sheets are red.
        if (!c.remarkRows.isEmpty()) {
            EXPECT_TRUE(rowLine(QStringLiteral("少辣")).contains(QStringLiteral(" c255 ")) ||
                        rowLine(QStringLiteral(" [少辣]")).contains(QStringLiteral(" c255 ")));
        }
    }
}

// The sort modes choose, group and order the rows; names ending in ".." are
// left out of the standard sheet unless PrintKListDoubleDot keeps them.
TEST_P(PassListTest, SortModesAndLeftOutNames)
{
    basADODB::gCnn.execute(QStringLiteral("INSERT INTO MENUITEM (TypeNo, ItemNo, ItemName) VALUES (10, 2, '牛肉麵'), (10, 1, '炒飯')"));
    items({{"牛肉麵", "", 120, 1, 120, "", "", "LV2"},
           {"炒飯", "", 90, 1, 90, "", "", "LV1"},
           {"牛肉麵", "", 120, 2, 240, "", "", "LV2"},
           {"湯..", "", 30, 1, 30, "", "", "LV1"},
           {"可樂", "", 30, 1, 30, "", "", "", "B"}});
    const QString q = QStringLiteral("2650|>900");
    userValue(QStringLiteral("chkKListNoAmt"), QStringLiteral("Y"));
    const struct {
        QString mode, doubleDot, english;
        QStringList rows;
        int storeRules;
    } cases[] = {
        {"", "", "N", {R"(["牛肉麵", "1"])", R"(["炒飯", "1"])", R"(["牛肉麵", "2"])"}, 0},
        {"", "Y", "N", {R"(["牛肉麵", "1"])", R"(["炒飯", "1"])", R"(["牛肉麵", "2"])", R"(["湯..", "1"])"}, 0},
        {"Y", "Y", "N", {R"(["炒飯", "1"])", R"(["牛肉麵", "3"])"}, 2},
        {"S", "", "N", {R"(["湯..", "1"])", R"(["炒飯", "1"])", R"(["牛肉麵", "1"])", R"(["牛肉麵", "2"])"}, 2},
        {"T", "", "N", {R"(["炒飯", "1"])", R"(["湯..", "1"])", R"(["牛肉麵", "1"])", R"(["牛肉麵", "2"])"}, 0},
        {"NAME", "", "N", {R"(["湯..", "1"])", R"(["炒飯", "1"])", R"(["牛肉麵", "3"])"}, 0},
        {"II", "", "N", {R"(["湯..", "1"])", R"(["炒飯", "1"])", R"(["牛肉麵", "3"])"}, 0},
        // The English sheet has no name modes and never leaves ".." out.
        {"NAME", "", "Y", {R"(["牛肉麵", "1"])", R"(["炒飯", "1"])", R"(["牛肉麵", "2"])", R"(["湯..", "1"])"}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE((c.mode + u'/' + c.doubleDot + u'/' + c.english).toStdString());
        param(QStringLiteral("KPSortByType"), c.mode);
        param(QStringLiteral("PrintKListDoubleDot"), c.doubleDot);
        param(QStringLiteral("PrintKListENG"), c.english);
        ASSERT_TRUE(printList());
        EXPECT_EQ(tableRows(q), c.rows);
        EXPECT_EQ(sheet().count(QStringLiteral(")-(3000,")), c.storeRules);
    }
    // The English sheet heads each store group, "LV" read as "C".
    param(QStringLiteral("KPSortByType"), QStringLiteral("Y"));
    ASSERT_TRUE(printList());
    const QStringList printed = texts();
    EXPECT_LT(printed.indexOf(QStringLiteral("  ****** C1 ******")), printed.indexOf(QStringLiteral("  ****** C2 ******")));
    EXPECT_GE(printed.indexOf(QStringLiteral("  ****** C1 ******")), 0);
}

// The heading of each layout for dine-in and take-away orders, the area
// colour, the title rules and the head lines.
TEST_P(PassListTest, HeadingsAndHeadLines)
{
    items({{"牛肉麵", "", 120, 1, 120, "", ""}});
    items({{"炒飯", "", 90, 1, 90, "", ""}}, QStringLiteral("外帶01"));
    head(QStringLiteral("外帶01"), QStringLiteral("外1"), QString());
    basADODB::gCnn.execute(QStringLiteral("INSERT INTO TBLAREA (AreaNo, AreaName, Remark) VALUES (2, '包廂', 'RED')"));
    const struct {
        QString custApp, english, orderPID, hideCheckNo, noSeqNo;
        int areaNo;
        QStringList lines;  // each must print in this order
        QString redLine;    // a text printed in the second ink
    } cases[] = {
        {"", "N", "A-7", "", "N", 1, {"(菜口單) A-7", " 單 號: 0001     POS: WS01", " 點 單: 12:30    人員: U07", " 客 數: 4"}, ""},
        {"", "N", "外帶01", "", "N", 1, {"(菜口單) 外帶01"}, "(菜口單) 外帶01"},
        {"", "N", "A-7", "", "N", 2, {"<RED>", "(菜口單) A-7"}, "(菜口單) A-7"},
        {"", "N", "A-7", "", "Y", 1, {"(菜口單) 5", " 點 單: 12:30    人員: U07"}, ""},
        {"", "N", "A-7", "Y", "N", 1, {"(菜口單) 12307", " 點 單: 12:30    人員: U07"}, ""},
        {"KORVA", "N", "A-7", "", "N", 1, {"(菜口單) ", "  5", " 單 號: 0001     POS: WS01"}, "  5"},
        {"KORVA", "N", "外帶01", "", "N", 1, {"(菜口單) 外帶01"}, "(菜口單) 外帶01"},
        {"", "Y", "A-7", "", "N", 1, {"Table: A-7", " Guest: 4", " Table: 5", " Server: U07", " Time: 12:30  2024/05/14"}, ""},
        {"", "Y", "外帶01", "", "N", 1, {"Table: 外帶01"}, "Table: 外帶01"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE((c.custApp + u'/' + c.english + u'/' + c.orderPID + u'/' + QString::number(c.areaNo)).toStdString());
        basADODB::gCnn.execute(QStringLiteral("DELETE FROM xxNO"));
        basADODB::gCnn.execute(QStringLiteral("UPDATE ORDERH SET AreaNo = ?"), {c.areaNo});
        fdQM3::gCustApp = c.custApp;
        fdQM3::gHideCheckNo = c.hideCheckNo;
        param(QStringLiteral("PrintKListENG"), c.english);
        userValue(QStringLiteral("chkNoSeqNo"), c.noSeqNo);
        ASSERT_TRUE(form().Print_KList(c.orderPID, kTime, kPrinter));
        const QStringList printed = texts();
        int last = -1;
        for (const QString& line : c.lines) {
            const int at = printed.indexOf(line);
            EXPECT_GT(at, last) << line.toStdString() << "\n" << printed.join(u'\n').toStdString();
            last = at;
        }
        if (c.hideCheckNo == u"Y" || c.noSeqNo == u"Y") {
            EXPECT_FALSE(sheet().contains(QStringLiteral(" 單 號: ")));
        }
        if (!c.redLine.isEmpty()) {
            bool red = false;
            for (const QString& line : lines())
                red = red || (line.contains(u'"' + c.redLine + u'"') && line.contains(QStringLiteral(" c255 ")));
            EXPECT_TRUE(red) << c.redLine.toStdString();
        }
    }
    // The table name of the 2018 sheet stands 20 pt bold.
    fdQM3::gCustApp = QStringLiteral("KORVA");
    param(QStringLiteral("PrintKListENG"), QStringLiteral("N"));
    ASSERT_TRUE(printList());
    EXPECT_TRUE(sheet().contains(QStringLiteral("\"Arial\" 20 bold c255 a6 end \"  5\"")));
}

// The store-specific lines and rules of the standard sheet, each switched
// on alone: every case names the texts and rows that must print.
TEST_P(PassListTest, StandardSheetOptions)
{
    items({{"牛肉麵", "", 120, 1, 120, "", ""}, {"吹上燒", "", 80, 1, 80, "", ""}});
    items({{"小菜", "", 30, 1, 30, "", "", "", "K", "K", "11:00:00"}});  // an earlier batch of the order
    basADODB::gCnn.execute(QStringLiteral("INSERT INTO MENUITEM (TypeNo, ItemNo, ItemName, Remark) VALUES (10, 1, '牛肉麵', '紅燒@大碗')"));
    basADODB::gCnn.execute(QStringLiteral("UPDATE ORDERH SET CustCount01 = 2, CustCount02 = 1, StoreID = '@15'"));
    const struct {
        QString name;
        std::function<void()> setUp;
        QStringList texts, rows;
        QString absent;
    } cases[] = {
        {"plain", [] {}, {"(菜口單) A-7", " 客 數: 4", " <共2項>", "2024/05/13"}, {R"(["牛肉麵", "1", "120"])"}, "延單"},
        {"delay", [] { fdQM3::gKPDelay = QStringLiteral("TO"); }, {"<< 延單:15分 >>"}, {}, ""},
        {"guests and numbered rows", [] { fdQM3::gCustApp = QStringLiteral("MIRSEN"); },
         {"[大人: 2位, 小孩: 1位]"}, {R"(["01.牛肉麵", "1", "120"])", R"(["02.吹上燒", "1", "80"])"}, ""},
        {"times", [] { fdQM3::gCustApp = QStringLiteral("MBOLA"); }, {"點餐時間: 12:30", "出餐時間: 12:45"}, {}, " 客 數: "},
        {"add-on number", [] { param(QStringLiteral("PrintOrderAddNo"), QStringLiteral("Y")); }, {"(菜口單) 加點:A-7 +1"}, {}, ""},
        {"menu remark", [] { param(QStringLiteral("KPPrintMenuRemark"), QStringLiteral("Y")); }, {}, {R"(["紅燒@大碗", "1", "120"])"}, ""},
        {"menu remark before @",
         [] {
             param(QStringLiteral("KPPrintMenuRemark"), QStringLiteral("Y"));
             fdQM3::gCustApp = QStringLiteral("TALBEK");
         },
         {}, {R"(["紅燒", "1", "120"])"}, ""},
        {"joined tables",
         [] {
             basADODB::gCnn.execute(QStringLiteral("UPDATE ORDERH SET Remark = '桌數:3'"));
             basADODB::gCnn.execute(QStringLiteral("INSERT INTO ORDERH (OrderPID, AreaNo, TblNo, TblName, Remark) VALUES "
                                                   "('A-9', 1, 9, '9', '主:5'), ('A-8', 1, 8, '8', '主:5')"));
         },
         {"   .桌數:3/8/9."}, {}, ""},
        {"table key and closing remark",
         [] {
             param(QStringLiteral("KPAddTblName"), QStringLiteral("Y"));
             param(QStringLiteral("KListRemark"), QStringLiteral("請核對"));
         },
         {"", "A-7", "2024/05/13", "請核對"}, {}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        c.setUp();
        ASSERT_TRUE(printList());
        const QStringList printed = texts();
        int last = -1;
        for (const QString& t : c.texts) {
            const int at = printed.indexOf(t, last + 1);
            EXPECT_GT(at, last) << t.toStdString() << "\n" << printed.join(u'\n').toStdString();
            last = at;
        }
        for (const QString& row : c.rows)
            EXPECT_TRUE(tableRows(QStringLiteral("2120|^580|>880")).contains(row)) << row.toStdString();
        if (!c.absent.isEmpty()) {
            EXPECT_FALSE(sheet().contains(c.absent));
        }
        // The batch holds "吹上": the red stamp at the top right, after the buzzer.
        const QString all = sheet();
        EXPECT_GT(all.indexOf(QStringLiteral("box (2800,10)-(3600,1500)")), all.indexOf(QStringLiteral("\"control\"")));
        EXPECT_TRUE(all.contains(QStringLiteral("\"吹\"")) && all.contains(QStringLiteral("\"上\"")));
        // Back to the plain store.
        fdQM3::gCustApp.clear();
        fdQM3::gKPDelay.clear();
        basADODB::gCnn.execute(QStringLiteral("DELETE FROM xxPARAM"));
        basADODB::gCnn.execute(QStringLiteral("DELETE FROM ORDERH WHERE OrderPID IN ('A-8', 'A-9')"));
        basADODB::gCnn.execute(QStringLiteral("UPDATE ORDERH SET Remark = ''"));
    }
    // The total: the item amounts.
    param(QStringLiteral("PrintKListTotal"), QStringLiteral("Y"));
    ASSERT_TRUE(printList());
    EXPECT_EQ(tableRows(QStringLiteral(">1800|<1600;")), QStringList{R"(["合計:", "200"])"});

    // A short sheet is drawn out to the minimum length.
    param(QStringLiteral("KPListMinLen"), QStringLiteral("9000"));
    ASSERT_TRUE(printList());
    EXPECT_TRUE(sheet().contains(QStringLiteral("line (90,9000)-(3770,9000)")));
}

// The JX sheet: fixed sizes and never bold whatever the settings say, the
// English sheet when asked for, and the form left loaded.
TEST_P(PassListTest, JXSheet)
{
    items({{"牛肉麵", "", 120, 1, 120, "", ""}});
    param(QStringLiteral("KPListFontBold"), QStringLiteral("Y"));
    param(QStringLiteral("KPListFontSizeH"), QStringLiteral("20"));
    param(QStringLiteral("KListRemark"), QStringLiteral("謝謝"));
    ASSERT_TRUE(printBy(QStringLiteral("JX")));
    const QString all = sheet();
    EXPECT_TRUE(all.contains(QStringLiteral("\"Arial\" 17 c0 a6 end \"(菜口單) A-7\""))) << all.toStdString();
    EXPECT_TRUE(all.contains(QStringLiteral("\"Arial\" 10 c0 a6 end \" 客 數: 4\"")));
    EXPECT_TRUE(rowLine(QStringLiteral("牛肉麵")).contains(QStringLiteral("\"Arial\" 12 c0")));
    EXPECT_TRUE(all.contains(QStringLiteral("\"Arial\" 12 c0 a6 end \"謝謝\"")));
    EXPECT_FALSE(activityLog().contains(QStringLiteral("菜口單")));

    param(QStringLiteral("PrintKListENG"), QStringLiteral("Y"));
    frmTMSlip& f = form();
    ASSERT_TRUE(f.Print_KList_JX(kOrder, kTime, kPrinter));
    EXPECT_TRUE(texts().contains(QStringLiteral("Table: A-7")));
    EXPECT_EQ(f.settings.chkKListNoAmt, u"Y");  // loaded still
}

// The secondary list: one station type, its own title, document name and
// log line, a store rule at each group in every sort mode, no closing remark.
TEST_P(PassListTest, SecondaryPassList)
{
    items({{"牛肉麵", "", 120, 1, 120, "", "", "LV1"},
           {"炒飯", "", 90, 1, 90, "", "", "LV2"},
           {"可樂", "", 30, 1, 30, "", "", "LV2", "B1"},
           {"奶茶", "", 40, 1, 40, "", "", "LV2", "B'"}});
    param(QStringLiteral("KListRemark"), QStringLiteral("謝謝"));
    const QString q = QStringLiteral("2120|^580|>880");
    const struct {
        QString type, mode;
        QStringList rows;
        int storeRules;
    } cases[] = {
        {"K", "", {R"(["牛肉麵", "1", "120"])", R"(["炒飯", "1", "90"])"}, 2},
        {"K", "T", {R"(["牛肉麵", "1", "120"])", R"(["炒飯", "1", "90"])"}, 2},
        {"B", "", {R"(["可樂", "1", "30"])", R"(["奶茶", "1", "40"])"}, 1},
        {"B'", "Y", {R"(["奶茶", "1", "40"])"}, 1},
        {"", "S", {R"(["牛肉麵", "1", "120"])", R"(["可樂", "1", "30"])", R"(["奶茶", "1", "40"])", R"(["炒飯", "1", "90"])"}, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE((c.type + u'/' + c.mode).toStdString());
        param(QStringLiteral("KPSortByType"), c.mode);
        ASSERT_TRUE(form().Print_KList2(kOrder, kTime, kPrinter, c.type));
        EXPECT_EQ(tableRows(q), c.rows);
        EXPECT_EQ(sheet().count(QStringLiteral(")-(3000,")), c.storeRules);
        EXPECT_EQ(frmTMSlip::instance().vsp->record().docName,
                  QStringLiteral("[菜口單-%1][出單機_P1][桌次_A-7] 時間: 12:30:45").arg(c.type));
        EXPECT_TRUE(texts().contains(QStringLiteral("[菜口-%1] A-7").arg(c.type)));
        EXPECT_FALSE(texts().contains(QStringLiteral("謝謝")));
    }
    EXPECT_TRUE(activityLog().contains(QStringLiteral("WS01菜口KList2:A-7/12:30:45/P1")));
    EXPECT_FALSE(activityLog().contains(QStringLiteral("菜口單OK")));

    shownMessages.clear();
    EXPECT_FALSE(form().Print_KList2(kOrder, kTime, QStringLiteral("P9"), QStringLiteral("K")));
    EXPECT_EQ(shownMessages.value(0), u"沒有安裝副菜口印表機:P9");
    shownMessages.clear();
    EXPECT_FALSE(form().Print_KList2(kOrder, kTime, kPrinter, QStringLiteral("Z")));  // no such station
    EXPECT_TRUE(shownMessages.isEmpty());
    EXPECT_FALSE(activityLog().contains(QStringLiteral("沒有K部門點單")));
}

// One buzzer per sheet unless switched off; the English sheet leaves the
// form quantity-only until the form loads again, and Print_KList unloads it
// so a changed setting counts at the next call.
TEST_P(PassListTest, BellAndFormState)
{
    items({{"牛肉麵", "", 120, 1, 120, "", ""}});
    platform::Printers::configure(QStringLiteral("CPrinter"), path(QStringLiteral("c.txt")), QStringLiteral("record"));
    const struct {
        QString noBell, printer;
        int bells;
    } cases[] = {{"", kPrinter, 1}, {"Y", kPrinter, 0}, {"", "CPrinter", 0}};
    for (const auto& c : cases) {
        userValue(QStringLiteral("chkNoBell"), c.noBell);
        ASSERT_TRUE(form().Print_KList(kOrder, kTime, c.printer));
        EXPECT_EQ(sheet().count(QStringLiteral("\"control\"")), c.bells) << c.printer.toStdString();
        EXPECT_TRUE(frmTMSlip::instance().NoBell);
    }
    userValue(QStringLiteral("chkNoBell"), QString());

    frmTMSlip& f = form();
    ASSERT_EQ(f.settings.chkKListNoAmt, u"N");
    ASSERT_TRUE(f.Print_KListENG(kOrder, kTime, kPrinter));
    EXPECT_EQ(f.settings.chkKListNoAmt, u"Y");  // still loaded, quantity-only
    param(QStringLiteral("KListRemark"), QStringLiteral("謝謝"));
    // Loaded: the standard sheet runs with the loaded state, then unloads.
    ASSERT_TRUE(f.Print_KList(kOrder, kTime, kPrinter));
    EXPECT_FALSE(sheet().contains(QStringLiteral("謝謝")));
    EXPECT_FALSE(sheet().contains(QStringLiteral("金額")));
    // Unloaded: the next call reads the settings afresh.
    ASSERT_TRUE(f.Print_KList(kOrder, kTime, kPrinter));
    EXPECT_TRUE(texts().contains(QStringLiteral("謝謝")));
    EXPECT_TRUE(sheet().contains(QStringLiteral("金額")));
    EXPECT_EQ(f.settings.chkKListNoAmt, u"N");
}

// The pass list unloads the form; the next job of the form, a dish slip
// here, loads it again and so runs with the settings as they are now. While
// the form stays loaded, a slip keeps the settings it was loaded with.
TEST_P(PassListTest, ASlipAfterThePassListReadsTheSettingsAfresh)
{
    items({{"牛肉麵", "", 120, 1, 120, "", ""}});
    auto printSlip = [] {
        frmTMSlip& f = frmTMSlip::instance();
        platform::AdoRecordset rows = basADODB::gCnn.execute(
            QStringLiteral("SELECT * FROM ORDERI WHERE OrderPID = ? ORDER BY ListNo"), {kOrder});
        f.vsp->setDevice(kPrinter);
        return f.PrintKPortShortSize(rows, QStringLiteral("0001"), 0, 4, QStringLiteral("熱炒"));
    };
    const QString tableFooter = QStringLiteral("\"   桌: ");  // the slip's table line under the footer

    form();
    param(QStringLiteral("KPAddTblName"), QStringLiteral("Y"));
    ASSERT_TRUE(printSlip());
    EXPECT_FALSE(sheet().contains(tableFooter)) << sheet().toStdString();

    ASSERT_TRUE(frmTMSlip::instance().Print_KList(kOrder, kTime, kPrinter));
    ASSERT_TRUE(printSlip());
    EXPECT_TRUE(sheet().contains(tableFooter)) << sheet().toStdString();
    EXPECT_EQ(frmTMSlip::instance().settings.KPAddTblName, u"Y");
}

// A failing statement or printer after the sheet started: False, the error
// log names the step, and no half sheet reaches the printer or stays open.
TEST_P(PassListTest, FailuresDropTheStartedSheet)
{
    items({{"牛肉麵", "", 120, 1, 120, "", ""}});
    param(QStringLiteral("KPPrintMenuRemark"), QStringLiteral("Y"));
    basADODB::gCnn.execute(QStringLiteral("DROP TABLE MENUITEM"));
    EXPECT_FALSE(printList());
    EXPECT_TRUE(errorLog().contains(QStringLiteral("Print_KList24./WS01"))) << errorLog().toStdString();
    EXPECT_FALSE(frmTMSlip::instance().vsp->IsDocOpen());
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("p1.txt"))));

    // The 2018 sheet looks up no menu remark.
    fdQM3::gCustApp = QStringLiteral("KORVA");
    EXPECT_TRUE(printList());

    // A printer that cannot take the sheet: each layout names itself, the
    // 2018 and English ones in a box too.
    basADODB::gCnn.execute(QStringLiteral("DELETE FROM xxPARAM WHERE ParamID = 'KPPrintMenuRemark'"));
    QDir().mkpath(path(QStringLiteral("folder")));
    platform::Printers::configure(kPrinter, path(QStringLiteral("folder")), QStringLiteral("record"));
    const struct {
        QString custApp, entry, errorEntry;
        bool box;
    } cases[] = {
        {"", "KList", "Print_KList33./WS01", false},
        {"KORVA", "KList", "Print_KList_201833.", true},
        {"", "ENG", "frmTMSlip_Print_KListENG", true},
        {"", "JX", "Print_KList_JX", true},
        {"", "KList2", "Print_KList2", true},
    };
    for (const auto& c : cases) {
        fdQM3::gCustApp = c.custApp;
        shownMessages.clear();
        EXPECT_FALSE(printBy(c.entry)) << c.errorEntry.toStdString();
        EXPECT_TRUE(errorLog().contains(c.errorEntry)) << c.errorEntry.toStdString();
        EXPECT_EQ(shownMessages.join(u'|').contains(c.errorEntry), c.box) << c.errorEntry.toStdString();
        EXPECT_FALSE(frmTMSlip::instance().vsp->IsDocOpen());
    }
    EXPECT_FALSE(activityLog().contains(QStringLiteral("菜口單OK:")));
}

// Values go in bound: a quote in the order key is part of the key, and an
// order without an area prints without an area colour.
TEST_P(PassListTest, BoundValuesAndEmptyArea)
{
    const QString key = QStringLiteral("O'Neil");
    basADODB::gCnn.execute(QStringLiteral("INSERT INTO ORDERH (OrderPID, TblName, CustTotal, Remark) VALUES (?, '9', 2, '')"), {key});
    items({{"牛肉麵", "", 120, 1, 120, "", ""}}, key);
    EXPECT_TRUE(form().Print_KList(key, kTime, kPrinter));
    EXPECT_EQ(tableRows(QStringLiteral("2120|^580|>880")), QStringList{R"(["牛肉麵", "1", "120"])"});
    EXPECT_TRUE(errorLog().isEmpty()) << errorLog().toStdString();
}

// Each layout once as PDF (in SCREENSHOT_DIR when set).
TEST_P(PassListTest, SheetsAsPdf)
{
    if (GetParam() != Engine::SQLite)
        GTEST_SKIP() << "one engine is enough for the pictures";
    items({{"牛肉麵", "", 120, 2, 240, "", "少辣"}, {"加蛋", "A1", 10, 2, 20, "", ""}, {"套餐", "S1", 300, 1, 300, "", ""},
           {"湯", "S2", 0, 1, 0, "", ""}, {"炒飯", "", 90, 1, 0, "大", ""}, {"退菜", "", 50, -1, -50, "", ""}});
    const QString folder = qEnvironmentVariable("SCREENSHOT_DIR", path(QStringLiteral("pdf")));
    QDir().mkpath(folder);
    const struct {
        QString name, custApp, english;
    } cases[] = {{"passlist.pdf", "", "N"},
                 {"passlist-2018.pdf", "KORVA", "N"},
                 {"passlist-english.pdf", "", "Y"},
                 {"passlist-jx.pdf", "JX", "N"},
                 {"passlist-secondary.pdf", "KList2", "N"}};
    for (const auto& c : cases) {
        const QString pdf = QDir(folder).filePath(c.name);
        QFile::remove(pdf);
        platform::Printers::configure(QStringLiteral("PDF"), pdf, QStringLiteral("pdf"));
        platform::Printers::setTestPrinters({kPrinter, QStringLiteral("PDF")});
        fdQM3::gCustApp = c.custApp;
        param(QStringLiteral("PrintKListENG"), c.english);
        frmTMSlip& f = form();
        const QString pdfPrinter = QStringLiteral("PDF");
        ASSERT_TRUE(c.custApp == u"JX"       ? f.Print_KList_JX(kOrder, kTime, pdfPrinter)
                    : c.custApp == u"KList2" ? f.Print_KList2(kOrder, kTime, pdfPrinter, QStringLiteral("K"))
                                             : f.Print_KList(kOrder, kTime, pdfPrinter));
        QFile file(pdf);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << pdf.toStdString();
        EXPECT_TRUE(file.read(5).startsWith("%PDF"));
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, PassListTest, ::testing::Values(Engine::SQLite, Engine::PostgreSQL), engineName);

}  // namespace
}  // namespace testsupport
