// OrderScreenActions: the order screen's buttons that act on whole orders
// and on the business day: the whole-order mark (table button), the pick-up
// time change (time button), the table change "改桌號", the item-wide mark
// (double click on the header), the served-orders and pre-order lists, the
// day-end "日結轉", the POS link status and the settings access "設定".
// fmKC03 calls these from its controls; the screen's state comes through
// OrderScreenHost. Every action asks before it writes and refills the
// panels after a change; each traps its own errors under its own name.
#pragma once

#include "OrderScreenHost.h"

#include <QDate>
#include <QObject>
#include <functional>

namespace ZAN {

class OrderScreenActions {
public:
    explicit OrderScreenActions(OrderScreenHost& host);

    void cmdOrderPID_Click(int index);
    void cmdOrderTime_Click(int index);
    void cmdTblID_Click();
    void elaHead_DblClick();
    void cmdQryItemDel_Click();
    void cmdQryPreOrder_Click();
    void cmdDayEnd_Click();
    void cmdPOSMsg_Click();
    void cmdSetting_Click();

    // Opens the settings window fmSetting (pbAppStart, pvLeft in twips) and
    // returns when it closes. Does nothing until the program sets it.
    std::function<void(bool pbAppStart, double pvLeft)> showSettingsWindow = [](bool, double) {};

private:
    // The day-end's business date: today, or before 11:30 the day picked on
    // the calendar, checked against the open rows. False when the cook
    // stepped back.
    bool chooseBusinessDate(QDate& businessDate);
    void ClearOrderDOM();
    // A list shown with the poll held; the header says so when it was
    // empty, and a change it reports (its PROCMSG) refills the panels.
    void openList(const char* trapName, const std::function<bool()>& show, const QString& report,
                  const QString& whenEmpty);
    // The password asked on the keyboard under the header, masked; False
    // when the keyboard was left or the text is not the password (the box
    // "密碼錯誤" said so).
    bool passwordGiven(const QString& header, const QString& password);

    OrderScreenHost& host_;
    // What a day-end's upload reports back to: a box still to come goes
    // with the screen.
    QObject uploads_;
};

}  // namespace ZAN
