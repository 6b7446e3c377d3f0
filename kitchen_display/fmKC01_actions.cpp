// The kitchen control screen's touches and keys: the top bar, the code
// entry, picking a dish, serving a line, undoing a serve, voiding part of a
// line and the batch serve. The statements are KitchenControlServing's; the
// screen is filled again through fmKC01_refresh.cpp and fmKC01_lists.cpp.
#include "fmKC01.h"

#include "KitchenControlFrontEnd.h"
#include "KitchenControlSlips.h"
#include "fmSetting.h"
#include "kitchen_display/NumKeyDoubleZero.h"
#include "kitchen_display/SureBoxWithOption.h"

#include <AppError.h>
#include <Clock.h>
#include <ElasticPanel.h>
#include <FlexGrid.h>
#include <ProgramEnd.h>
#include <VbColor.h>
#include <VbKeys.h>
#include <VbRuntime.h>
#include <basADODB.h>
#include <WidgetColor.h>
#include <basBase.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

namespace {

// The low byte is red, then green, then blue, so 0x0000FFFF is full red and green with no blue:
// yellow.
constexpr qint64 kYellow = 0x0000FFFF;
// The high bit marks a Windows system colour by index rather than a colour mix.
constexpr qint64 kButtonFace = 0x8000000F;
const QString kMessageTitle = QStringLiteral("訊息視窗");
// Said when the store shows the line was served or voided meanwhile.
const QString kNothingChanged = QStringLiteral("此筆已異動,未變更");

bool confirmed(const QString& question)
{
    return ZAN::frmSure::instance().SHOWMSG(question, kMessageTitle, QVariant(), nullptr, QStringLiteral("確定"),
                                            QStringLiteral("取消"));
}

// Row 0 is the header and Rows() counts it: with Rows() at 3, rows 1 and 2 pass, while 0, a
// negative row and 3 do not.
bool isDataRow(const platform::FlexGrid* grid, int row)
{
    return row >= 1 && row < grid->Rows();
}

}  // namespace

// ---------------------------------------------------------------------------
// Keys and the item code
// ---------------------------------------------------------------------------

void fmKC01::Form_KeyDown(int& keyCode, int /*shift*/)
{
    // The key is copied first because keyCode is a reference and the next line clears it for the
    // caller too.
    const int key = keyCode;
    keyCode = 0;  // every key is taken here
    try {
        // This shortcut and the next return early, past the activateWindow() below, which would
        // bring this screen back in front of the one just called up.
        if (key == platform::VbKeys::vbKeyDivide) {
            cmdQMPOS01_Click();
            return;
        }
        // The keypad's point key arrives as Delete when Num Lock is off, so both codes are taken.
        if (key == platform::VbKeys::vbKeyDecimal || key == platform::VbKeys::vbKeyDelete) {
            cmdChangeKD_Click();
            return;
        }
        // Both digit rows become the same text: key 53 less vbKey0 (48) and key 101 less
        // vbKeyNumpad0 (96) both give "5".
        if (key >= platform::VbKeys::vbKey0 && key <= platform::VbKeys::vbKey0 + 9)
            InputItmeCode(QString::number(key - platform::VbKeys::vbKey0));
        else if (key >= platform::VbKeys::vbKeyNumpad0 && key <= platform::VbKeys::vbKeyNumpad0 + 9)
            InputItmeCode(QString::number(key - platform::VbKeys::vbKeyNumpad0));
        activateWindow();
        setFocus();
    } catch (...) {
        basBase::ShowError(QStringLiteral("fmKC02_Form_KeyDown"));
    }
}

void fmKC01::Form_KeyPress(int& keyAscii)
{
    // The key was already handled in Form_KeyDown; clearing the character keeps it from being
    // typed a second time into a control.
    keyAscii = 0;
}

