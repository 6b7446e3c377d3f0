// The kitchen ticket drivers PrintKPort (80 mm) and PrintKPort58 (58 mm):
// one order batch from the printer checks through the order head, the delay
// queue, the batch, its number and title to the order ticket and the dish
// slips. Every step is guarded; a step that fails is logged under the
// driver's name and the call goes on, except where the failure loses the
// ticket (no printer, no head, a ticket the printer did not take), which
// answers False.
#include "KitchenTicketDriver.h"

#include "KitchenPort.h"
#include "KitchenTicketQueue.h"
#include "ListTicket.h"
#include "OrderTicket.h"
#include "SlipRow.h"
#include "frmTMSlip.h"

#include <AdoRecordset.h>
#include <PrintDocument.h>
#include <SettingsStore.h>
#include <VbRuntime.h>
#include <basADODB.h>
#include <basBase.h>
#include <fdQM3_kitchen.h>

#include <QCoreApplication>

namespace {

QString text(const QVariant& value)
{
    return value.isNull() || !value.isValid() ? QString() : vb::CStr(value);
}

// Lives for one call. The early steps fill head_, call_ and the form's ticket fields, and the
// later ones read them, so the order in run() matters: head, delay, batch, number and title, then
// paper.
class KitchenTicketDriver {
public:
    KitchenTicketDriver(frmTMSlip& form, KPortTicketBatch& call, bool mayQueue)
        : form_(form), vsp_(*form.vsp), call_(call), mayQueue_(mayQueue),
          procName_(call.is58mm ? QStringLiteral("PrintKPort58") : QStringLiteral("PrintKPort"))
    {
    }

    bool run();

private:
    // The ESC/POS ticket and the dish slips guard their own jobs: the
    // driver lets go of the form while they print.
    template <typename Work>
    bool outsideJob(const Work& work)
    {
        // The form's guard admits one job at a time, and this call already holds it. Without
        // letting go first, the work's own jobs would find the form busy.
        form_.endJob();
        const bool result = work();
        form_.beginJob();  // the slips ended their own jobs: the guard is free again
        return result;
    }

    // Runs one piece of work under the driver's name. The answer tells whether it went through,
    // which readBatch needs to tell a failed open from an opened set.
    template <typename Work>
    bool step(const Work& work)
    {
        return guardedStep(procName_, work);
    }

    bool printerReady();
    bool readHead();
    void collectTableGroup();
    bool readBatch(platform::AdoRecordset& rows);
    bool numberAndTitle();

    frmTMSlip& form_;
    platform::PrintDocument& vsp_;
    KPortTicketBatch& call_;
    // False when the delay queue itself releases the batch; a due batch would otherwise be queued
    // again instead of printed.
    bool mayQueue_;
    QString procName_;

