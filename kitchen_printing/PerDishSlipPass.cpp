// The per-dish slip pass: the last stage of the kitchen ticket drivers. For
// every row of the order batch it decides whether the row gets a slip, gives
// a dish printed for the first time a number from the port's daily slip
// counter, recognises a reprint ("補" and the stored number, with an
// application-log row), splits a row into one slip per portion where the
// store asks for it, and hands each slip to its layout: the red slip, the
// numbered slip of the long-size stores, or the store's per-dish slip.
//
// Three ways through the batch on 80 mm paper: grouped (one slip per group
// of like rows, when the ticket was sorted by item), long-size (every row
// through the numbered slip) and per row (everything else, and all of 58 mm).
//
// A row's KSMark receives its number only after its slip was accepted by the
// printer, and only while it is still empty, so the first number a row got
// stays. A number that cannot be drawn prints no slip: the row stays new and
// prints with a number on the next pass. No slip failure fails the ticket.
#include "KitchenPort.h"
#include "PerDishSlip.h"
#include "SlipRow.h"
#include "frmTMSlip.h"

#include <AdoRecordset.h>
#include <VbRuntime.h>
#include <basADODB.h>
#include <basBase.h>
#include <fdQM3_kitchen.h>

namespace {

// The batch's rows of the port alone, as the driver first selected them.
const QString kBatchRows = QStringLiteral(
    "SELECT * FROM ORDERI WHERE OrderPID = ? AND OPDate IS NULL AND OrderTime = ? AND KPort = ?"
    " AND substr(ItemName, 1, 1) <> '^' ORDER BY ListNo");

// One row per group of like rows with the summed quantity and amount. The
// order key and table are the same on every row of a batch; they are kept so
// that the slips can print them.
const QString kGroupColumns = QStringLiteral(
    "i.StoreID, i.OrderUserID, i.OrderTime, i.OrderPID, i.TblName, i.TypeNo, mi.ItemNo, i.ItemName, i.ItemType,"
    " i.Price, i.PriceCap, i.ServType, i.RefKPType, i.Remark");
const QString kBatchGroups = QStringLiteral("SELECT ") + kGroupColumns +
    QStringLiteral(", SUM(i.Qty) AS Qty, SUM(i.Amt) AS Amt FROM ORDERI i LEFT JOIN MENUITEM mi"
                   " ON i.TypeNo = mi.TypeNo AND i.ItemName = mi.ItemName"
                   " WHERE i.OrderPID = ? AND i.OPDate IS NULL AND i.OrderTime = ? AND i.KPort = ?"
                   " AND substr(i.ItemName, 1, 1) <> '^' GROUP BY ") +
    kGroupColumns + QStringLiteral(" ORDER BY ") + kGroupColumns;

// A new row keeps the first number it was given; empty and NULL both mean new.
const QString kStampRow =
    QStringLiteral("UPDATE ORDERI SET KSMark = ? WHERE RNo = ? AND COALESCE(KSMark, '') = ''");
const QString kStampGroup = QStringLiteral(
    "UPDATE ORDERI SET KSMark = ? WHERE OrderPID = ? AND OPDate IS NULL AND OrderTime = ? AND KPort = ?"
    " AND ItemName = ? AND COALESCE(KSMark, '') = '' AND COALESCE(ItemType, '') = ?"
    " AND COALESCE(ServType, '') = ? AND COALESCE(Price, 0) = ? AND COALESCE(RefKPType, '') = ?"
    " AND COALESCE(Remark, '') = ?");

// What the pass reads of one row.
struct PassRow {
    QString itemName, itemType, ksMark, servType, refKPType, remark, orderPID;
    double qty = 0;
    double price = 0;
    qint64 rNo = 0;
};

class SlipPass {
public:
    SlipPass(frmTMSlip& form, KPortTicketBatch& batch)
        : form_(form), batch_(batch), settings_(form.settings), rows_(*batch.items),
          procName_(batch.is58mm ? QStringLiteral("PrintKPort58") : QStringLiteral("PrintKPort"))
    {
    }

