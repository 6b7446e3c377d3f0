// The kitchen order ticket, stage by stage (see OrderTicket.h).
#include "OrderTicket.h"

#include "InkSpacer.h"
#include "ListTicket.h"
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
#include <QTime>

namespace {

// A column the selection may lack (the grouped modes select fewer) reads as "".
using basADODB::FieldTextIfAny;

const QString kCrLf = QStringLiteral("\r\n");

// Numbers as the ticket writes them: 2, 1.5, -120.
QString number(double value)
{
    return vb::CStr(value);
}

// Set parts print behind " -" but still add to the item count and quantity total in lineTextFor,
// unlike the modifiers below.
bool isSetPart(const QString& type)
{
    return type == u"S2" || type == u"S3" || type == u"SX";
}

// printModifiers gathers rows of these types behind the dish they follow. lineTextFor leaves them
// out of both the item count and the quantity total.
bool isModifier(const QString& type)
{
    return type == u"A1" || type == u"T1" || type == u"AN" || type == u"TN";
}

// The first MENUITEM row of the condition, or an empty set.
platform::AdoRecordset menuRow(const QString& condition, const QVariantList& values)
{
    // The condition is joined into the statement as it stands, so callers build it from fixed text
    // and pass each name or number through values.
    return basADODB::gCnn.execute(QStringLiteral("SELECT * FROM MENUITEM WHERE ") + condition, values);
}

// The menu's item code for the name: in the row's own category first, then
// in any category that has one. Modes that select no category go straight
// to the look-up by name.
QString menuItemCode(const QString& typeNo, const QString& itemName)
{
    // Stays unset when there is no category, which is why isNothing() is tested before eof()
    // below. A row found in the dish's own category ends the search even if its code is empty. The
    // second look-up runs just when the first found no row, and skips menu rows without a code.
    platform::AdoRecordset found;
    if (!typeNo.isEmpty())
        found = menuRow(QStringLiteral("TypeNo = ? AND ItemName = ?"), {vb::Val(typeNo), itemName});
    if (found.isNothing() || found.eof())
        found = menuRow(QStringLiteral("ItemName = ? AND ItemCode <> '' ORDER BY TypeNo"), {itemName});
    return found.eof() ? QString() : FieldTextIfAny(found, QStringLiteral("ItemCode"));
}

// The selection statement of a sort mode, or "" for the modes that keep the
// batch rows as the driver read them.
QString selectionStatement(const QString& mode, bool withPortKO)
{
    // A left join, so an order row whose dish is no longer in the menu under that category and
    // name still prints, with an empty ItemNo.
    const QString withMenu = QStringLiteral(
        " FROM ORDERI i LEFT JOIN MENUITEM mi ON i.TypeNo = mi.TypeNo AND i.ItemName = mi.ItemName ");
    const QString plain = QStringLiteral(" FROM ORDERI i ");
    // One list serves as selection, grouping and order, so the columns cannot drift apart. Remark
    // belongs to the key: two rows of a dish with quantities 2 and 1 and the same remark become
    // one row of 3, while different remarks keep them apart.
    const QString byItem = QStringLiteral(
        "i.StoreID, i.TypeNo, mi.ItemNo, i.ItemName, i.ItemType, i.Price, i.PriceCap, i.ServType, i.RefKPType, "
        "i.Remark");
    const QString byCode = QStringLiteral("i.ItemCode, i.ItemName, i.ServType, i.RefKPType, i.Remark");
    const QString byName =
        QStringLiteral("i.ItemName, i.ItemType, i.Price, i.PriceCap, i.ServType, i.RefKPType, i.Remark");
    const QString byGroup = QStringLiteral("i.StoreID, ") + byName;
    const QString sums = QStringLiteral(", SUM(i.Qty) AS Qty, SUM(i.Amt) AS Amt");

    QString select, source, groupBy, orderBy;
    if (mode == u"Y" || mode == u"JX") {
        select = byItem + sums, source = withMenu, groupBy = byItem, orderBy = byItem;
    } else if (mode == u"II") {
        // The constant columns stand for what this grouping drops. With ItemType empty no row
        // counts as a set part or modifier, and with Price 0 the mark for an amount of 0 in
        // lineTextFor does not appear.
        select = byCode + QStringLiteral(", 0 AS Price, '' AS PriceCap, '' AS ItemType, '' AS StoreID") + sums;
        source = plain, groupBy = byCode, orderBy = byCode;
    } else if (mode == u"NAME") {
        select = byName + QStringLiteral(", '' AS StoreID") + sums, source = plain, groupBy = byName, orderBy = byName;
    } else if (mode == u"G") {
        select = byGroup + sums, source = plain, groupBy = byGroup, orderBy = byGroup;
    } else if (mode == u"S") {
        // Sorts by the same key as the grouped item mode but sums nothing, so each order row keeps
        // its own line, quantity and amount.
        select = byItem + QStringLiteral(", i.Qty, i.Amt"), source = withMenu, orderBy = byItem;
    } else if (mode == u"T") {
        select = QStringLiteral("i.*"), source = plain, orderBy = QStringLiteral("i.TypeNo, i.StoreID, i.ListNo");
    } else {
        // An empty or unknown mode ends here, and chooseItemRows then keeps the record set it was
        // given.
        return QString();
    }
    // Rows of the port "PKO" join the batch only in the grouped item mode.
    const QString port = withPortKO && (mode == u"Y" || mode == u"JX")
                             ? QStringLiteral(" AND (i.KPort = 'PKO' OR i.KPort = ?)")
                             : QStringLiteral(" AND i.KPort = ?");
    // The placeholders stand in the order order key, order time, port, and chooseItemRows binds
    // its values in that order. 'PKO' is written as a literal so that both port conditions take a
    // single value. Rows whose name begins with "^" are left out.
    QString sql = QStringLiteral("SELECT ") + select + source +
                  QStringLiteral("WHERE i.OrderPID = ? AND i.OPDate IS NULL AND i.OrderTime = ?") + port +
                  QStringLiteral(" AND substr(i.ItemName, 1, 1) <> '^'");
    if (!groupBy.isEmpty())
        sql += QStringLiteral(" GROUP BY ") + groupBy;
    return sql + QStringLiteral(" ORDER BY ") + orderBy;
}

// The short table number of the order key: the number after its first "-",
// folded into 1 to 60.
int shortNumber(const QString& orderPID)
{
    // "A-125" gives 125, and 125 % 60 = 5; "A-120" leaves 0 and becomes 60. Without a dash the
    // whole key is read, and a tail that is no number reads as 0 and so also gives 60. A negative
    // remainder such as -5 is lifted to 55.
    const int dash = orderPID.indexOf(u'-');
    const QString tail = dash < 0 ? orderPID : orderPID.mid(dash + 1);
    const long whole = static_cast<long>(vb::RoundHalfEven(vb::Val(tail)));
    const long rest = whole % 60;
    return rest == 0 ? 60 : static_cast<int>(rest < 0 ? rest + 60 : rest);
}

}  // namespace

