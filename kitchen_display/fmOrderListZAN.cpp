/*
 * Shows the recently served rows and takes the serve mark back from a chosen order group. ShowForm
 * reads the rows anew at each call and passes them to the base window's ShowList; the button gets
 * a key and time from chosenGroup, changes the store and then reports it. The key handlers close
 * the list or swallow the key.
 */
#include "fmOrderListZAN.h"

#include "basADODB.h"
#include "basBase.h"

#include <QPushButton>

namespace ZAN {

fmOrderListZAN::fmOrderListZAN()
    : OrderListWindow({QStringLiteral("fmOrderListZAN"), QStringLiteral("一小時內出單列表"), 8250, 10095, 75, 75, 8085,
                       9435, 9420,
                       {QStringLiteral("入單時間"), QStringLiteral("桌次"), QStringLiteral("菜式名稱"),
                        QStringLiteral("數量"), QStringLiteral("備註"), QStringLiteral("出餐時間")},
                       6990, 1185})
{
    try {
        setCaptionButtons(true, false, false);
        setClientSizeTwips(8250, 10095);
        setKeyPreview(true);
        cmdUnMark = addBarButton(QStringLiteral("cmdUnMark"), QStringLiteral("取消劃單"), 5730, 1185);
        connect(cmdUnMark, &QPushButton::clicked, this, &fmOrderListZAN::cmdUnMark_Click);
        connect(cmdExit, &QPushButton::clicked, this, &fmOrderListZAN::cmdExit_Click);
    } catch (...) {
        basBase::ShowError(QStringLiteral("fmOrderList_Form_Load"));
    }
}

bool fmOrderListZAN::ShowForm(const QVariant& pvLeft)
{
    try {
        return ShowList(pvLeft, OrderLists(basADODB::gCnn).servedWithinAnHour(), true);
    } catch (...) {
        basBase::ShowError(QStringLiteral("fmOrderListZAN_ShowForm"));
        return false;
    }
}

void fmOrderListZAN::cmdUnMark_Click()
{
    try {
        QString key, time;
        // The lambda only words the question from the key and time; a false result leaves before
        // the store is touched.
        if (!chosenGroup(key, time, [](const QString& k, const QString& t) {
                return QStringLiteral("確定要將[") + k + QStringLiteral("]在") + t +
                       QStringLiteral("入單的點餐資料回復為未出餐狀態?");
            }))
            return;
        OrderLists(basADODB::gCnn).takeBackServeMark(key, time);
        // Comes after the store call, so a write that throws reports nothing; key A5 gives
        // UNMARK:A5.
        reportChange(QStringLiteral("UNMARK:") + key);
    } catch (...) {
        basBase::ShowError(QStringLiteral("fmOrderListZAN_cmdUnMark_Click"));
    }
}

void fmOrderListZAN::cmdExit_Click()
{
    try {
        hide();
    } catch (...) {
    }
}

// 106 is the "*" of the number block; 229 is what an active input method
// reports for every key. The list takes no typing at all.
void fmOrderListZAN::Form_KeyDown(int& keyCode, int)
{
    try {
        if (keyCode == 106 || keyCode == 229)
            hide();
        // Cleared through the reference for the closing keys too: 106 hides the list and becomes
        // 0, while 65 just becomes 0.
        keyCode = 0;
    } catch (...) {
        basBase::ShowError(QStringLiteral("fmOrderList_Form_KeyDown"));
    }
}

void fmOrderListZAN::Form_KeyPress(int& keyAscii)
{
    // Characters come through their own handler, so clearing the key code above is not relied on
    // to stop them.
    keyAscii = 0;
}

}  // namespace ZAN
