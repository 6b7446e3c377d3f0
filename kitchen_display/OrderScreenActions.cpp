/*
 * Carries out the order screen's button actions: it asks through message boxes and keyboards,
 * writes through OrderChanges or DayEnd, and has the host refill its panels. Order keys, times,
 * the selected panel and the poll state are read from the host when an action runs, so no order
 * data is kept here. Actions that open a list, the table picker, the day-end or the settings hold
 * the poll while they run and release it after their catch block, so an error cannot leave it
 * held. Since the boxes let the screen go on working, values to be written are read before the
 * first question.
 */
#include "OrderScreenActions.h"

#include "DayEnd.h"
#include "DayEndUpload.h"
#include "OrderChanges.h"
#include "ScreenBoxes.h"
#include "VbRuntime.h"
#include "basADODB.h"
#include "basBase.h"
#include "bmMain.h"
#include "fmOrderList11.h"
#include "fmOrderListZAN.h"
#include "kitchen_display/KeyboardSevenColumns.h"
#include "frmFgDate.h"
#include "kitchen_display/NumKeyDoubleZero.h"
#include "frmPickF1.h"

#include <AppError.h>
#include <Clock.h>
#include <FlexGrid.h>
#include <Prompts.h>

#include <QApplication>
#include <QCoreApplication>
#include <QCursor>