// form.vsp must already exist, since it is dereferenced here. The ticket draws on the form's own
// printer object, so startDocument, finishDocument and the drawing calls of this class work on the
// same document.
OrderTicket::OrderTicket(frmTMSlip& form, KPortTicketBatch& batch, const OrderTicketHead& head, const QString& procName)
    : form_(form), vsp_(*form.vsp), batch_(batch), head_(head), procName_(procName)
{
}

void logTicketStepError(const QString& procName)
{
    basBase::LogError(procName);
}

// Runs one stage through guardedStep under this ticket's procedure name. Only the row loop looks
// at the result; the other callers go on to the next stage whatever it was. The body stands in
// this source file, so other files cannot instantiate the template from the header alone.
template <typename Work>
bool OrderTicket::step(const Work& work)
{
    return guardedStep(procName_, work);
}

// Draws the ticket from top to bottom, and the order of calls matters: printTakerAndColumnHeads
// sets the row font and itemFormat_, chooseItemRows settles the sort mode and record set, and
// printItemRows builds the totals that printEnd prints. The result is what finishDocument
// answered.
bool OrderTicket::print()
{
    const TMSlipSettings& settings = form_.settings;
    QString redTitle, guestText;
    step([&] {
        form_.startDocument(vsp_.DocName());
        vsp_.setPreview(batch_.preview);
    });
    if (!vsp_.IsDocOpen())
        return false;  // the printer could not even start the document
    // Both texts start empty, so if this step fails the ticket still prints, without the guest
    // text and with the title in the second ink only if the head asks for it.
    step([&] {
        redTitle = platform::SettingsStore::read(QStringLiteral("QM3"), QStringLiteral("KP"),
                                                 QStringLiteral("chkPrintKPortRED"));
        if (settings.chkPrintKPortCust == u"Y")
            guestText = vb::CStr(batch_.custTotal) + QStringLiteral("位");
    });
    step([&] {
        vsp_.setLineSpacing(110);
        vsp_.setSpaceAfter(50);
        if (settings.lblKPortTopMargin > 0)
            vsp_.setCurrentY(settings.lblKPortTopMargin);
        vsp_.setTextAlign(0);
    });
    printTitle(redTitle == u"Y" || head_.deptRemark == u"RED");
    printOrderLine(guestText);
    printTakerAndColumnHeads();
    chooseItemRows();
    // The counters start from 0 before any row is drawn, because lineTextFor and printItemRow add
    // to them. itemCount lives in the batch, where it outlasts this call; a document that did not
    // open leaves it untouched.
    runningNumber_ = 0;
    quantityTotal_ = 0;
    batch_.itemCount = 0;
    printItemRows();
    printEnd();
    return lastAccepted_;
}