    void run()
    {
        const QString sortMode = batch_.is58mm ? QString() : batch_.sortMode;
        if (sortMode == u"ITEM" || sortMode == u"JX") {
            bool opened = false;
            step([&] {
                rows_ = basADODB::gCnn.execute(kBatchGroups, {batch_.orderPID, batch_.orderTime, batch_.kPort});
                opened = true;
            });
            if (opened && toFirstRow())
                forEachRow([&] { groupedRow(); });
            return;
        }
        if (batch_.printList == u"Y" && !sortMode.isEmpty()) {
            // The ticket reopened the rows in its own order: back to ListNo.
            bool opened = false;
            step([&] {
                rows_ = basADODB::gCnn.execute(kBatchRows, {batch_.orderPID, batch_.orderTime, batch_.kPort});
                opened = true;
            });
            if (!opened)
                return;
        }
        if (!toFirstRow())
            return;
        if (!batch_.is58mm && settings_.KPLongSize == u"Y") {
            int position = 0;
            forEachRow([&] { longSizeRow(++position); });
        } else {
            forEachRow([&] { perRow(); });
        }
    }

private:
    frmTMSlip& form_;
    KPortTicketBatch& batch_;
    const TMSlipSettings& settings_;
    platform::AdoRecordset& rows_;
    QString procName_;

    template <typename Work>
    bool step(const Work& work)
    {
        try {
            work();
            return true;
        } catch (...) {
            basBase::LogError(procName_);
            return false;
        }
    }

    bool toFirstRow()
    {
        bool any = false;
        step([&] {
            if (rows_.isOpen() && rows_.recordCount() != 0 && !(rows_.bof() && rows_.eof())) {
                rows_.moveFirst();
                any = !rows_.eof();
            }
        });
        return any;
    }

    // Each row from the cursor on; a layout may have moved the cursor on to
    // the dish's last modifier, and the pass goes on after it.
    template <typename Work>
    void forEachRow(const Work& work)
    {
        while (!rows_.eof()) {
            work();
            bool moved = step([&] {
                if (!rows_.eof())
                    rows_.moveNext();
            });
            if (!moved)
                break;  // a set that cannot move any more ends the pass
        }
    }

    PassRow readRow()
    {
        PassRow row;
        auto text = [&](const QString& name, QString& into) { step([&] { into = basADODB::FieldText(rows_, name); }); };
        text(QStringLiteral("ItemName"), row.itemName);
        text(QStringLiteral("ItemType"), row.itemType);
        step([&] { row.qty = vb::Val(basADODB::FieldText(rows_, QStringLiteral("Qty"))); });
        text(QStringLiteral("ServType"), row.servType);
        text(QStringLiteral("RefKPType"), row.refKPType);
        text(QStringLiteral("Remark"), row.remark);
        return row;
    }

    // The port's slip counter for the business date: short port codes count
    // under "S" and the code without its first character, long ones under
    // their last four characters in a group of their own.
    bool drawNumber(QString& number)
    {
        const QString& port = batch_.kPort;
        const kitchenPort::Counter counter = kitchenPort::portCounter(port, u'S' + port.mid(1), QStringLiteral("KS"));
        long value = 0;
        if (!counter.draw(value)) {
            basBase::WriteLog(QStringLiteral("菜條編號失敗, 未印菜條-NoCode:") + counter.code + QStringLiteral("/NoBy:") +
                              counter.noBy);
            return false;
        }
        number = QStringLiteral("%1").arg(value, 4, 10, QLatin1Char('0'));
        return true;
    }

    // What a new slip prints of its number: the stored text stays whole.
    static QString printedNumber(const QString& number)
    {
        QString printed = number;
        if (fdQM3::gHideTimeMark == u"Y" || fdQM3::gHideTimeMark == u"P")
            printed = QStringLiteral("-C") + number.right(2);
        return printed;
    }

    void stampRow(qint64 rNo, const QString& number)
    {
        step([&] { basADODB::gCnn.execute(kStampRow, {number, rNo}); });
    }

