// What the tests of the kitchen slips share: store parameters, ORDERI rows
// from a row number on, a row's KSMark, the receipt-printer form loaded
// afresh with the test's settings, and the order of the item-slip tests.
#pragma once

#include <AdoRecordset.h>
#include <basADODB.h>
#include <frmTMSlip.h>

#include <QList>
#include <QString>
#include <QVariant>

namespace testsupport::slips {

inline void param(const QString& id, const QString& value)
{
    basADODB::gCnn.execute(QStringLiteral("INSERT INTO xxPARAM (ParamID, ParamValue) VALUES (?, ?)"), {id, value});
}

// The order rows from the given RNo on, the cursor on that row.
inline platform::AdoRecordset rowsFrom(int rowNumber)
{
    return basADODB::gCnn.execute(QStringLiteral("SELECT * FROM ORDERI WHERE RNo >= ? ORDER BY RNo"), {rowNumber});
}

// "<null>" for a row without a mark.
inline QString ksMark(int rowNumber)
{
    platform::AdoRecordset row =
        basADODB::gCnn.execute(QStringLiteral("SELECT KSMark FROM ORDERI WHERE RNo = ?"), {rowNumber});
    const QVariant mark = row.value(QStringLiteral("KSMark"));
    return mark.isNull() ? QStringLiteral("<null>") : mark.toString();
}

// Order A-1 at table A5 as the label printer's item slips print it: 雞排
// with two set parts, then a drink.
inline void insertItemSlipOrder()
{
    const QString sql = QStringLiteral(
        "INSERT INTO ORDERI (RNo, OrderPID, TblName, OrderTime, ListNo, TypeNo, ItemName, ItemType, ServType, "
        "Price, Qty, Amt, PriceCap, DelMark, Remark, TblSeq, OrderUserID) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    const QList<QVariantList> rows = {
        {1, "A-1", "A5", "12:30:45", 1, 10, "雞排", "S1", "", 60, 1, 60, "", "", "不辣", 12, "U07"},
        {2, "A-1", "A5", "12:30:45", 2, 10, "薯條", "A1", "", 0, 1, 0, "", "", "", 12, "U07"},
        {3, "A-1", "A5", "12:30:45", 3, 10, "可樂", "A1", "", 0, 2, 0, "", "", "去冰", 12, "U07"},
        {4, "A-1", "A5", "12:30:45", 4, 20, "紅茶", "S1", "", 30, 1, 30, "", "", "", 12, "U07"},
    };
    for (const QVariantList& row : rows)
        basADODB::gCnn.execute(sql, row);
}

inline frmTMSlip& loadedForm()
{
    frmTMSlip& form = frmTMSlip::instance();
    form.Form_Load();
    return form;
}

}  // namespace testsupport::slips
