// The ORDERI order item line as the programs' writers carry it (a loosely
// typed value per column, in the table's order) and the columns an insert or
// update writes from it. ZAN_PF's import and ZAN's kitchen control screen
// write the same row; they differ only in which columns they leave out.
#pragma once

#include "RecordWriter.h"

#include <QList>
#include <QVariant>

namespace fdORDERI {

// One ORDERI row: a loosely typed value per column, in the table's order.
struct ORDERI_Rec {
    QVariant RNo;
    QVariant OPDate;
    QVariant OrderPID;
    QVariant OrderDate;
    QVariant OrderTime;
    QVariant TblName;
    QVariant TblSeq;
    QVariant TypeNo;
    QVariant ListNo;
    QVariant ItemName;
    QVariant ItemType;
    QVariant Price;
    QVariant Qty;
    QVariant Amt;
    QVariant PriceType;
    QVariant PriceCap;
    QVariant KPort;
    QVariant POSID;
    QVariant DelMark;
    QVariant KPMark;
    QVariant Remark;
    QVariant FileDate;
    QVariant UpdDate;
    QVariant ItemCode;
    QVariant OrderUserID;
    QVariant RefCheckNo;
    QVariant RefKPType;
    QVariant ServType;
    QVariant KSMark;
    QVariant StoreID;
};

// Which of the optional columns a writer includes.
enum OrderItemColumn { WithServType = 1, WithStoreID = 2 };

// Columns OPDate to Remark.
QList<import_service::RecordColumn> leadingColumns(const ORDERI_Rec& r);
// Columns ItemCode to KSMark, then StoreID; ServType and StoreID only when
// the flags ask for them.
QList<import_service::RecordColumn> trailingColumns(const ORDERI_Rec& r, int withColumns);

}  // namespace fdORDERI