// Three forms: the title in the second ink, the plain title after a "<RED>" marker, or the plain
// title alone. The first returns early, so a ticket with a red title gets no marker even when the
// area or take-out setting would call for one.
void OrderTicket::printTitle(bool redTitle)
{
    const QString titleLine = batch_.printer + QStringLiteral("     ") + form_.TicketTitle + kCrLf;
    if (redTitle) {
        // The title between two lines of the second ink: no rule, no marker.
        step([&] { listticket::printRedTitle(vsp_, titleLine, 13); });
        return;
    }
    // A step apart from the title's, so that trouble with the marker does not cost the title. The
    // title step below sets font, size and weight anew but not the text colour, which stays at
    // 255.
    step([&] {
        // The marker keeps the second ink on for the rows that follow.
        if (batch_.areaRemark == u"RED" || (form_.settings.KPTakeOutRED == u"Y" && batch_.isTakeOut)) {
            vsp_.setFontBold(false);
            vsp_.setFontName(QStringLiteral("8 cpi (RED)"));
            vsp_.setTextColor(255);
            vsp_.setFontSize(8);
            vsp_.Paragraph(QStringLiteral("<RED>"));
        }
    });
    step([&] {
        vsp_.setFontName(QStringLiteral("Arial"));
        vsp_.setFontSize(13);
        vsp_.setFontBold(false);
        vsp_.Text(titleLine);
        vsp_.DrawLine(0, vsp_.CurrentY(), batch_.is58mm ? 2700 : 2800, vsp_.CurrentY());
        vsp_.setCurrentY(vsp_.CurrentY() + 90);
    });
}

// Prints the large line that tells the kitchen which order this is. The first matching setting
// decides its form: the short table number, then the add-on number, then the table name alone,
// then the full order key. Customer and order remarks follow below it.
void OrderTicket::printOrderLine(const QString& guestText)
{
    const TMSlipSettings& settings = form_.settings;
    const QString& key = batch_.orderPID;
    step([&] {
        vsp_.setFontName(QStringLiteral("Arial"));
        vsp_.setFontSize(batch_.is58mm ? 18 : 20);
        vsp_.setFontBold(true);
    });
    step([&] {
        // A guest total that is no number counts as one above 0.
        const bool guests = batch_.custTotal.isNull() || vb::Val(batch_.custTotal) > 0;
        QString line;
        // For table "A1" and key "A1-125" the line shows "A1-5" instead of the key.
        if (fdQM3::gHideTimeMark == u"A") {
            const QString table = head_.tblName + u'-' + QString::number(shortNumber(key));
            line = guests ? QStringLiteral(" ") + table + QStringLiteral("  ") + guestText : QStringLiteral("    ") + table;
        } else if (settings.PrintOrderAddNo == u"Y") {
            // An empty add-on number means the ordinary line. Otherwise the line shows the key and
            // "+" with the number, and the guest text gives way to it.
            const QString addNo = fdQM3::getOrderAddNo(key, batch_.orderTime);
            line = addNo.isEmpty() ? QStringLiteral(" ") + key + QStringLiteral(" ") + guestText
                                   : QStringLiteral("加點: ") + key + QStringLiteral(" +") + addNo;
        } else if (settings.chkNoSeqNo == u"Y") {
            line = QStringLiteral(" 桌: ") + head_.tblName + (guests ? QStringLiteral("  ") + guestText : QString());
        } else {
            line = guests ? QStringLiteral(" ") + key + QStringLiteral("  ") + guestText : QStringLiteral("    ") + key;
        }
        vsp_.Text(line + kCrLf);
    });
    step([] { QCoreApplication::processEvents(); });
    // The spacing of 110 set in print() holds for the title and order line. From here the
    // configured spacing applies to the remarks and item rows, until printEnd sets its own.
    step([&] { vsp_.setLineSpacing(static_cast<int>(settings.KPortLP)); });
    step([&] {
        if (fdQM3::gCustApp != u"MIRSEN")
            return;
        vsp_.setFontSize(14);
        QString line = QStringLiteral("[大人: ") + number(head_.adults) + QStringLiteral("位");
        if (head_.children > 0)
            line += QStringLiteral(", 小孩: ") + number(head_.children) + QStringLiteral("位");
        vsp_.Paragraph(line + u']');
    });
    step([&] {
        if (settings.chkPrintKPremark != u"Y" || form_.OrderRemark.isEmpty())
            return;
        vsp_.setFontSize(14);
        vsp_.setCurrentY(vsp_.CurrentY() + 30);
        vsp_.Paragraph(QStringLiteral("   [") + form_.OrderRemark + u']');
    });
}

