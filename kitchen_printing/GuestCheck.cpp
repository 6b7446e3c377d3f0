// The guest check: header (store, time, staff, check number, room, guests,
// page), the item lines with merged-table markers, the complimentary items,
// card and remark lines, the open private-room time, the totals block at a
// fixed height and the tail text. The check computes nothing: it prints the
// amounts as the bill row holds them.
//
// The check number and every other outside value go into SQL as bound
// values. A bill row of an older store that lacks a private-room column reads
// it as 0. The form's offset TMXLT is 0 while the check prints and is given
// back afterwards, so a check never shifts the kitchen slips printed after it.
#include "GuestCheckValues.h"
#include "frmTMSlip.h"

#include <AdoRecordset.h>
#include <Clock.h>
#include <ElasticPanel.h>
#include <PrintDocument.h>
#include <Prompts.h>
#include <VbRuntime.h>
#include <basADODB.h>
#include <basBase.h>
#include <basVS.h>
#include <fdQM3_kitchen.h>

#include <QCoreApplication>

namespace {

const QString kCrLf = QStringLiteral("\r\n");
const QString kItemFormat = QStringLiteral("2000|>650|>950");
// Ends inside the WHERE clause, so users may append further conditions with AND; its one
// placeholder is the check number. The join takes the order date as well as the order key, so rows
// of another day under the same key are not drawn in.
const QString kJoin = QStringLiteral(" FROM ORDERH h INNER JOIN ORDERI i"
                                     "   ON (h.OrderDate = i.OrderDate)"
                                     "   AND (h.OrderPID = i.OrderPID)"
                                     " WHERE h.CheckNo = ?");
// Complimentary rows carry "f" or "F"; a row without a mark is a paid row.
const QString kComplimentary = QStringLiteral("COALESCE(i.DelMark, '') IN ('f', 'F')");

using basADODB::FieldTextIfAny;

double number(const platform::AdoRecordset& rows, const QString& name)
{
    return vb::Val(FieldTextIfAny(rows, name));
}

// Without a configured format 1250 prints as "1,250".
QString amount(double value)
{
    return vb::Format(value, basBase::gAmtFmt.isEmpty() ? QStringLiteral("#,##0") : basBase::gAmtFmt);
}

// Ungrouped, the rows of the check come as ordered, complimentary ones among them. Grouped, equal
// items are merged and complimentary rows left out; the COALESCE matters there, because a NULL
// mark under NOT would drop the paid row. Both forms sort by OrderPID ahead of the item columns,
// which PrintCheck needs to print a table marker once per table.
platform::AdoRecordset itemRows(const QString& checkNo, bool grouped)
{
    if (!grouped)
        return basADODB::gCnn.execute(
            QStringLiteral("SELECT * FROM ORDERI WHERE RefCheckNo = ? ORDER BY OrderPID, OrderTime, ListNo"), {checkNo});
    return basADODB::gCnn.execute(
        QStringLiteral("SELECT h.CheckNo, h.OrderPID, h.CustTotal, i.TypeNo, i.ItemName, i.ItemType, i.PriceType,"
                       " i.PriceCap, Avg(i.Price) AS Price, Sum(i.Qty) AS Qty, Sum(i.Amt) AS Amt") +
            kJoin + QStringLiteral(" AND NOT ") + kComplimentary +
            QStringLiteral(" GROUP BY h.CheckNo, h.OrderPID, h.CustTotal, i.TypeNo, i.ItemName, i.ItemType,"
                           " i.PriceType, i.PriceCap"
                           " ORDER BY h.CheckNo, h.OrderPID, i.TypeNo, i.ItemName"),
        {checkNo});
}

// The remarks of a line priced below 0, joined in order-time order.
QString joinedRemarks(const QString& checkNo, const QString& orderPID, const QString& itemName)
{
    // Looks the rows up again by check, order and item name, because the grouped item rows carry
    // no Remark column. The remarks are joined without a separator, so "A" and "B" give "AB".
    platform::AdoRecordset rows = basADODB::gCnn.execute(
        QStringLiteral("SELECT Remark, Amt FROM ORDERI WHERE RefCheckNo = ? AND OrderPID = ? AND ItemName = ?"
                       " ORDER BY OrderTime"),
        {checkNo, orderPID, itemName});
    QString joined;
    for (; !rows.eof(); rows.moveNext())
        joined += FieldTextIfAny(rows, QStringLiteral("Remark"));
    return joined;
}

// The printed name of an item line, or an empty text when the line is left out.
QString itemLineName(const platform::AdoRecordset& row, bool skipZero)
{
    // The item type decides: "DC" and "VH" rows are always left out, set parts get " -", modifiers
    // get brackets, and other types print their plain name. An empty name has the same effect as a
    // row left out.
    const QString itemType = FieldTextIfAny(row, QStringLiteral("ItemType"));
    QString name = FieldTextIfAny(row, QStringLiteral("ItemName"));
    const bool zeroAmount = number(row, QStringLiteral("Amt")) == 0;
    if (itemType == u"DC" || itemType == u"VH")
        return QString();
    if (itemType == u"S2" || itemType == u"S3" || itemType == u"SX") {
        // Skipping a zero amount concerns set parts here and modifiers below; a main dish with
        // amount 0 still gets its line.
        if (skipZero && zeroAmount)
            return QString();
        return QStringLiteral(" -") + name;
    }
    if (itemType == u"A1" || itemType == u"T1" || itemType == u"AN" || itemType == u"TN") {
        if (skipZero && zeroAmount)
            return QString();
        return QStringLiteral(" (") + name + QStringLiteral(") ");
    }
    return name;
}

QString withPriceCap(QString name, const QString& priceCap)
{
    if (!priceCap.isEmpty())
        name += u'-' + priceCap;
    return name;
}

// The payment text of a paid bill: by its pay-type code, named in xxCODE.
QString guestCheckPayText(const QString& payType, double cashAmt)
{
    // The cash amount matters only for a known pay type. A type named "刷卡" with 500 in cash gives
    // "(刷卡+現收500)", and without cash "(刷卡)"; an empty or unknown type ignores the cash.
    if (payType.isEmpty())
        return QStringLiteral("(現收)");
    QString name;
    if (!basADODB::getCodeDscp(QStringLiteral("PayType"), payType, name))
        return QStringLiteral("(收)");
    if (cashAmt == 0)
        return u'(' + name + u')';
    return u'(' + name + QStringLiteral("+現收") + vb::CStr(cashAmt) + u')';
}

}  // namespace

