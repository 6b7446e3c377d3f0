// The back office's table writers on both engines: every column written in
// its form and read back, the new row's number, updates that keep the insert
// time, and how each writer reports a failure.
#include <Databases.h>

#include <fdCUST.h>
#include <fdMENUITEM.h>
#include <fdMENUTYPE.h>
#include <fdNR_MENUITEM.h>
#include <fdOCHECK.h>
#include <fdPAY.h>
#include <fdSALE_MASTER.h>
#include <fdSALE_PROD.h>
#include <fdUCardLog.h>
#include <fdVCardLog.h>
#include <fdVIPPointI.h>

#include <AdoRecordset.h>
#include <VbRuntime.h>
#include <basADODB.h>

#include <QDateTime>

namespace testsupport {
namespace {

// Passes filled records to the ADD_ and UPD_ functions of the table writers and reads the stored
// rows back. An ADD_ function puts the new row number into the record's RNo, and the matching UPD_
// finds its row by that number, so the same record object is used for both, in that order. The
// tests look up rows through row() and convert columns with number() and date(). The interface
// tables PAY, SALE_MASTER and SALE_PROD are read without a row number, and their updates behave
// differently. The last test covers which failures show a box and which only write to ZAN.ERR.
class RecordWritersTest : public StoreDatabaseTest {
protected:
    platform::AdoRecordset row(const QString& table, const QVariant& rowNumber)
    {
        platform::AdoRecordset rs =
            basADODB::gCnn.execute(QStringLiteral("SELECT * FROM ") + table + QStringLiteral(" WHERE RNo = ?"), {rowNumber});
        // GoogleTest allows its fatal checks only in functions that return nothing, so a missing
        // row is recorded here and the caller goes on with an empty recordset.
        EXPECT_FALSE(rs.eof()) << table.toStdString() << " row " << rowNumber.toString().toStdString();
        return rs;
    }
    long count(const QString& table)
    {
        return long(vb::Val(basADODB::gCnn.execute(QStringLiteral("SELECT count(*) FROM ") + table).value(0)));
    }
    static double number(const platform::AdoRecordset& rs, const char* column)
    {
        return vb::Val(rs.value(QString::fromLatin1(column)));
    }
    // A NULL date comes back as an invalid QDateTime, so the tests use isValid() to tell whether a
    // date was stored.
    static QDateTime date(const platform::AdoRecordset& rs, const char* column)
    {
        return rs.value(QString::fromLatin1(column)).toDateTime();
    }
};

TEST_P(RecordWritersTest, BillIsWrittenInEveryFormAndUpdatedKeepingItsInsertTime)
{
    fdOCHECK::OCheckRec bill;
    bill.OPDate = QStringLiteral("2024/03/05");
    bill.CheckDate = QStringLiteral("2024/03/05 12:30:10");
    // The spaces around this text and around the customer number are there to be trimmed, while
    // the apostrophe inside the customer number has to survive.
    bill.ShiftID = QStringLiteral(" 1 ");
    bill.CheckNo = QStringLiteral("A0001");
    // Number columns accept text and take what stands at its front, so this is stored as 350.5.
    bill.OrderAmt = QStringLiteral("350.5元");  // the leading number
    bill.Service = 35;
    bill.DOAmt = 12;
    bill.PrePayAmt = QStringLiteral("8");
    bill.PayAmt4 = 99.25;
    bill.CustNo = QStringLiteral(" Joe's 麵 ");
    bill.CustTotal = 4;
    bill.Remark = QStringLiteral("no date");
    ASSERT_TRUE(fdOCHECK::ADD_OCHECK(bill, basADODB::gCnn));
    // Row numbers start above 0, so this shows that the writer filled RNo. What follows depends on
    // it, hence the fatal check.
    ASSERT_GT(vb::Val(bill.RNo), 0);

    platform::AdoRecordset rs = row(QStringLiteral("OCHECK"), bill.RNo);
    // Text with only a date is stored as midnight of that day, while CheckDate keeps its time.
    EXPECT_EQ(date(rs, "OPDate"), QDateTime(QDate(2024, 3, 5), QTime(0, 0)));
    EXPECT_EQ(date(rs, "CheckDate"), QDateTime(QDate(2024, 3, 5), QTime(12, 30, 10)));
    EXPECT_EQ(basADODB::FieldText(rs, QStringLiteral("ShiftID")), QStringLiteral("1"));
    EXPECT_EQ(basADODB::FieldText(rs, QStringLiteral("CustNo")), QStringLiteral("Joe's 麵"));
    EXPECT_EQ(number(rs, "OrderAmt"), 350.5);
    EXPECT_EQ(number(rs, "DOAmt"), 12);
    EXPECT_EQ(number(rs, "PrePayAmt"), 8);
    EXPECT_EQ(number(rs, "PayAmt4"), 99.25);
    EXPECT_EQ(number(rs, "Discount"), 0);       // never filled
    EXPECT_EQ(basADODB::FieldText(rs, QStringLiteral("ServID")), QString());   // '' not NULL
    // FieldText alone would not tell '' from NULL, so the stored value is checked separately.
    EXPECT_FALSE(vb::IsNull(rs.value(QStringLiteral("ServID"))));
    // Only an update fills UpdDate. Either empty form is accepted here.
    EXPECT_TRUE(vb::IsNull(rs.value(QStringLiteral("UpdDate"))) || vb::IsEmpty(rs.value(QStringLiteral("UpdDate"))));
    const QDateTime inserted = date(rs, "FileDate");
    EXPECT_TRUE(inserted.isValid());

    // The record carries the new row number: the update rewrites that row.
    basADODB::gCnn.execute(QStringLiteral("UPDATE OCHECK SET FileDate = ? WHERE RNo = ?"),
                           {QDateTime(QDate(2020, 1, 2), QTime(3, 4, 5)), bill.RNo});
    bill.CheckNo = QStringLiteral("A0002");
    // Text that is no date does not fail the update but empties the column, replacing the time
    // stored earlier.
    bill.CheckDate = QStringLiteral("not a date");
    ASSERT_TRUE(fdOCHECK::UPD_OCHECK(bill, basADODB::gCnn));
    rs = row(QStringLiteral("OCHECK"), bill.RNo);
    EXPECT_EQ(basADODB::FieldText(rs, QStringLiteral("CheckNo")), QStringLiteral("A0002"));
    EXPECT_TRUE(vb::IsNull(rs.value(QStringLiteral("CheckDate"))) || vb::IsEmpty(rs.value(QStringLiteral("CheckDate"))));
    EXPECT_EQ(date(rs, "FileDate"), QDateTime(QDate(2020, 1, 2), QTime(3, 4, 5)));
    EXPECT_TRUE(date(rs, "UpdDate").isValid());

    // A row number that no row has: a success that changes nothing.
    fdOCHECK::OCheckRec stranger = bill;
    stranger.RNo = 999999;
    stranger.CheckNo = QStringLiteral("X");
    // True means that the statement ran, not that a row was changed. A caller who needs to know
    // whether the row exists has to look for itself.
    EXPECT_TRUE(fdOCHECK::UPD_OCHECK(stranger, basADODB::gCnn));
    EXPECT_EQ(count(QStringLiteral("OCHECK")), 1);
    EXPECT_EQ(basADODB::FieldText(row(QStringLiteral("OCHECK"), bill.RNo), QStringLiteral("CheckNo")), QStringLiteral("A0002"));
    EXPECT_TRUE(shownMessages.isEmpty());
}

TEST_P(RecordWritersTest, EachNewRowGetsItsOwnNumber)
{
    fdCUST::CustRec first, second;
    first.CustNO = QStringLiteral("M001");
    second.CustNO = QStringLiteral("M002");
    ASSERT_TRUE(fdCUST::ADD_CUST(first, basADODB::gCnn));
    // A row of another table in between must not lend its number.
    fdMENUTYPE::MenuTypeRec type;
    // Takes a number in MENUTYPE between the two customers. A writer that asked for the last
    // number given out in the whole database at the wrong moment could mix them up, so the rows
    // are read back by number and compared by CustNO.
    ASSERT_TRUE(fdMENUTYPE::ADD_MENUTYPE(type, basADODB::gCnn));
    ASSERT_TRUE(fdCUST::ADD_CUST(second, basADODB::gCnn));
    EXPECT_GT(vb::Val(second.RNo), vb::Val(first.RNo));
    EXPECT_EQ(basADODB::FieldText(row(QStringLiteral("CUST"), first.RNo), QStringLiteral("CustNO")), QStringLiteral("M001"));
    EXPECT_EQ(basADODB::FieldText(row(QStringLiteral("CUST"), second.RNo), QStringLiteral("CustNO")), QStringLiteral("M002"));

    // An empty record: '' texts, 0 numbers, NULL dates.
    fdCUST::CustRec empty;
    // A record with nothing filled in is accepted, so a writer does not check for required fields
    // such as CustNO.
    ASSERT_TRUE(fdCUST::ADD_CUST(empty, basADODB::gCnn));
    platform::AdoRecordset rs = row(QStringLiteral("CUST"), empty.RNo);
    EXPECT_EQ(basADODB::FieldText(rs, QStringLiteral("EMail")), QString());
    EXPECT_FALSE(vb::IsNull(rs.value(QStringLiteral("EMail"))));
    EXPECT_EQ(number(rs, "DiscRate"), 0);
    EXPECT_FALSE(date(rs, "BirthDate").isValid());

    first.TPoint = 30;
    first.UpdUserID = QStringLiteral("u9");
    // The first record is updated after other rows were added. Its own RNo still leads to its row,
    // not to the newest one.
    ASSERT_TRUE(fdCUST::UPD_CUST(first, basADODB::gCnn));
    rs = row(QStringLiteral("CUST"), first.RNo);
    EXPECT_EQ(number(rs, "TPoint"), 30);
    EXPECT_EQ(basADODB::FieldText(rs, QStringLiteral("UpdUserID")), QStringLiteral("u9"));
}

TEST_P(RecordWritersTest, CardLogsAndPointLog)
{
    fdVCardLog::VCardLogRec card;
    card.TxnType = QStringLiteral("加值");
    // Thirty digits are more than a number type such as double can hold exactly, so the card
    // number has to travel as text throughout.
    card.CardNo = QStringLiteral("123456789012345678901234567890");
    card.TxnDate = QStringLiteral("2024/03/05");
    card.TxnAmt = 500;
    ASSERT_TRUE(fdVCardLog::ADD_VCardLog(card, basADODB::gCnn));
    // As with the bill, an old insert time makes it visible if the update touches FileDate.
    basADODB::gCnn.execute(QStringLiteral("UPDATE VCardLog SET FileDate = ? WHERE RNo = ?"),
                           {QDateTime(QDate(2020, 1, 2), QTime(3, 4, 5)), card.RNo});
    card.TxnType = QStringLiteral("抵扣");
    card.TxnPoint = 7;
    card.Remark = QStringLiteral("r");
    ASSERT_TRUE(fdVCardLog::UPD_VCardLog(card, basADODB::gCnn));
    platform::AdoRecordset rs = row(QStringLiteral("VCardLog"), card.RNo);
    EXPECT_EQ(basADODB::FieldText(rs, QStringLiteral("TxnType")), QStringLiteral("抵扣"));
    EXPECT_EQ(basADODB::FieldText(rs, QStringLiteral("CardNo")), QStringLiteral("123456789012345678901234567890"));
    EXPECT_EQ(number(rs, "TxnPoint"), 7);
    EXPECT_EQ(date(rs, "FileDate"), QDateTime(QDate(2020, 1, 2), QTime(3, 4, 5)));

    fdVIPPointI::VIPPointIRec points;  // filled up to Remark only
    points.VIPNo = QStringLiteral("V1");
    points.Point = 12;
    // The fields after Remark were never filled, and the writer has to store them as '' and not as
    // NULL.
    ASSERT_TRUE(fdVIPPointI::ADD_VIPPointI(points, basADODB::gCnn));
    rs = row(QStringLiteral("VIPPointI"), points.RNo);
    EXPECT_EQ(basADODB::FieldText(rs, QStringLiteral("OldVIPNo")), QString());
    EXPECT_FALSE(vb::IsNull(rs.value(QStringLiteral("OldVIPNo"))));
    points.OldVIPNo = QStringLiteral("OLD1");
    ASSERT_TRUE(fdVIPPointI::UPD_VIPPointI(points, basADODB::gCnn));
    rs = row(QStringLiteral("VIPPointI"), points.RNo);
    EXPECT_EQ(basADODB::FieldText(rs, QStringLiteral("OldVIPNo")), QStringLiteral("OLD1"));
    EXPECT_TRUE(date(rs, "UpdDate").isValid());

    fdUCardLog::UCardLogRec reader;
    // Written with hyphens, unlike the other dates here. The writer accepts the record, and TxnSeq
    // goes in as text and is read back as the number 17.
    reader.OPDate = QStringLiteral("2024-03-05");
    reader.TxnSeq = QStringLiteral("17");
    reader.BalanceAmt = 80;
    ASSERT_TRUE(fdUCardLog::ADD_UCardLog(reader, basADODB::gCnn));
    EXPECT_GT(vb::Val(reader.RNo), 0);
    reader.RefNo = QStringLiteral("R9");
    ASSERT_TRUE(fdUCardLog::UPD_UCardLog(reader, basADODB::gCnn));
    rs = row(QStringLiteral("UCardLog"), reader.RNo);
    EXPECT_EQ(number(rs, "TxnSeq"), 17);
    EXPECT_EQ(basADODB::FieldText(rs, QStringLiteral("RefNo")), QStringLiteral("R9"));
    EXPECT_TRUE(shownMessages.isEmpty());
}

TEST_P(RecordWritersTest, SalesInterfaceTables)
{
    fdPAY::PayRec pay;
    pay.MACH_NO = QStringLiteral("01");
    ASSERT_TRUE(fdPAY::ADD_PAY(pay, basADODB::gCnn));
    // No row number is used for this table. The whole table is read, which works because it holds
    // a single row; the same goes for the two sales tables below.
    platform::AdoRecordset rs = basADODB::gCnn.execute(QStringLiteral("SELECT * FROM PAY"));
    EXPECT_EQ(number(rs, "SN"), 0);
    EXPECT_EQ(basADODB::FieldText(rs, QStringLiteral("CARD_NO")), QString());
    EXPECT_FALSE(vb::IsNull(rs.value(QStringLiteral("CARD_NO"))));

    fdSALE_MASTER::SaleMasterRec head;
    // D_DATE is a text column, so the value is trimmed but not turned into a date.
    head.D_DATE = QStringLiteral(" 2024/03/05 ");
    head.TAX = QStringLiteral("5");
    ASSERT_TRUE(fdSALE_MASTER::ADD_SALE_MASTER(head, basADODB::gCnn));
    rs = basADODB::gCnn.execute(QStringLiteral("SELECT * FROM SALE_MASTER"));
    EXPECT_EQ(basADODB::FieldText(rs, QStringLiteral("D_DATE")), QStringLiteral("2024/03/05"));  // a text, not a date
    EXPECT_EQ(number(rs, "TAX"), 5);

    fdSALE_PROD::SaleProdRec line;
    // TAX is a number in SALE_MASTER but a text in SALE_PROD, so a value cannot simply be passed
    // from one record to the other.
    line.TAX = QStringLiteral("TX");
    line.WEIGHT = 1.25;
    ASSERT_TRUE(fdSALE_PROD::ADD_SALE_PROD(line, basADODB::gCnn));
    rs = basADODB::gCnn.execute(QStringLiteral("SELECT * FROM SALE_PROD"));
    EXPECT_EQ(basADODB::FieldText(rs, QStringLiteral("TAX")), QStringLiteral("TX"));
    EXPECT_EQ(number(rs, "WEIGHT"), 1.25);

    // The updates of these tables are placeholders.
    platform::AdoConnection nothing;
    EXPECT_TRUE(fdPAY::UPD_PAY(pay, nothing));
    EXPECT_TRUE(fdSALE_MASTER::UPD_SALE_MASTER(head, nothing));
    EXPECT_TRUE(shownMessages.isEmpty());
    // Unlike the other two, this update returns false, shows a box and leaves an entry in ZAN.ERR,
    // even on an open connection.
    EXPECT_FALSE(fdSALE_PROD::UPD_SALE_PROD(line, basADODB::gCnn));
    EXPECT_EQ(shownMessages.size(), 1);
    EXPECT_TRUE(readText(QStringLiteral("ZAN.ERR")).contains(QStringLiteral("UPD_SALE_PROD")));
}

TEST_P(RecordWritersTest, MenuTables)
{
    fdMENUTYPE::MenuTypeRec type;
    type.TypeNo = 5;
    type.TypeName = QStringLiteral("主餐");
    type.Price1Cap = QStringLiteral("大");
    ASSERT_TRUE(fdMENUTYPE::ADD_MENUTYPE(type, basADODB::gCnn));
    platform::AdoRecordset rs = row(QStringLiteral("MENUTYPE"), type.RNo);
    EXPECT_EQ(basADODB::FieldText(rs, QStringLiteral("Price1Cap")), QStringLiteral("大"));
    // A new category has its insert time but no update time yet.
    EXPECT_FALSE(date(rs, "UpdDate").isValid());
    EXPECT_TRUE(date(rs, "FileDate").isValid());
    type.Discount = 0.9;
    ASSERT_TRUE(fdMENUTYPE::UPD_MENUTYPE(type, basADODB::gCnn));
    EXPECT_EQ(number(row(QStringLiteral("MENUTYPE"), type.RNo), "Discount"), 0.9);

    fdMENUITEM::MenuItemRec item;
    item.TypeNo = 5;
    item.ItemNo = 3;
    item.ItemName = QStringLiteral("Joe's 牛肉麵");
    // An empty text in a price becomes 0. A Null there is a different case, which the last test
    // tries on a bill.
    item.Price1 = QString();
    ASSERT_TRUE(fdMENUITEM::ADD_MENUITEM(item, basADODB::gCnn));
    rs = row(QStringLiteral("MENUITEM"), item.RNo);
    EXPECT_EQ(basADODB::FieldText(rs, QStringLiteral("ItemName")), QStringLiteral("Joe's 牛肉麵"));
    EXPECT_EQ(number(rs, "Price1"), 0);
    EXPECT_EQ(basADODB::FieldText(rs, QStringLiteral("CtrlFlag")), QString());
    // As with bills, an update for a number that no row has succeeds and adds no row.
    fdMENUITEM::MenuItemRec stranger = item;
    stranger.RNo = 424242;
    EXPECT_TRUE(fdMENUITEM::UPD_MENUITEM(stranger, basADODB::gCnn));
    EXPECT_EQ(count(QStringLiteral("MENUITEM")), 1);

    fdNR_MENUITEM::NRMenuItemRec entry;
    entry.APID = QStringLiteral("QM");
    entry.MenuNo = 2;
    ASSERT_TRUE(fdNR_MENUITEM::ADD_NR_MENUITEM(entry, basADODB::gCnn));
    EXPECT_EQ(basADODB::FieldText(row(QStringLiteral("NR_MENUITEM"), entry.RNo), QStringLiteral("APID")), QStringLiteral("QM"));
    // The second write changes one field, but the record still holds the others, so it is filled
    // completely before each update.
    entry.ProgID = QStringLiteral("P1");
    ASSERT_TRUE(fdNR_MENUITEM::UPD_NR_MENUITEM(entry, basADODB::gCnn));
    EXPECT_EQ(basADODB::FieldText(row(QStringLiteral("NR_MENUITEM"), entry.RNo), QStringLiteral("ProgID")), QStringLiteral("P1"));
}

TEST_P(RecordWritersTest, FailuresAreReportedAsEachWriterSays)
{
    // A number column holding Null: the bill is refused before anything is
    // written; the box comes first, then the statement in the activity log.
    fdOCHECK::OCheckRec bill;
    // A number set beforehand shows whether a failed insert touches the record. It has to be 77
    // still after the call.
    bill.RNo = 77;
    bill.CheckNo = QStringLiteral("N1");
    // A QVariant that has the type double but no value counts as Null. A field never filled is
    // stored as 0 instead, so the two must not be confused.
    bill.OrderAmt = QVariant(QMetaType::fromType<double>());
    // Confirms the premise of the test. If this were not Null, the insert could succeed and the
    // checks below would fail for another reason.
    ASSERT_TRUE(vb::IsNull(bill.OrderAmt));
    EXPECT_FALSE(fdOCHECK::ADD_OCHECK(bill, basADODB::gCnn));
    EXPECT_EQ(bill.RNo, QVariant(77));
    EXPECT_EQ(count(QStringLiteral("OCHECK")), 0);
    EXPECT_EQ(shownMessages.size(), 1);
    EXPECT_TRUE(readText(QStringLiteral("ZAN.ERR")).contains(QStringLiteral("ADD_OCHECK")));
    // The activity log has the label directly followed by the statement, with no space between
    // them, so the text searched for runs the two together.
    EXPECT_TRUE(readText(QStringLiteral("ZAN.LOG")).contains(QStringLiteral("ADD_OCHECK.SQLINSERT INTO OCHECK")));

    // The card log and menu items report silently.
    shownMessages.clear();
    // With their tables gone, both inserts are certain to fail on either engine.
    basADODB::gCnn.execute(QStringLiteral("DROP TABLE VCardLog"));
    basADODB::gCnn.execute(QStringLiteral("DROP TABLE MENUITEM"));
    fdVCardLog::VCardLogRec card;
    fdMENUITEM::MenuItemRec item;
    EXPECT_FALSE(fdVCardLog::ADD_VCardLog(card, basADODB::gCnn));
    EXPECT_FALSE(fdMENUITEM::ADD_MENUITEM(item, basADODB::gCnn));
    // The box from the bill was cleared above, so an empty list shows that neither insert opened
    // one. The return value and ZAN.ERR are then the only signs of the failure.
    EXPECT_TRUE(shownMessages.isEmpty());
    EXPECT_TRUE(readText(QStringLiteral("ZAN.ERR")).contains(QStringLiteral("ADD_VCardLog")));
    EXPECT_TRUE(readText(QStringLiteral("ZAN.ERR")).contains(QStringLiteral("ADD_MENUITEM")));
    // ... the update of a menu item with a box.
    EXPECT_FALSE(fdMENUITEM::UPD_MENUITEM(item, basADODB::gCnn));
    // Insert and update of a menu item differ here: the same missing table is silent for the one
    // and shows a box for the other.
    EXPECT_EQ(shownMessages.size(), 1);
}

INSTANTIATE_TEST_SUITE_P(Engines, RecordWritersTest, ::testing::Values(Engine::SQLite, Engine::PostgreSQL), engineName);

}  // namespace
}  // namespace testsupport