    OrderTicketHead head_;
    QString areaNo_, storeID_, fileDate_, updDate_;
    QString refKPType_, refCheckNo_, kpMark_;
};

// Run before any other work on the batch, so a batch without a usable printer neither draws a
// number nor enters the delay queue.
bool KitchenTicketDriver::printerReady()
{
    return kitchenPort::printerReady(form_, call_.printer);
}

// Fills the head both for the ticket (head_) and for the caller's batch (call_), and puts the
// order's remark on the form, where collectTableGroup extends it.
bool KitchenTicketDriver::readHead()
{
    bool found = false;
    step([&] {
        platform::AdoRecordset headRow = basADODB::gCnn.execute(
            QStringLiteral("SELECT * FROM ORDERH WHERE OPDate IS NULL AND OrderPID = ?"), {call_.orderPID});
        if (headRow.eof())
            return;
        // Passing through a number gives the area one spelling for the TBLAREA lookup: "03"
        // becomes "3", an empty area "0".
        areaNo_ = QString::number(vb::Val(basADODB::FieldText(headRow, QStringLiteral("AreaNo"))));
        head_.tblName = basADODB::FieldText(headRow, QStringLiteral("TblName"));
        call_.custTotal = headRow.value(QStringLiteral("CustTotal"));
        head_.adults = vb::Val(basADODB::FieldText(headRow, QStringLiteral("CustCount01")));
        head_.children = vb::Val(basADODB::FieldText(headRow, QStringLiteral("CustCount02")));
        call_.servID = basADODB::FieldText(headRow, QStringLiteral("ServID"));
        fileDate_ = basADODB::FieldText(headRow, QStringLiteral("FileDate"));
        updDate_ = basADODB::FieldText(headRow, QStringLiteral("UpdDate"));
        storeID_ = basADODB::FieldText(headRow, QStringLiteral("StoreID"));
        form_.OrderRemark = basADODB::FieldText(headRow, QStringLiteral("Remark"));
        // Set last, so a read that breaks off halfway counts as no head and the ticket is not
        // printed from half-filled fields.
        found = true;
    });
    if (!found)
        basBase::WriteLog(QStringLiteral("無法讀取點單主檔:") + call_.orderPID);
    return found;
}

// An order whose remark begins "桌數:" collects the open orders whose remark
// is "主:" and its table name.
void KitchenTicketDriver::collectTableGroup()
{
    step([&] {
        if (form_.OrderRemark.left(3) != u"桌數:")
            return;
        platform::AdoRecordset group = basADODB::gCnn.execute(
            QStringLiteral("SELECT TblName, OrderPID, OrderAmt, 'V' FROM ORDERH WHERE OPDate IS NULL "
                           "AND length(CheckNo) <= 6 AND Remark = ? ORDER BY AreaNo, TblNo"),
            {(QStringLiteral("主:") + head_.tblName).trimmed()});
        // The names are added to the remark itself: "桌數:3" with the tables A2 and A3 becomes
        // "桌數:3/A2/A3".
        for (; !group.eof(); group.moveNext())
            form_.OrderRemark += u'/' + basADODB::FieldText(group, QStringLiteral("TblName"));
    });
}

// Opens the rows of one order, order time and port in ListNo order, and takes from the first of
// them what holds for the whole batch. False means there is no row to work on.
bool KitchenTicketDriver::readBatch(platform::AdoRecordset& rows)
{
    const bool withKO = form_.settings.KPUseKO == u"Y";
    const bool opened = step([&] {
        // Both forms of the port condition have one placeholder, so the three values below fit
        // either. With the KO setting the rows of port PKO join those of the asked port. Items
        // whose name begins with "^" are left out.
        rows.open(QStringLiteral("SELECT * FROM ORDERI WHERE OrderPID = ? AND OPDate IS NULL AND OrderTime = ?") +
                      (withKO ? QStringLiteral(" AND (KPort = 'PKO' OR KPort = ?)") : QStringLiteral(" AND KPort = ?")) +
                      QStringLiteral(" AND substr(ItemName, 1, 1) <> '^' ORDER BY ListNo"),
                  basADODB::gCnn, platform::adLockReadOnly,
                  {call_.orderPID.trimmed(), call_.orderTime.trimmed(), call_.kPort.trimmed()});
    });
    if (!opened || rows.eof())
        return false;
    // These must be read before moveLast below, while the set still stands on its first row.
    head_.orderUserID = basADODB::FieldText(rows, QStringLiteral("OrderUserID"));
    refKPType_ = basADODB::FieldText(rows, QStringLiteral("RefKPType"));
    refCheckNo_ = basADODB::FieldText(rows, QStringLiteral("RefCheckNo"));
    kpMark_ = basADODB::FieldText(rows, QStringLiteral("KPMark"));
    // The code stands in as the department's name and stays when the lookup finds no description
    // or fails.
    call_.deptName = refKPType_;
    step([&] {
        QString name = refKPType_;
        if (basADODB::getCodeDscp(QStringLiteral("KPTYPE"), refKPType_, name, &head_.deptRemark))
            call_.deptName = name;
    });
    step([&] {
        // Going to the last row comes before asking for the count. The set is left standing there,
        // not on its first row.
        rows.moveLast();
        call_.itemCount = static_cast<int>(rows.recordCount());
    });
    return true;
}

// False when a new batch's number cannot be drawn: the ticket is not
// printed under a number the kitchen would see twice.
bool KitchenTicketDriver::numberAndTitle()
{
    const QString& hide = fdQM3::gHideTimeMark;
    const QString& dept = call_.deptName;
    // The first row's KPMark decides for the whole batch: empty means it has no number yet and
    // draws one; otherwise the number it carries is used again and the counter does not move.
    if (kpMark_.isEmpty()) {
        long drawn = 0;
        // The port's own code serves as the short counter code; a port code of more than four
        // characters counts under its last four with the suffix KP.
        if (!kitchenPort::drawTicketNumber(call_.kPort, call_.kPort, QStringLiteral("KP"), drawn)) {
            form_.KPortSlipNo = QStringLiteral("0");
            return false;
        }
        form_.KPortSlipNo = QString::number(drawn);
    } else {
        form_.KPortSlipNo = QString::number(vb::Val(kpMark_));
    }
    // Four digits for the title, 37 as "0037". Only new batches use it; the titles of marked ones
    // take KPMark as stored.
    const QString number = vb::Format(vb::Val(form_.KPortSlipNo), QStringLiteral("0000"));
    QString& title = form_.TicketTitle;
    if (kpMark_.isEmpty()) {
        // Hiding wins over the distinction between a first and an added order. Otherwise an
        // UpdDate that differs from FileDate, compared as text, makes it an add-on ticket.
        if (hide == u"Y" || hide == u"P")
            title = dept + QStringLiteral("出菜單");
        else if (updDate_ != fileDate_)
            title = dept + QStringLiteral("加點單-") + number;
        else
            title = dept + QStringLiteral("出菜單-") + number;
    } else if (hide == u"Y") {
        title = dept + QStringLiteral("出菜單");
    } else if (hide == u"P") {
        // With "P" only the end of the mark shows: "0037" gives "C37".
        title = dept + QStringLiteral("出菜單-C") + kpMark_.right(2);
    } else if (refKPType_ == u"AK" || refKPType_ == u"KA") {
        title = dept + QStringLiteral("出菜單-") + kpMark_;
    } else {
        title = dept + QStringLiteral("補印單-") + kpMark_;
    }
    // Replaces whichever title was built above, on 80 mm tickets only. The number has been drawn
    // by then, so the counter moves for these tickets too.
    if (!call_.is58mm && fdQM3::gCustApp == u"FONRA")
        title = QStringLiteral("單號: ") + refCheckNo_;
    return true;
}

// True means the batch needs no further try, not that paper came out: a queued batch, a take-out
// order the settings exclude and a port without rows answer true as well. On false the delay queue
// puts the batch back for its next round, unless the order has been closed.
bool KitchenTicketDriver::run()
{
    // The remark belongs to the form and outlasts the call, so the previous order's text must go
    // before a step can fail.
    form_.OrderRemark.clear();
    step([&] { vsp_.setPreview(call_.preview); });
    if (!printerReady())
        return false;
    // The ESC/POS way leaves here with its own answer, so the head, delay, number and title steps
    // below do not run for it. It exists for the 80 mm driver only.
    if (!call_.is58mm && form_.settings.KPPrintESC == u"Y")
        return outsideJob([&] {
            return form_.ESCKPort(call_.orderPID, call_.orderTime, call_.kPort, call_.printer, call_.printList,
                                  call_.printItem, false);
        });
    head_.ruleRightX = call_.is58mm ? 2700 : frmTMSlip::RuleRightX;
    step([&] {
        vsp_.setDevice(call_.printer);
        QCoreApplication::processEvents();
    });
    // Set anew for each batch, because the flag stays on the form: either the stored setting or
    // the printer named CPrinter silences the bell.
    form_.NoBell = platform::SettingsStore::read(QStringLiteral("QM3"), QStringLiteral("KP"),
                                                 QStringLiteral("chkNoBell")) == u"Y" ||
                   call_.printer == u"CPrinter";
    if (!readHead())
        return false;
    // Comes after the head, which supplies the store's ID, and before numberAndTitle, so a queued
    // batch uses up no number until it is released. Queued counts as handled.
    if (mayQueue_) {
        const DelayDecision delay = queueDelayedTicket(call_, storeID_);
        if (delay == DelayDecision::Queued)
            return true;
    }
    collectTableGroup();
    const QString key = call_.orderPID;
    call_.isTakeOut = listticket::isTakeAway(vb::Val(areaNo_), key);
    // Answers true, as nothing is to be printed: a false would bring a delayed batch back round
    // after round.
    if (form_.settings.KPNoTakeOut == u"Y" && call_.isTakeOut)
        return true;
    // The area's remark is an extra: an unknown area or a failed read leaves it as it was, and the
    // ticket still prints.
    step([&] {
        platform::AdoRecordset area =
            basADODB::gCnn.execute(QStringLiteral("SELECT * FROM TBLAREA WHERE AreaNo = ?"), {areaNo_});
        if (!area.eof())
            call_.areaRemark = basADODB::FieldText(area, QStringLiteral("Remark"));
    });
    // The set lives in this method while call_.items only points at it, so the pointer must not be
    // used after run() returns; runKitchenTicket clears it.
    platform::AdoRecordset rows = platform::AdoRecordset::create();
    if (!readBatch(rows))
        return true;  // nothing of this port to print
    call_.items = &rows;
    // Stops before any paper when no number can be drawn. KPMark is not written here, so a later
    // try draws again.
    if (!numberAndTitle())
        return false;
    call_.sortMode.clear();
    if (call_.printList == u"Y") {
        const QString number = vb::Format(vb::Val(form_.KPortSlipNo), QStringLiteral("0000"));
        step([&] {
            vsp_.setDocName(QStringLiteral("[出單機_") + call_.printer + QStringLiteral("][部門_") + call_.deptName +
                            QStringLiteral("][桌次_") + key + QStringLiteral("] 總單號:") + number);
        });
        // A ticket the printer did not take ends the batch undone, before
        // its dish slips: a caller that marks batches printed (the delay
        // queue) tries the whole batch again.
        if (!OrderTicket(form_, call_, head_, procName_).print())
            return false;
    }
    // The order ticket and the dish slips are asked for separately: a batch may want either, both
    // or neither.
    if (call_.printItem != u"Y")
        return true;
    if (call_.printer == u"CPrinter")
        form_.NoBell = true;
    if (form_.settings.TakeOutNoSlip == u"Y" && call_.isTakeOut)
        return true;
    // The answer of the slips is not passed on. The order ticket may already be on paper, and a
    // false here would make the delay queue print it again.
    outsideJob([&] { return form_.printPerDishSlipPass(call_); });
    return true;
}

// Brings the loosely typed arguments into one batch: NULL and invalid values become empty texts,
// which the "Y" tests read as no.
KPortTicketBatch driverCall(const QVariant& orderPID, const QVariant& orderTime, const QVariant& kPort,
                            const QVariant& printer, const QVariant& printList, const QVariant& printItem,
                            const QVariant& preview, const QVariant& noSort, bool is58mm)
{
    KPortTicketBatch call;
    call.orderPID = text(orderPID);
    call.orderTime = text(orderTime);
    call.kPort = text(kPort);
    call.printer = text(printer);
    call.printList = text(printList);
    call.printItem = text(printItem);
    call.noSort = text(noSort);
    // Only a real Boolean true asks for a preview; a 1 or a "Y" prints.
    call.preview = preview.typeId() == QMetaType::Bool && preview.toBool();
    call.is58mm = is58mm;
    return call;
}

}  // namespace

