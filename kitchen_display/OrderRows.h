// The shown ORDERI rows as the order screen lays them out: read from the
// display query, put in the screen's order (order date, order time, order
// key, store, group, line number; the row number last, so that every row has
// one place), and cut into pages.
//
// A page starts at a place in that order, not at a row number: the next
// page begins with the first row that did not fit on this one, or, when that
// row has gone meanwhile (served, closed), with the row that now follows its
// place. So no order is ever skipped, however its row numbers lie.
#pragma once

#include <AdoRecordset.h>

#include <QDateTime>
#include <QString>
#include <QVector>
#include <optional>
#include <tuple>

namespace kitchen_display {

struct OrderRow {
    long rowNumber = 0;      // RNo
    QDateTime orderDate;     // OrderDate (a date at midnight as a rule)
    QString orderTime;       // "hh:mm:ss"
    QString orderKey;        // OrderPID
    QString tableName;       // TblName
    QString storeID;
    QString group;           // KPort
    long lineNumber = 0;     // ListNo
    double quantity = 0;     // Qty
    double voided = 0;       // DelMark
    QString itemName;
    QString itemType;        // "S1" set head, "S2" set part, "A1" modifier
    QString remark;
    QString kitchenType;     // RefKPType: "K" kitchen, "B" beverages
    QString preparedAt;      // KSMark
    QString updateText;      // UpdDate as text, "" when NULL

    double shownQuantity() const { return quantity - voided; }
    bool prepared() const { return !preparedAt.isEmpty() || !updateText.isEmpty(); }
    // The place of the row in the screen's order.
    using Place = std::tuple<QDateTime, QString, QString, QString, QString, long, long>;
    Place place() const;
};

OrderRow orderRowFromRecord(const platform::AdoRecordset& rows);

// Reads every row of the open record set and puts them in the screen's order.
QVector<OrderRow> orderedRows(platform::AdoRecordset& rows);

// The rows of the page that starts at the place (from the first row when
// there is none).
QVector<OrderRow> rowsFrom(const QVector<OrderRow>& ordered, const std::optional<OrderRow::Place>& pageStart);

}  // namespace kitchen_display