// Fills checkValues from the bill and the first item row, then prints head, items, extra lines,
// totals and tail into one document. It answers true only when the job ran through to its last
// statement; a missing printer, bill row or room row gives false.
QVariant frmTMSlip::PrintCheck(const QVariant& pvCPrinter, const QVariant& pvCheckNo, const QVariant& pvPreview)
{
    const QString printer = vb::CStr(pvCPrinter);
    const QString checkNo = vb::CStr(pvCheckNo);
    const QString deviceBefore = vsp->Device();
    if (!IsPrinterInstalled(printer)) {
        platform::MsgBox(QStringLiteral("沒有安裝結帳單印表機:") + printer, platform::vbExclamation);
        return false;
    }
    // Kept outside the job, so the offset can be given back after an early return inside it as
    // well.
    const double offsetBefore = settings.TMXLT;
    bool made = false;
    const bool ran = runDocumentJob(QStringLiteral("frmTMSlip_PrintCheck"), true, [&] {
        platform::PrintDocument& vsp = *this->vsp;
        const bool preview = pvPreview.toBool();
        vsp.setDevice(printer);
        vsp.setPreview(preview);
        settings.TMXLT = 0;
        // Taken after the device is set, since the page height depends on the chosen printer.
        // Check_Tail uses this position later.
        CheckTailY = vsp.PageHeight() - 200;

        platform::AdoRecordset bill = basADODB::gCnn.execute(
            QStringLiteral("SELECT * FROM OCHECK WHERE CheckNo = ? ORDER BY CheckNo"), {checkNo});
        // Leaves only the job's lambda; made stays false, so the whole call answers false.
        if (bill.eof())
            return;
        GuestCheckValues& v = checkValues;
        // Reset as a whole, so no value of the check printed before can show up on this one.
        v = GuestCheckValues();
        v.checkNo = FieldTextIfAny(bill, QStringLiteral("CheckNo"));
        v.billTime = FieldTextIfAny(bill, QStringLiteral("BillTime"));
        v.custTotal = number(bill, QStringLiteral("CustTotal"));
        v.checkAmt = number(bill, QStringLiteral("CheckAmt"));
        v.servID = FieldTextIfAny(bill, QStringLiteral("ServID"));
        v.userID = FieldTextIfAny(bill, QStringLiteral("UserID"));
        // Worked out for each bill, but Check_Head prints it only when the bill has a bill time.
        v.payText = guestCheckPayText(FieldTextIfAny(bill, QStringLiteral("PayType")), number(bill, QStringLiteral("CashAmt")));

        const bool grouped = fdQM3::gPrintCheckSort == u"Y";
        platform::AdoRecordset items = itemRows(checkNo, grouped);
        // The first row's order key becomes the key in the head, so the first table gets no marker
        // of its own. A check without item rows may still be a private-room bill and takes its key
        // from ROOMTIME.
        if (!items.eof()) {
            v.orderKey = FieldTextIfAny(items, QStringLiteral("OrderPID"));
        } else {
            platform::AdoRecordset room =
                basADODB::gCnn.execute(QStringLiteral("SELECT * FROM ROOMTIME WHERE CheckNo = ?"), {checkNo});
            if (room.eof()) {
                platform::MsgBox(QStringLiteral("無法找到包廂計費檔"), platform::vbQuestion);
                return;
            }
            v.orderKey = FieldTextIfAny(room, QStringLiteral("OrderPID"));
        }

        startDocument(vsp.DocName());  // the check keeps the control's document name
        vsp.setPreview(preview);
        vsp.setFontName(QStringLiteral("細明體"));
        // Needs the open document and the filled checkValues, orderKey included; the item loop
        // changes that key afterwards.
        Check_Head();

        vsp.setFontSize(10);
        vsp.setFontBold(false);
        vsp.setTableBorder(0);
        const bool skipZero = settings.PrintCheckSkip == u"Y";
        for (; !items.eof(); items.moveNext()) {
            const QString orderPID = FieldTextIfAny(items, QStringLiteral("OrderPID"));
            // Stands before the skip tests, so a joined table gets its marker even if all of its
            // rows are then left out.
            if (orderPID != v.orderKey) {
                v.orderKey = orderPID;
                vsp.AddTable(kItemFormat, QString(), QStringLiteral(" .併單桌:") + orderPID + QStringLiteral(".||;"));
            }
            vsp.setTableBorder(0);
            vsp.setTextAlign(platform::PrintDocument::taLeftBaseline);
            const double qty = number(items, QStringLiteral("Qty"));
            if (skipZero && qty == 0)
                continue;
            QString name = itemLineName(items, skipZero);
            if (name.isEmpty())
                continue;
            // For a line with a negative price the remarks tell what the deduction was for; they
            // follow the name in square brackets.
            if (number(items, QStringLiteral("Price")) < 0)
                name += u'[' + joinedRemarks(checkNo, orderPID, FieldTextIfAny(items, QStringLiteral("ItemName"))) + u']';
            const QString itemType = FieldTextIfAny(items, QStringLiteral("ItemType"));
            // Rows of type "DO" and "NS" print name and quantity but leave the amount cell empty.
            const QString amountCell = itemType == u"DO" || itemType == u"NS"
                                           ? QString()
                                           : amount(number(items, QStringLiteral("Amt")));
            // One row of three cells, for example "牛肉-大|2|360;": the "|" parts the cells and the
            // ";" ends the row.
            vsp.AddTable(kItemFormat, QString(),
                         withPriceCap(name, FieldTextIfAny(items, QStringLiteral("PriceCap"))) + u'|' + vb::CStr(qty) + u'|' +
                             amountCell + u';');
        }
        vsp.DrawLine(settings.TMXLT, vsp.CurrentY(), settings.TMXLT + 3700, vsp.CurrentY());

        // Only the grouped query left the complimentary rows out, so only then are they listed
        // here, with "招待" in place of an amount. The ungrouped list has already printed them among
        // the items.
        if (grouped) {
            platform::AdoRecordset gifts = basADODB::gCnn.execute(
                QStringLiteral("SELECT h.CheckNo, h.OrderPID, i.ItemName, i.PriceType, i.PriceCap,"
                               " Sum(i.Qty) AS Qty, Sum(i.Amt) AS Amt") +
                    kJoin + QStringLiteral(" AND ") + kComplimentary +
                    QStringLiteral(" GROUP BY h.CheckNo, h.OrderPID, i.ItemName, i.PriceType, i.PriceCap"
                                   " ORDER BY h.CheckNo, h.OrderPID, i.ItemName"),
                {checkNo});
            for (; !gifts.eof(); gifts.moveNext())
                vsp.AddTable(kItemFormat, QString(),
                             withPriceCap(FieldTextIfAny(gifts, QStringLiteral("ItemName")), FieldTextIfAny(gifts, QStringLiteral("PriceCap"))) +
                                 u'|' + vb::CStr(number(gifts, QStringLiteral("Qty"))) + QStringLiteral("|招待;"));
        }

        vsp.setFontSize(12);
        vsp.setCurrentY(vsp.CurrentY() + 100);
        vsp.setTextAlign(platform::PrintDocument::taLeftBaseline);
        const QString vipNo = FieldTextIfAny(bill, QStringLiteral("VIPNo"));
        // The first character picks the label: a digit means a member card, anything else a
        // student card.
        if (!vipNo.isEmpty())
            vsp.Text((vipNo.front() >= u'0' && vipNo.front() <= u'9' ? QStringLiteral("  會員卡:")
                                                                       : QStringLiteral("  學生卡:")) +
                     vipNo + kCrLf);
        const QString remark = FieldTextIfAny(bill, QStringLiteral("Remark"));
        // Only a remark that begins with "*" is printed, star included.
        if (remark.startsWith(u'*'))
            vsp.Text(remark + kCrLf);

        vsp.setLineSpacing(100);
        vsp.setSpaceAfter(50);
        vsp.setFontSize(9);
        vsp.setFontBold(false);
        vsp.setTextAlign(platform::PrintDocument::taLeftBaseline);
        vsp.setTableBorder(0);
        // Rows with an OPDate are left out, so only room times still open are listed.
        platform::AdoRecordset rooms = basADODB::gCnn.execute(
            QStringLiteral("SELECT * FROM ROOMTIME WHERE CheckNo = ? AND OPDate IS NULL ORDER BY RNo"), {checkNo});
        for (; !rooms.eof(); rooms.moveNext()) {
            const double roomAmt = number(rooms, QStringLiteral("RoomAmt"));
            // The charge after discount comes first and the full one in brackets: 1000 with a
            // discount of 200 prints as 800 and [1000].
            vsp.AddTable(QStringLiteral(">450|<1400|>600|>700;"), QString(),
                         FieldTextIfAny(rooms, QStringLiteral("TblName")) + QStringLiteral("|->") +
                             FieldTextIfAny(rooms, QStringLiteral("TimeB")) + u'-' + FieldTextIfAny(rooms, QStringLiteral("TimeE")) +
                             QStringLiteral("=|") + vb::CStr(roomAmt - number(rooms, QStringLiteral("RoomDiscount"))) +
                             QStringLiteral("|[") + vb::CStr(roomAmt) + QStringLiteral("];"));
        }

        constexpr double kTotalsY = 5200;
        // If the lines above have already passed the fixed height, the totals go to a new page at
        // that same height, so they never overprint the items. A position of exactly 5200 stays on
        // the page.
        if (vsp.CurrentY() > kTotalsY)
            vsp.NewPage();
        vsp.setCurrentY(kTotalsY);
        vsp.setLineSpacing(120);
        vsp.setSpaceAfter(70);
        vsp.setFontSize(12);
        vsp.setFontBold(false);
        vsp.setTableBorder(4);
        vsp.setTextAlign(platform::PrintDocument::taCenterTop);
        // Charges always print, even as 0. Deductions print only above 0 and with a minus sign in
        // front: a Discount of 50 shows as "-50元", and one of 0 leaves no line.
        auto total = [&](const QString& label, const QString& column, bool deduction) {
            const double value = number(bill, column);
            if (deduction && value <= 0)
                return;
            vsp.AddTable(QStringLiteral(">1600|>1200;"), QString(),
                         label + u'|' + (deduction ? QStringLiteral("-") : QString()) + amount(value) +
                             QStringLiteral("元;"));
        };
        total(QStringLiteral("餐飲費用:"), QStringLiteral("OrderAmt"), false);
        total(QStringLiteral("服務費:"), QStringLiteral("Service"), false);
        total(QStringLiteral("餐飲券扣抵:"), QStringLiteral("Discount"), true);
        total(QStringLiteral("包廂費:"), QStringLiteral("RoomAmt"), false);
        total(QStringLiteral("清潔費:"), QStringLiteral("MiscAmt"), false);
        total(QStringLiteral("包廂服務費:"), QStringLiteral("RoomService"), false);
        total(QStringLiteral("包廂優惠:"), QStringLiteral("RoomDiscount"), true);
        total(QStringLiteral("禮券扣抵:"), QStringLiteral("DeductAmt"), true);
        // Bold from here, so the amount due stands out from the lines above; Check_Tail switches
        // it off again.
        vsp.setFontBold(true);
        total(QStringLiteral("應收金額:"), QStringLiteral("CheckAmt"), false);

        Check_Tail();
        vsp.EndDoc();
        // The preview is shown after the document has ended and before the former device is set
        // back.
        if (preview) {
            basVS::DispElaMsg(elaMsg, QStringLiteral("結帳單印表完成.."), 2);
            QCoreApplication::processEvents();
            platform::ShowModal(this);
        }
        QCoreApplication::processEvents();
        vsp.setDevice(deviceBefore);
        // Reached only when no early return was taken and nothing threw, which is what the final
        // answer depends on.
        made = true;
    });
    settings.TMXLT = offsetBefore;
    return ran && made;
}

