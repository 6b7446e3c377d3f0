// The pass-list engine: from the order head through the batch's rows and
// the day's number to the heading, the item rows and the end of the sheet.
// The steps read the layout at each place where the layouts differ; the
// progress marker names the last step reached for the error log.
#include "KitchenPort.h"
#include "InkSpacer.h"
#include "PassList.h"

#include "PerDishSlip.h"
#include "frmTMSlip.h"

#include <AdoRecordset.h>
#include <Clock.h>
#include <Paths.h>
#include <Prompts.h>
#include <PrintDocument.h>
#include <SettingsStore.h>
#include <VbRuntime.h>
#include <basADODB.h>
#include <basBase.h>
#include <fdQM3_kitchen.h>

#include <QCoreApplication>
#include <QRegularExpression>

namespace {

// Printer device fonts for the ink spacers. In this engine the red one goes with text colour 255
// and the black one with colour 0; change font and colour together.
const QString kRedFont = QStringLiteral("8 cpi (RED)");
const QString kBlackFont = QStringLiteral("8 cpi");
const QString kTenBlanks = QStringLiteral("          ");

// A null or invalid field becomes an empty string, so the callers compare and convert without a
// null test of their own; a stored null and a stored empty text look alike afterwards.
QString text(const QVariant& value)
{
    return value.isNull() || !value.isValid() ? QString() : vb::CStr(value);
}

// Tests the first two characters of the order key, not the table name: "外帶12" is take-away, "A12"
// is dine-in. A key shorter than two characters simply fails the test.
bool isTakeOutKey(const QString& orderPID)
{
    const QString start = orderPID.left(2);
    return start == u"外賣" || start == u"外帶" || start == u"外送";
}

// "hhmm" of a stored time ("12:30:45") or date and time.
QString hoursMinutes(const QString& value)
{
    // The pattern is not anchored, so a date in front of the time is passed over and the first
    // "digits:digits" pair counts. "9:05:30" captures "9" and "05", and the padding makes "0905".
    static const QRegularExpression time(QStringLiteral("(\\d{1,2}):(\\d{2})"));
    const QRegularExpressionMatch match = time.match(value);
    if (!match.hasMatch())
        return QString();
    return match.captured(1).rightJustified(2, u'0') + match.captured(2);
}

// A switch of ink: one short blank line in the printer's device font, the
// print position back up, then the text font again.
struct InkSwitch {
    // 0 is black; a value other than 0 makes switchInk() record the row as red.
    int color;
    QString deviceFont;
    QString blanks;
    double moveUp;
    QString textFont;  // empty: the layout's red-row font
};

// kStrongRed opens a returned or "!R" row and goes on in the layout's red-row font. kShortRed
// serves the remark and modifier lines under a row that is still black, with a shorter spacer and
// Arial.
const InkSwitch kStrongRed{255, kRedFont, kTenBlanks, 300, QString()};
const InkSwitch kShortRed{255, kRedFont, QStringLiteral("  "), 200, QStringLiteral("Arial")};

// The ink that closes a red row. The kinds differ in the length of the spacer, the way back up and
// the font left on: Strong keeps the layout's red-row font, the other two go to Arial. Strong
// leaves the switch and takes the final return.
InkSwitch rowBlackOf(PassListLayout::RowBlack kind)
{
    switch (kind) {
    case PassListLayout::RowBlack::Short:
        return {0, kBlackFont, QStringLiteral("  "), 200, QStringLiteral("Arial")};
    case PassListLayout::RowBlack::English:
        return {0, kBlackFont, kTenBlanks, 200, QStringLiteral("Arial")};
    case PassListLayout::RowBlack::Strong:
        break;
    }
    return {0, kBlackFont, kTenBlanks, 300, QString()};
}

// One object prints one sheet through run(). The counts, the total, the ink flags and the last
// store pile up over the rows and are not all reset, so a second sheet needs a new object.
class PassList {
public:
    // The form, its settings and the layout are held by reference and must outlive the object. A
    // setting changed here is therefore changed on the form too, which printCaption() makes use
    // of.
    PassList(frmTMSlip& form, const PassListLayout& layout, const QString& orderPID, const QString& orderTime,
             const QString& printer, const QString& listKPType)
        : form_(form), vsp_(*form.vsp), s_(form.settings), layout_(layout), orderPID_(orderPID),
          orderTime_(orderTime), printer_(printer), listKPType_(listKPType), custApp_(fdQM3::gCustApp)
    {
    }

    // False when the order head is not found, when the batch has no rows for this list, and when a
    // step throws.
    bool run();

private:
    bool readHead();
    void readArea();
    QString itemStatement(QVariantList& values) const;
    void drawNumber();
    QString title();

    void printHeading(const QString& title);
    void printStandardHeading(const QString& title);
    void print2018Heading(const QString& title);
    void printEnglishHeading(const QString& title);
    void printPlainHeading(const QString& title);
    void headingRed(bool on);
    void printRedAreaMark();
    void printTakeOutTitle(const QString& line, double size);
    void printRemarkAndHeadLines();
    void printCaption();
    void printRows();
    bool printRow();
    void printRowText(const QString& name, QString remark, bool isFree);
    void printModifierLine(const QString& itemType);
    void switchInk(const InkSwitch& ink);
    void printEnd();

    void rule(double y) { vsp_.DrawLine(s_.TMXLT, y, s_.TMXLT + frmTMSlip::RuleRightX, y); }
    void moveY(double by) { vsp_.setCurrentY(vsp_.CurrentY() + by); }
    // Exactly "Y" switches a setting on; a lower-case "y" or an empty value counts as off.
    bool yes(const QString& value) const { return value == u"Y"; }
    // Asked anew at each use and not cached, because printCaption() may turn the setting on after
    // the heading has been printed.
    bool noAmounts() const { return yes(s_.chkKListNoAmt); }
    void fail();

    frmTMSlip& form_;
    platform::PrintDocument& vsp_;
    TMSlipSettings& s_;
    const PassListLayout& layout_;
    QString orderPID_, orderTime_, printer_, listKPType_, custApp_;

