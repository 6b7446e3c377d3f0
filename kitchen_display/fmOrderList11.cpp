/*
 * Fills the pre-order window from the store and lets a person release one order group. ShowForm
 * reads the rows and hands them to the base window's ShowList; the button gets a key and time from
 * chosenGroup, writes the release and then reports the change. The handlers catch their own
 * exceptions, since none may pass through Qt's event loop.
 */
#include "fmOrderList11.h"

#include "basADODB.h"
#include "basBase.h"

#include <QPushButton>

namespace ZAN {

fmOrderList11::fmOrderList11()
    : OrderListWindow({QStringLiteral("fmOrderList11"), QStringLiteral("檢視點單"), 9435, 10005, 90, 90, 9285, 9195,
                       9330,
                       {QStringLiteral("預訂時間"), QStringLiteral("桌次"), QStringLiteral("菜式名稱"),
                        QStringLiteral("數量"), QStringLiteral("備   註")},
                       7995, 1350})
{
    try {
        setCaptionButtons(true, false, true);
        cmdUnSetTime = addBarButton(QStringLiteral("cmdUnSetTime"), QStringLiteral("取消預點"), 6555, 1395);
        connect(cmdUnSetTime, &QPushButton::clicked, this, &fmOrderList11::cmdUnSetTime_Click);
        connect(cmdExit, &QPushButton::clicked, this, &fmOrderList11::cmdExit_Click);
    } catch (...) {
        basBase::ShowError(QStringLiteral("fmOrderList11_Form_Load"));
    }
}

QVariant fmOrderList11::ShowForm(const QVariant& pvLeft)
{
    try {
        // The rows are read before ShowList is entered, so a failed read ends in the error box and
        // False without the list being shown.
        return ShowList(pvLeft, OrderLists(basADODB::gCnn).preOrders(), false);
    } catch (...) {
        basBase::ShowError(QStringLiteral("fmOrderList11_ShowForm"));
        return false;
    }
}

void fmOrderList11::cmdUnSetTime_Click()
{
    try {
        QString key, time;
        if (!chosenGroup(key, time, [](const QString& k, const QString& t) {
                return QStringLiteral("確定要將[") + k + QStringLiteral("]預點資料") + t +
                       QStringLiteral("的出餐時間重設?");
            }))
            return;
        OrderLists(basADODB::gCnn).releasePreOrder(key, time);
        // Reached only when the write did not throw; key A5 is reported as RESET_TIME:A5.
        reportChange(QStringLiteral("RESET_TIME:") + key);
    } catch (...) {
        basBase::ShowError(QStringLiteral("fmOrderList11_cmdUnSetTime_Click"));
    }
}

void fmOrderList11::cmdExit_Click()
{
    try {
        hide();
    } catch (...) {
        basBase::ShowError(QStringLiteral("fmOrderList11_cmdExit_Click"));
    }
}

}  // namespace ZAN