void OrderTicket::printTakerAndColumnHeads()
{
    const bool narrow = batch_.is58mm;
    step([&] {
        vsp_.setFontSize(10);
        vsp_.setFontBold(false);
        vsp_.setCurrentY(vsp_.CurrentY() + 30);
        const QString taker = basBase::PadRightB(QStringLiteral("點單: ") + head_.orderUserID, 16);
        // A time such as "18:05:33" prints as "18:05". Text that does not parse in that form is
        // cut to its first five characters, so "18:05" comes out unchanged.
        const QTime time = QTime::fromString(batch_.orderTime, QStringLiteral("HH:mm:ss"));
        const QString clock = time.isValid() ? time.toString(QStringLiteral("HH:mm")) : batch_.orderTime.left(5);
        const QString when = QStringLiteral("時間: ") + fdQM3::gOPDATE.right(5) + QStringLiteral("  ") + clock;
        if (narrow) {
            vsp_.Paragraph(taker);
            vsp_.Paragraph(when);
        } else {
            vsp_.Paragraph(taker + when);
        }
        vsp_.DrawLine(vsp_.MarginLeft(), vsp_.CurrentY(), head_.ruleRightX, vsp_.CurrentY());
    });
    // In a table format each column has an alignment sign ("<" left, "^" centred, ">" right) and a
    // width, with "|" between columns; in the text "|" parts the cells and ";" ends the row. The
    // heads call itemFormat() directly because itemFormat_ is not filled until the next step.
    step([&] {
        vsp_.setFontName(QStringLiteral("Arial"));
        vsp_.setTableBorder(0);
        const QString& form = form_.KPortFORM;
        if (form == u"ORDER") {
            vsp_.setFontSize(narrow ? 10 : 11);
            vsp_.AddTable(narrow ? QStringLiteral("<1400|^550|>750") : QStringLiteral("<2150|^650|>850"), QString(),
                          narrow ? QStringLiteral("      品名|數|金額;") : QStringLiteral("      品名|數量|金額;"));
        } else {
            vsp_.setFontSize(8);
            vsp_.AddTable(itemFormat(), QString(),
                          form == u"KPAlertQty" ? QStringLiteral("數量|        品名;") : QStringLiteral("        品名|數量;"));
        }
        vsp_.DrawLine(vsp_.MarginLeft(), vsp_.CurrentY(), head_.ruleRightX, vsp_.CurrentY());
        vsp_.setCurrentY(vsp_.CurrentY() + 50);
    });
    // Sets the font the item rows start with and stores their column format. The order form on
    // wide paper uses size 13 instead of the configured size, and the quantity-first form is bold
    // whatever the setting says.
    step([&] {
        const QString& form = form_.KPortFORM;
        vsp_.setTableBorder(0);
        vsp_.setTextAlign(0);
        if (form == u"ORDER") {
            vsp_.setFontSize(narrow ? fdQM3::gKPFontSize : 13);
            vsp_.setFontBold(form_.settings.KPFontBold == u"Y");
        } else {
            vsp_.setFontSize(fdQM3::gKPFontSize);
            vsp_.setFontBold(form == u"KPAlertQty" || form_.settings.KPFontBold == u"Y");
        }
        itemFormat_ = itemFormat();
    });
}

// The columns must match the row text printItemRow builds: name, quantity and amount for "ORDER",
// quantity then name for "KPAlertQty", name then quantity otherwise. Changing the number or order
// of columns here means changing it there too.
QString OrderTicket::itemFormat() const
{
    const bool narrow = batch_.is58mm;
    if (form_.KPortFORM == u"ORDER")
        return narrow ? QStringLiteral("<1500|^550|>650") : QStringLiteral("2170|^570|^910");
    if (form_.KPortFORM == u"KPAlertQty")
        return narrow ? QStringLiteral("<650|<2000") : QStringLiteral("<650|<3000");
    return narrow ? QStringLiteral("<2000|<650") : QStringLiteral("<3000|<650");
}