void fmKC01::InputItmeCode(const QString& digit)
{
    try {
        // While type() returns false, the entry so far is only shown; the store is asked for a
        // dish only when it returns true.
        if (!codeEntry_.type(digit)) {
            txtItemCode->setText(codeEntry_.text());
            return;
        }
        txtItemCode->setText(codeEntry_.text());
        const std::optional<QString> dish = ZAN::KitchenControlLists(basADODB::gCnn).dishOfCode(codeEntry_.text());
        if (!dish) {
            // A code with no dish changes nothing, and says so: the next
            // digit starts a new code.
            statusMessage_->show(QStringLiteral("無此菜號:") + codeEntry_.text(), true);
            return;
        }
        // The caption is also the screen's memory of the chosen dish: storeBack() lists that
        // dish's lines again from it after a lost store returns.
        elaItemName->setCaption(*dish);
        SelectOrderNonOut(elaItemName->Caption());
    } catch (...) {
        basBase::ShowError(QStringLiteral("fmKC02_InputItmeCode"));
    }
}

// ---------------------------------------------------------------------------
// Serve, undo, void
// ---------------------------------------------------------------------------

void fmKC01::resumeAfterAction(bool enable)
{
    // The paths that leave before refreshNow(), such as a declined question or a lost store, rely
    // on this to restart the ticks and enable the window; refreshCycle() does both itself when it
    // runs.
    activateWindow();
    Timer2->start();
    if (enable)
        setEnabled(true);
}

void fmKC01::printServedSlip(qint64 rowNumber)
{
    // A hidden box counts as off, even if it is still checked.
    if (chkPrintItemOut->isVisible() && chkPrintItemOut->isChecked())
        ZAN::printServedDishSlip(basADODB::gCnn, rowNumber, KC01Printer);
}

void fmKC01::fgTblOrder_Click()
{
    // The window is disabled so that a second touch cannot start another serve, and the timer
    // stops so that no tick refills the grids while the question is open.
    setEnabled(false);
    Timer2->stop();
    try {
        const int row = fgTblOrder->Row();
        // The row is tested first, so a touch on the header or an empty list does not bring up the
        // lost-store box.
        if (isDataRow(fgTblOrder, row) && !toldStoreLost()) {
            const qint64 rowNumber = fgTblOrder->TextMatrix(row, 0).toLongLong();
            // Column 5 holds the slip mark as listDishLines() wrote it: "KC01" counts as marked by
            // the kitchen, an empty cell does not.
            const bool kitchenMarked = fgTblOrder->TextMatrix(row, 5).startsWith(QStringLiteral("KC"));
            if (MarkOnly == u"Y" && !kitchenMarked && !confirmed(QStringLiteral("廚房尚未劃單, 確定要消單嗎?"))) {
                resumeAfterAction(true);
                return;
            }
            // Served first, then the slip: a line another screen served
            // meanwhile gets no second slip.
            const bool served = ZAN::serveLine(basADODB::gCnn, rowNumber, platform::Clock::now());
            if (served) {
                printServedSlip(rowNumber);
                // The row is taken out by hand because the refresh refills the open and served
                // lists, not this one.
                fgTblOrder->RemoveItem(row);
            }
            // The refresh writes the clock into the status, so the message that nothing changed
            // must come after it.
            refreshNow();
            if (!served)
                statusMessage_->show(kNothingChanged, false);
        }
    } catch (...) {
        touchFailed(QStringLiteral("fmKC02_fgTblOrder_Click"));
    }
    resumeAfterAction(true);
}

void fmKC01::fgOrderList_DblClick()
{
    const int row = fgOrderList->Row();
    if (fgOrderList->Rows() <= 1 || !isDataRow(fgOrderList, row))
        return;
    Timer2->stop();
    try {
        if (!toldStoreLost() && confirmed(QStringLiteral("確定要取消劃單嗎?"))) {
            const bool reopened = ZAN::undoServe(basADODB::gCnn, fgOrderList->TextMatrix(row, 0).toLongLong());
            // This reads both lists directly, without the KDS pass that refreshNow() would run.
            RefershOrder();
            // The lists are fresh, so the next timed refresh waits a full interval.
            TickCount = 0;
            QCoreApplication::processEvents();
            if (!reopened)
                statusMessage_->show(kNothingChanged, false);
        }
    } catch (...) {
        touchFailed(QStringLiteral("fmKC01_fgOrderList_DblClick"));
    }
    Timer2->start();
}