namespace ZAN {
namespace {

// These two texts are the entries offered in the table change, and they also become the start of
// the new table name. The take-away text is compared with the picked entry again, so list and test
// must use the same constant.
const QString kTakeAway = QStringLiteral("外帶");
const QString kDineIn = QStringLiteral("內用");
const QString kWrongPassword = QStringLiteral("密碼錯誤");

// Built anew for each action, so that it starts from the station list the host has now;
// cmdSetting_Click can replace that list while the program runs.
OrderChanges changesOn(const OrderScreenHost& host)
{
    return OrderChanges(basADODB::gCnn, host.kpTypeList());
}

}  // namespace

OrderScreenActions::OrderScreenActions(OrderScreenHost& host) : host_(host) {}

// A touch on a panel that is not the selected one writes nothing. In mark-only mode the whole
// order is marked prepared, otherwise it is marked served.
void OrderScreenActions::cmdOrderPID_Click(int index)
{
    try {
        if (index != host_.selectedPanel())
            return;
        // Read before the question: a refresh while it is asked must not
        // change what is written.
        const QString key = host_.panelOrderKey(index), time = host_.panelOrderTime(index);
        OrderChanges changes = changesOn(host_);
        if (host_.markOnly() == u"Y") {
            if (!ScreenBoxes::confirm(key + QStringLiteral("\r\n確定要整筆劃單(反灰)嗎?")))
                return;
            changes.markPrepared(key, time);
        } else {
            if (!ScreenBoxes::confirm(key + QStringLiteral("\r\n確定要清除這張單嗎?")))
                return;
            changes.markServed(key, time);
        }
        // Lets Qt handle pending events, such as the repaint where the box stood, before the
        // refill.
        QCoreApplication::processEvents();
        host_.refillFromFirstPage();
    } catch (...) {
        basBase::ShowError(QStringLiteral("fmKC03_cmdOrderPID_Click"));
    }
}

void OrderScreenActions::cmdOrderTime_Click(int index)
{
    try {
        if (index != host_.selectedPanel())
            return;
        const QString key = host_.panelOrderKey(index), time = host_.panelOrderTime(index);
        // A remark line has no row number, because remarkLine leaves it empty, so the action ends
        // silently when a remark or nothing is the current row.
        if (host_.panelCurrentRowNo(index) <= 0)
            return;
        if (host_.markOnly() == u"Y") {
            ScreenBoxes::message(ScreenBoxes::kNotInThisMode, ScreenBoxes::kMessageTitle);
            return;
        }
        if (!ScreenBoxes::confirm(key + QStringLiteral("\r\n確定要修改取餐時間?")))
            return;
        QString typed;
        if (!frmNumKey::instance().ShowInput2(typed, QStringLiteral("格式:hhmm, 4碼數字")))
            return;
        // No value means that the entry could not be read as a time; the order then keeps its old
        // one.
        const std::optional<QString> newTime = OrderChanges::PickupTimeFromEntry(typed);
        if (!newTime) {
            ScreenBoxes::message(QStringLiteral("格式錯誤"));
            return;
        }
        // The old time goes along with the key, so the change is addressed to the order as it was
        // shown when the button was pressed.
        changesOn(host_).changePickupTime(key, time, *newTime);
        host_.refillFromFirstPage();
    } catch (...) {
        basBase::ShowError(QStringLiteral("fmKC03_cmdOrderTime_Click"));
    }
}

void OrderScreenActions::cmdTblID_Click()
{
    // From here on every path must reach releasePoll at the end. That is why the cases below are
    // nested instead of returning early: a return would leave the poll held.
    host_.holdPoll();
    try {
        const int panel = host_.selectedPanel();
        if (ScreenBoxes::MarkOnlySetting() == u"Y") {
            ScreenBoxes::message(ScreenBoxes::kNotInThisMode, ScreenBoxes::kMessageTitle);
        } else if (panel < 0) {
            // A refresh that found rows sets the selection to -1, so a panel has to be touched
            // again before its table can be changed.
            host_.showHeaderMessage(QStringLiteral("請先點選要改的桌號資料"));
        } else {
            const QString key = host_.panelOrderKey(panel);
            OrderChanges changes = changesOn(host_);
            // The sequence is looked up before anything is asked; without it there is no open
            // order to move, and the picker does not open.
            const std::optional<QString> seq = changes.openOrderSeq(key);
            QString kind, number, newKey;
            if (!seq) {
                ScreenBoxes::message(QStringLiteral("無法找到點單工作檔:") + key);
            } else {
                frmPickF1& pick = frmPickF1::instance();
                // The picker is a shared instance, so rows left from an earlier use are removed
                // before the two entries are added.
                pick.fgCode->setRows(0);
                pick.fgCode->AddItem(kTakeAway);
                pick.fgCode->AddItem(kDineIn);
                // The number keyboard opens only after a kind was picked. Leaving either window,
                // or entering no number, changes nothing and goes on to the release of the poll.
                if (pick.PickList(kind) && frmNumKey::instance().ShowInput2(number, QStringLiteral("請輸入號碼")) &&
                    !number.isEmpty()) {
                    // Picking 外帶 and typing 5 gives the table text "外帶5號" with 外帶 as service kind;
                    // 內用 and 5 give "內用5號" with an empty service kind.
                    const QString tableText = kind + number + QStringLiteral("號");
                    const QString serviceKind = kind.startsWith(kTakeAway) ? kTakeAway : QString();
                    // On refusal newKey names the table order that is already open, which the box
                    // shows; the panels are not refilled then.
                    if (!changes.moveToTable(key, tableText, *seq, serviceKind, newKey)) {
                        ScreenBoxes::message(QStringLiteral("此桌號已有未結點單, 不可改為:") + newKey,
                                             ScreenBoxes::kMessageTitle);
                    } else {
                        QCoreApplication::processEvents();
                        host_.refillFromFirstPage();
                    }
                }
            }
        }
    } catch (...) {
        basBase::ShowError(QStringLiteral("fmKC03_cmdTblID_Click"));
    }
    host_.releasePoll(true);
}

void OrderScreenActions::elaHead_DblClick()
{
    bool disabled = false;
    try {
        // The header's tag names the item to mark; while it is blank a double click does nothing.
        const QString item = host_.headerItem().trimmed();
        if (item.isEmpty())
            return;
        if (!ScreenBoxes::confirm(host_.headerCaption() + QStringLiteral("\r\n確定要全部劃單嗎?")))
            return;
        host_.setScreenEnabled(false);
        // Set only once the screen is disabled, so the code after the catch block enables it again
        // after success and error alike, and leaves it alone when the question was refused.
        disabled = true;
        changesOn(host_).markItemPrepared(item);
        host_.refillFromFirstPage();
        QCoreApplication::processEvents();
    } catch (...) {
        basBase::ShowError(QStringLiteral("fmKC03_elaHead_DblClick"));
    }
    if (disabled)
        host_.setScreenEnabled(true);
}

void OrderScreenActions::cmdQryItemDel_Click()
{
    fmOrderListZAN& list = fmOrderListZAN::instance();
    openList("fmKC03_cmdQryItemDel_Click", [&] { return list.ShowForm(); }, list.PROCMSG,
             QStringLiteral("沒有1小時內已出餐資料"));
}

void OrderScreenActions::cmdQryPreOrder_Click()
{
    fmOrderList11& list = fmOrderList11::instance();
    openList("fmKC03_cmdQryPreOrder_Click", [&] { return list.ShowForm().toBool(); }, list.PROCMSG,
             QStringLiteral("沒有預點資料"));
}

// The report is taken by reference and read after show() returned, so a text that the list changes
// while it is open is seen here. A copy would hold the text from before the list opened.
void OrderScreenActions::openList(const char* trapName, const std::function<bool()>& show, const QString& report,
                                  const QString& whenEmpty)
{
    host_.holdPoll();
    try {
        // The two tests are independent: a list that had nothing to show puts a message in the
        // header, and a report still refills the panels.
        if (!show())
            host_.showHeaderMessage(whenEmpty);
        if (!report.isEmpty())
            host_.refillFromFirstPage();
    } catch (...) {
        basBase::ShowError(QString::fromLatin1(trapName));
    }
    host_.releasePoll(true);
}

bool OrderScreenActions::passwordGiven(const QString& header, const QString& password)
{
    QString typed;
    if (!frmANumKey::instance().EnterPWD2(typed, header))
        return false;
    // The comparison is exact, including upper and lower case. A wrong entry is reported in a box,
    // while leaving the keyboard ends silently.
    if (typed != password) {
        ScreenBoxes::message(kWrongPassword);
        return false;
    }
    return true;
}

bool OrderScreenActions::chooseBusinessDate(QDate& businessDate)
{
    businessDate = platform::Clock::today();
    // Comparing as text works because both sides have two-digit hours and minutes: "09:15" and
    // "11:29" lie before "11:30", and at "11:30" itself today is taken without a calendar.
    if (vb::Format(platform::Clock::now(), QStringLiteral("hh:mm")) >= u"11:30")
        return true;
    // Before the late morning the day being closed is most likely
    // yesterday's: the cook picks it.
    frmFgDate& calendar = frmFgDate::instance();
    if (!calendar.PickDate(businessDate))
        return false;
    businessDate = vb::CDate(calendar.DATEPICKED).date();
    // The picked day is compared with the oldest open order. If that is the 5th and the 5th was
    // picked, no question follows; if the 6th was picked, or there are no open orders, the cook
    // must confirm.
    const std::optional<QDate> earliest = DayEnd(basADODB::gCnn).earliestOpenOrderDate();
    if (!earliest)
        return ScreenBoxes::confirm(QStringLiteral("有沒任何新點單資料,要繼續作日結轉傳檔作業嗎?"));
    if (*earliest != businessDate)
        return ScreenBoxes::confirm(QStringLiteral("您選的營業日與系統作業記錄中的日期不同,請問營業日是否為") +
                                    DayEnd::DateText(businessDate));
    return true;
}

void OrderScreenActions::cmdDayEnd_Click()
{
    // Tells whether the wait cursor is set. Qt stacks override cursors, so each one set must be
    // restored exactly once, either in the catch block or at the end.
    bool busy = false;
    try {
        const QString storeNo = basBase::ReadINI(basBase::gIniFile, QStringLiteral("PARAM"), QStringLiteral("StoreNo"));
        // No poll tick while the password box is up either.
        host_.holdPoll();
        if (passwordGiven(QStringLiteral("請輸入作業密碼"), bmMain::DayEndPWD)) {
            QApplication::setOverrideCursor(Qt::WaitCursor);
            busy = true;
            QDate businessDate;
            if (chooseBusinessDate(businessDate) &&
                ScreenBoxes::confirm(QStringLiteral("營業日:") + DayEnd::DateText(businessDate) +
                                     QStringLiteral("確認要日結轉檔(工作資料清除)?"))) {
                // The day is closed with its export or not at all; only
                // then are old rows cleared and the file sent. The screen
                // polls on while the file travels; its box follows.
                const QString file = DayEnd(basADODB::gCnn).close(businessDate, storeNo);
                // Reached only when close() did not throw; a failed close goes to the catch block,
                // and neither the clearing nor the upload runs.
                QCoreApplication::processEvents();
                host_.refillFromFirstPage();
                // Traps its own errors, so a failed clearing of old rows does not keep the day's
                // file from being sent.
                ClearOrderDOM();
                // The condition lets the upload's box appear only when no step of the screen is
                // under way, and it is asked of the host at that moment.
                DayEndUpload::SendWithBoxes(file, &uploads_, [this] { return !host_.stepUnderWay(); });
            }
        }
    } catch (...) {
        // Why the day stays open is read in the screen's own box, at the
        // screen's size; the error log keeps the routine and the number.
        const QString reason = platform::currentError().description;
        basBase::WriteLog(QStringLiteral("日結轉失敗:") + reason);
        basBase::LogError(QStringLiteral("fmKC03_cmdDayEnd_Click"));
        // The cursor is restored before the box opens, so the cook does not read the reason under
        // a wait cursor; clearing the flag prevents a second restore below.
        if (busy)
            QApplication::restoreOverrideCursor();
        busy = false;
        platform::Beep();
        ScreenBoxes::message(reason);
    }
    // Also runs after a refused password, since the poll was held before the keyboard opened.
    host_.releasePoll(true);
    if (busy)
        QApplication::restoreOverrideCursor();
}

void OrderScreenActions::ClearOrderDOM()
{
    try {
        DayEnd(basADODB::gCnn).clearOldRows(DayEnd::DaysToKeep(ZAN::bmMain::NumberSetting(QStringLiteral("ClearOrderDOM"), 0)));
    } catch (...) {
        basBase::ShowError(QStringLiteral("fmKC03_ClearOrderDOM"));
    }
}

void OrderScreenActions::cmdPOSMsg_Click()
{
    try {
        ScreenBoxes::message(host_.posLinkStatus());
    } catch (...) {
        basBase::ShowError(QStringLiteral("fmKC03_cmdPOSMsg_Click"));
    }
}

// A refused password returns before anything was touched. Once paused is set, the code after the
// catch block restores both the poll and the screen.
void OrderScreenActions::cmdSetting_Click()
{
    bool paused = false, pollWasOn = false;
    try {
        if (!passwordGiven(QStringLiteral("請輸入管理密碼"), bmMain::AdminPWD))
            return;
        host_.stopAutoConnect();
        host_.setScreenEnabled(false);
        // Must be read before holdPoll, because a held poll is off and would always look stopped.
        pollWasOn = host_.pollRunning();
        host_.holdPoll();
        paused = true;
        QCoreApplication::processEvents();
        // Returns when the window closes, so the settings read below are the changed ones. The
        // window stands 1000 twips, about 0.7 inch, to the right of this screen's left edge.
        showSettingsWindow(false, host_.leftTwips() + 1000);
        ScreenBoxes::message(QStringLiteral("修改設定後需重新啟動本程序才會生效!"));
        // Read again so that the mode follows the new setting at once, although the box has just
        // asked for a restart.
        const QString markOnly = ScreenBoxes::MarkOnlySetting();
        host_.setMarkOnly(markOnly);
        if (markOnly == u"Y")
            host_.setKPTypeList(ScreenBoxes::KitchenStationList());
    } catch (...) {
        basBase::ShowError(QStringLiteral("fmKC03_cmdSetting_Click"));
    }
    if (paused) {
        // Unlike the other actions, this one restarts the poll only if it was running before, so a
        // screen that was not polling yet does not start here.
        host_.releasePoll(pollWasOn);
        host_.setScreenEnabled(true);
    }
}

}  // namespace ZAN
