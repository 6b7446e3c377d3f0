// The back office's small helpers on both engines: parameters and codes,
// lookups, time texts, the split-field repair, the automatic business date,
// the kitchen printing's order helpers and member points.
#include <Databases.h>

#include <fdQM3.h>
#include <fdVIPPointI.h>

#include <AdoRecordset.h>
#include <VbRuntime.h>
#include <basADODB.h>
#include <basBase.h>

namespace testsupport {
namespace {

// Each test written with TEST_P runs once per engine, so a statement or an expected value added
// here must hold on both SQLite and PostgreSQL. The helpers read back through the program's own
// connection, gCnn, the one the tests also write through.
class BackOfficeHelpersTest : public StoreDatabaseTest {
protected:
    QString value(const QString& sql, const QVariantList& values = {})
    {
        platform::AdoRecordset rs = basADODB::gCnn.execute(sql, values);
        return rs.eof() ? QStringLiteral("<none>") : vb::CStr(rs.value(0));
    }
    // A table name cannot be bound as a parameter, so it is joined into the statement; pass
    // literals only.
    long count(const QString& table)
    {
        return long(vb::Val(value(QStringLiteral("SELECT count(*) FROM ") + table)));
    }
};

TEST_P(BackOfficeHelpersTest, ParametersAndCodes)
{
    // The first call inserts the key and the second must update that same row, hence the count of
    // 1 below. The apostrophe in the remark would end the SQL text early if it reached the
    // statement unescaped.
    EXPECT_TRUE(fdQM3::SetXXParam(QStringLiteral("NewKey"), QStringLiteral(" v1 "), QStringLiteral("it's")));
    EXPECT_TRUE(fdQM3::SetXXParam(QStringLiteral("NewKey"), QStringLiteral("v2"), QStringLiteral("r2")));
    EXPECT_EQ(count(QStringLiteral("xxPARAM")), 1);
    EXPECT_EQ(value(QStringLiteral("SELECT ParamValue FROM xxPARAM WHERE ParamID = 'NewKey'")), QStringLiteral("v2"));
    EXPECT_EQ(value(QStringLiteral("SELECT Remark FROM xxPARAM WHERE ParamID = 'NewKey'")), QStringLiteral("r2"));

    // "ADD" in the last argument is a command and not a remark, so the new row's Remark stays
    // empty. Other texts, such as "main" and "card" below, are stored as the remark, whether the
    // row is new or already there.
    EXPECT_TRUE(fdQM3::SetXXCode(QStringLiteral("PayType"), QStringLiteral("1"), QStringLiteral("現金"), QStringLiteral("ADD")));
    EXPECT_EQ(value(QStringLiteral("SELECT Remark FROM xxCODE WHERE Code = '1'")), QString());
    EXPECT_TRUE(fdQM3::SetXXCode(QStringLiteral("PayType"), QStringLiteral("1"), QStringLiteral("現金付款"), QStringLiteral("main")));
    EXPECT_TRUE(fdQM3::SetXXCode(QStringLiteral("PayType"), QStringLiteral("2"), QStringLiteral("信用卡"), QStringLiteral("card")));
    EXPECT_EQ(count(QStringLiteral("xxCODE")), 2);
    EXPECT_EQ(value(QStringLiteral("SELECT Dscp FROM xxCODE WHERE Code = '1'")), QStringLiteral("現金付款"));
    EXPECT_EQ(value(QStringLiteral("SELECT Remark FROM xxCODE WHERE Code = '2'")), QStringLiteral("card"));
    // "XXX" deletes the code. Deleting code 9, which was never added, still returns true; deleting
    // code 2 leaves one of the two rows.
    EXPECT_TRUE(fdQM3::SetXXCode(QStringLiteral("PayType"), QStringLiteral("9"), QStringLiteral("無"), QStringLiteral("XXX")));
    EXPECT_TRUE(fdQM3::SetXXCode(QStringLiteral("PayType"), QStringLiteral("2"), QStringLiteral("信用卡"), QStringLiteral("XXX")));
    EXPECT_EQ(count(QStringLiteral("xxCODE")), 1);

    // The outputs start as "x" so that one the call leaves alone shows up. p2 has to come back
    // empty because code 2 of PayType was deleted above.
    QString p1 = QStringLiteral("x"), p2 = QStringLiteral("x"), p3 = QStringLiteral("x"), p4 = QStringLiteral("x");
    fdQM3::SetXXCode(QStringLiteral("PayType"), QStringLiteral("3"), QStringLiteral("禮券"), QStringLiteral("ADD"));
    fdQM3::SetXXCode(QStringLiteral("PayType"), QStringLiteral("4"), QStringLiteral("悠遊卡"), QStringLiteral("ADD"));
    // The same code under another type: if the lookup ignored the type, this text would land in
    // p2.
    fdQM3::SetXXCode(QStringLiteral("Other"), QStringLiteral("2"), QStringLiteral("別的"), QStringLiteral("ADD"));
    EXPECT_TRUE(fdQM3::getMainPayType(p1, p2, p3, &p4));
    EXPECT_EQ(QStringList({p1, p2, p3, p4}), QStringList({QStringLiteral("現金付款"), QString(), QStringLiteral("禮券"), QStringLiteral("悠遊卡")}));
    // The fourth output is optional, and leaving it out must not make the call fail.
    EXPECT_TRUE(fdQM3::getMainPayType(p1, p2, p3));
}

TEST_P(BackOfficeHelpersTest, MenuAndShiftLookups)
{
    basADODB::gCnn.execute(QStringLiteral("INSERT INTO MENUTYPE (TypeNo, TypeName, Price1Cap, Price2Cap, Price3Cap) "
                                          "VALUES (12, '麵食', '大', '中', '小')"));
    basADODB::gCnn.execute(QStringLiteral("INSERT INTO SHIFT (ShiftID, ShiftName) VALUES ('1', '早班')"));
    EXPECT_EQ(fdQM3::getMenuTypeName(QStringLiteral("12")), QStringLiteral("麵食"));
    EXPECT_EQ(fdQM3::getMenuTypeName(QStringLiteral("13")), QString());
    // The second argument picks the caption column, so "2" reads Price2Cap. A number without a
    // caption ("4") and a type without a row (99) both give an empty text.
    EXPECT_EQ(fdQM3::getPriceCap(12, QStringLiteral("2")), QStringLiteral("中"));
    EXPECT_EQ(fdQM3::getPriceCap(12, QStringLiteral("4")), QString());
    EXPECT_EQ(fdQM3::getPriceCap(99, QStringLiteral("1")), QString());
    // A failed lookup must leave the caller's variable as it was, so a default set beforehand
    // survives.
    QString name = QStringLiteral("kept");
    EXPECT_FALSE(fdQM3::getShiftName(QStringLiteral("2"), name));
    EXPECT_EQ(name, QStringLiteral("kept"));
    // The blanks around the id are trimmed before the search; untrimmed, " 1 " would not equal the
    // stored '1'.
    EXPECT_TRUE(fdQM3::getShiftName(QStringLiteral(" 1 "), name));
    EXPECT_EQ(name, QStringLiteral("早班"));

    // The table is found although the letter case differs from the one used in the statements
    // above.
    EXPECT_TRUE(fdQM3::DBTableExists(basADODB::gCnn, QStringLiteral("menutype")));
    EXPECT_FALSE(fdQM3::DBTableExists(basADODB::gCnn, QStringLiteral("NoSuchTable")));
    EXPECT_FALSE(fdQM3::DBTableExists(basADODB::gCnn, QStringLiteral("MENUTYPE; DROP TABLE MENUTYPE")));
    // A connection that was never opened answers false like a missing table, and none of the
    // lookups in this test may put up a message box.
    platform::AdoConnection nothing;
    EXPECT_FALSE(fdQM3::DBTableExists(nothing, QStringLiteral("MENUTYPE")));
    EXPECT_TRUE(shownMessages.isEmpty());
}

TEST_P(BackOfficeHelpersTest, AutomaticBusinessDate)
{
    QString message;
    ASSERT_TRUE(basADODB::SetParamValue(QStringLiteral("OPDATE"), QStringLiteral("2024/03/04")));
    // An order without an OPDate counts as unsettled, and one such row is enough to block the
    // change of date.
    basADODB::gCnn.execute(QStringLiteral("INSERT INTO ORDERH (OrderPID) VALUES ('T1-001')"));  // still open
    EXPECT_FALSE(fdQM3::AutoUpdOPDate(QStringLiteral("2024/03/05"), QStringLiteral("2024/03/05"), message));
    EXPECT_EQ(message, QStringLiteral("營業日有問題, 還有資料未結算, 無法自動更新營業日期"));

    // With the order settled on 5 March the first check passes, and the second now refuses because
    // the date asked for already has business data.
    basADODB::gCnn.execute(QStringLiteral("UPDATE ORDERH SET OPDate = ?"), {QDate(2024, 3, 5)});
    EXPECT_FALSE(fdQM3::AutoUpdOPDate(QStringLiteral("2024/03/05"), QStringLiteral("2024/03/05"), message));
    EXPECT_EQ(message, QStringLiteral("電腦營業日期有營業資料, 無法自動更新營業日期"));

    // The user's id ends up as the Remark of the OPDATE parameter, which records who moved the
    // date.
    basBase::gUserID = QStringLiteral("boss");
    // On success the message is not touched, so callers must go by the return value and not by an
    // empty message.
    message = QStringLiteral("unchanged");
    EXPECT_TRUE(fdQM3::AutoUpdOPDate(QStringLiteral("2024/03/06"), QStringLiteral("2024/03/06"), message));
    EXPECT_EQ(message, QStringLiteral("unchanged"));
    EXPECT_EQ(value(QStringLiteral("SELECT ParamValue FROM xxPARAM WHERE ParamID = 'OPDATE'")), QStringLiteral("2024/03/06"));
    EXPECT_EQ(value(QStringLiteral("SELECT Remark FROM xxPARAM WHERE ParamID = 'OPDATE'")), QStringLiteral("boss"));

    // A lower-case "y" switches the automatic change off too. No order is dated 7 March, so only
    // this parameter can refuse here.
    ASSERT_TRUE(basADODB::SetParamValue(QStringLiteral("NoUpdOPDate"), QStringLiteral("y")));
    EXPECT_FALSE(fdQM3::AutoUpdOPDate(QStringLiteral("2024/03/07"), QStringLiteral("2024/03/07"), message));
    EXPECT_EQ(message, QStringLiteral("參數NoUpdOPDate設Y, 不調整營業日:2024/03/07"));
}

TEST_P(BackOfficeHelpersTest, OrderAdditionsOfTheKitchenTickets)
{
    // Order, time and business date; a null date means the order is still open.
    const char* rows[][3] = {
        {"T5-001", "12:10:00", nullptr}, {"T5-001", "12:00:05", nullptr}, {"T5-001", "12:10:00", nullptr},
        {"T5-001", "12:30:41", nullptr}, {"T5-001", "11:00:00", "2024-03-05"}, {"T6-001", "11:30:00", nullptr},
    };
    // An empty QVariant is bound as NULL, which is what marks the row as open.
    for (const auto& r : rows)
        basADODB::gCnn.execute(QStringLiteral("INSERT INTO ORDERI (OrderPID, OrderTime, OPDate) VALUES (?, ?, ?)"),
                               {QString::fromLatin1(r[0]), QString::fromLatin1(r[1]),
                                r[2] ? QVariant(QDate::fromString(QString::fromLatin1(r[2]), Qt::ISODate)) : QVariant()});
    // The number is the position among the distinct open times of the order, with the first left
    // blank: 12:00:05 gives "", 12:10:00 gives "1" although it has two rows, and 12:30:41 gives
    // "2". Were the settled 11:00:00 row counted, each of these would move up by one. A time that
    // is not among the open ones also gives "".
    const char* cases[][2] = {{"12:00:05", ""}, {"12:10:00", "1"}, {"12:30:41", "2"}, {"11:00:00", ""}, {"11:30:00", ""}};
    for (const auto& c : cases)
        EXPECT_EQ(fdQM3::getOrderAddNo(QStringLiteral("T5-001"), QString::fromLatin1(c[0])), QString::fromLatin1(c[1]))
            << c[0];

    // OPDate and Remark are left unset on purpose, to see how the insert stores missing values.
    fdQM3::KPDelayLogRec held;
    held.DoTime = QStringLiteral("240305_1240");
    held.OrderPID = QStringLiteral("T5-001");
    held.OrderTime = QStringLiteral("12:30:41");
    held.KPortType = QStringLiteral("EPSONTM");
    ASSERT_TRUE(fdQM3::ADD_KPDelayLog(held, basADODB::gCnn));
    // The test never sets RNo, so the row is looked up by the number the record holds after the
    // call.
    platform::AdoRecordset rs = basADODB::gCnn.execute(QStringLiteral("SELECT * FROM KPDelayLog WHERE RNo = ?"), {held.RNo});
    ASSERT_FALSE(rs.eof());
    EXPECT_TRUE(vb::IsNull(rs.value(QStringLiteral("OPDate"))) || vb::IsEmpty(rs.value(QStringLiteral("OPDate"))));
    EXPECT_EQ(vb::CStr(rs.value(QStringLiteral("Remark"))), QString());
    // A missing remark is stored as empty text and not as NULL, unlike the missing date.
    EXPECT_FALSE(vb::IsNull(rs.value(QStringLiteral("Remark"))));
    EXPECT_EQ(vb::CStr(rs.value(QStringLiteral("DoTime"))), QStringLiteral("240305_1240"));
    EXPECT_TRUE(rs.value(QStringLiteral("FileDate")).toDateTime().isValid());

    // A refused insert: the statement to the activity log, then the box.
    basADODB::gCnn.execute(QStringLiteral("DROP TABLE KPDelayLog"));
    EXPECT_FALSE(fdQM3::ADD_KPDelayLog(held, basADODB::gCnn));
    EXPECT_TRUE(readText(QStringLiteral("ZAN.LOG")).contains(QStringLiteral("INSERT INTO KPDelayLog")));
    EXPECT_TRUE(readText(QStringLiteral("ZAN.ERR")).contains(QStringLiteral("ADD_KPDelayLog")));
    EXPECT_EQ(shownMessages.size(), 1);
}

TEST_P(BackOfficeHelpersTest, MemberPoints)
{
    basADODB::gCnn.execute(QStringLiteral("INSERT INTO CUST (CustNo, TPoint, TotalAmt) VALUES ('M1', 10, 1000)"));
    // Both lambdas query again on each call and compare as numbers, so the engines may format the
    // columns differently.
    auto points = [&] { return value(QStringLiteral("SELECT TPoint FROM CUST WHERE CustNo = 'M1'")).toDouble(); };
    auto spent = [&] { return value(QStringLiteral("SELECT TotalAmt FROM CUST WHERE CustNo = 'M1'")).toDouble(); };

    fdQM3::gVIPPointRate = 100;
    // Checks that refuse without a statement or a message.
    EXPECT_FALSE(fdVIPPointI::ProcVIPPoint(QStringLiteral(" "), 250, QStringLiteral("M1"), 1));
    EXPECT_FALSE(fdVIPPointI::ProcVIPPoint(QStringLiteral("A1"), 0, QStringLiteral("M1"), 1));
    EXPECT_FALSE(fdVIPPointI::ProcVIPPoint(QStringLiteral("A1"), 250, QStringLiteral(" "), 1));
    EXPECT_FALSE(fdVIPPointI::ProcVIPPoint(QStringLiteral("A1"), 250, QStringLiteral("M1"), 0));
    EXPECT_EQ(points(), 10);

    // At 100 per point, 250 earns 2.5, rounded down to 2: 10 becomes 12. The full amount goes to
    // TotalAmt, and the member number is trimmed.
    EXPECT_TRUE(fdVIPPointI::ProcVIPPoint(QStringLiteral("A1"), 250, QStringLiteral(" M1 "), 1));
    EXPECT_EQ(points(), 12);
    EXPECT_EQ(spent(), 1250);
    // An amount too small for a point still adds to the total: 1250 + 99 = 1349.
    EXPECT_TRUE(fdVIPPointI::ProcVIPPoint(QStringLiteral("A1"), 99, QStringLiteral("M1"), 1));
    EXPECT_EQ(points(), 12);
    EXPECT_EQ(spent(), 1349);
    // Rounding goes down, not towards zero: -250 / 100 = -2.5 becomes -3, so 12 drops to 9. Plain
    // truncation would give 10.
    EXPECT_TRUE(fdVIPPointI::ProcVIPPoint(QStringLiteral("A1"), -250, QStringLiteral("M1"), 1));
    EXPECT_EQ(points(), 9);
    EXPECT_NE(value(QStringLiteral("SELECT UpdDate FROM CUST")), QString());
    // A member who does not exist is no error: the call returns true and shows nothing.
    EXPECT_TRUE(fdVIPPointI::ProcVIPPoint(QStringLiteral("A1"), 250, QStringLiteral("NOBODY"), 1));
    EXPECT_TRUE(shownMessages.isEmpty());

    // No points can be worked out with a rate of 0. Unlike the quiet refusals at the start, this
    // one is logged and shows one box, and the points stay at 9.
    fdQM3::gVIPPointRate = 0;
    EXPECT_FALSE(fdVIPPointI::ProcVIPPoint(QStringLiteral("A1"), 250, QStringLiteral("M1"), 1));
    EXPECT_EQ(points(), 9);
    EXPECT_EQ(shownMessages.size(), 1);
    EXPECT_TRUE(readText(QStringLiteral("ZAN.ERR")).contains(QStringLiteral("fdVCardLog_ProcVIPPoint")));
}

INSTANTIATE_TEST_SUITE_P(Engines, BackOfficeHelpersTest, ::testing::Values(Engine::SQLite, Engine::PostgreSQL), engineName);

// The helpers that need no database.
TEST(BackOfficeTexts, TimeTexts)
{
    struct Case {
        const char* text;
        int length;
        bool valid;
    };
    // Both the text and the length passed with it count: "09:30" given as 4 is refused, and so is
    // a length of 6. Hours stop at 23 and minutes and seconds at 59. Letters pass ("ab:cd"), so a
    // true result does not prove that the text holds digits.
    const Case cases[] = {
        {"24:00", 5, false}, {"0930", 4, true},     {"09:30", 4, false}, {"12:30:75", 8, false},
        {"ab:cd", 5, true},  {"23:59:59", 8, true}, {"12:60", 5, false}, {"123456", 6, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fdQM3::ChkTimeFmt(QString::fromLatin1(c.text), c.length), c.valid) << c.text << " " << c.length;
}

TEST(BackOfficeTexts, SplitQuotedFieldsAreJoinedAgain)
{
    // The split yields 'a and b' and 1. Joining the first two moves the 1 down, but the list keeps
    // its three entries, so the last value appears twice.
    QStringList fields = QString::fromLatin1("'a,b',1").split(u',');
    EXPECT_TRUE(fdQM3::ValidateArray(fields));
    EXPECT_EQ(fields, (QStringList{QStringLiteral("'a,b'"), QStringLiteral("1"), QStringLiteral("1")}));
    fields = QString::fromLatin1("x,'p,q,r',y").split(u',');
    fdQM3::ValidateArray(fields);
    // Only the first three entries are compared, since those behind them are left over from the
    // joining.
    EXPECT_EQ(fields.mid(0, 3), (QStringList{QStringLiteral("x"), QStringLiteral("'p,q,r'"), QStringLiteral("y")}));
    EXPECT_TRUE(fdQM3::FieldCheck(1, 2));
}

TEST(BackOfficeTexts, PathEnvironment)
{
    // PATH belongs to the whole process, so it is put back at the end. Keep to EXPECT in between:
    // a failing ASSERT would return before the restore.
    const QByteArray saved = qgetenv("PATH");
    // 8 characters, the colon and 4 more make the 13 expected below.
    qputenv("PATH", "/usr/bin:/bin");
    EXPECT_TRUE(fdQM3::PathEnvText().endsWith(QStringLiteral(" and length = 13"))) << fdQM3::PathEnvText().toStdString();
    EXPECT_TRUE(fdQM3::PathEnvText().startsWith(QStringLiteral("PATH entry = ")));
    qunsetenv("PATH");
    EXPECT_EQ(fdQM3::PathEnvText(), QStringLiteral("No PATH environment variable exists."));
    qputenv("PATH", saved);
}

}  // namespace
}  // namespace testsupport
