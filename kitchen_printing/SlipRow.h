// The printed columns of an ORDERI row, read the same way by every kitchen
// slip: NULL reads as empty text, a number by its leading digits.
#pragma once

#include <QString>
#include <QVariant>

namespace platform {
class AdoRecordset;
}

// The columns of an ORDERI row that the slip prints from.
struct SlipRow {
    QString OrderPID, TblName, OrderTime, ItemName, ItemType, PriceCap, Remark, DelMark, RefKPType,
        OrderUserID;
    QVariant TypeNo;
    double Qty = 0, Amt = 0, Price = 0;
    qint64 RNo = 0;
};

// The printed columns of the ORDERI row under the cursor. A column that
// cannot be read (the grouped selection has no RNo, for one) stays empty or
// 0 and is logged under procName; the slip prints without it.
SlipRow readSlipRow(platform::AdoRecordset& rows, const QString& procName);

// A category that only repeats what the name already says ("牛肉麵(小)" with
// the category "小") is left off the slip.
void dropRepeatedPriceCap(SlipRow& row);