void fmKC01::cmdCancel_Click()
{
    const int row = fgOutItem->Row();
    if (fgOutItem->Rows() <= 1 || !isDataRow(fgOutItem, row))
        return;
    Timer2->stop();
    if (toldStoreLost()) {
        Timer2->start();
        return;
    }
    try {
        // Column 3 is the quantity fillOrderLists() shows, which limits how much can be voided.
        const double shown = vb::Val(fgOutItem->TextMatrix(row, 3));
        const qint64 rowNumber = fgOutItem->TextMatrix(row, 0).toLongLong();
        double count = 1;
        // A quantity of 1 is voided without asking. For more, the key pad asks how many, and
        // leaving it unconfirmed gives 0, which the check below turns away.
        if (shown > 1) {
            QString typed;
            count = ZAN::frmNumKey::instance().ShowInput(typed) ? vb::Val(typed) : 0;
        }
        // With 3 shown, 2 passes while 0 or 4 does nothing. A line showing 0.5 is never voided
        // here, because its count stays 1.
        if (shown > 0 && count >= 1 && count <= shown) {
            switch (ZAN::voidLine(basADODB::gCnn, rowNumber, count, platform::Clock::now())) {
            case ZAN::VoidOutcome::Voided:
                RefershOrder();
                // The dish's lines may still show the old quantity, so they are emptied; clearing
                // the caption also keeps storeBack() from listing that dish again.
                elaItemName->setCaption(QString());
                fgTblOrder->setRows(1);
                break;
            case ZAN::VoidOutcome::NothingChanged:
                statusMessage_->show(kNothingChanged, false);
                break;
            case ZAN::VoidOutcome::Failed:
                break;  // reported by the void; the lists stay as they were
            }
        }
    } catch (...) {
        touchFailed(QStringLiteral("fmKC02_cmdCancel_Click"));
    }
    Timer2->start();
}

void fmKC01::cmdPrintItem_Click()
{
    setEnabled(false);
    Timer2->stop();
    if (toldStoreLost()) {
        resumeAfterAction(true);
        return;
    }
    try {
        // From the bottom up, because RemoveItem() moves the later rows up: removing row 3 turns
        // row 4 into row 3, but rows 2 and 1, still to come, keep their numbers.
        for (int row = fgTblOrder->Rows() - 1; row >= 1; --row) {
            if (fgTblOrder->RowData(row).toString() != u"Y")
                continue;
            const qint64 rowNumber = fgTblOrder->TextMatrix(row, 0).toLongLong();
            if (ZAN::serveLine(basADODB::gCnn, rowNumber, platform::Clock::now())) {
                fgTblOrder->RemoveItem(row);
                // The slip is printed from the stored line, read after the serve; if the row is
                // gone, nothing is printed.
                platform::AdoRecordset line =
                    basADODB::gCnn.execute(QStringLiteral("SELECT * FROM ORDERI WHERE RNo = ?"), {rowNumber});
                if (!line.eof())
                    ZAN::LPTKPortItem(line, ZAN::kTextSlipPort);
            } else {
                // A line that was not served stays in the list in light yellow, and losing its "Y"
                // keeps the next batch from picking it again.
                fgTblOrder->setCellBackColor(row, 0, row, fgTblOrder->Cols() - 1,
                                             platform::VbColor::toColor(0x00C0FFFF));
                fgTblOrder->setRowData(row, QVariant());
            }
        }
        // One refresh serves the whole batch. An exception in the loop skips it, and the rows
        // already served stay removed from this list.
        refreshNow();
    } catch (...) {
        touchFailed(QStringLiteral("fmKC01_cmdPrintItem_Click"));
    }
    resumeAfterAction(true);
}

