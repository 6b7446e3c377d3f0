// OrderLists: the rows of the order screen's two lists and the one change
// each list makes. The served list holds the item rows served within the
// last hour, so a serve mark can be taken back; the pre-order list holds the
// open rows whose pick-up time is still ahead today, so a pre-order can be
// released to the screen now. Both change a whole order group (an order key
// with one order time), without station filter.
#pragma once

#include <AdoConnection.h>

#include <QString>
#include <QStringList>
#include <vector>

namespace ZAN {

struct ListedOrderRow {
    QString orderTime;  // the full "hh:mm:ss", kept as the grid row's data
    QString orderKey;
    QString itemName;
    QString qty;        // as a number
    QString remark;
    QString served;     // UpdDate as text (served list only)
};

class OrderLists {
public:
    explicit OrderLists(platform::AdoConnection connection);

    // Served since the PC's time one hour ago (prepared and new rows never
    // qualify: their UpdDate is 2001/01/01 or NULL); supplementary lines left
    // out. In order of order time, import time, order key.
    std::vector<ListedOrderRow> servedWithinAnHour();
    // Open rows ordered for a later time today or a later day whose pick-up
    // time is after the PC's clock time (compared as text, as stored).
    std::vector<ListedOrderRow> preOrders();

    // Every open row of the group back to new, whatever its mark.
    void takeBackServeMark(const QString& orderKey, const QString& orderTime);
    // The group's pick-up time becomes the current minute ("hh:mm:00").
    void releasePreOrder(const QString& orderKey, const QString& orderTime);

    // The grid lines, tab-separated: the order time only on the first row of
    // each run of equal times.
    static QStringList GridLines(const std::vector<ListedOrderRow>& rows, bool withServeTime);

private:
    std::vector<ListedOrderRow> rowsOf(const QString& sql, const QVariantList& parameters, bool withServeTime);

    platform::AdoConnection connection_;
};

}  // namespace ZAN
