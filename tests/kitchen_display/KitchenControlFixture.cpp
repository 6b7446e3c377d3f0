/*
 * Prepares the store that a kitchen control test works on and gives the test short ways to fill it
 * and look into it. SetUp lets the base fixture provide the database first, because the ini text
 * is built from its connectionText. The helpers then insert order lines, menu rows, ports and
 * order heads through gCnn; addLine alone accepts another connection. The row number addLine
 * returns is the key that field takes to read a column back.
 */
#include "KitchenControlFixture.h"

#include <AdoRecordset.h>
#include <Clock.h>
#include <Cp950.h>
#include <VbRuntime.h>
#include <basADODB.h>
#include <basBase.h>
#include "kitchen_display/NumKeyDoubleZero.h"
#include "kitchen_display/SureBoxWithOption.h"

namespace kctest {

void KitchenControlTest::SetUp()
{
    StoreDatabaseTest::SetUp();
    // A skip or a fatal failure in the base SetUp only ends that function, so without this check
    // the steps below would run with no usable database.
    if (IsSkipped() || HasFatalFailure())
        return;
    basBase::gIniFile = path(QStringLiteral("ZAN.INI"));
    writeIni();
    // Both forms are shared instances that outlive a single test, so they are unloaded before each
    // one starts.
    ZAN::frmSure::instance().Unload();
    ZAN::frmNumKey::instance().Unload();
}

void KitchenControlTest::TearDown()
{
    // The path is a global and would otherwise still name this test's ini file after the test has
    // ended.
    basBase::gIniFile.clear();
    StoreDatabaseTest::TearDown();
}

void KitchenControlTest::writeIni(const QStringList& paramLines)
{
    // GCNT is written on every call, so a test that passes only MarkOnly=Y still gets a file that
    // names its store.
    const QStringList lines = QStringList{QStringLiteral("GCNT=") + database.connectionText} + paramLines;
    writeBytes(QStringLiteral("ZAN.INI"),
               platform::Cp950::encode(QStringLiteral("[PARAM]\r\n") + lines.join(QStringLiteral("\r\n")) +
                                       QStringLiteral("\r\n")));
}

QDateTime KitchenControlTest::now()
{
    return platform::Clock::now();
}

qint64 KitchenControlTest::addLine(const Line& line, platform::AdoConnection& connection)
{
    // With no amount given, a price of 120 and a quantity of 2 store 240; a valid amount is stored
    // as it is, even if it doesn't match.
    const QVariant amount = line.amount.isValid() ? line.amount : QVariant(line.price * line.qty);
    // An unset value is bound as NULL, which is how a line stays unserved (UpdDate) or outside a
    // closed day (OPDate).
    const auto dateOrNull = [](const QVariant& value) {
        return value.isValid() && !value.isNull() ? QVariant(basBase::StoredDateText(value)) : QVariant();
    };
    // The bound values must stay in the order of the question marks, which skip the columns with
    // fixed values. RETURNING hands back the new row number within the insert itself.
    platform::AdoRecordset inserted = connection.execute(
        QStringLiteral("INSERT INTO ORDERI (OPDate, OrderPID, OrderDate, OrderTime, TblName, TblSeq, TypeNo, ListNo, "
                       "ItemName, ItemType, Price, Qty, Amt, PriceType, PriceCap, KPort, POSID, DelMark, KPMark, "
                       "Remark, FileDate, UpdDate, ItemCode, OrderUserID, RefCheckNo, RefKPType, ServType, KSMark, "
                       "StoreID) VALUES (?, ?, ?, ?, ?, 1, 3, 1, ?, ?, ?, ?, ?, '1', ?, ?, 'POS1', ?, '', ?, ?, ?, "
                       "'101', 'U1', '機:01', ?, '', ?, 'S01') RETURNING RNo"),
        {dateOrNull(line.opDate), line.orderKey, basBase::StoredDateText(now().date()), line.orderTime, line.table,
         line.item, line.itemType, line.price, line.qty, amount, line.priceCap, line.port, line.delMark, line.remark,
         basBase::StoredDateText(now().addSecs(-60 * line.ageMinutes)), dateOrNull(line.served), line.station,
         line.slipMark});
    return qint64(vb::Val(inserted.value(0)));
}

QVariant KitchenControlTest::field(qint64 rowNumber, const QString& column)
{
    // A missing row gives an invalid QVariant whose isNull() is also true, so a null result alone
    // doesn't prove that the row exists.
    platform::AdoRecordset row =
        basADODB::gCnn.execute(QStringLiteral("SELECT * FROM ORDERI WHERE RNo = ?"), {rowNumber});
    return row.eof() ? QVariant() : row.value(column);
}

long KitchenControlTest::count(const QString& condition)
{
    // The condition becomes part of the SQL text, so callers pass fixed expressions such as "Qty <
    // 0".
    platform::AdoRecordset row =
        basADODB::gCnn.execute(QStringLiteral("SELECT COUNT(*) AS N FROM ORDERI WHERE ") + condition);
    return long(vb::Val(row.value(0)));
}

void KitchenControlTest::addMenuType(int typeNo, const QString& name)
{
    basADODB::gCnn.execute(QStringLiteral("INSERT INTO MENUTYPE (TypeNo, TypeName) VALUES (?, ?)"), {typeNo, name});
}

void KitchenControlTest::addMenuItem(int typeNo, const QString& code, const QString& name, const QString& kpType)
{
    basADODB::gCnn.execute(
        QStringLiteral("INSERT INTO MENUITEM (TypeNo, ItemNo, ItemCode, ItemName, KPType) VALUES (?, ?, ?, ?, ?)"),
        {typeNo, code.toInt(), code, name, kpType});
}

void KitchenControlTest::addKdsPort(const QString& port, const QString& printer, const QString& capacity)
{
    // The capacity goes into Remark as text, so a test can also store one that is not a number.
    basADODB::gCnn.execute(QStringLiteral("INSERT INTO KPORT (KPort, KPortType, KPortName, PrintList, PrintItem, Remark) "
                                          "VALUES (?, 'KDS', ?, 'Y', 'N', ?)"),
                           {port, printer, capacity});
}

void KitchenControlTest::addHead(const QString& orderKey, const QString& remark)
{
    basADODB::gCnn.execute(
        QStringLiteral("INSERT INTO ORDERH (OrderPID, OrderDate, TblName, Remark) VALUES (?, ?, 'A1', ?)"),
        {orderKey, basBase::StoredDateText(now().date()), remark});
}

}  // namespace kctest
