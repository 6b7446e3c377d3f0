// PrintList58: the kitchen list ticket of one order batch for one kitchen
// port on 58 mm paper. Title (station, number or reprint mark), table line,
// remark, order taker and time, the caption row, one row per item
// (ListTicketRow), the quantity total with the guest count, the buzzer.
//
// The ticket is numbered per port and business day; a batch whose first row
// carries a kitchen mark is a reprint under that mark and draws no number.
// Every step is guarded: a failing step is logged under "PrintList58" and
// the ticket goes on, so a started document is always ended. A failed query
// or a printer that does not take the document answers False.
#include "KitchenPort.h"
#include "ListTicket.h"
#include "ListTicketRow.h"
#include "OrderTicket.h"
#include "frmTMSlip.h"

#include <AdoRecordset.h>
#include <PrintDocument.h>
#include <SettingsStore.h>
#include <VbRuntime.h>
#include <basADODB.h>
#include <basBase.h>
#include <fdQM3_kitchen.h>

#include <QCoreApplication>
#include <QTime>

namespace {

using basADODB::FieldTextIfAny;

const QString kProcName = QStringLiteral("PrintList58");
const QString kCrLf = QStringLiteral("\r\n");
// The right end of the rules from the caption row down to the closing. The rule under the black
// title is drawn separately, to 2700.
constexpr double kRuleRightX = 2600;

// The item set of a sort mode, or "" when the rows stay in ListNo order.
QString itemSetStatement(const QString& mode)
{
    // Every sort mode uses these conditions with the same three placeholders in the same order, so
    // one list of values can be bound to whichever statement is chosen. A new mode must keep that
    // order.
    const QString conditions = QStringLiteral(
        " WHERE i.OrderPID = ? AND i.OPDate IS NULL AND i.OrderTime = ? AND i.KPort = ?"
        " AND substr(i.ItemName, 1, 1) <> '^'");
    // The left join keeps items that have no MENUITEM row; their ItemNo is then NULL.
    const QString withMenu = QStringLiteral(
        " FROM ORDERI i LEFT JOIN MENUITEM mi ON i.TypeNo = mi.TypeNo AND i.ItemName = mi.ItemName");
    // This list serves as select list, grouping and order at once. Rows merge only when every
    // column agrees: two rows with quantities 1 and 2 become one row of 3, but a different remark
    // keeps them apart.
    const QString byItem = QStringLiteral(
        "i.StoreID, i.TypeNo, mi.ItemNo, i.ItemName, i.ItemType, i.Price, i.PriceCap, i.ServType, i.RefKPType, i.Remark");
    // TypeNo and ItemNo are left out here, so mode "G" also merges rows of the same name that
    // stand under different types.
    const QString byName = QStringLiteral(
        "i.StoreID, i.ItemName, i.ItemType, i.Price, i.PriceCap, i.ServType, i.RefKPType, i.Remark");
    const QString sums = QStringLiteral(", SUM(i.Qty) AS Qty, SUM(i.Amt) AS Amt");
    if (mode == u"Y")
        return QStringLiteral("SELECT ") + byItem + sums + withMenu + conditions + QStringLiteral(" GROUP BY ") + byItem +
               QStringLiteral(" ORDER BY ") + byItem;
    if (mode == u"G")
        return QStringLiteral("SELECT ") + byName + sums + QStringLiteral(" FROM ORDERI i") + conditions +
               QStringLiteral(" GROUP BY ") + byName + QStringLiteral(" ORDER BY ") + byName;
    // Mode "S" has the same order as "Y" but sums nothing; each ordered row keeps its own quantity
    // and amount.
    if (mode == u"S")
        return QStringLiteral("SELECT ") + byItem + QStringLiteral(", i.Qty, i.Amt") + withMenu + conditions +
               QStringLiteral(" ORDER BY ") + byItem;
    if (mode == u"T")
        return QStringLiteral("SELECT i.* FROM ORDERI i") + conditions + QStringLiteral(" ORDER BY i.TypeNo, i.ListNo");
    return QString();
}

QString clock(const QString& orderTime)
{
    // "18:05:30" prints as "18:05". A text that is not in this form is cut to its first five
    // characters instead of being dropped.
    const QTime time = QTime::fromString(orderTime, QStringLiteral("HH:mm:ss"));
    return time.isValid() ? time.toString(QStringLiteral("HH:mm")) : orderTime.left(5);
}

// One object prints one ticket. run reads the head and the rows into the members, fixes number and
// title, then draws section by section on the form's vsp. The print methods take their values from
// these members, so the reading steps must come first. It also writes OrderRemark, KPortSlipNo,
// TicketTitle and NoBell on the form, which must outlive it.
class ListTicket58 {
public:
    ListTicket58(frmTMSlip& form, const QString& orderPID, const QString& orderTime, const QString& kPort,
                 const QString& printer, bool preview)
        : form_(form), vsp_(*form.vsp), orderPID_(orderPID), orderTime_(orderTime), kPort_(kPort), printer_(printer),
          preview_(preview)
    {
    }

