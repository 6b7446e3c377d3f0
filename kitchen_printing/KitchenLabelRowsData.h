// The current ORDERI row as the kitchen-port row renderers read it: every
// column they name must be there (a missing one is an error of the label),
// texts with NULL as empty, numbers taken from the leading number of their
// text. Also the few number and text forms the labels share.
#pragma once

#include <QString>
#include <QVariant>

namespace platform {
class AdoRecordset;
}

struct LabelItemRow {
    QVariant rNo;
    QString orderPID, tblName, orderTime, itemName, itemType, priceCap, remark, delMark, typeNo;
    double qty = 0, price = 0, amt = 0, tblSeq = 0;

    // withServType: the renderers that name ServType among their columns.
    static LabelItemRow read(const platform::AdoRecordset& rows, bool withServType);
};

namespace labeltext {

QString text(const QVariant& value);    // NULL and invalid give ""
double number(const QVariant& value);   // the leading number; "" and NULL give 0
QString plain(double value);            // plain decimal: 3, 0.5, 1234
QString zeroFilled(double value, int digits);  // rounded, "000" style
bool isSetPart(const QString& itemType);       // A1, T1, AN, TN
// The item as the slips and labels name it: the price caption after a "-",
// a market price's price in parentheses, "[招待]" for a complimentary item.
QString itemText(const LabelItemRow& row);

}  // namespace labeltext