void fmKC01::cmdSetting_Click()
{
    setEnabled(false);
    Timer2->stop();
    try {
        if (basADODB::gCnn.isNothing()) {
            ZAN::frmSure::instance().SHOWMSG(QStringLiteral("需先執行[連線]"), QString(), QStringLiteral("Y"));
        } else {
            QCoreApplication::processEvents();
            bool appStart = false;
            fmSetting::instance().ShowForm(appStart);
            // The settings form may have changed KList; the lists use the new stations when they
            // are next filled.
            readStations();
        }
    } catch (...) {
        basBase::ShowError(QStringLiteral("fmKC01_cmdSetting_Click"));
    }
    Timer2->start();
    setEnabled(true);
}

void fmKC01::cmdChangeKD_Click()
{
    try {
        // Without a callback to open the order screen, the error is raised before the timer stops,
        // so this screen stays up and goes on refreshing.
        if (!showOrderScreen)
            throw platform::AppError(91, QStringLiteral("Object variable not set"));
        Timer2->stop();
        showOrderScreen();
        // Hidden last: if opening the order screen throws, this one is still visible.
        hide();
    } catch (...) {
        basBase::ShowError(QStringLiteral("fmKC01_cmdChangeKD_Click"));
    }
}

void fmKC01::cmdQMPOS01_Click()
{
    // The refresh holds back until this screen is painted again (Form_Paint).
    TickCount = 0;
    platform::WidgetColor::setBackColor(cmdQMPOS01, platform::VbColor::toColor(kButtonFace));
    // refreshSteps() reads the lists only while this tag is "GotFocus"; until then each tick just
    // updates the clock.
    cmdQMPOS01->setProperty("tag", QStringLiteral("NoFocus"));
    if (ZAN::startPosFrontEnd(FrontEndCommand, frontEndRetryMilliseconds)) {
        ZAN::raiseWindowTitled(QStringLiteral("QMClient"));
        ZAN::raiseWindowTitled(QStringLiteral("餐飲前台作業"));
    }
}

void fmKC01::Form_Paint()
{
    // TickCount goes on counting while the refresh is held, so after a long absence the lists are
    // read at the next tick.
    cmdQMPOS01->setProperty("tag", QStringLiteral("GotFocus"));
    platform::WidgetColor::setBackColor(cmdQMPOS01, platform::VbColor::toColor(kYellow));
}

void fmKC01::cmdExit_Click()
{
    // The log's end line, as the order screen writes it: whoever reads the
    // log sees the program ended and was not cut off.
    basBase::WriteLog(QStringLiteral("***Program End***"));
    platform::EndProgram(0);
}

void fmKC01::fgMenu_Click()
{
    try {
        const int row = fgMenu->Row();
        // On a type row toggleMenuType() opens or closes its dishes and returns true, which ends
        // the touch; only dish rows go on, with their name in column 2.
        if (row < 1 || row >= fgMenu->Rows() || toggleMenuType(row))
            return;
        elaItemName->setCaption(fgMenu->TextMatrix(row, 2));
        SelectOrderNonOut(elaItemName->Caption());
        // The ticks stay stopped after this returns, until another action such as the refresh
        // button or a serve starts them again.
        pauseRefresh();
    } catch (...) {
        basBase::ShowError(QStringLiteral("fmKC02_fgMenu_Click"));
    }
}

void fmKC01::fgOutItem_Click()
{
    try {
        const int row = fgOutItem->Row();
        if (row < 1 || row >= fgOutItem->Rows())
            return;
        pauseRefresh();
        elaItemName->setCaption(fgOutItem->TextMatrix(row, 2));
        SelectOrderNonOut(elaItemName->Caption());
        // Focus returns to the form so that the next digit reaches Form_KeyDown.
        activateWindow();
        setFocus();
    } catch (...) {
        basBase::ShowError(QStringLiteral("fmKC02_fgOutItem_Click"));
    }
}

void fmKC01::cmdRefersh_Click()
{
    setEnabled(false);
    Timer2->stop();
    try {
        if (!toldStoreLost())
            RefershOrder();
    } catch (...) {
        basBase::ShowError(QStringLiteral("fmKC02_cmdRefersh_Click"));
    }
    // Starting the timer here also ends a pause left by picking a dish, even when the store is
    // lost.
    Timer2->start();
    setEnabled(true);
}