// The shared entry of both drivers and of the delay queue. The batch is passed by reference and
// comes back with what the driver found, such as the department and the item count.
bool runKitchenTicket(frmTMSlip& form, KPortTicketBatch& call, bool mayQueue)
{
    // One job at a time on the form's print control.
    return form.runGuardedJob(QStringLiteral("廚房出單"), call.orderPID, [&] {
        bool result = false;
        KitchenTicketDriver driver(form, call, mayQueue);
        try {
            // An error that escapes the steps ends here, logged, with the result still false, so
            // the delay queue treats the batch as not printed.
            result = driver.run();
        } catch (...) {
            basBase::LogError(call.is58mm ? QStringLiteral("PrintKPort58") : QStringLiteral("PrintKPort"));
        }
        call.items = nullptr;  // the batch's rows lived in the driver call
        return result;
    });
}

// The same driver as PrintKPort58; the false at the end picks the 80 mm form. Calls through here
// may be put off into the delay queue.
bool frmTMSlip::PrintKPort(const QVariant& pvOrderPID, const QVariant& pvOrderTime, const QVariant& pvKPort,
                           const QVariant& pvPrinter, const QVariant& pvPrintList, const QVariant& pvPrintItem,
                           const QVariant& pvPreview, const QVariant& pvNoSort)
{
    KPortTicketBatch call =
        driverCall(pvOrderPID, pvOrderTime, pvKPort, pvPrinter, pvPrintList, pvPrintItem, pvPreview, pvNoSort, false);
    return runKitchenTicket(*this, call, true);
}

bool frmTMSlip::PrintKPort58(const QVariant& pvOrderPID, const QVariant& pvOrderTime, const QVariant& pvKPort,
                             const QVariant& pvPrinter, const QVariant& pvPrintList, const QVariant& pvPrintItem,
                             const QVariant& pvPreview, const QVariant& pvNoSort)
{
    // The true at the end marks 58 mm paper: a shorter rule, no ESC/POS way, and errors logged as
    // PrintKPort58.
    KPortTicketBatch call =
        driverCall(pvOrderPID, pvOrderTime, pvKPort, pvPrinter, pvPrintList, pvPrintItem, pvPreview, pvNoSort, true);
    return runKitchenTicket(*this, call, true);
}