void OrderTicket::chooseItemRows()
{
    platform::AdoRecordset* rows = batch_.items;
    if (!rows)
        return;
    // Kept in the batch because lineTextFor also asks for the mode, to know whether the rows carry
    // a category.
    batch_.sortMode = batch_.noSort == u"Y" ? QString() : form_.settings.KPSortByType;
    // Rewinds the set, which may have been read already. An empty set is left alone, as it has no
    // first row to move to.
    step([&] {
        if (rows->isOpen() && rows->recordCount() > 0)
            rows->moveFirst();
    });
    const QString sql = selectionStatement(batch_.sortMode, form_.settings.KPUseKO == u"Y");
    if (sql.isEmpty())
        return;
    // The batch's own record set is closed and reused for the new selection. If the open fails,
    // the set stays closed and printItemRows finds that out through isOpen().
    step([&] {
        rows->close();
        rows->open(sql, basADODB::gCnn, platform::adLockReadOnly, {batch_.orderPID, batch_.orderTime, batch_.kPort});
    });
}

void OrderTicket::printItemRows()
{
    platform::AdoRecordset* rows = batch_.items;
    if (!rows || !rows->isOpen())
        return;  // a selection that could not be opened: the ticket ends at once
    const TMSlipSettings& settings = form_.settings;
    step([&] {
        // Cleared first, so that without the setting no earlier value takes part in lineTextFor's
        // remark rule.
        noFreeRemark_.clear();
        if (fdQM3::gCustApp == u"ZERAP") {
            QString value;
            if (basADODB::getParamValue(QStringLiteral("KPNoFreeRemark"), value))
                noFreeRemark_ = value.toUpper();
        }
    });
    while (!rows->eof()) {
        // The whole row is one step, and the move to the next row stands outside it, so trouble
        // with one dish does not stop the rows after it.
        step([&] {
            QString itemName = FieldTextIfAny(*rows, QStringLiteral("ItemName"));
            if (printMarkerRow(itemName))
                return;
            const QString remark = FieldTextIfAny(*rows, QStringLiteral("Remark"));
            if (remark.startsWith(u'^') && !settings.KPFire.isEmpty())
                return;
            if (itemName == u"------") {
                printSeparator();
                return;
            }
            if (settings.KPScanWait20m == u"Y" && remark.contains(QStringLiteral("餐後上"))) {
                basBase::WriteLog(QStringLiteral("SKIP(SCanWait20m): ") + itemName);
                return;
            }
            // Counted after the skips above, so page breaks, separators and rows held back take no
            // number.
            if (fdQM3::gCustApp == u"MIRSEN")
                itemName = vb::Format(++runningNumber_, QStringLiteral("00")) + u'.' + itemName;
            // The dish must be printed first: it reads the current row, while printModifiers moves
            // the record set. It also sets typeNo_, which printModifiers uses for its code
            // look-ups.
            printItemRow(itemName, remark);
            printModifiers();
        });
        // Without this exit a record set that fails to move would print the same row endlessly.
        if (!step([&] { rows->moveNext(); }))
            break;  // a record set that cannot move on ends the item rows
    }
}

// Takes exactly "---" as a page break; the longer "------" is left for printSeparator. It answers
// true whatever became of the drawing step, so the marker is not printed as a dish.
bool OrderTicket::printMarkerRow(const QString& itemName)
{
    if (itemName != u"---")
        return false;
    step([&] {
        const double left = vsp_.MarginLeft();
        vsp_.DrawLine(left, vsp_.CurrentY(), head_.ruleRightX, vsp_.CurrentY());
        vsp_.Paragraph(QStringLiteral("      (續次頁)"));
        vsp_.NewPage();
        vsp_.Paragraph(form_.TicketTitle + QStringLiteral("  ") + batch_.orderPID + QStringLiteral(" (續)"));
        vsp_.DrawLine(left, vsp_.CurrentY(), head_.ruleRightX, vsp_.CurrentY());
        vsp_.setCurrentY(vsp_.CurrentY() + 50);
    });
    return true;
}

void OrderTicket::printSeparator()
{
    step([&] {
        vsp_.setCurrentY(vsp_.CurrentY() + 100);
        vsp_.DrawLine(vsp_.MarginLeft() + 100, vsp_.CurrentY(), head_.ruleRightX, vsp_.CurrentY());
        vsp_.setCurrentY(vsp_.CurrentY() + 200);
    });
}

// Prints a line in the second ink, then restores the row font but leaves the colour at 255, so the
// item row that follows is coloured too. red_ tells printItemRow to switch back afterwards.
// Callers pass 0 as moveUp for a notice with words, and 250 or 300 for a line of blanks.
void OrderTicket::startRed(const QString& notice, double moveUp)
{
    vsp_.setTextColor(255);
    vsp_.setFontName(QStringLiteral("8 cpi (RED)"));
    vsp_.setFontSize(12);
    inkSpacerLine(vsp_, notice + kCrLf, moveUp);
    vsp_.setFontName(QStringLiteral("Arial"));
    vsp_.setFontSize(fdQM3::gKPFontSize);
    red_ = true;
}