// Writes the header from checkValues, so PrintCheck must have filled them first. It catches its
// own errors: a failure is shown, the rest of the header is missing, and the check goes on.
void frmTMSlip::Check_Head()
{
    platform::PrintDocument& vsp = *this->vsp;
    const GuestCheckValues& v = checkValues;
    const double x0 = settings.TMXLT;
    try {
        vsp.setLineSpacing(100);
        vsp.setSpaceAfter(0);
        vsp.setTextAlign(platform::PrintDocument::taCenterTop);
        vsp.setFontSize(14);
        vsp.Text(basBase::gCustName);
        vsp.setTextAlign(platform::PrintDocument::taLeftBaseline);
        vsp.setFontSize(10);
        // Places a text at a fixed spot; x counts from the form's offset, while y is taken as
        // given.
        auto at = [&](double x, double y, const QString& text) {
            vsp.setCurrentY(y);
            vsp.setCurrentX(x0 + x);
            vsp.Text(text);
        };
        const double timeY = TopOffsetY + 400;
        at(100, timeY, QStringLiteral("時間:"));
        at(600, timeY, vb::Format(platform::Clock::now(), QStringLiteral("YYYY-MM-DD hh:mm")));
        // An empty bill time marks a check not yet paid, which names the serving staff; a paid one
        // names the user who took the money. Either is cut to five characters.
        at(2500, timeY,
           v.billTime.isEmpty() ? QStringLiteral("人員:") + v.servID.left(5) : QStringLiteral("收款:") + v.userID.left(5));
        vsp.Text(kCrLf);
        vsp.DrawLine(x0, vsp.CurrentY(), x0 + 3800, vsp.CurrentY());
        vsp.setFontSize(10);
        at(100, TopOffsetY + 800,
           QStringLiteral("帳單號:") + v.checkNo + (v.billTime.isEmpty() ? QString() : u' ' + v.payText));
        vsp.setFontSize(11);
        // Only the part before the first "-" is shown, so "A12-1" prints as "A12"; a key without a
        // hyphen prints whole. A guest count of 0 leaves the place blank.
        at(100, TopOffsetY + 1100,
           QStringLiteral("包廂:") + v.orderKey.section(u'-', 0, 0) + QStringLiteral(" 客數:") +
               (v.custTotal == 0 ? QString() : vb::CStr(v.custTotal)));
        at(2500, TopOffsetY + 1100, QStringLiteral("頁次:") + QString::number(vsp.PageCount()));
        vsp.setTableBorder(6);
        vsp.setCurrentY(TopOffsetY + 1400);
        vsp.setFontBold(false);
        vsp.setFontSize(10);
        vsp.setLineSpacing(120);
        vsp.setSpaceAfter(70);
        // The column titles of the item list; the widths add up to 3700, the length of the line
        // PrintCheck draws under the items.
        vsp.AddTable(QStringLiteral("<2200|^600|>900 "), QString(), QStringLiteral("  餐 飲 消 費 |數量|金 額 ;"));
    } catch (...) {
        basBase::ShowError(QStringLiteral("frmTMSlip_Check_Head"));
    }
}

// Prints at the height PrintCheck stored in CheckTailY, however far the totals reached, so it must
// run after that value is set and before EndDoc.
void frmTMSlip::Check_Tail()
{
    platform::PrintDocument& vsp = *this->vsp;
    try {
        vsp.setFontBold(false);
        vsp.setTextAlign(platform::PrintDocument::taLeftTop);
        vsp.setFontSize(10);
        vsp.setCurrentY(CheckTailY);
        vsp.setCurrentX(settings.TMXLT + 50);
        // The configured slip remark takes precedence; the corporate name stands in when there is
        // none.
        vsp.Text(fdQM3::gSlipRemark.isEmpty() ? basBase::gCorpName : fdQM3::gSlipRemark);
    } catch (...) {
        basBase::ShowError(QStringLiteral("Check_Tail"));
    }
}
