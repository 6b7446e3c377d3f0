// Every stamp the back office writes is the program's clock, on both
// engines: with the clock fixed years away from the server's, each writer's
// FileDate or UpdDate reads back as the program's moment, and a bill's void
// stamps its bill, heads and lines with one moment.
#include <Cp950.h>
#include <Databases.h>

#include <fdMENUITEM.h>
#include <fdOCHECK.h>
#include <fdQM3.h>
#include <fdQM3_money.h>
#include <fdVIPPointI.h>

#include <Clock.h>
#include <basADODB.h>
#include <basBase.h>

#include <functional>

namespace testsupport {
namespace {

// Serves as both the clock the writers run under and the value each stamp must equal. It lies
// years away from a real server's date, so a stamp taken from the database engine's own clock
// cannot match it.
const QDateTime kProgramMoment(QDate(2031, 7, 14), QTime(9, 8, 7));

class BackOfficeStampsTest : public StoreDatabaseTest {
protected:
    void SetUp() override
    {
        StoreDatabaseTest::SetUp();
        // A skip or a fatal failure inside the base SetUp only returns from that function, so
        // control still arrives here. Without this check the seeding below would run on a
        // connection that may not be open.
        if (IsSkipped() || HasFatalFailure())
            return;
        fdQM3::gStoreID = QStringLiteral("S01");
        fdQM3::gVIPPointRate = 100;
        fdQM3::gCustApp = QStringLiteral("TULO");  // prices change by item code
        // Gives each writer the rows it needs: B1 with one head and two lines for the void, M1 for
        // the points, and existing 'Kept', 'OPDATE' and '01' rows so that those calls change a row
        // instead of adding one. No statement names FileDate or UpdDate, so a stamp found later
        // was not seeded here.
        for (const char* sql : {
                 "INSERT INTO OCHECK (CheckNo, OrderAmt, Service, Discount, Tax, CheckAmt, CustTotal, CashAmt, "
                 "PayAmt1, PayAmt2, PayAmt3, PayAmt4, DeductAmt, MiscAmt, PrePayAmt, DelMark, StoreID, Remark) "
                 "VALUES ('B1', 300, 0, 0, 0, 300, 1, 300, 0, 0, 0, 0, 0, 0, 0, '', 'S01', '')",
                 "INSERT INTO ORDERH (OPDate, CheckNo, OrderPID, OrderAmt, CustTotal, Remark) "
                 "VALUES ('2024-03-05', 'B1', 'P1', 300, 1, '')",
                 "INSERT INTO ORDERI (RefCheckNo, ItemName, Qty, Amt, Remark) VALUES ('B1', '牛排', 1, 200, ''), "
                 "('B1', '湯', 1, 100, '')",
                 "INSERT INTO CUST (CustNo, TPoint, TotalAmt) VALUES ('M1', 0, 0)",
                 "INSERT INTO xxPARAM (ParamID, ParamValue) VALUES ('Kept', 'old'), ('OPDATE', '2024/03/05')",
                 "INSERT INTO xxCODE (CodeType, Code, Dscp) VALUES ('PayType', '01', 'old')",
                 "INSERT INTO MENUTYPE (TypeNo, TypeName) VALUES (5, '麵')",
                 "INSERT INTO MENUITEM (TypeNo, ItemNo, ItemName, ItemCode, Price1) VALUES (5, 3, '牛肉麵', 'B01', 1)",
             })
            basADODB::gCnn.execute(QString::fromUtf8(sql));
        // Comes after the seeding and before the test body, so all the writers in the cases run
        // under the fixed clock.
        platform::Clock::setFixed(kProgramMoment);
    }
    void TearDown() override
    {
        // These globals outlive the fixture; left set, they would carry this customer code and
        // store into the next test of the same process.
        fdQM3::gCustApp.clear();
        fdQM3::gStoreID.clear();
        StoreDatabaseTest::TearDown();
    }
    // Writes a price file of one header and one item, in code page 950 with CRLF line ends, and
    // returns its path. The item's code B01 matches the seeded row, while its price of 150 differs
    // from the stored 1, so the import has something to change.
    QString priceFile()
    {
        writeBytes(QStringLiteral("pc.txt"),
                   platform::Cp950::encode(QStringLiteral("TypeNo,ItemNo,ItemName,ItemType,Price1,Price2,Price3,KPtype,"
                                                          "OpenCode,ItemCode,Remark,CtrlFlag,AvailTime\r\n"
                                                          "5,3,'牛肉麵(大)','',150,0,0,'','','B01','','',''\r\n")));
        return path(QStringLiteral("pc.txt"));
    }
};

TEST_P(BackOfficeStampsTest, EveryStampIsTheProgramsClock)
{
    // Shared by the first two cases: the insert creates A9 and the update then needs that same row
    // to exist.
    fdOCHECK::OCheckRec bill;
    bill.CheckNo = QStringLiteral("A9");
    QString message;
    struct Case {
        const char* what;
        std::function<bool()> write;
        const char* stamped;  // every row it gives holds a stamp
    };
    // The order matters, because all cases work on one database: the update follows its insert,
    // and the restore needs the bill that the void has just voided. The void's query uses UNION
    // ALL so that its four rows (one bill, one head, two lines) stay separate; a plain UNION would
    // merge equal stamps.
    const Case cases[] = {
        {"record writer insert", [&] { return fdOCHECK::ADD_OCHECK(bill, basADODB::gCnn); },
         "SELECT FileDate FROM OCHECK WHERE CheckNo = 'A9'"},
        {"record writer update", [&] { return fdOCHECK::UPD_OCHECK(bill, basADODB::gCnn); },
         "SELECT UpdDate FROM OCHECK WHERE CheckNo = 'A9'"},
        {"bill void", [] { return fdQM3::CheckVoid(QStringLiteral("B1")); },
         "SELECT UpdDate FROM OCHECK WHERE CheckNo = 'B1' UNION ALL SELECT UpdDate FROM ORDERH WHERE CheckNo = 'B1' "
         "UNION ALL SELECT UpdDate FROM ORDERI WHERE RefCheckNo = 'B1'"},
        {"bill restore",
         [] {
             // The void has already stamped this row with the same fixed moment. Clearing it first
             // means that only the restore's own write can satisfy the check.
             basADODB::gCnn.execute(QStringLiteral("UPDATE OCHECK SET UpdDate = NULL"));
             return fdQM3::CheckUnVoid(QStringLiteral("B1"));
         },
         "SELECT UpdDate FROM OCHECK WHERE CheckNo = 'B1'"},
        {"member points", [] { return fdVIPPointI::ProcVIPPoint(QStringLiteral("A1"), 250, QStringLiteral("M1"), 1); },
         "SELECT UpdDate FROM CUST WHERE CustNo = 'M1'"},
        {"member added", [] { return fdQM3::CheckAddCust(QStringLiteral("M2"), QStringLiteral("新客"), true); },
         "SELECT FileDate FROM CUST WHERE CustNo = 'M2'"},
        {"price by item code", [&] { return fdMENUITEM::ProcPCfile(priceFile(), &message); },
         "SELECT UpdDate FROM MENUITEM WHERE ItemCode = 'B01'"},
        {"parameter added", [] { return fdQM3::SetXXParam(QStringLiteral("New"), 1, QString()); },
         "SELECT FileDate FROM xxPARAM WHERE ParamID = 'New'"},
        {"parameter changed", [] { return fdQM3::SetXXParam(QStringLiteral("Kept"), 2, QString()); },
         "SELECT UpdDate FROM xxPARAM WHERE ParamID = 'Kept'"},
        {"code added",
         [] { return fdQM3::SetXXCode(QStringLiteral("PayType"), QStringLiteral("02"), QStringLiteral("新"),
                                      QStringLiteral("ADD")); },
         "SELECT FileDate FROM xxCODE WHERE Code = '02'"},
        {"code changed",
         [] { return fdQM3::SetXXCode(QStringLiteral("PayType"), QStringLiteral("01"), QStringLiteral("改"), QString()); },
         "SELECT UpdDate FROM xxCODE WHERE Code = '01'"},
        {"business date", [&] { return fdQM3::AutoUpdOPDate(QStringLiteral("2031/07/14"), QStringLiteral("2031/07/14"), message); },
         "SELECT UpdDate FROM xxPARAM WHERE ParamID = 'OPDATE'"},
    };
    for (const Case& c : cases) {
        // A writer that fails ends the test, since later cases may build on its rows; a wrong
        // stamp is only recorded, and the remaining writers are still checked.
        ASSERT_TRUE(c.write()) << c.what << " " << message.toStdString();
        EXPECT_TRUE(stampedAt(basADODB::gCnn, QString::fromUtf8(c.stamped), kProgramMoment)) << c.what;
    }
    EXPECT_TRUE(shownMessages.isEmpty()) << shownMessages.join(u'\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Engines, BackOfficeStampsTest, ::testing::Values(Engine::SQLite, Engine::PostgreSQL), engineName);

}  // namespace
}  // namespace testsupport