// Builds the dish text in layers: name, menu remark, item code, set or modifier prefix, price
// caption, then marks. priceCap and remark are changed in place, and printItemRow goes on with the
// changed values. It also counts the row and may print a notice, so it must run once per row,
// before the row is drawn.
QString OrderTicket::lineTextFor(const QString& itemName, const QString& itemType, QString& priceCap, QString& remark)
{
    platform::AdoRecordset& rows = *batch_.items;
    const TMSlipSettings& settings = form_.settings;
    QString lineText = itemName;
    const double quantity = vb::Val(FieldTextIfAny(rows, QStringLiteral("Qty")));
    const double amount = vb::Val(FieldTextIfAny(rows, QStringLiteral("Amt")));
    const double price = vb::Val(FieldTextIfAny(rows, QStringLiteral("Price")));
    // Mode "G" selects no category, so "0" stands in for it. In the other modes a missing column
    // gives "", which skips the look-ups by category.
    typeNo_ = batch_.sortMode == u"G" ? QStringLiteral("0") : FieldTextIfAny(rows, QStringLiteral("TypeNo"));

    // The name already ends in its size, so "湯(小)" does not become "湯(小)-小". With the caption
    // cleared, a return of this dish is counted in "份".
    if (itemName.endsWith(u')') && (priceCap == u"例" || priceCap == u"小"))
        priceCap.clear();
    step([&] {
        if (settings.KPPrintMenuRemark != u"Y")
            return;
        QString menuRemark;
        // A set part is looked up by name alone within a range of categories, the lowest one
        // first. Another dish is looked up in its own category.
        if (isSetPart(itemType)) {
            const QString types = fdQM3::gCustApp == u"TALBEK" ? QStringLiteral(" AND TypeNo >= 5000 AND TypeNo <= 5100")
                                                               : QStringLiteral(" AND TypeNo < 900");
            platform::AdoRecordset found = menuRow(QStringLiteral("ItemName = ?") + types + QStringLiteral(" ORDER BY TypeNo"), {itemName});
            if (!found.eof())
                menuRemark = FieldTextIfAny(found, QStringLiteral("Remark"));
        } else if (!typeNo_.isEmpty()) {
            platform::AdoRecordset found = menuRow(QStringLiteral("TypeNo = ? AND ItemName = ?"), {vb::Val(typeNo_), itemName});
            const QString text = found.eof() ? QString() : FieldTextIfAny(found, QStringLiteral("Remark"));
            // A remark that is just a number is not taken as dish text, so a remark of "15" leaves
            // the name in place.
            if (!text.isEmpty() && !vb::IsNumeric(text))
                menuRemark = text;
        }
        if (!menuRemark.isEmpty())
            lineText = fdQM3::gCustApp == u"TALBEK" ? menuRemark.section(u'@', 0, 0) : menuRemark;
    });
    // Runs after the menu remark, so an item code, where there is one, replaces both the name and
    // that remark.
    step([&] {
        if (fdQM3::gKPPrintItemCode != u"Y")
            return;
        const QString code = menuItemCode(typeNo_, itemName);
        if (!code.isEmpty())
            lineText = code;
    });
    if (isSetPart(itemType))
        lineText = QStringLiteral(" -") + lineText;
    else if (isModifier(itemType))
        lineText = QStringLiteral(" -(") + lineText + u')';
    // A returned dish adds 1 here and loses it again in printItemRow, so it does not raise the
    // item count. Its negative quantity does enter the total: rows of 3 and -1 make 2.
    if (!isModifier(itemType)) {
        batch_.itemCount += 1;
        quantityTotal_ += quantity;
    }
    // "湯" with the caption "大" reads "大*湯" on the quantity-first form and "湯-大" on the others.
    if (!priceCap.isEmpty()) {
        lineText = form_.KPortFORM == u"KPAlertQty" ? priceCap + u'*' + lineText : lineText + u'-' + priceCap;
        if (priceCap == u"時價")
            lineText += u'(' + number(price) + u')';
        else if (priceCap == u"[換]" && settings.KPChangeItemRed == u"Y")
            step([&] { startRed(QStringLiteral("  ..<<換菜>>.. "), 0); });
    }
    // The dish has a price but was charged nothing. One customer gets no mark; there, if the
    // parameter is "Y", the remark is cut to start at its first "*", so "AB*CD" becomes "*CD".
    if (amount == 0 && price != 0) {
        if (fdQM3::gCustApp != u"ZERAP")
            lineText += QStringLiteral("[招]");
        else if (noFreeRemark_ == u"Y" && price > 0 && remark.contains(u'*'))
            remark = remark.mid(remark.indexOf(u'*'));
    }
    return lineText;
}