    bool isTakeOutRow(const PassRow& row) const { return batch_.isTakeOut || row.servType == u"外帶"; }

    bool printShortSize(const QString& slipNo, int portion)
    {
        return form_.PrintKPortShortSize(rows_, slipNo, portion, batch_.custTotal, batch_.deptName,
                                         batch_.is58mm ? QStringLiteral("Y") : QString());
    }
    bool printRed(const QString& slipNo, int portion)
    {
        return form_.PrintKPortRed(rows_, slipNo, portion, batch_.custTotal, batch_.deptName);
    }

    // Over the dish's modifier rows, which the layout that does not list
    // them left behind it.
    void passOverModifiers()
    {
        for (;;) {
            bool stop = true;
            step([&] {
                if (rows_.eof())
                    return;
                rows_.moveNext();
                if (rows_.eof()) {
                    rows_.moveLast();
                    return;
                }
                if (slipText::isModifierType(basADODB::FieldText(rows_, QStringLiteral("ItemType")))) {
                    stop = false;
                    return;
                }
                rows_.movePrevious();
            });
            if (stop)
                return;
        }
    }

    void backToRow(qint64 rNo)
    {
        step([&] {
            while (!rows_.bof() &&
                   (rows_.eof() || static_cast<qint64>(vb::Val(basADODB::FieldText(rows_, QStringLiteral("RNo")))) != rNo))
                rows_.movePrevious();
        });
    }

    bool leftOut(const PassRow& row)
    {
        if (row.itemName == u"------" || row.itemName == u"---")
            return true;
        if (row.qty < 0 && settings_.KPReturnNoSlip == u"Y")
            return true;
        if (row.itemName.endsWith(u'^'))
            return true;
        if (row.remark.startsWith(u'^') && !settings_.KPFire.isEmpty())
            return true;
        if (settings_.KPScanWait20m == u"Y" && row.remark.contains(QStringLiteral("餐後上"))) {
            // The served-later slip prints it.
            basBase::WriteLog(QStringLiteral("SKIP(SCanWait20m): ") + row.itemName);
            return true;
        }
        return false;
    }

    void perRow()
    {
        PassRow row = readRow();
        step([&] {
            row.rNo = static_cast<qint64>(vb::Val(basADODB::FieldText(rows_, QStringLiteral("RNo"))));
            row.ksMark = basADODB::FieldText(rows_, QStringLiteral("KSMark"));
        });
        if (settings_.KPBELL_ALL == u"Y")
            form_.NoBell = false;
        if (leftOut(row))
            return;
        QString remarkMark = row.remark.left(1);
        if (row.itemName.endsWith(QStringLiteral("!R")))
            remarkMark = QStringLiteral("!");

        const bool reprint = !row.ksMark.isEmpty();
        QString number;
        QString slipNo;
        if (reprint) {
            slipNo = QStringLiteral("補") + row.ksMark;
            step([&] { row.orderPID = basADODB::FieldText(rows_, QStringLiteral("OrderPID")); });
            basADODB::WriteAPLog(QStringLiteral("QMKPortSrv"), QStringLiteral("補印菜條"),
                                 row.orderPID + u':' + row.itemName + u'(' + QString::number(row.rNo) + u')');
        } else {
            if (!drawNumber(number))
                return;
            slipNo = settings_.KPNoNo == u"Y" ? QString() : printedNumber(number);
        }

        bool split = false;
        if (row.itemType == u"S1" || row.itemType == u"SN")
            split = fdQM3::gKPSplitS1item == u"Y" && row.qty > 1;
        else if (row.itemType == u"S2" || row.itemType == u"S3" || row.itemType == u"SX")
            split = fdQM3::gKPSplitS2item == u"Y" && row.qty > 1;
        else if (row.itemType == u"PS")
            split = row.qty > 1;
        if (fdQM3::gCustApp == u"MBOLA" && row.qty > 1)
            split = true;
        bool red = false;
        if (isTakeOutRow(row)) {
            if (settings_.KPTakeOutSplit != u"Y")
                split = false;
            if (settings_.KPTakeOutRED == u"Y")
                red = true;
        }
        if (remarkMark == u"!")
            red = true;
        const bool redSlip = !batch_.is58mm && (red || batch_.areaRemark == u"RED");

        bool accepted = false;
        if (split) {
            for (int portion = 1; portion <= static_cast<int>(row.qty); ++portion) {
                // Every portion is the dish, not the modifier the last slip
                // left the cursor on.
                if (portion > 1)
                    backToRow(row.rNo);
                accepted = (redSlip ? printRed(slipNo, portion) : printShortSize(slipNo, portion)) || accepted;
            }
            if (settings_.KP_V1IZ == u"Y")
                passOverModifiers();
        } else {
            const bool zerapCopy = fdQM3::gCustApp == u"ZERAP" && row.refKPType.startsWith(u'K');
            accepted = redSlip ? printRed(slipNo, 0) : printShortSize(slipNo, 0);
            if (zerapCopy) {
                backToRow(row.rNo);
                if (printShortSize(slipNo, 0) && !redSlip) {
                    QString name;
                    step([&] { name = basADODB::FieldText(rows_, QStringLiteral("ItemName")); });
                    basBase::WriteLog(QStringLiteral("ZERAP菜條副本:") + name);
                }
            } else if (!redSlip && settings_.KP_V1IZ == u"Y") {
                passOverModifiers();
            }
        }
        if (!reprint && accepted)
            stampRow(row.rNo, number);
    }

