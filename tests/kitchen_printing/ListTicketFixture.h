// The list tickets' test fixture: one open order on either engine (A-7 at
// table 5, station type K "熱炒") on the receipt-printer form's fixture.
#pragma once

#include "ReceiptFormFixture.h"

namespace testsupport {

inline const QString kListPrinter = QStringLiteral("K1");

// One ORDERI row in the order the tests write it. The first seven fields are given in each table;
// the last three have defaults that fit station K and menu type 10.
struct ListRow {
    QString itemName, itemType;
    double price, qty, amt;
    QString priceCap, remark;
    int typeNo = 10;
    QString kPort = QStringLiteral("K");
    QString refKPType = QStringLiteral("K");
};

class ListTicketTest : public ReceiptFormTest {
protected:
    void SetUp() override
    {
        ReceiptFormTest::SetUp();
        // Without a ready store nothing below may run, since the inserts need the open connection.
        if (!storeReady())
            return;
        // These are globals that outlive a single test, so they are set afresh each time. The slip
        // counters are keyed by the day in gOPDateKey.
        fdQM3::gOPDATE = QStringLiteral("2024/05/13");
        fdQM3::gOPDateKey = QStringLiteral("20240513");
        fdQM3::gKPFontSize = 14;
        fdQM3::gHideTimeMark = QStringLiteral("N");
        fdQM3::gCustApp.clear();
        fdQM3::gKPPrintItemCode = QStringLiteral("N");
        // Removed, not set to N, so that each test starts with these switches absent.
        removeUserValues({"KPortFORM", "chkNoBell", "chkPrintKPortRED", "chkPrintKPortCust", "chkNoSeqNo",
                          "chkPrintKPremark"});
        head(QStringLiteral("A-7"), QStringLiteral("5"), 4);
        // Gives type K the name 熱炒, from which titles such as 熱炒單-0002 are built.
        basADODB::gCnn.execute(
            QStringLiteral("INSERT INTO xxCODE (CodeType, Code, Dscp, Remark) VALUES ('KPTYPE', 'K', '熱炒', '')"));
    }
    void TearDown() override
    {
        fdQM3::gCustApp.clear();
        fdQM3::gKPPrintItemCode = QStringLiteral("N");
        ReceiptFormTest::TearDown();
    }

    // TblNo is always 1; a test that needs another number updates the row afterwards.
    static void head(const QString& orderPID, const QString& tblName, int custTotal, const QString& remark = QString(),
                     int areaNo = 1, const QString& checkNo = QStringLiteral("1"))
    {
        basADODB::gCnn.execute(
            QStringLiteral("INSERT INTO ORDERH (OrderPID, AreaNo, TblNo, TblName, CustTotal, CheckNo, Remark) "
                           "VALUES (?, ?, 1, ?, ?, ?, ?)"),
            {orderPID, areaNo, tblName, custTotal, checkNo, remark});
    }
    // A kpMark turns the rows into a reprint. Numbering restarts at 1 on each call, so delete the
    // old rows before filling the same order again.
    static void rows(const QList<ListRow>& items, const QString& orderPID = QStringLiteral("A-7"),
                     const QString& kpMark = QString())
    {
        int listNo = 0;
        for (const ListRow& r : items)
            basADODB::gCnn.execute(
                QStringLiteral("INSERT INTO ORDERI (OrderPID, OrderTime, TypeNo, ListNo, ItemName, ItemType, Price, Qty, "
                               "Amt, PriceCap, Remark, KPort, KPMark, OrderUserID, RefKPType, StoreID, ItemCode, ServType) "
                               "VALUES (?, '12:30:45', ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 'U07', ?, '', '', '')"),
                {orderPID, r.typeNo, ++listNo, r.itemName, r.itemType, r.price, r.qty, r.amt, r.priceCap, r.remark,
                 r.kPort, kpMark, r.refKPType});
    }
    static QString all() { return lines().join(u'\n'); }
    // Counts counter rows for a code and day, not the numbers drawn from them.
    static long counterRows(const QString& noCode, const QString& noBy)
    {
        return basADODB::gCnn
            .execute(QStringLiteral("SELECT COUNT(*) FROM xxNO WHERE NoCode = ? AND NoBy = ?"), {noCode, noBy})
            .value(0)
            .toLongLong();
    }
};

}  // namespace testsupport
