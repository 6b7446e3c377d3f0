// What the kitchen-port batch tests of both label forms stand on: a store
// database (either engine) with the port K1 named 熱廚 and the open order
// "A-1" of table A5 in area 3; a recording label printer, an ESC/POS
// printer on a file for the bell, and a printer whose folder is missing;
// the bell off, business day 2024-03-05; and the rows, marks and reprint
// records read back.
#pragma once

#include <AdoRecordset.h>
#include <Databases.h>
#include <Printers.h>
#include <SettingsStore.h>
#include <basADODB.h>
#include <fdQM3.h>

#include <QStringList>

namespace testsupport {

inline const QString kLabelPrinter = QStringLiteral("LBL");
inline const QString kBellPrinter = QStringLiteral("BELL");     // ESC/POS on a file
inline const QString kBrokenPrinter = QStringLiteral("BROKEN");  // its folder is missing

// One ORDERI row of the fixtures; the order, time and port are the test's.
struct Item {
    int rNo;
    QString itemName, itemType;
    double qty, price;
    QString remark = QString();
    QString kPort = QStringLiteral("K1");
    QString serv = QString();
    QString ksMark = QString();
};

class KPortBatchFixture : public StoreDatabaseTest {
protected:
    void SetUp() override
    {
        StoreDatabaseTest::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        platform::Printers::configure(kLabelPrinter, path(QStringLiteral("labels.txt")), QStringLiteral("record"),
                                      QStringLiteral("120x30"));
        platform::Printers::configure(kBellPrinter, path(QStringLiteral("bell.bin")), QStringLiteral("escpos"));
        platform::Printers::configure(kBrokenPrinter, path(QStringLiteral("gone/labels.txt")),
                                      QStringLiteral("record"));
        platform::Printers::setTestPrinters({kLabelPrinter, kBellPrinter, kBrokenPrinter});
        platform::SettingsStore::save(QStringLiteral("QM3"), QStringLiteral("KP"), QStringLiteral("chkNoBell"),
                                      QStringLiteral("Y"));
        fdQM3::gOPDateKey = QStringLiteral("20240305");
        fdQM3::gHideTimeMark = QStringLiteral("N");
        fdQM3::gHideCheckNo = QStringLiteral("N");
        fdQM3::gCustApp.clear();
        basADODB::gCnn.execute(
            QStringLiteral("INSERT INTO xxCODE (CodeType, Code, Dscp) VALUES ('KPTYPE', 'K1', '熱廚')"));
        insertHead(QStringLiteral("A-1"), 3);
    }
    void TearDown() override
    {
        platform::Printers::clearTestPrinters();
        fdQM3::gOPDateKey.clear();
        fdQM3::gHideTimeMark.clear();
        fdQM3::gHideCheckNo.clear();
        fdQM3::gCustApp.clear();
        StoreDatabaseTest::TearDown();
    }

    static void insertHead(const QString& orderPID, int areaNo)
    {
        basADODB::gCnn.execute(QStringLiteral("INSERT INTO ORDERH (OrderPID, AreaNo, TblName, TblSeq, CheckNo, "
                                              "CustTotal) VALUES (?, ?, 'A5', 12, '2024030500017', 4)"),
                               {orderPID, areaNo});
    }
    static void insertItems(const QString& orderPID, const QList<Item>& items, const QString& time = "12:30:45")
    {
        for (const Item& item : items)
            basADODB::gCnn.execute(
                QStringLiteral("INSERT INTO ORDERI (RNo, OrderPID, TblName, TblSeq, OrderTime, ListNo, TypeNo, "
                               "ItemName, ItemType, ServType, Price, Qty, Amt, PriceCap, DelMark, Remark, KPort, "
                               "RefKPType, KPMark, KSMark) "
                               "VALUES (?, ?, 'A5', 12, ?, ?, 10, ?, ?, ?, ?, ?, ?, '', '', ?, ?, ?, '', ?)"),
                {item.rNo, orderPID, time, item.rNo, item.itemName, item.itemType, item.serv, item.price, item.qty,
                 item.qty * item.price, item.remark, item.kPort, item.kPort, item.ksMark});
    }
    static QString ksMark(int rowNumber)
    {
        platform::AdoRecordset row =
            basADODB::gCnn.execute(QStringLiteral("SELECT KSMark FROM ORDERI WHERE RNo = ?"), {rowNumber});
        const QVariant mark = row.value(QStringLiteral("KSMark"));
        return mark.isNull() ? QString() : mark.toString();
    }
    static QStringList marks(int lastRow)
    {
        QStringList list;
        for (int row = 1; row <= lastRow; ++row)
            list << ksMark(row);
        return list;
    }
    static QStringList reprintLog()
    {
        QStringList list;
        platform::AdoRecordset rows = basADODB::gCnn.execute(
            QStringLiteral("SELECT ProgID, ActionID, LogMsg FROM xxAPLOG ORDER BY RNo"));
        for (; !rows.eof(); rows.moveNext())
            list << rows.value(0).toString() + u'|' + rows.value(1).toString() + u'|' + rows.value(2).toString();
        return list;
    }
};

}  // namespace testsupport
