/*
 * Prepares a store and an INI file for each test of the order screen's actions and gives the tests
 * short ways to write and read rows. SetUp lets the base class open the store first, then writes
 * an empty PARAM section and unloads the shared forms. The insert helpers go through
 * basADODB::gCnn and return the new RNo, which item() takes to read the row back after an action
 * has run. TearDown undoes this in reverse order.
 */
#include "OrderScreenFixture.h"

#include <AdoRecordset.h>
#include <FormActions.h>
#include <Clock.h>
#include <Cp950.h>
#include <VbRuntime.h>
#include <basADODB.h>
#include <basBase.h>
#include <fmOrderList11.h>
#include <fmOrderListZAN.h>
#include "kitchen_display/KeyboardSevenColumns.h"
#include <frmFgDate.h>
#include "kitchen_display/NumKeyDoubleZero.h"
#include <frmPickF1.h>
#include "kitchen_display/SureBoxWithOption.h"

namespace zantest {

void OrderScreenTest::SetUp()
{
    StoreDatabaseTest::SetUp();
    // A skip or a fatal failure in the base SetUp only returns from that function, so it is
    // checked here. Without this, the lines below would run with no store set up.
    if (IsSkipped() || HasFatalFailure())
        return;
    basBase::gIniFile = path(QStringLiteral("ZAN.INI"));
    writeIni();
    // The forms are single instances that outlive a test, so texts or choices left by the test
    // before would otherwise show up in this one.
    ZAN::frmSure::instance().Unload();
    ZAN::frmNumKey::instance().Unload();
    ZAN::frmANumKey::instance().Unload();
    frmPickF1::instance().Unload();
    frmFgDate::instance().Unload();
    ZAN::fmOrderListZAN::instance().Unload();
    ZAN::fmOrderList11::instance().Unload();
}

void OrderScreenTest::TearDown()
{
    basBase::gIniFile.clear();
    StoreDatabaseTest::TearDown();
}

void OrderScreenTest::writeIni(const QStringList& paramLines)
{
    // Encoded in code page 950 with CRLF line ends. {"MarkOnly=Y"} gives the section line and then
    // MarkOnly=Y; no lines give an empty section, which is how a test drops an earlier setting.
    writeBytes(QStringLiteral("ZAN.INI"),
               platform::Cp950::encode(QStringLiteral("[PARAM]\r\n") + paramLines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")));
}

long OrderScreenTest::addItem(const ItemRow& row)
{
    // Rows without a fileDate are dated within the past hour, one second apart in insert order:
    // the first 3599 seconds before now, the second 3598. A row that brings its own fileDate does
    // not use up a second.
    const QVariant fileDate =
        row.fileDate.isValid() ? row.fileDate : QVariant(platform::Clock::now().addSecs(-3600 + ++nextSecond));
    const QString table = row.table.isEmpty() ? row.key.section(u'-', 0, 0) : row.table;
    // The values are bound by position, so their order must follow the column list: served goes to
    // UpdDate, checkNo to RefCheckNo and station to RefKPType. TblSeq is 1 for each row.
    platform::AdoRecordset inserted = basADODB::gCnn.execute(
        QStringLiteral("INSERT INTO ORDERI (OPDate, OrderPID, OrderDate, OrderTime, TblName, TblSeq, ListNo, ItemName, "
                       "Price, Qty, KPort, Remark, FileDate, UpdDate, RefCheckNo, RefKPType, ServType, KSMark) "
                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) RETURNING RNo"),
        {row.opDate, row.key, row.orderDate, row.time, table, 1, row.listNo, row.item, row.price, row.qty, row.kport,
         row.remark, fileDate, row.served, row.checkNo, row.station, row.servType, row.ksMark});
    return long(vb::Val(inserted.value(0)));
}

// Writes the head only. Item rows belong to it through the same key in OrderPID and have to be
// added separately.
long OrderScreenTest::addHead(const QString& key, const QString& table, int seq, const QVariant& orderDate,
                              const QVariant& opDate)
{
    platform::AdoRecordset inserted = basADODB::gCnn.execute(
        QStringLiteral("INSERT INTO ORDERH (OPDate, OrderPID, OrderDate, TblName, TblSeq, FileDate) "
                       "VALUES (?, ?, ?, ?, ?, ?) RETURNING RNo"),
        {opDate, key, orderDate, table, seq, platform::Clock::now()});
    return long(vb::Val(inserted.value(0)));
}

ItemState OrderScreenTest::item(long rno)
{
    platform::AdoRecordset row = basADODB::gCnn.execute(
        QStringLiteral("SELECT UpdDate, KSMark, OrderPID, TblName, ServType, OrderTime, OPDate FROM ORDERI WHERE RNo = ?"),
        {qlonglong(rno)});
    ItemState state;
    // A row that is gone leaves exists false, which tells a deleted row from one whose columns are
    // empty.
    if (row.eof())
        return state;
    state.exists = true;
    state.served = row.value(0);
    state.ksMark = vb::CStr(row.value(1));
    state.key = vb::CStr(row.value(2));
    state.table = vb::CStr(row.value(3));
    state.servType = vb::CStr(row.value(4));
    state.time = vb::CStr(row.value(5));
    state.opDate = row.value(6);
    return state;
}

QVariant OrderScreenTest::headOPDate(const QString& key)
{
    platform::AdoRecordset row =
        basADODB::gCnn.execute(QStringLiteral("SELECT OPDate FROM ORDERH WHERE OrderPID = ?"), {key});
    // A key without a head gives an empty QVariant.
    return row.eof() ? QVariant() : row.value(0);
}

long OrderScreenTest::count(const QString& sqlCondition, const QString& table)
{
    // The condition goes into the statement as written, without parameters, so text values need
    // their SQL quotes. COUNT gives one row even when nothing matches, so no eof check is needed.
    platform::AdoRecordset row =
        basADODB::gCnn.execute(QStringLiteral("SELECT COUNT(*) FROM ") + table + QStringLiteral(" WHERE ") + sqlCondition);
    return long(vb::Val(row.value(0)));
}

QStringList OrderScreenTest::appLog()
{
    QStringList rows;
    // RNo order is the order of writing. Each entry has three parts, ActionID|LogMsg|ProgID.
    for (platform::AdoRecordset set =
             basADODB::gCnn.execute(QStringLiteral("SELECT ActionID, LogMsg, ProgID FROM xxAPLOG ORDER BY RNo"));
         !set.eof(); set.moveNext())
        rows << vb::CStr(set.value(0)) + u'|' + vb::CStr(set.value(1)) + u'|' + vb::CStr(set.value(2));
    return rows;
}

std::function<void(QWidget*)> OrderScreenTest::typeAndConfirm(const QString& text)
{
    // Captures the text by value, because the action runs only when the pad opens, after this call
    // has returned.
    return [text](QWidget* window) {
        testsupport::typeText(window, text);
        testsupport::press(window, QStringLiteral("cmdEnter"));
    };
}

// Sets panel 0 alone; the other seven keep empty keys and times.
void OrderScreenTest::showInPanel0(const QString& key, const QString& time)
{
    screen.selected = 0;
    screen.keys[0] = key;
    screen.times[0] = time;
}

}  // namespace zantest
