// The ORDERH and ORDERI writers on both engines: how each kind of value is
// stored, the new RNo read back, the update's FileDate and UpdDate, and the
// error report of a failed insert.
#include <Databases.h>
#include <fdORDERH.h>
#include <fdORDERI.h>

#include <AdoRecordset.h>
#include <VbRuntime.h>
#include <basADODB.h>

namespace testsupport {
namespace {

// Each test fills an ORDERH or ORDERI record, passes it to a writer, and reads the stored row back
// through field(). A successful add puts the new RNo into the caller's record, and the tests build
// their SELECT on that number, so they look at exactly the row just written. Updates then reuse
// the same record. The last test takes the tables away and checks the return value, the log and
// the shown messages instead.
class OrderWritersTest : public StoreDatabaseTest {
protected:
    // Runs the query afresh on each call, so the same SELECT text shows a row's state before and
    // after an update. A query without rows gives an invalid QVariant.
    QVariant field(const QString& sql, const QString& name) const
    {
        platform::AdoRecordset row = basADODB::gCnn.execute(sql);
        return row.eof() ? QVariant() : row.value(name);
    }
};

TEST_P(OrderWritersTest, HeadValuesByTheirKind)
{
    fdORDERH::ORDERH_Rec head;
    // The outer blanks are trimmed and the apostrophe survives the SQL: this reads back as "Joe's
    // 麵-1".
    head.OrderPID = QStringLiteral(" Joe's 麵-1 ");
    head.OrderDate = QString();          // no date: NULL
    head.TblNo = QStringLiteral("1桌");  // the leading number
    head.TblSeq = QString();             // no number: 0
    head.Remark = QStringLiteral("POS1.PRT");
    ASSERT_TRUE(fdORDERH::ADD_ORDERH(head, basADODB::gCnn));
    ASSERT_TRUE(head.RNo.isValid());
    QString row = QStringLiteral("SELECT * FROM ORDERH WHERE RNo = ") + vb::CStr(head.RNo);
    EXPECT_EQ(vb::CStr(field(row, QStringLiteral("OrderPID"))), QStringLiteral("Joe's 麵-1"));
    EXPECT_TRUE(vb::IsNull(field(row, QStringLiteral("OrderDate"))));
    EXPECT_EQ(vb::Val(field(row, QStringLiteral("TblNo"))), 1);
    EXPECT_EQ(vb::Val(field(row, QStringLiteral("TblSeq"))), 0);
    EXPECT_EQ(vb::CStr(field(row, QStringLiteral("CheckNo"))), QString());
    EXPECT_FALSE(vb::IsNull(field(row, QStringLiteral("FileDate"))));
    // A new row has its FileDate but no UpdDate; the first update sets that, as checked below.
    EXPECT_TRUE(vb::IsNull(field(row, QStringLiteral("UpdDate"))));
    EXPECT_TRUE(vb::IsNull(field(row, QStringLiteral("OPDate"))));

    head.OrderDate = QStringLiteral("2024/05/01");
    head.TblName = QStringLiteral("外帶1號");
    // Read before the update, so that the comparison below can show that changing a row leaves its
    // FileDate alone.
    QVariant inserted = field(row, QStringLiteral("FileDate"));
    ASSERT_TRUE(fdORDERH::UPD_ORDERH(head, basADODB::gCnn));
    EXPECT_EQ(vb::CStr(field(row, QStringLiteral("OrderDate"))), QStringLiteral("2024/05/01"));
    EXPECT_EQ(vb::CStr(field(row, QStringLiteral("TblName"))), QStringLiteral("外帶1號"));
    EXPECT_EQ(field(row, QStringLiteral("FileDate")), inserted);
    EXPECT_FALSE(vb::IsNull(field(row, QStringLiteral("UpdDate"))));
}

TEST_P(OrderWritersTest, ItemRowsGetRisingRowNumbersAndKeepServTypeOnUpdate)
{
    fdORDERI::ORDERI_Rec item;
    item.OrderPID = QStringLiteral("外帶1號-1");
    item.OrderDate = QStringLiteral("2024/05/01");
    item.ItemName = QStringLiteral("雞腿飯");
    item.Qty = QStringLiteral("2份");
    item.ServType = QStringLiteral("外帶");
    item.UpdDate = QStringLiteral("2024/05/01");  // not written by the insert
    ASSERT_TRUE(fdORDERI::ADD_ORDERI(item, basADODB::gCnn));
    // Copied now because the second add overwrites item.RNo. Adding the same record again is not
    // refused as a duplicate; it makes a second row with a higher number.
    QVariant first = item.RNo;
    ASSERT_TRUE(fdORDERI::ADD_ORDERI(item, basADODB::gCnn));
    EXPECT_GT(item.RNo.toLongLong(), first.toLongLong());
    EXPECT_EQ(vb::CStr(field(QStringLiteral("SELECT MAX(RNo) AS m FROM ORDERI"), QStringLiteral("m"))),
              vb::CStr(item.RNo));

    QString row = QStringLiteral("SELECT * FROM ORDERI WHERE RNo = ") + vb::CStr(item.RNo);
    EXPECT_EQ(vb::Val(field(row, QStringLiteral("Qty"))), 2);
    EXPECT_TRUE(vb::IsNull(field(row, QStringLiteral("UpdDate"))));
    EXPECT_EQ(vb::CStr(field(row, QStringLiteral("OrderDate"))), QStringLiteral("2024/05/01"));

    // The record's ServType is emptied but the stored 外帶 must survive the update. KSMark changes
    // in the same call, which shows that the update did reach this row.
    item.ServType = QString();
    item.KSMark = QStringLiteral("12:00:00");
    ASSERT_TRUE(fdORDERI::UPD_ORDERI(item, basADODB::gCnn));
    EXPECT_EQ(vb::CStr(field(row, QStringLiteral("ServType"))), QStringLiteral("外帶"));
    EXPECT_EQ(vb::CStr(field(row, QStringLiteral("KSMark"))), QStringLiteral("12:00:00"));
    EXPECT_FALSE(vb::IsNull(field(row, QStringLiteral("UpdDate"))));
}

TEST_P(OrderWritersTest, FailedInsertReportsItsStatementAndKeepsTheRowNumber)
{
    // With the tables gone, the engine itself rejects both inserts, so the writers go through
    // their real error path.
    basADODB::gCnn.execute(QStringLiteral("DROP TABLE ORDERH"));
    basADODB::gCnn.execute(QStringLiteral("DROP TABLE ORDERI"));
    fdORDERH::ORDERH_Rec head;
    head.OrderPID = QStringLiteral("A-1");
    EXPECT_FALSE(fdORDERH::ADD_ORDERH(head, basADODB::gCnn));
    // The record came in without a row number and must leave without one, so a failed add cannot
    // pass for a stored row.
    EXPECT_FALSE(head.RNo.isValid());
    EXPECT_TRUE(readText(QStringLiteral("ZAN.LOG")).contains(QStringLiteral("INSERT INTO ORDERH ( OPDate, OrderPID")));
    EXPECT_TRUE(readText(QStringLiteral("ZAN.LOG")).contains(QStringLiteral("'A-1'")));
    fdORDERI::ORDERI_Rec item;
    EXPECT_FALSE(fdORDERI::ADD_ORDERI(item, basADODB::gCnn));
    // An ASSERT, since the checks below index both messages: the head's first, then the item's.
    ASSERT_EQ(shownMessages.size(), 2);
    EXPECT_TRUE(shownMessages[0].contains(QStringLiteral("處理程序: (ADD_ORDERH)")));
    EXPECT_TRUE(shownMessages[1].contains(QStringLiteral("處理程序: (ADD_ORDERI:INSERT INTO ORDERI")));
}

INSTANTIATE_TEST_SUITE_P(Engines, OrderWritersTest, ::testing::Values(Engine::SQLite, Engine::PostgreSQL), engineName);

}  // namespace
}  // namespace testsupport