// Prints one dish from the current row. Quantity decides the kind: above 0 an order, below 0 a
// return, and 0 with amount 0 a rush request. The row text is then fitted to the columns of the
// ticket's form, and the ink is set back if anything turned it red.
void OrderTicket::printItemRow(QString itemName, const QString& storedRemark)
{
    platform::AdoRecordset& rows = *batch_.items;
    const TMSlipSettings& settings = form_.settings;
    const QString itemType = FieldTextIfAny(rows, QStringLiteral("ItemType"));
    const double quantity = vb::Val(FieldTextIfAny(rows, QStringLiteral("Qty")));
    const double amount = vb::Val(FieldTextIfAny(rows, QStringLiteral("Amt")));
    QString priceCap = FieldTextIfAny(rows, QStringLiteral("PriceCap"));
    QString remark = storedRemark;
    // Must come before lineTextFor, which may itself start the second ink for a changed dish.
    red_ = false;
    const QString lineText = lineTextFor(itemName, itemType, priceCap, remark);
    const bool fonra = fdQM3::gCustApp == u"FONRA";
    const QString returned = number(-quantity);
    QString rowText;
    if (quantity > 0) {
        step([&] {
            if (itemName.endsWith(QStringLiteral("!R")))
                startRed(QString(10, u' '), 250);
            else if (settings.KPItemRed2 == u"Y" && quantity > 1)
                startRed(QString(8, u' '), 300);
        });
        // For the customer whose remark gets a row of its own further down, it is left out here so
        // that it does not print twice.
        rowText = remark.isEmpty() || fonra ? lineText : lineText + QStringLiteral(" -[") + remark + u']';
        rowText += u'|' + number(quantity);
    } else {
        // Takes back the 1 that lineTextFor has just added for this row.
        batch_.itemCount -= 1;
        step([&] {
            vsp_.setTextColor(255);
            vsp_.setFontName(QStringLiteral("8 cpi (RED)"));
            vsp_.setFontSize(12);
            vsp_.Text(QStringLiteral("  ..<<通知>>.. ") + kCrLf);
            red_ = true;
        });
        const QString unit = priceCap.isEmpty() ? QStringLiteral("份") : priceCap;
        // "湯" with quantity -2, the remark "冷" and no caption gives "湯<冷> 退2份|退".
        rowText = (remark.isEmpty() ? lineText : lineText + u'<' + remark + u'>') + QStringLiteral(" 退") + returned +
                  unit + QStringLiteral("|退");
        step([&] {
            vsp_.setFontName(QStringLiteral("Arial"));
            vsp_.setFontSize(fdQM3::gKPFontSize);
        });
        // A rush request also went through the return branch above, so its text is replaced here,
        // after the notice and second ink are already in place.
        if (quantity == 0 && amount == 0)
            rowText = lineText + u' ' + number(quantity) + QStringLiteral("份|快");
    }
    if (form_.KPortFORM == u"ORDER") {
        rowText += u'|' + number(amount) + u';';
    } else if (form_.KPortFORM == u"KPAlertQty") {
        // This form puts the quantity first, so the text is built anew instead of adding to the
        // one above. 2 of "湯" with the caption "SET" and no remark gives "2 *|SET*湯;".
        if (quantity > 0) {
            const QString mark = priceCap == u"SET" ? QStringLiteral(" *") : QString();
            rowText = number(quantity) + mark + u'|' + lineText +
                      (remark.isEmpty() ? QString() : QStringLiteral(" <") + remark + u'>') + u';';
        } else {
            rowText = QStringLiteral("退!|") + lineText + (remark.isEmpty() ? QString() : u'<' + remark + u'>') +
                      QStringLiteral(" 退") + returned + QStringLiteral("份;");
        }
        if (quantity == 0 && amount == 0)
            rowText = QStringLiteral("快!|") + itemName + u' ' + number(quantity) + QStringLiteral("份;");
    } else {
        rowText += u';';
    }
    step([&] { vsp_.AddTable(itemFormat_, QString(), rowText); });
    step([&] {
        // The remark on a row of its own for one customer.
        if (fonra)
            vsp_.AddTable(batch_.is58mm ? QStringLiteral("<200|<2300|200") : QStringLiteral("<200|<3100|350"), QString(),
                          QStringLiteral("|[") + remark + QStringLiteral("]|;"));
    });
    // Ends the second ink before the modifiers and the next dish are drawn; otherwise they would
    // print in it as well.
    if (red_) {
        step([&] {
            vsp_.setTextColor(0);
            vsp_.setFontName(QStringLiteral("8 cpi"));
            vsp_.setFontSize(12);
            inkSpacerLine(vsp_, QString(10, u' ') + kCrLf, 300);
            vsp_.setFontName(QStringLiteral("Arial"));
            vsp_.setFontSize(fdQM3::gKPFontSize);
        });
        red_ = false;
    }
}