    void longSizeRow(int position)
    {
        qint64 rNo = 0;
        QString ksMark;
        step([&] {
            rNo = static_cast<qint64>(vb::Val(basADODB::FieldText(rows_, QStringLiteral("RNo"))));
            ksMark = basADODB::FieldText(rows_, QStringLiteral("KSMark"));
        });
        const bool reprint = !ksMark.isEmpty();
        QString number;
        QString slipNo;
        if (reprint) {
            slipNo = QStringLiteral("補") + ksMark;
        } else {
            if (!drawNumber(number))
                return;
            slipNo = settings_.KPNoNo == u"Y" ? QString() : printedNumber(number);
        }
        const bool accepted = form_.PrintKPortItem(rows_, slipNo, position, batch_.itemCount, batch_.servID);
        if (!reprint && accepted)
            stampRow(rNo, number);
    }

    void groupedRow()
    {
        PassRow row = readRow();
        step([&] { row.price = vb::Val(basADODB::FieldText(rows_, QStringLiteral("Price"))); });
        if (row.itemName == u"------" || row.itemName == u"---")
            return;
        if (row.remark.startsWith(u'^') && !settings_.KPFire.isEmpty())
            return;
        // Groups carry no mark: a batch printed again gets new numbers.
        QString number;
        if (!drawNumber(number))
            return;
        bool red = isTakeOutRow(row) && settings_.KPTakeOutRED == u"Y";
        const QString remarkMark =
            row.itemName.endsWith(QStringLiteral("!R")) ? QStringLiteral("!") : row.remark.left(1);
        if (row.qty < 0 || remarkMark == u"!")
            red = true;
        const bool accepted =
            red || batch_.areaRemark == u"RED" ? printRed(number, 0) : printShortSize(number, 0);
        if (!accepted)
            return;
        step([&] {
            basADODB::gCnn.execute(kStampGroup, {number, batch_.orderPID, batch_.orderTime, batch_.kPort,
                                                 row.itemName, row.itemType, row.servType, row.price,
                                                 row.refKPType, row.remark});
        });
    }
};

}  // namespace

bool frmTMSlip::printPerDishSlipPass(KPortTicketBatch& batch)
{
    if (batch.printItem != u"Y" || !batch.items)
        return true;
    if (batch.printer == u"CPrinter")
        NoBell = true;  // the cashier's printer stays silent
    if (settings.TakeOutNoSlip == u"Y" && batch.isTakeOut)
        return true;
    SlipPass(*this, batch).run();
    return true;
}
