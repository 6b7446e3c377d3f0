/*
 * Turns the current row of a recordset into plain C++ values and gives the labels one way of
 * writing them. LabelItemRow::read first checks that the columns are there, then takes the texts
 * through basADODB::FieldText and the numbers through number(), which itself goes through text(),
 * so NULL ends as an empty text or 0. The copy holds its own values, so a renderer can use it
 * without going back to the set. Nothing here keeps state between calls.
 */
#include "KitchenLabelRowsData.h"

#include "PerDishSlip.h"

#include <AdoRecordset.h>
#include <VbRuntime.h>
#include <basADODB.h>

#include <QStringList>

#include <cmath>

namespace labeltext {

QString text(const QVariant& value)
{
    return !value.isValid() || value.isNull() ? QString() : vb::CStr(value);
}

double number(const QVariant& value)
{
    // Trimmed first, so a text of blanks counts as empty and gives 0 without reaching Val.
    const QString written = text(value).trimmed();
    return written.isEmpty() ? 0 : vb::Val(written);
}

QString plain(double value)
{
    // Fifteen significant digits hide binary rounding: 0.1 + 0.2 prints as 0.3. A value of 1e15 or
    // more would switch to exponent form.
    return QString::number(value, 'g', 15);
}

QString zeroFilled(double value, int digits)
{
    // Halves round away from zero, and the sign stands outside the padding: with 3 digits 7 gives
    // "007", -7 gives "-007", and 1234 stays whole.
    const qint64 whole = std::llround(value);
    return (whole < 0 ? QStringLiteral("-") : QString()) +
           QString::number(std::llabs(whole)).rightJustified(digits, u'0');
}

bool isSetPart(const QString& itemType)
{
    return itemType == u"A1" || itemType == u"T1" || itemType == u"AN" || itemType == u"TN";
}

QString itemText(const LabelItemRow& row)
{
    return slipText::dishName(row.itemName, row.priceCap, row.price, row.delMark, row.amt);
}

}  // namespace labeltext

LabelItemRow LabelItemRow::read(const platform::AdoRecordset& rows, bool withServType)
{
    using namespace labeltext;
    QStringList required{QStringLiteral("RNo"),    QStringLiteral("OrderPID"), QStringLiteral("TblName"),
                         QStringLiteral("OrderTime"), QStringLiteral("ListNo"), QStringLiteral("ItemName"),
                         QStringLiteral("ItemType"), QStringLiteral("Qty"),     QStringLiteral("PriceCap"),
                         QStringLiteral("Remark"), QStringLiteral("Amt"),      QStringLiteral("TypeNo"),
                         QStringLiteral("DelMark"), QStringLiteral("Price"),   QStringLiteral("TblSeq"),
                         QStringLiteral("OrderUserID")};
    if (withServType)
        required << QStringLiteral("ServType");
    // The check runs over the whole list before any value is taken, including columns that are not
    // copied below, such as ListNo and OrderUserID.
    for (const QString& column : required)
        rows.field(column);  // throws for a column the set lacks
    LabelItemRow row;
    row.rNo = rows.value(QStringLiteral("RNo"));
    row.orderPID = basADODB::FieldText(rows, QStringLiteral("OrderPID"));
    row.tblName = basADODB::FieldText(rows, QStringLiteral("TblName"));
    row.orderTime = basADODB::FieldText(rows, QStringLiteral("OrderTime"));
    row.itemName = basADODB::FieldText(rows, QStringLiteral("ItemName"));
    row.itemType = basADODB::FieldText(rows, QStringLiteral("ItemType"));
    row.priceCap = basADODB::FieldText(rows, QStringLiteral("PriceCap"));
    row.remark = basADODB::FieldText(rows, QStringLiteral("Remark"));
    row.delMark = basADODB::FieldText(rows, QStringLiteral("DelMark"));
    row.typeNo = basADODB::FieldText(rows, QStringLiteral("TypeNo"));
    row.qty = number(rows.value(QStringLiteral("Qty")));
    row.price = number(rows.value(QStringLiteral("Price")));
    row.amt = number(rows.value(QStringLiteral("Amt")));
    row.tblSeq = number(rows.value(QStringLiteral("TblSeq")));
    return row;
}
