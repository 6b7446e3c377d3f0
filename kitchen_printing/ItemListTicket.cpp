// PrintListItem: the numbered item list ticket of one order batch for one
// kitchen port. A header with the port, the ticket number and the order
// time; one row per item row (the table text first on rows with a positive
// quantity, returns and rush requests in red under a notice line); the count
// of main items and of rows with a positive quantity; the buzzer.
//
// The ticket is numbered per port and business day under its own counter
// ("I" and the port, or the port's last four characters and "LI"); a batch
// whose first row carries a kitchen mark is a reprint under that mark. The
// ticket writes nothing back to the order. Every step inside the document is
// guarded and logged under "PrintListItem"; a started document is always
// ended, and a printer that does not take it answers False.
#include "KitchenPort.h"
#include "InkSpacer.h"
#include "ListTicket.h"
#include "OrderTicket.h"
#include "frmTMSlip.h"

#include <AdoRecordset.h>
#include <PrintDocument.h>
#include <VbRuntime.h>
#include <basADODB.h>
#include <basBase.h>
#include <fdQM3_kitchen.h>

#include <QCoreApplication>
#include <QTime>

namespace {

using basADODB::FieldTextIfAny;
using listticket::number;

const QString kProcName = QStringLiteral("PrintListItem");
const QString kCrLf = QStringLiteral("\r\n");
const QString kRowFormat = QStringLiteral("<2850|^800");

class ItemListTicket {
public:
    ItemListTicket(frmTMSlip& form, const QString& orderPID, const QString& orderTime, const QString& kPort,
                   const QString& printer, const QString& printList, bool preview)
        : form_(form), vsp_(*form.vsp), orderPID_(orderPID), orderTime_(orderTime), kPort_(kPort), printer_(printer),
          printList_(printList), preview_(preview)
    {
    }

    bool run();

private:
    template <typename Work>
    bool step(const Work& work)
    {
        return guardedStep(kProcName, work);
    }

    bool readHead();
    bool readItems();
    void numberAndTitle();
    void printHeader();
    void printRows();
    void printRow();
    void printTotals();

    frmTMSlip& form_;
    platform::PrintDocument& vsp_;
    QString orderPID_, orderTime_, kPort_, printer_, printList_;
    bool preview_;