    // Set before the work it names, so that fail() can report where an exception came from. A new
    // step needs its marker ahead of its first call.
    QString marker_;
    // The head.
    QVariant areaNo_;
    QString billTime_, custTotal_, headPID_, tblName_, remark_, storeID_, areaRemark_;
    // Filled for the Standard heading alone; with the other headings both stay 0.
    double adults_ = 0, children_ = 0;
    // The batch.
    platform::AdoRecordset rows_ = platform::AdoRecordset::create();
    QString orderUserID_, numberText_, noFreeRemark_, lastStore_;
    // rowCounter_ goes up for each row that printRow() is called for, count_ only for rows that
    // get past the skip and separator tests. Dish, "------", dish gives 3 and 2. Modifiers
    // gathered under a dish raise neither.
    int count_ = 0, rowCounter_ = 0;
    double total_ = 0;
    // red_ is the ink of the current row, headingRed_ that of the table-name heading. They are
    // kept apart so that a red heading or area does not count as a red row.
    bool red_ = false, headingRed_ = false, stamp_ = false;
};

// Reads the open order's head into the members used by the heading and the head lines. False when
// no open order has this key; nothing has been started on the printer by then.
bool PassList::readHead()
{
    platform::AdoRecordset head = basADODB::gCnn.execute(
        QStringLiteral("SELECT * FROM ORDERH WHERE OPDate IS NULL AND OrderPID = ?"), {orderPID_});
    if (head.eof())
        return false;
    areaNo_ = head.value(QStringLiteral("AreaNo"));
    billTime_ = text(head.value(QStringLiteral("BillTime")));
    custTotal_ = text(head.value(QStringLiteral("CustTotal")));
    headPID_ = text(head.value(QStringLiteral("OrderPID")));
    tblName_ = text(head.value(QStringLiteral("TblName")));
    remark_ = text(head.value(QStringLiteral("Remark")));
    // The delay line depends on storeID_, so it can appear only under the Standard heading,
    // whatever the layout's delayAndGuests says.
    if (layout_.heading == PassListLayout::Heading::Standard) {
        adults_ = vb::Val(text(head.value(QStringLiteral("CustCount01"))));
        children_ = vb::Val(text(head.value(QStringLiteral("CustCount02"))));
        storeID_ = text(head.value(QStringLiteral("StoreID")));
    }
    // A joined table's order names this one as its main table.
    if (remark_.left(3) == u"桌數:") {
        // With table "A1" the open orders whose remark is "主:A1" are looked up. If they are tables
        // A2 and A3, a remark "桌數:3" grows to "桌數:3/A2/A3".
        platform::AdoRecordset joined = basADODB::gCnn.execute(
            QStringLiteral("SELECT TblName, OrderPID, OrderAmt FROM ORDERH WHERE OPDate IS NULL AND Remark = ? "
                           "ORDER BY AreaNo, TblNo"),
            {(QStringLiteral("主:") + tblName_).trimmed()});
        for (; !joined.eof(); joined.moveNext())
            remark_ += u'/' + text(joined.value(QStringLiteral("TblName")));
    }
    return true;
}

// An order without an area has no area colour.
void PassList::readArea()
{
    // areaRemark_ then stays empty, and so it does when the area is not found; the "RED" tests
    // fail and the sheet starts black.
    if (text(areaNo_).trimmed().isEmpty())
        return;
    platform::AdoRecordset area =
        basADODB::gCnn.execute(QStringLiteral("SELECT * FROM TBLAREA WHERE AreaNo = ?"), {areaNo_});
    if (!area.eof())
        areaRemark_ = text(area.value(QStringLiteral("Remark")));
}

// The batch's kitchen rows in the store's sort mode. The whole open order
// (no order time) lists every row in the base mode.
QString PassList::itemStatement(QVariantList& values) const
{
    const QString mode = s_.KPSortByType;
    // "II" and "NAME" count only for layouts that allow them. Any other value, including those two
    // elsewhere, falls back to the base mode.
    const bool sortMode = mode == u"Y" || mode == u"S" || mode == u"T" ||
                          (layout_.nameModes && (mode == u"II" || mode == u"NAME"));
    // The values are bound by position, so they must be appended in the order in which their
    // question marks stand in the finished statement.
    values = {orderPID_};
    if (!sortMode) {
        QString sql = QStringLiteral("SELECT * FROM ORDERI WHERE OPDate IS NULL AND OrderPID = ?");
        // Returns before the station, port and name filters are added, so one bound value is
        // enough here.
        if (orderTime_.isEmpty())
            return sql + QStringLiteral(" ORDER BY FileDate, ListNo");
        // The station type is matched as a prefix: "K1" also takes "K12", and an empty type takes
        // every row whose RefKPType is not null.
        if (layout_.stationByType) {
            sql += QStringLiteral(" AND RefKPType LIKE ?");
            values << listKPType_ + u'%';
        } else {
            sql += QStringLiteral(" AND (substr(RefKPType, 1, 1) = 'K' OR RefKPType = 'AK')");
        }
        // Rows of the port "補單" and names that start with "^" are left out. In SQL a null KPort
        // does not pass the "<>" test either.
        sql += QStringLiteral(" AND KPort <> '補單' AND substr(ItemName, 1, 1) <> '^'");
        QString doubleDot;
        if (layout_.doubleDotSetting)
            basADODB::getParamValue(QStringLiteral("PrintKListDoubleDot"), doubleDot);
        // Unless the setting says "Y", names whose last two characters are ".." are dropped. For
        // "湯.." the length is 3, so the two characters from position 2 are compared.
        if (layout_.doubleDotSetting && doubleDot.toUpper() != u"Y")
            sql += QStringLiteral(" AND substr(ItemName, length(ItemName) - 1, 2) <> '..'");
        // The order time is appended last, after a possible station type, because its question
        // mark comes last in the base statement. The sort modes below use the other order.
        values << orderTime_;
        return sql + QStringLiteral(" AND OrderTime = ? ORDER BY ListNo");
    }
    // The sums belong to the grouped modes. Taker and remark are grouping keys there, so equal
    // dishes merge only when both agree: quantities 1 and 2 with the same remark give one row of
    // 3, with different remarks two rows.
    static const QString sums = QStringLiteral(", i.OrderUserID, i.Remark, SUM(Qty) AS Qty, SUM(Amt) AS Amt");
    static const QString byItem = QStringLiteral(
        "i.StoreID, i.TypeNo, mi.ItemNo, i.ItemName, i.ItemType, i.Price, i.PriceCap, i.ServType, i.RefKPType");
    // An item missing from the menu sorts first within its type on both
    // engines, as the store database always sorted it.
    const auto menuFirst = [](QString keys) {
        // "IS NOT NULL" yields 0 for a missing item and 1 for a found one, so ascending order puts
        // the missing ones first without relying on how an engine sorts nulls. It fits ORDER BY
        // only, not the select or group lists.
        return keys.replace(QStringLiteral("mi.ItemNo"), QStringLiteral("mi.ItemNo IS NOT NULL, mi.ItemNo"));
    };
    QString select, tail;
    if (mode == u"Y") {
        select = QStringLiteral("SELECT ") + byItem + sums;
        const QString keys = byItem + QStringLiteral(", i.OrderUserID, i.Remark");
        tail = QStringLiteral(" GROUP BY ") + keys + QStringLiteral(" ORDER BY ") + menuFirst(keys);
    } else if (mode == u"S") {
        // No grouping in this mode: every order row stays a row of its own with its own quantity
        // and amount, and only the order changes.
        select = QStringLiteral("SELECT ") + byItem + QStringLiteral(", i.OrderUserID, i.Remark, i.Qty, i.Amt");
        tail = QStringLiteral(" ORDER BY ") + menuFirst(QStringLiteral("i.StoreID, i.TypeNo, mi.ItemNo, i.ItemName, i.ItemType, i.Price"));
    } else if (mode == u"T") {
        // This mode reads ORDERI without the menu join, so the layout's ORDER BY text may name
        // columns of the alias i but none of mi.
        select = QStringLiteral("SELECT i.*");
        tail = layout_.typeOrder;
    } else if (mode == u"II") {
        const QString code = layout_.itemCodeMode ? QStringLiteral("i.ItemCode, ") : QString();
        // The constants supply the columns printRow() reads. Price 0 means no row counts as free,
        // and the empty StoreID equals the initial lastStore_, so no store break is printed.
        select = QStringLiteral("SELECT ") + code +
                 QStringLiteral("i.ItemName, i.ServType, i.RefKPType, 0 AS Price, '' AS PriceCap, '' AS StoreID, "
                                "'' AS TypeNo, '' AS ItemType") +
                 sums;
        const QString keys = code + QStringLiteral("i.ItemName, i.ServType, i.RefKPType, i.OrderUserID, i.Remark");
        tail = QStringLiteral(" GROUP BY ") + keys + QStringLiteral(" ORDER BY ") + keys;
    } else {  // NAME
        select = QStringLiteral("SELECT i.StoreID, i.TypeNo, i.ItemName, i.ItemType, i.Price, i.PriceCap, "
                                "i.ServType, i.RefKPType") +
                 sums;
        // Store and type number stand last in the keys: they keep different items apart but order
        // rows only when everything before them is equal.
        const QString keys = QStringLiteral("i.ItemName, i.ItemType, i.Price, i.PriceCap, i.ServType, i.RefKPType, "
                                            "i.OrderUserID, i.Remark, i.StoreID, i.TypeNo");
        tail = QStringLiteral(" GROUP BY ") + keys + QStringLiteral(" ORDER BY ") + keys;
    }
    // The LEFT JOIN keeps ordered items that have no menu entry; an inner join would drop them
    // from the sheet.
    QString sql = select +
                  (mode == u"T" ? QStringLiteral(" FROM ORDERI i")
                                : QStringLiteral(" FROM ORDERI i LEFT JOIN MenuItem mi"
                                                 " ON i.TypeNo = mi.TypeNo AND i.ItemName = mi.ItemName")) +
                  QStringLiteral(" WHERE i.OrderPID = ? AND i.OPDate IS NULL");
    // In the sort modes an empty order time removes just this condition; the station and "^"
    // filters still apply to the whole open order. The time is bound before the station type, as
    // its condition comes first.
    if (!orderTime_.isEmpty()) {
        sql += QStringLiteral(" AND i.OrderTime = ?");
        values << orderTime_;
    }
    if (layout_.stationByType) {
        sql += QStringLiteral(" AND i.RefKPType LIKE ?");
        values << listKPType_ + u'%';
    } else {
        sql += QStringLiteral(" AND (substr(i.RefKPType, 1, 1) = 'K' OR i.RefKPType = 'AK')");
    }
    sql += QStringLiteral(" AND substr(i.ItemName, 1, 1) <> '^'");
    if (mode == u"Y" && layout_.doubleDotSetting)
        sql += QStringLiteral(" AND substr(i.ItemName, length(i.ItemName) - 1, 2) <> '..'");
    return sql + tail;
}

// The day's next "KL" number; the whole open order takes none, and a
// number that cannot be drawn prints as "9999".
void PassList::drawNumber()
{
    // Also the text that stays for a whole open order, which returns before the counter is
    // touched.
    numberText_ = QStringLiteral("0000");
    if (orderTime_.isEmpty())
        return;
    long number = 0;
    // The counter is kept per number code and day key. The number is padded to four digits, 7
    // becoming "0007"; a failed draw is logged and the sheet is still printed.
    if (kitchenPort::Counter{layout_.numberCode, fdQM3::gOPDateKey}.draw(number)) {
        numberText_ = vb::Format(static_cast<double>(number), QStringLiteral("0000"));
        return;
    }
    const QString message = QStringLiteral("菜口單自動跳號錯誤:") + fdQM3::gOPDateKey;
    if (layout_.activityLog)
        basBase::WriteLog(message);
    basADODB::WriteAPLog(platform::Paths::programName(), QStringLiteral("GetNextXXNo"), message);
    numberText_ = QStringLiteral("9999");
}

// The choices are tried in order of strength: hidden check number, no sequence number, add-on
// number, then the plain order key. The first one that applies wins.
QString PassList::title()
{
    // The bill time, or the order time when that is empty, followed by the last character of the
    // order key: "12:30:45" and a key ending in 3 give "12303". Without a readable time only that
    // character is left.
    if (fdQM3::gHideCheckNo == u"Y")
        return hoursMinutes(billTime_.isEmpty() ? orderTime_ : billTime_) + orderPID_.right(1);
    if (yes(s_.chkNoSeqNo))
        return tblName_;
    // An empty add-on number falls through to the plain order key. With key "A12" and number 2 the
    // title is "加點:A12 +2".
    if (layout_.addOnNumber && yes(s_.PrintOrderAddNo)) {
        const QString addNo = fdQM3::getOrderAddNo(orderPID_, orderTime_);
        if (!addNo.isEmpty())
            return QStringLiteral("加點:") + orderPID_ + QStringLiteral(" +") + addNo;
    }
    return orderPID_;
}

// Colour and device font have to be set before the spacer, which must be printed in them; the text
// font comes after it. The size ends at the item-row size whatever it was before, while bold is
// left untouched.
void PassList::switchInk(const InkSwitch& ink)
{
    vsp_.setTextColor(ink.color);
    vsp_.setFontName(ink.deviceFont);
    vsp_.setFontSize(8);
    inkSpacerLine(vsp_, ink.blanks + QStringLiteral("\r\n"), ink.moveUp);
    vsp_.setFontName(ink.textFont.isEmpty() ? layout_.redRowFont : ink.textFont);
    vsp_.setFontSize(s_.KPListFontSize);
    red_ = ink.color != 0;
}

// Like switchInk() but for the heading, with its own flag and a fixed spacer. It leaves size 8 and
// the bold setting as it was, so the caller must set the size before its next text.
void PassList::headingRed(bool on)
{
    vsp_.setTextColor(on ? 255 : 0);
    vsp_.setFontName(on ? kRedFont : kBlackFont);
    vsp_.setFontSize(8);
    inkSpacerLine(vsp_, QStringLiteral(" \r\n"), 200);
    vsp_.setFontName(QStringLiteral("Arial"));
    headingRed_ = on;
}

// Standard leaves the switch and is printed by the call after it.
void PassList::printHeading(const QString& title)
{
    switch (layout_.heading) {
    case PassListLayout::Heading::TableName:
        print2018Heading(title);
        return;
    case PassListLayout::Heading::English:
        printEnglishHeading(title);
        return;
    case PassListLayout::Heading::Plain:
        printPlainHeading(title);
        return;
    case PassListLayout::Heading::Standard:
        break;
    }
    printStandardHeading(title);
}

// A "RED" area prints the sheet in the second ink until a red row closes
// its block.
void PassList::printRedAreaMark()
{
    if (areaRemark_ != u"RED")
        return;
    // Colour and font stay on after the mark: the dine-in headings that follow set size and bold
    // but neither font nor colour. A take-away title puts the black ink back itself.
    vsp_.setTextColor(255);
    vsp_.setFontBold(false);
    vsp_.setFontName(kRedFont);
    vsp_.setFontSize(8);
    vsp_.Paragraph(QStringLiteral("<RED>"));
}

void PassList::printStandardHeading(const QString& title)
{
    marker_ = QStringLiteral("02.");
    vsp_.setTextAlign(6);
    // A top margin of 0 means none is set, and the form's offset plus 100 is used instead.
    const double top = s_.lblTopMarginKP2 != 0 ? s_.lblTopMarginKP2 : frmTMSlip::TopOffsetY + 100;
    const QString line = QStringLiteral("(菜口單) ") + title;
    // This customer's title is the same for dine-in and take-away, and the branch returns before
    // the red area mark, so its sheets start black in every area.
    if (custApp_ == u"JX") {
        vsp_.setCurrentY(top);
        vsp_.setCurrentX(s_.TMXLT);
        vsp_.setFontSize(s_.KPListFontSizeH);
        vsp_.setFontBold(yes(s_.KPListFontBold));
        vsp_.Paragraph(line);
        return;
    }
    printRedAreaMark();
    vsp_.setCurrentY(top);
    vsp_.setCurrentX(s_.TMXLT);
    marker_ = QStringLiteral("11.");
    if (!isTakeOutKey(orderPID_)) {
        vsp_.setFontSize(s_.KPListFontSizeH);
        vsp_.setFontBold(yes(s_.KPListFontBold));
        vsp_.Paragraph(line);
        return;
    }
    printTakeOutTitle(line, s_.KPListFontSizeH);
}

// A take-away title stands in red ink between two device-font spacers; the
// sheet goes on in the black device font.
void PassList::printTakeOutTitle(const QString& line, double size)
{
    // Bold is turned off for the title as well as for the spacers. On return the device font is
    // black at size 8, so the next step must choose its own size.
    vsp_.setFontBold(false);
    vsp_.setTextColor(255);
    vsp_.setFontName(kRedFont);
    vsp_.setFontSize(8);
    inkSpacerLine(vsp_, QStringLiteral(" \r\n"), 250);
    vsp_.setFontSize(size);
    vsp_.setFontBold(false);
    vsp_.Paragraph(line);
    vsp_.setFontName(kBlackFont);
    vsp_.setTextColor(0);
    vsp_.setFontSize(8);
    inkSpacerLine(vsp_, QStringLiteral(" \r\n"), 300);
}

// The table name large and red for a dine-in order, the whole title red
// for a take-away order.
void PassList::print2018Heading(const QString& title)
{
    marker_ = QStringLiteral("02.");
    headingRed_ = false;
    vsp_.setFontName(QStringLiteral("Arial"));
    vsp_.setTextAlign(6);
    vsp_.setLineSpacing(110);
    // In a "RED" area the caption is red as well; elsewhere only the table name of a dine-in order
    // is.
    if (areaRemark_ == u"RED")
        headingRed(true);
    vsp_.setCurrentY(s_.lblTopMarginKP2 != 0 ? s_.lblTopMarginKP2 : frmTMSlip::TopOffsetY + 100);
    vsp_.setCurrentX(s_.TMXLT);
    marker_ = QStringLiteral("11.");
    if (!isTakeOutKey(orderPID_)) {
        vsp_.setFontSize(s_.KPListFontSizeH);
        vsp_.setFontBold(yes(s_.KPListFontBold));
        vsp_.Paragraph(QStringLiteral("(菜口單) "));
        // The test spares a second spacer line when the area has already turned the heading red.
        if (!headingRed_)
            headingRed(true);
        // Size and bold must follow the ink switch, which has just set the size to 8.
        vsp_.setFontSize(20);
        vsp_.setFontBold(true);
        // Dine-in prints the table name itself, so the text from title() shows up only on
        // take-away sheets of this layout.
        vsp_.Paragraph(QStringLiteral("  ") + tblName_);
    } else {
        headingRed(true);
        vsp_.setFontBold(false);
        vsp_.setFontSize(s_.KPListFontSizeH);
        vsp_.Paragraph(QStringLiteral("(菜口單) ") + title);
    }
    // Both branches arrive here in red, so this heading always ends in black. Unlike after
    // printRedAreaMark(), a "RED" area does not colour the rows that follow.
    if (headingRed_)
        headingRed(false);
}

void PassList::printEnglishHeading(const QString& title)
{
    vsp_.setTextAlign(6);
    printRedAreaMark();
    vsp_.setCurrentY(s_.lblTopMarginKP2 != 0 ? s_.lblTopMarginKP2 : frmTMSlip::TopOffsetY + 100);
    vsp_.setCurrentX(s_.TMXLT);
    const QString line = QStringLiteral("Table: ") + title;
    if (!isTakeOutKey(orderPID_)) {
        // This heading has a fixed size and ignores the heading size and bold settings of the
        // store.
        vsp_.setFontSize(17);
        vsp_.setFontBold(false);
        vsp_.Paragraph(line);
        return;
    }
    printTakeOutTitle(line, 17);
}

// The title line alone, never bold; the secondary list names its station type.
void PassList::printPlainHeading(const QString& title)
{
    vsp_.setTextAlign(6);
    printRedAreaMark();
    vsp_.setCurrentY(s_.lblTopMarginKP2 != 0 ? s_.lblTopMarginKP2 : frmTMSlip::TopOffsetY + 100);
    vsp_.setCurrentX(s_.TMXLT);
    // A layout size of 0 means that the store's heading size applies.
    const double size = layout_.titleFontSize > 0 ? layout_.titleFontSize : s_.KPListFontSizeH;
    // For station type "K1" and title "A12" the line reads "[菜口-K1] A12"; the main list prints
    // "(菜口單) A12".
    const QString line = (layout_.stationByType ? QStringLiteral("[菜口-") + listKPType_ + QStringLiteral("] ")
                                                : QStringLiteral("(菜口單) ")) +
                         title;
    if (isTakeOutKey(orderPID_)) {
        printTakeOutTitle(line, size);
        return;
    }
    vsp_.setFontSize(size);
    vsp_.setFontBold(false);
    vsp_.Paragraph(line);
}

// Prints the remark, then the delay and guest lines, and ends in one of three blocks: the English
// lines, the taken and due times, or the number, taker and guest lines. The first two return
// early, so the drawn number does not appear on them.
void PassList::printRemarkAndHeadLines()
{
    const bool english = layout_.heading == PassListLayout::Heading::English;
    marker_ = QStringLiteral("12.");
    if (!remark_.isEmpty()) {
        vsp_.setLineSpacing(110);
        vsp_.setFontSize(layout_.remarkFontSize > 0 ? layout_.remarkFontSize : s_.PrintKListFontSizeHR);
        moveY(30);
        vsp_.Paragraph(QStringLiteral("   .") + remark_ + u'.');
    }
    if (layout_.delayAndGuests) {
        // The minutes by which the order's printing was held back.
        const QString& delay = fdQM3::gKPDelay;
        // The minutes are carried in the StoreID field behind an "@": "@15" prints "<< 延單:15分 >>".
        // A value without the "@" prints nothing.
        if ((delay == u"Y" || delay == u"TO") && storeID_.startsWith(u'@'))
            vsp_.Paragraph(QStringLiteral("<< 延單:") + storeID_.mid(1) + QStringLiteral("分 >>"));
        // The adults are printed even at 0, the children only above 0.
        if (custApp_ == u"MIRSEN") {
            vsp_.setFontSize(12);
            QString guests = QStringLiteral("[大人: ") + slipText::number(adults_) + QStringLiteral("位");
            if (children_ > 0)
                guests += QStringLiteral(", 小孩: ") + slipText::number(children_) + QStringLiteral("位");
            vsp_.Paragraph(guests + u']');
        }
    }
    if (english) {
        vsp_.setFontSize(15);
        vsp_.Paragraph(QStringLiteral(" Guest: ") + custTotal_);
        vsp_.Paragraph(QStringLiteral(" Table: ") + tblName_);
        vsp_.Paragraph(QStringLiteral(" Server: ") + orderUserID_);
        // The time is the order's, cut to "hh:mm", but the date is the clock's at the moment of
        // printing.
        vsp_.Paragraph(QStringLiteral(" Time: ") + orderTime_.left(5) + QStringLiteral("  ") +
                       platform::Clock::now().date().toString(QStringLiteral("yyyy/MM/dd")));
        return;
    }
    marker_ = QStringLiteral("13.");
    vsp_.setFontSize(layout_.headFontSize);
    vsp_.setLineSpacing(layout_.headLineSpacing);
    // The due time is 15 minutes after the order: "12:50:00" gives 12:50 and 13:05, and 23:50
    // wraps round to 00:05. A time that cannot be parsed leaves both texts empty.
    if (layout_.delayAndGuests && custApp_ == u"MBOLA") {
        // The time the order was taken and the time it is due out.
        const QTime taken = QTime::fromString(orderTime_.left(8), QStringLiteral("H:mm:ss"));
        vsp_.Paragraph(QStringLiteral("點餐時間: ") + taken.toString(QStringLiteral("hh:mm")));
        vsp_.Paragraph(QStringLiteral("出餐時間: ") + taken.addSecs(15 * 60).toString(QStringLiteral("hh:mm")));
        return;
    }
    // Either setting hides the line, but the day's number has been drawn by then and stays used.
    if (!yes(s_.chkNoSeqNo) && fdQM3::gHideCheckNo != u"Y")
        vsp_.Paragraph(QStringLiteral(" 單 號: ") + numberText_ + QStringLiteral("     POS: ") + fdQM3::gPOSID);
    vsp_.Paragraph(QStringLiteral(" 點 單: ") + orderTime_.left(5) + QStringLiteral("    人員: ") +
                   orderUserID_.left(10));
    vsp_.Paragraph(QStringLiteral(" 客 數: ") + custTotal_);
    marker_ = QStringLiteral("14.");
}

void PassList::printCaption()
{
    rule(vsp_.CurrentY());
    // The setting must change before printRows(), since noAmounts() then gives every row its
    // two-column form. This branch also leaves out the second rule and the line spacing set for
    // the captioned sheets.
    if (!layout_.captionRow) {
        // This sheet shows quantities only, and so does the form until it loads again.
        s_.chkKListNoAmt = QStringLiteral("Y");
        vsp_.setFontBold(false);
        vsp_.setTableBorder(0);
        return;
    }
    vsp_.setFontBold(false);
    vsp_.setTableBorder(0);
    // The captions end where the rows end: 2650 + 900 = 3550 without amounts, and 2050 + 650 + 880
    // = 3580 with them, the same as the rows' 2120 + 580 + 880. Keep the sums equal when changing
    // a width.
    if (noAmounts())
        vsp_.AddTable(QStringLiteral("<2650|>900"), QString(), QStringLiteral("      品名|數量;"));
    else
        vsp_.AddTable(QStringLiteral("<2050|^650|>880"), QString(), QStringLiteral("      品名|數量|金額;"));
    vsp_.setFontBold(false);
    rule(vsp_.CurrentY());
    moveY(100);
    vsp_.setLineSpacing(110);
}

void PassList::printRows()
{
    marker_ = QStringLiteral("15.");
    rows_.moveFirst();
    vsp_.setTextAlign(6);
    vsp_.setFontBold(layout_.rowsBold && yes(s_.KPListFontBold));
    vsp_.setFontSize(s_.KPListFontSize);
    // A red area mark does not count as a red row, so ordinary rows leave that ink alone until a
    // row turned red itself is closed.
    red_ = false;
    // For other customers noFreeRemark_ stays empty and remarks of free items are printed in full.
    if (layout_.storeExtras && custApp_ == u"ZERAP") {
        basADODB::getParamValue(QStringLiteral("KPNoFreeRemark"), noFreeRemark_);
        noFreeRemark_ = noFreeRemark_.toUpper();
    }
    marker_ = QStringLiteral("17.");
    // printRow() may move the cursor on to the last modifier of its dish, so this step reaches the
    // next dish and not the next record.
    for (; !rows_.eof(); rows_.moveNext()) {
        if (!printRow())
            continue;
        marker_ = QStringLiteral("27.");
        if (red_)
            switchInk(rowBlackOf(layout_.rowBlack));
        marker_ = QStringLiteral("28.");
    }
}

// One item row with its remark and modifier line; false for a row that
// prints nothing of its own (skipped, a separator, a hidden set part).
bool PassList::printRow()
{
    // Raised before any early return, so skipped and separator rows use up a number in the
    // numbered names.
    ++rowCounter_;
    const QString storeID = text(rows_.value(QStringLiteral("StoreID")));
    const QString mode = s_.KPSortByType;
    // The "S" and "Y" statements sort by store first, so each store forms one block with one
    // break. lastStore_ starts empty, so a first row that has a store gets its break too.
    if ((layout_.storeRuleEveryMode || mode == u"S" || mode == u"Y") && storeID != lastStore_) {
        moveY(100);
        if (layout_.storeHeadings) {
            // A store "LV2" is headed "****** C2 ******".
            vsp_.Paragraph(QStringLiteral("  ****** ") + QString(storeID).replace(QStringLiteral("LV"), QStringLiteral("C")) +
                           QStringLiteral(" ******"));
        } else {
            vsp_.DrawLine(vsp_.MarginLeft(), vsp_.CurrentY(), 3000, vsp_.CurrentY());
            moveY(200);
        }
        lastStore_ = storeID;
    }
    marker_ = QStringLiteral("21.");
    QString name = text(rows_.value(QStringLiteral("ItemName")));
    const QString itemType = text(rows_.value(QStringLiteral("ItemType")));
    const double qty = vb::Val(text(rows_.value(QStringLiteral("Qty"))));
    const double amt = vb::Val(text(rows_.value(QStringLiteral("Amt"))));
    const double price = vb::Val(text(rows_.value(QStringLiteral("Price"))));
    QString priceCap = text(rows_.value(QStringLiteral("PriceCap")));
    const QString remark = text(rows_.value(QStringLiteral("Remark")));
    if (layout_.storeExtras && name.startsWith(QStringLiteral("吹上")))
        stamp_ = true;
    // A name that already ends in a bracket does not get these two sizes again: "湯(小)" with cap
    // "小" stays as it is instead of becoming "湯(小)-小".
    if (name.endsWith(u')') && (priceCap == u"例" || priceCap == u"小"))
        priceCap.clear();
    // Dropped before it is counted and before any ink switch.
    if (name.endsWith(QStringLiteral("-.")))
        return false;

    marker_ = QStringLiteral("22.");
    // Tested on the stored name, before the menu remark or the brackets below can change its
    // ending.
    if (qty < 0 || name.endsWith(QStringLiteral("!R")))
        switchInk(kStrongRed);

    marker_ = QStringLiteral("23.");
    // Only a name of exactly six hyphens is a separator. It prints a line with space around it and
    // is not counted.
    if (name == u"------") {
        moveY(100);
        vsp_.DrawLine(vsp_.MarginLeft() + 100, vsp_.CurrentY(), 3000, vsp_.CurrentY());
        moveY(200);
        return false;
    }
    if (layout_.storeExtras && custApp_ == u"MIRSEN")
        name = vb::Format(static_cast<double>(rowCounter_), QStringLiteral("00")) + u'.' + name;

    marker_ = QStringLiteral("24.");
    // Counted before the S3 test below, so a hidden set part is included in the count at the end
    // of the sheet.
    ++count_;
    // The rule stands between items, so the first one gets none above it.
    if (layout_.storeExtras && count_ > 1 && yes(s_.PrintKListAddLine)) {
        moveY(100);
        rule(vsp_.CurrentY());
        moveY(200);
    }
    if (layout_.storeExtras && yes(s_.KPPrintMenuRemark)) {
        const bool setPart = itemType == u"S2" || itemType == u"SX" || itemType == u"S3";
        const QVariant typeNo = rows_.value(QStringLiteral("TypeNo"));
        QString menuRemark;
        // A row without a type number (the item-code mode) has no menu item to match.
        if (setPart || !text(typeNo).trimmed().isEmpty()) {
            // A set part is looked up by name alone, so the type range narrows the matches and the
            // sort makes the lowest type number win. Other rows are matched by type number and
            // name and do not use the range.
            const QString range = custApp_ == u"TALBEK" ? QStringLiteral(" AND TypeNo >= 5000 AND TypeNo <= 5100")
                                                         : QStringLiteral(" AND TypeNo < 900");
            platform::AdoRecordset menu =
                setPart ? basADODB::gCnn.execute(QStringLiteral("SELECT * FROM MENUITEM WHERE ItemName = ?") + range +
                                                     QStringLiteral(" ORDER BY TypeNo"),
                                                 {name})
                        : basADODB::gCnn.execute(
                              QStringLiteral("SELECT * FROM MENUITEM WHERE TypeNo = ? AND ItemName = ?"), {typeNo, name});
            if (!menu.eof())
                menuRemark = text(menu.value(QStringLiteral("Remark")));
        }
        // An empty menu remark keeps the ordered name. For TALBEK only the part before the first
        // "@" is printed: "湯@A" gives "湯".
        if (!menuRemark.isEmpty())
            name = custApp_ == u"TALBEK" ? menuRemark.section(u'@', 0, 0) : menuRemark;
    }
    if (itemType == u"S2" || itemType == u"SX")
        name = layout_.setPartMark + name;
    else if (itemType == u"S3")
        return false;
    else if (slipText::isModifierType(itemType))
        name = QStringLiteral(" (") + name + u')';

    marker_ = QStringLiteral("25.");
    if (!priceCap.isEmpty())
        name += u'-' + priceCap;
    // Free means an amount of 0 on an item that has a price; an item priced at 0 is not marked.
    const bool isFree = amt == 0 && price > 0;
    QString rowRemark = remark;
    // Cuts the remark of a free item down to the part from its first "*": "招待*少鹽" becomes "*少鹽". A
    // remark without a "*" is kept whole.
    if (noFreeRemark_ == u"Y" && isFree && rowRemark.contains(u'*'))
        rowRemark = rowRemark.mid(rowRemark.indexOf(u'*'));
    // Empty for ZERAP, which leaves the amount column of a free row blank and also suppresses the
    // layout's free mark on sheets without amounts.
    const QString zerapFree = layout_.storeExtras && custApp_ == u"ZERAP" ? QString() : QStringLiteral("招待");
    QString line = name;
    if (layout_.remarkPlacement == PassListLayout::RemarkPlacement::InLine && !rowRemark.isEmpty())
        line += (noAmounts() ? QStringLiteral(" [") : QStringLiteral("[")) + rowRemark + u']';
    if (noAmounts()) {
        if (isFree && !zerapFree.isEmpty())
            line += layout_.freeInLine;
        line += u'|' + slipText::number(qty) + u';';
    } else {
        // Free is tested before returned. Two free soups give "湯|2|招待;", and a returned one with
        // an amount of -50 shows "退單" in place of the amount.
        line += u'|' + slipText::number(qty) + u'|' +
                (isFree ? zerapFree : qty < 0 ? QStringLiteral("退單") : slipText::number(amt)) + u';';
    }
    vsp_.AddTable(noAmounts() ? QStringLiteral("2650|>900") : QStringLiteral("2120|^580|>880"), QString(), line);
    if (!rowRemark.isEmpty()) {
        if (layout_.remarkPlacement == PassListLayout::RemarkPlacement::RedRowRight) {
            // A row that is already red needs no second spacer. Otherwise red_ is now set, and
            // printRows() switches back to black after the row and its modifiers.
            if (!red_)
                switchInk(kShortRed);
            vsp_.AddTable(QStringLiteral("200|>3300;"), QString(), u'|' + rowRemark + u';');
        } else if (layout_.remarkPlacement == PassListLayout::RemarkPlacement::RedRowWide) {
            switchInk({255, kRedFont, kTenBlanks, 250, QStringLiteral("Arial")});
            vsp_.AddTable(QStringLiteral("3550"), QString(), QStringLiteral(" [") + rowRemark + QStringLiteral("];"));
        }
    }
    // Moves the record cursor, so whatever is needed from this row must have been read before this
    // call, as the amount below was.
    printModifierLine(itemType);
    total_ += amt;
    return true;
}

// The modifiers that follow an item go on one line under it; the cursor
// ends on the last modifier gathered.
void PassList::printModifierLine(const QString& itemType)
{
    marker_ = QStringLiteral("26.");
    // These two item types get a little extra space before whatever follows them.
    if (itemType == u"S1" || itemType == u"SN")
        moveY(50);
    // The lone hyphen is both the start of the line and the sign that nothing was gathered, tested
    // after the loop.
    QString line = QStringLiteral("-");
    for (;;) {
        rows_.moveNext();
        if (rows_.eof()) {
            // Back on the last row, so that the moveNext() in printRows() runs off the end and
            // finishes the loop.
            rows_.moveLast();
            break;
        }
        if (!slipText::isModifierType(text(rows_.value(QStringLiteral("ItemType"))))) {
            // The row looked at belongs to the next item. With dish A, two modifiers and dish B,
            // the loop stops at B and steps back to the second modifier, and printRows() then
            // advances to B.
            rows_.movePrevious();
            break;
        }
        line += text(rows_.value(QStringLiteral("ItemName")));
        const double qty = vb::Val(text(rows_.value(QStringLiteral("Qty"))));
        // Quantity and remark are added only when they say something: "加辣" once and "蔥" twice with
        // remark "少" make "-加辣 蔥*2-少 ".
        if (qty > 1)
            line += u'*' + slipText::number(qty);
        const QString remark = text(rows_.value(QStringLiteral("Remark")));
        if (!remark.isEmpty())
            line += u'-' + remark;
        line += u' ';
    }
    if (line == u"-")
        return;
    if (layout_.redModifierLine && !red_)
        switchInk(kShortRed);
    // The leading bar leaves the first column empty, which sets the modifiers in under the dish.
    vsp_.AddTable(layout_.modifierFormat, QString(), u'|' + line + u';');
}

void PassList::printEnd()
{
    marker_ = QStringLiteral("31.");
    // A short sheet is lengthened by moving down before the closing rule; a sheet already past the
    // minimum stays as it is.
    if (layout_.minLengthAndTotal && vsp_.CurrentY() < s_.KPListMinLen)
        vsp_.setCurrentY(s_.KPListMinLen);
    rule(vsp_.CurrentY());
    vsp_.setFontSize(12);
    if (layout_.boldOffAtCount)
        vsp_.setFontBold(false);
    moveY(50);
    vsp_.Paragraph(layout_.countOpen + QString::number(count_) + layout_.countClose);
    if (layout_.minLengthAndTotal && yes(s_.PrintKListTotal))
        vsp_.AddTable(QStringLiteral(">1800|<1600;"), QString(),
                      QStringLiteral("合計:|") + vb::Format(total_, basBase::gAmtFmt) + u';');
    vsp_.setCurrentX(s_.TMXLT + 50);
    moveY(100);
    marker_ = QStringLiteral("32.");
    // What is added is the order key, in large bold type after an empty paragraph.
    if (yes(s_.KPAddTblName)) {
        vsp_.setFontSize(14);
        vsp_.setFontBold(true);
        vsp_.Paragraph(QString());
        vsp_.Paragraph(orderPID_);
    }
    // The rows may have left a layout font or a device font on, so the date line sets its own.
    vsp_.setFontName(QStringLiteral("Arial"));
    vsp_.setFontSize(12);
    vsp_.setTextAlign(6);
    vsp_.Text(fdQM3::gOPDATE + QStringLiteral("\r\n"));
    marker_ = QStringLiteral("33.");
    if (layout_.tailRemark && !s_.KListRemark.isEmpty()) {
        vsp_.setFontName(layout_.tailRemarkFont);
        vsp_.setFontSize(12);
        vsp_.setFontBold(false);
        vsp_.setTextAlign(6);
        vsp_.Paragraph(s_.KListRemark);
        marker_ = QStringLiteral("34.");
    }
    vsp_.setFontBold(false);
    // NoBell was set in run() from the store setting and the printer. The control character goes
    // out inside the document, so it has to come before EndDoc().
    if (!form_.NoBell) {
        vsp_.setFontName(QStringLiteral("control"));
        vsp_.Text(QStringLiteral("C"));
    }
    // Stays set after this sheet, so a later print on the form that does not set it again sends no
    // bell.
    form_.NoBell = true;
    // Drawn at fixed coordinates, independent of how far down the rows have run. The colour goes
    // back to black afterwards.
    if (stamp_) {
        // The red "吹上" stamp at the top right of the sheet.
        vsp_.setFontSize(30);
        vsp_.setTextColor(255);
        vsp_.setFontBold(false);
        vsp_.setFontName(kRedFont);
        vsp_.DrawRectangle(2800, 10, 3600, 1500);
        vsp_.TextBox(QStringLiteral("吹"), 2900, -120, 500, 1000, true);
        vsp_.TextBox(QStringLiteral("上"), 2900, 650, 500, 1000, true);
        vsp_.setTextColor(0);
    }
    // Taken while the document is still open, for the print log below. The log entry is written
    // only after EndDoc() has returned, so a sheet that fails there is not logged as printed.
    const QString docName = vsp_.DocName();
    vsp_.EndDoc();
    marker_ = QStringLiteral("35.");
    form_.writePrintLog(docName);
    // printCaption() had set the table border to 0; these layouts leave it at 4 for the next user
    // of the printer object.
    if (layout_.tableBorderAfter)
        vsp_.setTableBorder(4);
    if (layout_.activityLog)
        basBase::WriteLog(fdQM3::gPOSID + QStringLiteral("菜口單OK:") + orderPID_ + u'/' + orderTime_);
}

// The error path: the log entry, and a started sheet dropped unsent.
void PassList::fail()
{
    // The layout decides how much is added: the base name, then the marker such as "23.", then "/"
    // and the POS number.
    QString name = layout_.errorName;
    if (layout_.errorShowsMarker)
        name += marker_;
    if (layout_.errorShowsPOS)
        name += u'/' + fdQM3::gPOSID;
    if (layout_.errorBox)
        basBase::ShowError(name);
    else
        basBase::LogError(name);
    // Nothing to drop when the error came before the document was started or after it was closed.
    if (!vsp_.IsDocOpen())
        return;
    try {
        // Preview must be on before EndDoc(), so that the half-printed sheet is closed without
        // going to the printer. An error in doing so is swallowed, because this already runs
        // inside the handler of run().
        vsp_.setPreview(true);
        vsp_.EndDoc();
    } catch (...) {
    }
    // Stands after the handler so that preview is turned off even when closing failed; left on, it
    // would keep later sheets from the printer.
    vsp_.setPreview(false);
}

// Everything that can end the job without a sheet is done first: head, area and rows are read
// before the document starts and before a number is drawn. An empty batch therefore uses up
// neither paper nor a number.
bool PassList::run()
{
    try {
        if (!layout_.startLog.isEmpty())
            basBase::WriteLog(fdQM3::gPOSID + layout_.startLog + orderPID_ + u'/' + orderTime_ + u'/' + printer_);
        marker_ = QStringLiteral("00");
        vsp_.setDevice(printer_);
        // Read afresh for each sheet, which undoes the value printEnd() left behind. The printer
        // name "CPrinter" silences the bell whatever the setting says.
        form_.NoBell = platform::SettingsStore::read(QStringLiteral("QM3"), QStringLiteral("KP"),
                                                     QStringLiteral("chkNoBell")) == u"Y" ||
                       printer_ == u"CPrinter";
        if (!readHead()) {
            platform::MsgBox(QStringLiteral("無法讀取點單資料"), platform::vbCritical);
            return false;
        }
        readArea();
        QVariantList values;
        const QString sql = itemStatement(values);
        rows_.open(sql, basADODB::gCnn, platform::adLockReadOnly, values);
        // An empty batch is an ordinary outcome: it is logged unless the layout is silent, and no
        // message is shown.
        if (rows_.eof()) {
            if (!layout_.silentWhenEmpty)
                basBase::WriteLog(QStringLiteral("沒有K部門點單:") + orderPID_ + u'/' + orderTime_);
            return false;
        }
        // The taker of the first row stands for the whole batch in the head lines.
        orderUserID_ = text(rows_.value(QStringLiteral("OrderUserID")));
        marker_ = QStringLiteral("01.Start");
        const QString kind = layout_.stationByType ? QStringLiteral("[菜口單-") + listKPType_ + u']'
                                                   : QStringLiteral("[菜口單]");
        form_.startDocument(kind + QStringLiteral("[出單機_") + printer_ + QStringLiteral("][桌次_") + headPID_ +
                            QStringLiteral("] 時間: ") + orderTime_);
        // Must come before the head lines, which print the number.
        drawNumber();
        printHeading(title());
        printRemarkAndHeadLines();
        printCaption();
        printRows();
        printEnd();
        return true;
    } catch (...) {
        fail();
        return false;
    }
}

}  // namespace

// Builds a fresh engine for each sheet, so no counts or ink state carry over. Exceptions from the
// printing steps are caught in run() and come back as false.
bool printPassList(frmTMSlip& form, const PassListLayout& layout, const QString& orderPID, const QString& orderTime,
                   const QString& printer, const QString& listKPType)
{
    return PassList(form, layout, orderPID, orderTime, printer, listKPType).run();
}
