/*
 * Gives each dish-out test a filled store and a port it can read back. SetUp extends the base
 * fixture's database and folder with port settings, a printer list and the operating date, and
 * TearDown takes the settings and printers away before the base clears up. Between the two, a test
 * adds heads and rows through the shared connection, keeps the row numbers addRow returns, and
 * hands them to servedAt and marks after the code under test has run.
 */
#include "ItemOutFixture.h"

#include <AdoRecordset.h>
#include <Clock.h>
#include <Printers.h>
#include <SettingsStore.h>
#include <VbRuntime.h>
#include <basADODB.h>
#include <basBase.h>
#include <fmKC03.h>

namespace itemout_test {

void ItemOutTest::SetUp()
{
    StoreDatabaseTest::SetUp();
    // A skip or fatal failure in the base only returns from its own function, so it must be asked
    // for here before the folder is used.
    if (IsSkipped() || HasFatalFailure())
        return;
    writeBytes(QStringLiteral("lpt1.out"), QByteArray());
    platform::SettingsStore::save(QStringLiteral("Harbex"), QStringLiteral("Ports"), QStringLiteral("OutputFolder"),
                                  folder.path());
    platform::SettingsStore::save(QStringLiteral("Harbex"), QStringLiteral("Ports"), QStringLiteral("LPT1"),
                                  path(QStringLiteral("lpt1.out")));
    platform::Printers::setTestPrinters({QStringLiteral("CPrinter")});
    ZAN::gOPDate = QStringLiteral("2024/03/05");
}

void ItemOutTest::TearDown()
{
    // Google Test calls TearDown even after a skipped SetUp, so these keys may never have been
    // saved.
    platform::SettingsStore::remove(QStringLiteral("Harbex"), QStringLiteral("Ports"), QStringLiteral("LPT1"));
    platform::SettingsStore::remove(QStringLiteral("Harbex"), QStringLiteral("Ports"), QStringLiteral("OutputFolder"));
    platform::SettingsStore::remove(QStringLiteral("QM3"), QStringLiteral("KP"), QStringLiteral("chkPrintOrderTotal"));
    platform::Printers::clearTestPrinters();
    StoreDatabaseTest::TearDown();
}

void ItemOutTest::addHead(const Head& head)
{
    basADODB::gCnn.execute(
        QStringLiteral("INSERT INTO ORDERH (OPDate, OrderPID, OrderDate, AreaNo, TblNo, TblName, TblSeq, Remark, "
                       "FileDate) VALUES (NULL, ?, ?, ?, ?, ?, ?, ?, ?)"),
        {head.key, day(), head.area, head.tblNo, head.table, head.seq, head.remark, platform::Clock::now()});
}

long ItemOutTest::addRow(const Row& row)
{
    // Key "A5-3" gives table "A5"; a key without "-" is taken whole.
    const QString table = row.table.isEmpty() ? row.key.section(u'-', 0, 0) : row.table;
    // FileDate runs from an hour before the clock: at 14:05:09 the first row gets 13:05:10, the
    // second 13:05:11.
    platform::AdoRecordset inserted = basADODB::gCnn.execute(
        QStringLiteral("INSERT INTO ORDERI (OPDate, OrderPID, OrderDate, OrderTime, TblName, TblSeq, ListNo, "
                       "ItemName, ItemType, Price, Qty, Amt, PriceCap, KPort, DelMark, KPMark, Remark, FileDate, "
                       "UpdDate, RefKPType, ServType, KSMark) VALUES (NULL, ?, ?, ?, ?, 1, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                       "?, ?, ?, ?, ?, ?, '') RETURNING RNo"),
        {row.key, day(), row.time, table, row.listNo, row.item, row.type, row.price, row.qty, row.amt, row.priceCap,
         row.kport, row.delMark, row.kpMark, row.remark, platform::Clock::now().addSecs(-3600 + ++filed),
         row.served, row.station, row.servType});
    return long(vb::Val(inserted.value(0)));
}

void ItemOutTest::addTable(const QString& name, int area)
{
    basADODB::gCnn.execute(QStringLiteral("INSERT INTO TBLINFO (AreaNo, TblName) VALUES (?, ?)"),
                           {QString::number(area), name});
}

QString ItemOutTest::servedAt(long rno)
{
    platform::AdoRecordset row =
        basADODB::gCnn.execute(QStringLiteral("SELECT UpdDate FROM ORDERI WHERE RNo = ?"), {qlonglong(rno)});
    return row.value(0).isNull() ? QString() : vb::Format(row.value(0), QStringLiteral("YYYY-MM-DD hh:mm:ss"));
}

QString ItemOutTest::marks(long rno)
{
    platform::AdoRecordset row = basADODB::gCnn.execute(
        QStringLiteral("SELECT KPMark, KSMark FROM ORDERI WHERE RNo = ?"), {qlonglong(rno)});
    // Only a NULL KPMark is spelled out, so "NULL|" and "|" tell NULL from an empty mark.
    return (row.value(0).isNull() ? QStringLiteral("NULL") : vb::CStr(row.value(0))) + u'|' + vb::CStr(row.value(1));
}

}  // namespace itemout_test