// Reads ahead over the modifier rows behind the dish and prints them, either one per line or
// gathered into one. On return the record set stands on the last row used, because the loop in
// printItemRows makes the next move itself.
void OrderTicket::printModifiers()
{
    platform::AdoRecordset& rows = *batch_.items;
    const bool ownLines = form_.settings.KPSlipA1Line == u"Y";
    const QString ownLineFormat = batch_.is58mm ? QStringLiteral("<200|<2300|200") : QStringLiteral("<200|<3100|350");
    const QString gatheredFormat = batch_.is58mm ? QStringLiteral("<200|<2300|200") : QStringLiteral("<150|<3400|100");
    QString line = QStringLiteral("-");
    for (;;) {
        rows.moveNext();
        if (rows.eof()) {
            // Steps back from the end onto the last row, so that the caller's moveNext reaches the
            // end once more instead of moving past it.
            rows.moveLast();
            break;
        }
        if (!isModifier(FieldTextIfAny(rows, QStringLiteral("ItemType")))) {
            // This row is the next dish. Stepping back lets the caller's moveNext land on it;
            // without that the dish would be skipped.
            rows.movePrevious();
            break;
        }
        QString name = FieldTextIfAny(rows, QStringLiteral("ItemName"));
        step([&] {
            if (fdQM3::gKPPrintItemCode == u"Y") {
                // typeNo_ is still the dish's category, so a modifier is sought there first and
                // then by name in any category.
                const QString code = menuItemCode(typeNo_, name);
                if (!code.isEmpty())
                    name = code;
            }
        });
        const double quantity = vb::Val(FieldTextIfAny(rows, QStringLiteral("Qty")));
        QString remark = FieldTextIfAny(rows, QStringLiteral("Remark"));
        if (!remark.isEmpty())
            remark = u'-' + remark;
        // "加蛋" with quantity 2 and the remark "半熟" gives "加蛋*2-半熟 "; a quantity of 1 is not
        // written.
        line += quantity > 1 ? name + u'*' + number(quantity) + remark + u' ' : name + remark + u' ';
        if (ownLines) {
            step([&] { vsp_.AddTable(ownLineFormat, QString(), u'|' + line + QStringLiteral("|;")); });
            line = QStringLiteral("-");
        }
    }
    // With a line per modifier the text is back to "-" here, as it is when the dish had none, so
    // nothing more is printed.
    if (line != u"-")
        step([&] { vsp_.AddTable(gatheredFormat, QString(), u'|' + line + QStringLiteral("|;")); });
}

void OrderTicket::printEnd()
{
    const TMSlipSettings& settings = form_.settings;
    step([&] {
        // A short ticket is stretched to the configured minimum length; a longer one is not moved
        // back.
        if (vsp_.CurrentY() < settings.KPListMinLen)
            vsp_.setCurrentY(settings.KPListMinLen);
        vsp_.DrawLine(vsp_.MarginLeft(), vsp_.CurrentY(), head_.ruleRightX, vsp_.CurrentY());
        vsp_.setCurrentY(vsp_.CurrentY() + 100);
    });
    step([&] {
        vsp_.setLineSpacing(120);
        vsp_.setSpaceAfter(100);
        vsp_.setFontName(QStringLiteral("細明體"));
        vsp_.setFontSize(12);
        vsp_.setTextAlign(0);
    });
    step([&] {
        // A guest total that is no number at all shows the caption alone.
        QString guests;
        if (batch_.custTotal.isNull())
            guests = QStringLiteral("人數: ");
        else if (vb::Val(batch_.custTotal) > 0)
            guests = QStringLiteral("人數: ") + vb::CStr(batch_.custTotal);
        // The figure is the sum of the quantities, not the number of rows, so rows of 2 and 1.5
        // show 3.5. The guest part stays blank when the guest total is 0.
        vsp_.Paragraph(basBase::PadRightB(QStringLiteral("[共") + number(quantityTotal_) + QStringLiteral("項]"), 12) +
                       basBase::PadLeftB(guests, 12));
    });
    // The marker of printTitle may have left the colour at 255, and the printer object belongs to
    // the form, so it is set back before the document is finished.
    step([&] { vsp_.setTextColor(0); });
    // The buzzer once per kitchen job: the dish slips of this call stay silent.
    lastAccepted_ = form_.finishDocument(false, procName_);
    // Set after finishDocument, so this ticket itself is finished under the setting the form had
    // before.
    form_.NoBell = true;
}