    platform::AdoRecordset items_ = platform::AdoRecordset::create();
    QString tblName_, kpMark_;
    int itemCount_ = 0;
    int quantityRows_ = 0;
};

bool ItemListTicket::readHead()
{
    bool found = false;
    step([&] {
        platform::AdoRecordset head = basADODB::gCnn.execute(
            QStringLiteral("SELECT * FROM ORDERH WHERE OPDate IS NULL AND OrderPID = ?"), {orderPID_.trimmed()});
        if (head.eof())
            return;
        tblName_ = FieldTextIfAny(head, QStringLiteral("TblName"));
        found = true;
    });
    if (!found)
        basBase::WriteLog(QStringLiteral("無法讀取點單主檔:") + orderPID_);
    return found;
}

bool ItemListTicket::readItems()
{
    const QString order = form_.settings.KPSortByType == u"Y" ? QStringLiteral(" ORDER BY TypeNo, ItemName")
                                                              : QStringLiteral(" ORDER BY ListNo");
    bool found = false;
    step([&] {
        items_.open(QStringLiteral("SELECT * FROM ORDERI WHERE OrderPID = ? AND OPDate IS NULL AND OrderTime = ? "
                                   "AND KPort = ?") + order,
                    basADODB::gCnn, platform::adLockReadOnly,
                    {orderPID_.trimmed(), orderTime_.trimmed(), kPort_.trimmed()});
        if (items_.eof())
            return;
        kpMark_ = FieldTextIfAny(items_, QStringLiteral("KPMark"));
        quantityRows_ = static_cast<int>(items_.recordCount());
        found = true;
    });
    if (!found)
        basBase::WriteLog(QStringLiteral("無法讀取點單明細檔:") + orderPID_ + u'/' + orderTime_);
    return found;
}

void ItemListTicket::numberAndTitle()
{
    if (kpMark_.isEmpty()) {
        const long slipNo =
            listticket::drawPortNumber(kPort_, QStringLiteral("I") + kPort_.mid(1), QStringLiteral("LI"));
        form_.KPortSlipNo = QString::number(slipNo);
        form_.TicketTitle = kPort_ + QStringLiteral("出菜單-") + vb::Format(static_cast<double>(slipNo), QStringLiteral("0000"));
    } else {
        form_.KPortSlipNo = QString::number(static_cast<long>(vb::Val(kpMark_)));
        form_.TicketTitle = kPort_ + QStringLiteral("補印單-") + kpMark_;
    }
}

void ItemListTicket::printHeader()
{
    step([&] {
        vsp_.setLineSpacing(110);
        vsp_.setSpaceAfter(50);
        vsp_.setTextAlign(platform::PrintDocument::taLeftBaseline);
    });
    step([] { QCoreApplication::processEvents(); });
    step([&] {
        vsp_.setFontSize(10);
        vsp_.setFontBold(false);
        const QTime time = QTime::fromString(orderTime_, QStringLiteral("HH:mm:ss"));
        const QString clock = time.isValid() ? time.toString(QStringLiteral("HH:mm")) : orderTime_.left(5);
        vsp_.Text(kPort_ + u'-' + vb::Format(vb::Val(form_.KPortSlipNo), QStringLiteral("0000")) +
                  QStringLiteral("                 點單時間: ") + clock + kCrLf);
    });
    step([&] {
        vsp_.setCurrentY(vsp_.CurrentY() + 50);
        vsp_.DrawLine(vsp_.MarginLeft(), vsp_.CurrentY(), frmTMSlip::RuleRightX, vsp_.CurrentY());
        vsp_.setTableBorder(0);
        vsp_.setCurrentY(vsp_.CurrentY() + 50);
    });
    step([&] {
        vsp_.setLineSpacing(150);
        vsp_.setSpaceAfter(70);
        vsp_.setTableBorder(0);
        vsp_.setTextAlign(platform::PrintDocument::taLeftBaseline);
        vsp_.setFontSize(14);
        vsp_.setFontBold(false);
    });
}

void ItemListTicket::printRow()
{
    const QString itemType = FieldTextIfAny(items_, QStringLiteral("ItemType"));
    const QString itemName = FieldTextIfAny(items_, QStringLiteral("ItemName"));
    const QString priceCap = FieldTextIfAny(items_, QStringLiteral("PriceCap"));
    const QString remark = FieldTextIfAny(items_, QStringLiteral("Remark"));
    const double quantity = vb::Val(FieldTextIfAny(items_, QStringLiteral("Qty")));
    const double amount = vb::Val(FieldTextIfAny(items_, QStringLiteral("Amt")));

    QString itemText;
    if (itemType == u"S2" || itemType == u"S3" || itemType == u"SX") {
        itemText = QStringLiteral(" -") + itemName;
    } else if (itemType == u"A1" || itemType == u"T1" || itemType == u"AN" || itemType == u"TN") {
        itemText = QStringLiteral(" -(") + itemName + u')';
    } else {
        itemText = itemName;
        ++itemCount_;
    }
    if (!priceCap.isEmpty())
        itemText += u'-' + priceCap;

    QString cell1, cell2;
    if (quantity > 0) {
        cell1 = tblName_ + QStringLiteral(". ") + itemText +
                (remark.isEmpty() ? QString() : QStringLiteral(" <") + remark + u'>');
        cell2 = number(quantity);
    } else {
        --quantityRows_;
        step([&] {
            vsp_.setTextColor(255);
            vsp_.setFontName(QStringLiteral("8 cpi (RED)"));
            vsp_.Text(QStringLiteral("  ..<<通知>>.. ") + kCrLf);
        });
        cell1 = itemText + QStringLiteral(" 退") + number(-quantity) + QStringLiteral("份");
        cell2 = QStringLiteral("退");
        step([&] {
            vsp_.setFontName(QStringLiteral("Arial"));
            vsp_.setFontSize(14);
        });
    }
    if (quantity == 0 && amount == 0) {
        cell1 = itemText + u' ' + number(quantity) + QStringLiteral("份");
        cell2 = QStringLiteral("快");
    }
    step([&] { vsp_.AddTable(kRowFormat, QString(), cell1 + u'|' + cell2 + u';'); });
    if (quantity <= 0) {
        step([&] {
            vsp_.setTextColor(0);
            vsp_.setFontName(QStringLiteral("8 cpi"));
            inkSpacerLine(vsp_, QString(10, u' ') + kCrLf, 250);
            vsp_.setFontName(QStringLiteral("Arial"));
            vsp_.setFontSize(14);
        });
    }
}

void ItemListTicket::printRows()
{
    if (!step([&] { items_.moveFirst(); }))
        return;
    while (!items_.eof()) {
        step([&] { printRow(); });
        if (!step([&] { items_.moveNext(); }))
            break;  // a row set that cannot move on ends the rows
    }
}

void ItemListTicket::printTotals()
{
    step([&] {
        vsp_.DrawLine(vsp_.MarginLeft(), vsp_.CurrentY(), frmTMSlip::RuleRightX, vsp_.CurrentY());
        vsp_.setFontSize(12);
        vsp_.setTextAlign(platform::PrintDocument::taLeftBaseline);
        vsp_.Text(QStringLiteral("總項次: ") + QString::number(itemCount_) + QStringLiteral(" 總數: ") +
                  QString::number(quantityRows_) + kCrLf);
        vsp_.setCurrentY(vsp_.CurrentY() + 100);
    });
}

bool ItemListTicket::run()
{
    if (!kitchenPort::printerReady(form_, printer_))
        return false;
    step([&] { vsp_.setDevice(printer_); });
    if (!readHead() || !readItems())
        return false;
    numberAndTitle();
    if (printList_ != u"Y")
        return true;  // the number is taken; the caller wanted no paper
    step([&] {
        form_.startDocument(form_.TicketTitle + QStringLiteral(" ->") + orderPID_);
        vsp_.setPreview(preview_);
    });
    if (!vsp_.IsDocOpen())
        return false;
    printHeader();
    printRows();
    printTotals();
    // This ticket always rings, whatever the form's bell flag says; the flag
    // is the pass lists' and the 58 mm ticket's and stays as it was.
    const bool bellWasOff = form_.NoBell;
    form_.NoBell = false;
    const bool accepted = form_.finishDocument(false, kProcName);
    form_.NoBell = bellWasOff;
    return accepted;
}

}  // namespace

bool frmTMSlip::PrintListItem(const QVariant& pvOrderPID, const QVariant& pvOrderTime, const QVariant& pvKPort,
                              const QVariant& pvPrinter, const QVariant& pvPrintList, const QVariant& /*pvPrintItem*/,
                              const QVariant& pvPreview)
{
    const QString orderPID = listticket::text(pvOrderPID);
    return listticket::runJob(*this, kProcName, orderPID, [&] {
        return ItemListTicket(*this, orderPID, listticket::text(pvOrderTime), listticket::text(pvKPort),
                              listticket::text(pvPrinter), listticket::text(pvPrintList), listticket::isTrue(pvPreview))
            .run();
    });
}