    bool run();

private:
    // A return inside the work leaves only that step, and the ticket goes on with the next one.
    // Callers that must know whether the step failed look at the answer.
    template <typename Work>
    bool step(const Work& work)
    {
        return guardedStep(kProcName, work);
    }

    bool readHead();
    void joinTables();
    bool readItems(bool& failed);
    void numberAndTitle();
    void printHeader();
    void printTitle();
    void printTableLine();
    void printTakerAndCaptions();
    bool chooseItemSet();
    void printRows();
    void printClosing();

    frmTMSlip& form_;
    platform::PrintDocument& vsp_;
    QString orderPID_, orderTime_, kPort_, printer_;
    bool preview_;

    // The open row set is shared: readItems leaves it on the first row, chooseItemSet rewinds or
    // replaces it, and printRows walks it to the end.
    platform::AdoRecordset items_ = platform::AdoRecordset::create();
    double areaNo_ = 0;
    bool hasArea_ = false;
    QString checkNo_, custTotal_, headOrderPID_, tblName_, fileDate_, updDate_;
    QString areaRemark_, orderUserID_, refKPType_, kpMark_, stationName_, stationRemark_;
    QString rowFormat_;
    double totalQuantity_ = 0;
};

bool ListTicket58::readHead()
{
    bool found = false;
    step([&] {
        platform::AdoRecordset head = basADODB::gCnn.execute(
            QStringLiteral("SELECT * FROM ORDERH WHERE OPDate IS NULL AND OrderPID = ?"), {orderPID_.trimmed()});
        if (head.eof())
            return;
        const QString areaNo = FieldTextIfAny(head, QStringLiteral("AreaNo"));
        // Val gives 0 for an empty area as well as for area 0, so this flag keeps the two apart
        // for the area lookup in run.
        hasArea_ = !areaNo.trimmed().isEmpty();
        areaNo_ = vb::Val(areaNo);
        checkNo_ = FieldTextIfAny(head, QStringLiteral("CheckNo"));
        custTotal_ = FieldTextIfAny(head, QStringLiteral("CustTotal"));
        headOrderPID_ = FieldTextIfAny(head, QStringLiteral("OrderPID"));
        tblName_ = FieldTextIfAny(head, QStringLiteral("TblName"));
        fileDate_ = FieldTextIfAny(head, QStringLiteral("FileDate"));
        updDate_ = FieldTextIfAny(head, QStringLiteral("UpdDate"));
        form_.OrderRemark = FieldTextIfAny(head, QStringLiteral("Remark"));
        // Set last, so an error while the fields are being read also counts as an order that could
        // not be read.
        found = true;
    });
    if (!found)
        basBase::WriteLog(QStringLiteral("無法讀取點單主檔:") + orderPID_);
    return found;
}

// An order that seats several tables ("桌數:") names the tables that joined it
// (their remark is "主:" and this order's table).
void ListTicket58::joinTables()
{
    if (form_.OrderRemark.left(3) != u"桌數:")
        return;
    step([&] {
        // For table A1 this looks for orders whose remark is exactly "主:A1". Each table found is
        // added to the remark behind a slash, so A2 and A3 extend it by "/A2/A3".
        platform::AdoRecordset joined = basADODB::gCnn.execute(
            QStringLiteral("SELECT TblName, OrderPID, OrderAmt, 'V' FROM ORDERH WHERE OPDate IS NULL "
                           "AND length(CheckNo) <= 6 AND Remark = ? ORDER BY AreaNo, TblNo"),
            {(QStringLiteral("主:") + tblName_).trimmed()});
        for (; !joined.eof(); joined.moveNext())
            form_.OrderRemark += u'/' + FieldTextIfAny(joined, QStringLiteral("TblName"));
    });
}

// False has two meanings, told apart by failed: true when the query broke, false when the port
// simply has no row in this batch. run answers False for the first and True for the second.
bool ListTicket58::readItems(bool& failed)
{
    failed = !step([&] {
        items_.open(QStringLiteral("SELECT * FROM ORDERI WHERE OrderPID = ? AND OPDate IS NULL AND OrderTime = ? "
                                   "AND KPort = ? AND substr(ItemName, 1, 1) <> '^' ORDER BY ListNo"),
                    basADODB::gCnn, platform::adLockReadOnly,
                    {orderPID_.trimmed(), orderTime_.trimmed(), kPort_.trimmed()});
    });
    if (failed || items_.eof())
        return false;
    // These values are taken from the first row and stand for the whole batch: one order taker,
    // one station and one kitchen mark.
    orderUserID_ = FieldTextIfAny(items_, QStringLiteral("OrderUserID"));
    refKPType_ = FieldTextIfAny(items_, QStringLiteral("RefKPType"));
    kpMark_ = FieldTextIfAny(items_, QStringLiteral("KPMark"));
    // The type code is the fallback name: it stays when KPTYPE has no entry for it or the lookup
    // fails. The entry's remark is kept as well, because "RED" there asks for a red title.
    stationName_ = refKPType_;
    step([&] {
        QString name;
        if (basADODB::getCodeDscp(QStringLiteral("KPTYPE"), refKPType_, name, &stationRemark_))
            stationName_ = name;
    });
    return true;
}

// Needs the rows read first, since an empty KPMark decides that a number is drawn. Drawing moves
// the port's counter on, so this may run only once per ticket.
void ListTicket58::numberAndTitle()
{
    // A reprint takes its number from the mark, so "0012" gives 12; a mark that does not begin
    // with a number gives 0. The titles of reprints use the mark's own text and not this number.
    const long slipNo =
        kpMark_.isEmpty() ? listticket::drawPortNumber(kPort_, kPort_, QStringLiteral("KP")) : static_cast<long>(vb::Val(kpMark_));
    form_.KPortSlipNo = QString::number(slipNo);
    const QString n = vb::Format(static_cast<double>(slipNo), QStringLiteral("0000"));
    const QString& hide = fdQM3::gHideTimeMark;
    const QString& s = stationName_;
    QString& title = form_.TicketTitle;
    // For station 廚房 and number 7 the title is "廚房單-0007", or "廚房加點-0007" when the head's UpdDate
    // differs from its FileDate, meaning that the order was added to. With gHideTimeMark "Y" or
    // "P" a first print shows no number at all.
    if (kpMark_.isEmpty()) {
        if (hide == u"Y" || hide == u"P")
            title = s + QStringLiteral("單");
        else
            title = s + (updDate_ != fileDate_ ? QStringLiteral("加點-") : QStringLiteral("單-")) + n;
    } else if (hide == u"Y") {
        title = s + QStringLiteral("單");
    } else if (hide == u"P") {
        // Only the last two characters of the mark are shown: "0012" gives "單-C12".
        title = s + QStringLiteral("單-C") + kpMark_.right(2);
    } else if (refKPType_ == u"AK" || refKPType_ == u"KA") {
        // These two types print a marked batch under the plain title, without the word for a
        // reprint.
        title = s + QStringLiteral("單-") + kpMark_;
    } else {
        title = s + QStringLiteral("補印-") + kpMark_;
    }
}

void ListTicket58::printTitle()
{
    // Either the machine's setting or the station's remark is enough for a red title. This way
    // returns early, so the "<RED>" marker below is not printed and the rest of the ticket stays
    // black.
    const bool redTitle = platform::SettingsStore::read(QStringLiteral("QM3"), QStringLiteral("KP"),
                                                        QStringLiteral("chkPrintKPortRED")) == u"Y" ||
                          stationRemark_ == u"RED";
    const QString titleLine = printer_ + QStringLiteral("  ") + form_.TicketTitle + kCrLf;
    if (redTitle) {
        step([&] { listticket::printRedTitle(vsp_, titleLine, 12); });
        return;
    }
    step([&] {
        // The marker switches the second ink on for the rest of the ticket,
        // until a row switches back to black.
        if (areaRemark_ == u"RED" ||
            (form_.settings.KPTakeOutRED == u"Y" && listticket::isTakeAway(areaNo_, orderPID_))) {
            vsp_.setTextColor(255);
            vsp_.setFontBold(false);
            vsp_.setFontName(QStringLiteral("8 cpi (RED)"));
            vsp_.setFontSize(8);
            vsp_.Paragraph(QStringLiteral("<RED>"));
        }
    });
    step([&] {
        vsp_.setFontName(QStringLiteral("Arial"));
        vsp_.setFontSize(11);
        vsp_.setFontBold(false);
        vsp_.Text(titleLine);
        vsp_.DrawLine(0, vsp_.CurrentY(), 2700, vsp_.CurrentY());
        // The position is moved down by hand after the rule so that the next text stands clear of
        // it. The other rules of the ticket are followed by the same kind of move.
        vsp_.setCurrentY(vsp_.CurrentY() + 90);
    });
}

void ListTicket58::printTableLine()
{
    const TMSlipSettings& settings = form_.settings;
    step([&] {
        vsp_.setFontName(QStringLiteral("Arial"));
        vsp_.setFontSize(14);
        vsp_.setFontBold(true);
        const bool guests = vb::Val(custTotal_) > 0;
        // The guest count has two conditions: the order must have guests, and the store must want
        // them shown on this line. The closing line shows the count without asking this setting.
        const QString guestText = settings.chkPrintKPortCust == u"Y" ? custTotal_ + QStringLiteral("位") : QString();
        QString line;
        // With chkNoSeqNo on, the line names the table; otherwise it shows the whole order key.
        if (settings.chkNoSeqNo == u"Y") {
            line = QStringLiteral(" 桌: ") + tblName_;
            if (guests)
                line += QStringLiteral("  ") + guestText;
            else if (fdQM3::gCustApp == u"TULO")
                line += u'-' + checkNo_.right(4).replace(u'-', u'0');
        } else {
            line = guests ? QStringLiteral(" ") + orderPID_ + QStringLiteral("  ") + guestText
                          : QStringLiteral("    ") + orderPID_;
        }
        vsp_.Text(line + kCrLf);
    });
    step([] { QCoreApplication::processEvents(); });
    step([&] { vsp_.setLineSpacing(static_cast<int>(settings.KPortLP)); });
    step([&] {
        if (settings.chkPrintKPremark != u"Y" || form_.OrderRemark.isEmpty())
            return;
        vsp_.setFontSize(12);
        vsp_.setCurrentY(vsp_.CurrentY() + 30);
        vsp_.Paragraph(QStringLiteral("   [") + form_.OrderRemark + u']');
    });
}

void ListTicket58::printTakerAndCaptions()
{
    step([&] {
        vsp_.setFontSize(10);
        vsp_.setFontBold(false);
        vsp_.setCurrentY(vsp_.CurrentY() + 30);
        // The order taker is padded to 12 bytes so that the date and time start at the same place
        // on every ticket. The date is the last five characters of gOPDATE.
        vsp_.Paragraph(basBase::PadRightB(QStringLiteral("點單: ") + orderUserID_, 12) + QStringLiteral("  ") +
                       fdQM3::gOPDATE.right(5) + u' ' + clock(orderTime_));
        vsp_.DrawLine(vsp_.MarginLeft(), vsp_.CurrentY(), kRuleRightX, vsp_.CurrentY());
        vsp_.setFontName(QStringLiteral("Arial"));
        vsp_.setTableBorder(0);
    });
    const QString& layout = form_.KPortFORM;
    step([&] {
        if (layout == u"ORDER") {
            vsp_.setFontSize(10);
            // The caption row has its own column widths: 1400, 550 and 750 here against 1500, 550
            // and 650 for the rows. Both add up to 2700, so a change to one should keep the sum of
            // the other.
            vsp_.AddTable(QStringLiteral("<1400|^550|>750"), QString(), QStringLiteral("      品名|數|金額;"));
        } else if (layout == u"KPAlertQty") {
            vsp_.setFontSize(8);
            vsp_.AddTable(QStringLiteral("<650|<2000"), QString(), QStringLiteral("數量|        品名;"));
        } else {
            vsp_.setFontSize(8);
            vsp_.AddTable(QStringLiteral("<2000|<650"), QString(), QStringLiteral("        品名|數量;"));
        }
        vsp_.DrawLine(vsp_.MarginLeft(), vsp_.CurrentY(), kRuleRightX, vsp_.CurrentY());
        vsp_.setCurrentY(vsp_.CurrentY() + 50);
    });
    // The column order must match the captions above: KPAlertQty puts the quantity first, the
    // other layouts the name. The row drawing is handed both this format and the layout name, so
    // they have to change together.
    rowFormat_ = layout == u"ORDER"        ? QStringLiteral("<1500|^550|>650")
                 : layout == u"KPAlertQty" ? QStringLiteral("<650|<2000")
                                           : QStringLiteral("<2000|<650");
    // The font for the rows is set only now because the captions use sizes of their own.
    // KPAlertQty rows start out bold.
    step([&] {
        vsp_.setTableBorder(0);
        vsp_.setTextAlign(platform::PrintDocument::taLeftBaseline);
        vsp_.setFontSize(fdQM3::gKPFontSize);
        vsp_.setFontBold(layout == u"KPAlertQty");
    });
}

// The sort modes that group or reorder reopen the rows; false when the
// reopened set could not be read.
bool ListTicket58::chooseItemSet()
{
    const QString sql = itemSetStatement(form_.settings.KPSortByType);
    // Without a statement of its own the mode keeps the rows already read in ListNo order, and the
    // set only has to go back to its first row.
    if (sql.isEmpty())
        return step([&] { items_.moveFirst(); });
    // The set is closed before it is opened again with the new statement. When either call fails
    // the answer is false; run then leaves the rows out but still closes the ticket, and reports
    // it as not printed.
    return step([&] {
        items_.close();
        items_.open(sql, basADODB::gCnn, platform::adLockReadOnly,
                    {orderPID_.trimmed(), orderTime_.trimmed(), kPort_.trimmed()});
    });
}

void ListTicket58::printRows()
{
    const ListTicketRowContext context{vsp_,
                                       items_,
                                       form_.KPortFORM,
                                       rowFormat_,
                                       form_.settings.KPChangeItemRed == u"Y",
                                       form_.settings.KPSortByType == u"G",
                                       kProcName};
    // The open test comes first so that eof is not asked of a closed set. Each pass handles one
    // row in a step of its own, so a row that cannot be drawn is logged and the next one still
    // prints.
    while (items_.isOpen() && !items_.eof()) {
        step([&] {
            const QString itemName = FieldTextIfAny(items_, QStringLiteral("ItemName"));
            if (itemName == u"---") {  // the kitchen asked for a new page here
                vsp_.DrawLine(vsp_.MarginLeft(), vsp_.CurrentY(), kRuleRightX, vsp_.CurrentY());
                vsp_.Paragraph(QStringLiteral("      (續次頁)"));
                vsp_.NewPage();
                // The new page repeats the title and the order key, so a page that is torn off can
                // still be matched to its order.
                vsp_.Paragraph(form_.TicketTitle + QStringLiteral("  ") + orderPID_ + QStringLiteral(" (續)"));
                vsp_.DrawLine(vsp_.MarginLeft(), vsp_.CurrentY(), kRuleRightX, vsp_.CurrentY());
                vsp_.setCurrentY(vsp_.CurrentY() + 50);
            } else if (FieldTextIfAny(items_, QStringLiteral("Remark")).startsWith(u'^') && !form_.settings.KPFire.isEmpty()) {
                // This leaves only the step; the loop still moves on to the next row. The held row
                // adds nothing to the total. With KPFire empty the test fails and such a row
                // prints like any other.
                return;  // held back until the kitchen fires it
            } else if (itemName == u"------") {
                vsp_.setCurrentY(vsp_.CurrentY() + 100);
                vsp_.DrawLine(vsp_.MarginLeft() + 100, vsp_.CurrentY(), kRuleRightX, vsp_.CurrentY());
                vsp_.setCurrentY(vsp_.CurrentY() + 200);
            } else {
                // The row drawing is also handed the running total, which nothing else on this
                // ticket changes. Page breaks, rules and held rows never get here and so are not
                // counted.
                renderListTicketRow(context, totalQuantity_);
            }
        });
        // Moving on is a separate step, so it happens even when drawing the row failed. Were both
        // in one step, a row that always fails would be tried for ever.
        if (!step([&] { items_.moveNext(); }))
            break;  // a row set that cannot move on ends the rows
    }
}

void ListTicket58::printClosing()
{
    step([&] {
        vsp_.DrawLine(vsp_.MarginLeft(), vsp_.CurrentY(), kRuleRightX, vsp_.CurrentY());
        vsp_.setCurrentY(vsp_.CurrentY() + 100);
        vsp_.setLineSpacing(120);
        vsp_.setSpaceAfter(100);
        vsp_.setFontName(QStringLiteral("細明體"));
        vsp_.setFontSize(12);
        vsp_.setTextAlign(platform::PrintDocument::taLeftBaseline);
        vsp_.setFontSize(10);
        // Without guests this half is empty, but it is still padded below, so the line keeps its
        // width.
        const QString guests = vb::Val(custTotal_) > 0 ? QStringLiteral("人數: ") + custTotal_ : QString();
        // Two halves of 12 bytes form the line, the total on the left and the guests on the right.
        // A total of 2.5 prints as "[共2.5項]".
        vsp_.Paragraph(basBase::PadRightB(QStringLiteral("[共") + listticket::number(totalQuantity_) + QStringLiteral("項]"), 12) +
                       basBase::PadLeftB(guests, 12));
    });
}

// Checks and reads come first and the document is started only when there is something to print.
// The early ways out before that differ in their answer: False for a printer that is not ready or
// a failed read, True when no paper was due. Once the document is open, every section runs,
// whatever happened in the one before.
bool ListTicket58::run()
{
    // The form outlives the ticket, so the remark of the last order is cleared before any step can
    // fail or add to it.
    form_.OrderRemark.clear();
    if (!kitchenPort::printerReady(form_, printer_))
        return false;
    step([&] {
        vsp_.setDevice(printer_);
        QCoreApplication::processEvents();
    });
    // The bell is kept silent by the machine's setting, and also for the printer name "CPrinter".
    form_.NoBell = platform::SettingsStore::read(QStringLiteral("QM3"), QStringLiteral("KP"),
                                                 QStringLiteral("chkNoBell")) == u"Y" ||
                   printer_ == u"CPrinter";
    if (!readHead())
        return false;
    joinTables();
    // This stands before the number is drawn, so a suppressed take-away ticket leaves no gap in
    // the port's numbers.
    if (form_.settings.KPNoTakeOut == u"Y" && listticket::isTakeAway(areaNo_, orderPID_))
        return true;  // this store's kitchen gets no take-away tickets
    step([&] {
        if (!hasArea_)
            return;  // an order without an area has no area ink
        platform::AdoRecordset area = basADODB::gCnn.execute(QStringLiteral("SELECT * FROM TBLAREA WHERE AreaNo = ?"),
                                                             {QString::number(areaNo_)});
        if (!area.eof())
            areaRemark_ = FieldTextIfAny(area, QStringLiteral("Remark"));
    });
    bool failed = false;
    if (!readItems(failed)) {
        if (failed)
            basBase::WriteLog(QStringLiteral("無法讀取點單明細檔:") + orderPID_ + u'/' + orderTime_);
        return !failed;  // no row of this port: nothing to print
    }
    // Comes after the rows were found, so an empty batch uses up no number, and before the
    // document starts, because the document's name contains the number.
    numberAndTitle();
    step([&] {
        form_.startDocument(QStringLiteral("[出單機_") + printer_ + QStringLiteral("][部門_") + stationName_ +
                            QStringLiteral("][桌次_") + headOrderPID_ + QStringLiteral("] 總單號:") +
                            vb::Format(vb::Val(form_.KPortSlipNo), QStringLiteral("0000")));
        vsp_.setPreview(preview_);
    });
    // A start that failed was only logged by its step, so the document itself is asked. Nothing
    // may be drawn without an open one.
    if (!vsp_.IsDocOpen())
        return false;
    step([&] {
        vsp_.setLineSpacing(110);
        vsp_.setSpaceAfter(50);
        // The position is moved only for a margin above 0; otherwise the ticket begins where the
        // new document stands.
        if (form_.settings.lblKPortTopMargin > 0)
            vsp_.setCurrentY(form_.settings.lblKPortTopMargin);
        vsp_.setTextAlign(platform::PrintDocument::taLeftBaseline);
    });
    printTitle();
    printTableLine();
    printTakerAndCaptions();
    const bool rowsRead = chooseItemSet();
    if (rowsRead)
        printRows();
    // The closing is printed even when the rows could not be read again, so that the started
    // document is finished in the normal way.
    printClosing();
    const bool accepted = form_.finishDocument(false, kProcName);
    form_.NoBell = true;
    // Both are needed for True: the printer took the document, and the rows were read. A ticket
    // without its rows reaches the paper but still answers False.
    return accepted && rowsRead;
}

}  // namespace

// The print list and print item are accepted but not used; the rows are chosen by order, time and
// port alone. The order key is read before the job because runJob takes it as an argument, while
// the other values are turned into text inside it, where an error is logged and answers False.
bool frmTMSlip::PrintList58(const QVariant& pvOrderPID, const QVariant& pvOrderTime, const QVariant& pvKPort,
                            const QVariant& pvPrinter, const QVariant& /*pvPrintList*/, const QVariant& /*pvPrintItem*/,
                            const QVariant& pvPreview)
{
    const QString orderPID = listticket::text(pvOrderPID);
    return listticket::runJob(*this, kProcName, orderPID, [&] {
        return ListTicket58(*this, orderPID, listticket::text(pvOrderTime), listticket::text(pvKPort),
                            listticket::text(pvPrinter), listticket::isTrue(pvPreview))
            .run();
    });
}
