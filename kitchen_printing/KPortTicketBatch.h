// One order batch of one kitchen port as the kitchen ticket drivers
// (PrintKPort, PrintKPort58) read it: the values their stages share, from the
// driver's checks through the order ticket to the per-dish slip pass.
#pragma once

#include <QString>
#include <QVariant>

namespace platform {
class AdoRecordset;
}

struct KPortTicketBatch {
    // The driver's parameters, as texts.
    QString orderPID;
    QString orderTime;
    QString kPort;
    QString printer;
    QString printList;
    QString printItem;
    QString noSort;
    bool preview = false;
    bool is58mm = false;

    // The batch's ORDERI rows (ItemRs), in ListNo order or as the order
    // ticket reopened them; the slip layouts move its cursor.
    platform::AdoRecordset* items = nullptr;

    // Set by the order ticket: KPSortByType, or "" for pvNoSort "Y" and when
    // no ticket was printed in this call.
    QString sortMode;
    // The batch's row count; the order ticket keeps its own count here.
    int itemCount = 0;

    bool isTakeOut = false;
    QString areaRemark;  // the table area's remark; "RED" asks for red slips
    QString deptName;    // the kitchen department of the port
    QVariant custTotal;  // ORDERH.CustTotal
    QVariant servID;     // ORDERH.ServID
};
