// The per-dish kitchen slip, step by step, in the layout it was given. Each
// step that fails is logged under the layout's name and the slip goes on with
// the next, so a slip always reaches its end and its document is ended.
#include "PerDishSlip.h"

#include "frmTMSlip.h"

#include <AdoRecordset.h>
#include <Clock.h>
#include <PrintDocument.h>
#include <VbRuntime.h>
#include <basADODB.h>
#include <basBase.h>
#include <fdQM3_kitchen.h>

#include <QTime>

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// The first row of a MENUITEM query, or an empty set.
platform::AdoRecordset menuQuery(const QString& where, const QVariantList& values)
{
    // The where text is joined into the SQL as it stands, while the values are bound to its ?
    // marks in order, so a changed condition needs its value list changed with it.
    return basADODB::gCnn.execute(QStringLiteral("SELECT * FROM MENUITEM WHERE ") + where, values);
}

}  // namespace

namespace slipText {

QString number(double value)
{
    return vb::CStr(value);
}

// The parts are added in a fixed order. An item 魚 with caption 時價 and price 300 becomes 魚-時價(300),
// and with mark F and amount 0 it becomes 魚-時價(300)[招待]. An empty caption adds no dash.
QString dishName(const QString& itemName, const QString& priceCap, double price, const QString& delMark, double amt)
{
    QString dish = itemName;
    if (!priceCap.isEmpty())
        dish += u'-' + priceCap;
    if (priceCap == u"時價")
        dish += u'(' + number(price) + u')';
    // The mark counts in either case, but only together with an amount of exactly 0; a marked dish
    // that still has an amount gets no suffix.
    if (delMark.toUpper() == u"F" && amt == 0)
        dish += QStringLiteral("[招待]");
    return dish;
}

bool isModifierType(const QString& itemType)
{
    return itemType == u"A1" || itemType == u"T1" || itemType == u"AN" || itemType == u"TN";
}

QString itemCode(const QVariant& typeNo, const QString& itemName, bool byNameToo)
{
    platform::AdoRecordset found = menuQuery(QStringLiteral("TypeNo = ? AND ItemName = ?"), {typeNo, itemName});
    // The wider search runs only when the category has no row for the name. A category row whose
    // code is blank is still a hit and gives empty text, without a second query.
    if (found.eof() && byNameToo)
        found = menuQuery(QStringLiteral("ItemName = ? AND ItemCode <> '' ORDER BY TypeNo"), {itemName});
    if (found.eof())
        return QString();
    const QVariant code = found.value(QStringLiteral("ItemCode"));
    // A null code becomes empty text, which callers take as "keep the name", so a dish without a
    // code still prints under its name.
    return code.isNull() ? QString() : vb::CStr(code);
}

}  // namespace slipText

// The form, the record set and the layout are held by reference or address, so they must outlive
// the slip. The split count goes through Val, so text that does not start with a number counts as
// 0, which means no split.
PerDishSlip::PerDishSlip(frmTMSlip& form, platform::AdoRecordset& rows, const QString& slipNo,
                         const QVariant& splitCount, const QVariant& custTotal, const QString& stationName,
                         const QString& paper58mm, const PerDishLayout& layout)
    : form_(form), layout_(&layout), rows_(rows), slipNo_(slipNo), splitCount_(vb::Val(splitCount)),
      custTotal_(vb::CStr(custTotal)), station_(stationName), paper58mm_(paper58mm)
{
}

// A failure ends only the work passed in: what it did before the throw stays done, and the caller
// goes on after the step. A return inside the work likewise leaves just that step, so state that
// must change with a successful print is set last within it.
template <typename Work>
void PerDishSlip::step(const Work& work)
{
    try {
        work();
    } catch (...) {
        basBase::LogError(layout_->procName);
    }
}

// The row is read and its name settled first, then the document is started and filled from top to
// bottom. The steps share state in that order: the opening settles redOn_, the time line settles
// is58mm_, the item line decides whether modifiers follow, and the walk collects the rows to
// stamp.
bool PerDishSlip::print()
{
    platform::PrintDocument& vsp = *form_.vsp;
    const TMSlipSettings& settings = form_.settings;
    // The row must be read before the layout is settled, because its RefKPType can swap the
    // layout. A failure in reading is therefore logged under the layout the slip was created with.
    readRow();
    // A VESNO store prints the rows of its VESNO station on a slip of their own.
    if (layout_->handsVesnoRows && fdQM3::gCustApp == u"VESNO" && row_.RefKPType == u"VESNO")
        layout_ = &vesnoSlipLayout();
    applyNameRules();
    step([&] { slipSteps::startDishSlip(form_, slipSteps::dishSlipName(form_, station_, row_.OrderPID, slipNo_)); });
    // A failed start was only logged by its step, so the document itself is asked here. Returning
    // now leaves the modifier rows unread and unstamped.
    if (!vsp.IsDocOpen())
        return false;  // the printer could not even start the document
    printOpening();
    switch (layout_->title) {
    case PerDishLayout::Title::StationLine:
        printTitle();
        printRedSwitch();
        break;
    case PerDishLayout::Title::RedTableName:
        printTableTitle();
        break;
    case PerDishLayout::Title::TableNameThenStation:
        break;  // printed with the opening
    }
    printTimeLine();
    step([&] {
        if (form_.settings.chkPrintKPremark == u"Y" && !form_.OrderRemark.isEmpty()) {
            vsp.setFontSize(10);
            vsp.setCurrentY(vsp.CurrentY() + 30);
            vsp.Paragraph(QStringLiteral("   [") + form_.OrderRemark + u']');
        }
    });
    // Rows with quantity 0 or below are left out, so a return or rush line keeps its ink down to
    // the item line.
    if (layout_->inkResetBeforeItem && settings.chkPrintKPItemRED == u"Y" && row_.Qty > 0)
        step([&] { form_.resetInk(); });
    step([&] { vsp.setCurrentY(vsp.CurrentY() + 20); });
    // A split portion leaves the modifier rows alone unless the layout says that portions consume
    // them.
    const bool walks = layout_->portionConsumesModifiers || splitCount_ <= 0;
    // The item line stands first in the condition because it has to print even when no modifiers
    // are walked. It answers false for a rush line, which also skips the walk.
    if (printItemLine() && walks)
        walkModifiers();
    // Clearing the flag after the early reset means that finishDocument is told no red is left on.
    if (layout_->earlyInkReset && redOn_) {
        step([&] { form_.resetInk(); });
        redOn_ = false;
    }
    printFooter();
    const bool accepted = form_.finishDocument(layout_->redState && redOn_, layout_->procName);
    // Stamping waits for the printer's acceptance, so a refused slip leaves its modifiers without
    // a slip number. The list is empty for a rush line or when the walk was skipped.
    if (accepted)
        form_.stampRows(consumedModifiers_, slipNo_, layout_->procName);
    return accepted;
}

void PerDishSlip::readRow()
{
    // A column the record set lacks prints as empty text or 0.
    row_ = readSlipRow(rows_, layout_->procName);
}

// The rules rewrite row_ in turn, each working on the name the one before it left: first the
// repeated caption goes, then a menu remark may replace the name, then an item code may. Their
// result is what the item line prints, so they run before any printing.
void PerDishSlip::applyNameRules()
{
    const QString custApp = fdQM3::gCustApp;
    // A name that already carries its size needs no small or regular caption.
    dropRepeatedPriceCap(row_);
    // The remark has two uses. A layout that appends it keeps the name and stores the remark in
    // menuRemark_ for dishText; the others print the remark in place of the name.
    if (layout_->menuRemarkLookup && form_.settings.KPPrintMenuRemark == u"Y") {
        step([&] {
            QString menuRemark;
            const bool appended = layout_->menuRemarkAppended;
            // These three types are looked up by name alone, since their row's own TypeNo is not
            // used to find the menu entry; other types must match both TypeNo and name.
            if (row_.ItemType == u"S2" || row_.ItemType == u"SX" || row_.ItemType == u"S3") {
                // The range narrows a search by name to one band of categories: 5000 to 5100
                // inclusive for TALBEK, below 900 for the other stores. Appending layouts search
                // all categories, and the lowest matching TypeNo wins.
                const QString range = appended              ? QString()
                                      : custApp == u"TALBEK" ? QStringLiteral(" AND TypeNo >= 5000 AND TypeNo <= 5100")
                                                           : QStringLiteral(" AND TypeNo < 900");
                platform::AdoRecordset found =
                    menuQuery(QStringLiteral("ItemName = ?") + range + QStringLiteral(" ORDER BY TypeNo"),
                              {row_.ItemName});
                if (!found.eof())
                    menuRemark = basADODB::FieldText(found, QStringLiteral("Remark"));
            } else {
                platform::AdoRecordset found =
                    menuQuery(QStringLiteral("TypeNo = ? AND ItemName = ?"), {row_.TypeNo, row_.ItemName});
                if (!found.eof()) {
                    const QString remark = basADODB::FieldText(found, QStringLiteral("Remark"));
                    // A remark that is empty or just a number does not serve as a replacement
                    // name, so the dish keeps its own. An appending layout takes the remark as it
                    // is.
                    if (appended || (!remark.isEmpty() && !vb::IsNumeric(remark)))
                        menuRemark = remark;
                }
            }
            if (appended)
                menuRemark_ = menuRemark;
            else if (!menuRemark.isEmpty()) {
                // For TALBEK only the part before the first @ is printed, so 湯@2 becomes 湯.
                if (custApp == u"TALBEK" && menuRemark.contains(u'@'))
                    menuRemark = menuRemark.left(menuRemark.indexOf(u'@'));
                row_.ItemName = menuRemark;
            }
        });
    }
    if (fdQM3::gKPPrintItemCode == u"Y") {
        step([&] {
            const QString code = slipText::itemCode(row_.TypeNo, row_.ItemName, layout_->itemCodeByNameToo);
            if (!code.isEmpty())
                row_.ItemName = code;
        });
    }
}

// The red title mark or the top margin; for the layout that opens with the
// table name, the table name in red and the station under it.
void PerDishSlip::printOpening()
{
    // This opening replaces openHead altogether, so redOn_ stays false: the red used here is
    // switched off again within the head.
    if (layout_->opening == PerDishLayout::Opening::TableNameHead) {
        printTableNameHead();
        return;
    }
    slipSteps::openHead(form_, layout_->openingAlign, layout_->topMarginFontSize, redOn_, layout_->procName);
}

void PerDishSlip::printTableNameHead()
{
    platform::PrintDocument& vsp = *form_.vsp;
    // Font and text are separate steps, so a font the printer refuses does not cost the slip its
    // table name.
    step([&] {
        vsp.setTextAlign(platform::PrintDocument::taLeftBaseline);
        vsp.setFontName(QStringLiteral("Arial"));
        vsp.setFontSize(20);
    });
    step([&] {
        vsp.setFontBold(true);
        vsp.setTextColor(255);
        vsp.Paragraph(row_.TblName);
        vsp.setFontBold(false);
        vsp.setTextAlign(platform::PrintDocument::taLeftBaseline);
        vsp.setFontSize(10);
        vsp.Paragraph(station_ + u'-' + slipNo_);
        vsp.setTextColor(0);
    });
}

// The table text is worked out first, the store header may then replace or clear it, and the title
// line is built last from what remains. Changing that order would print the table twice or in the
// wrong form.
void PerDishSlip::printTitle()
{
    platform::PrintDocument& vsp = *form_.vsp;
    const TMSlipSettings& settings = form_.settings;
    const QString custApp = fdQM3::gCustApp;
    step([&] { tableText_ = slipSteps::tableText(form_, row_, layout_->takeAwayTableText); });
    step([&] {
        if (!layout_->customerHeader)
            return;
        // HARVO gets the order key on a line of its own, so both table texts are cleared to keep
        // them out of the title line. TableCaption belongs to the form, so the clearing outlasts
        // this slip.
        if (custApp == u"HARVO") {
            vsp.setFontBold(true);
            vsp.setFontSize(settings.KPItemFontSize);
            vsp.Paragraph(QStringLiteral("桌號: ") + row_.OrderPID);
            vsp.setCurrentX(0);
            tableText_.clear();
            form_.TableCaption.clear();
        } else if (custApp == u"MBOLA") {
            // The order number is what follows the first dash: A12-0345 gives 0345, and a key
            // without a dash is printed whole.
            const int dash = row_.OrderPID.indexOf(u'-');
            tableText_ = QStringLiteral("桌號:") + row_.TblName + QStringLiteral(" 單號:") +
                         (dash < 0 ? row_.OrderPID : row_.OrderPID.mid(dash + 1));
            form_.TableCaption.clear();
        }
    });
    step([&] {
        if (layout_->titleDrop != 0) {
            vsp.setCurrentX(0);
            vsp.setCurrentY(vsp.CurrentY() + layout_->titleDrop);
        }
        vsp.setFontBold(false);
        vsp.setFontSize(16);
        QString title;
        const QString head = station_ + layout_->titleJoin + slipNo_;
        // The pass station shows just the order key, larger and bold, without station name or slip
        // number. It is tested first, so it also wins over a split slip.
        if (station_ == u"菜口" && layout_->passTitle) {
            title = u' ' + row_.OrderPID;
            vsp.setFontBold(true);
            vsp.setFontSize(18);
        } else if (splitCount_ > 0) {
            // The portion count follows the slip number: with slip 0012 and a split count of 3 the
            // title reads 0012-3, then two blanks and the table text. The form's caption is left
            // out here.
            title = head + u'-' + slipText::number(splitCount_) + QStringLiteral("  ") + tableText_;
        } else {
            title = head + u' ' + form_.TableCaption + u' ' + tableText_;
        }
        vsp.Text(title);
        vsp.setFontBold(false);
        vsp.setTextAlign(platform::PrintDocument::taLeftBaseline);
        vsp.setCurrentX(0);
        // The title text carries no line break, so the position is moved to the left edge and down
        // by hand before the time line.
        vsp.setCurrentY(vsp.CurrentY() + 420);
    });
}

// A return or rush line prints in the second ink: on a blank line of its own
// for the layouts that switch back at the end, otherwise by the device font
// alone, which the lines down to the footer then print in.
void PerDishSlip::printRedSwitch()
{
    platform::PrintDocument& vsp = *form_.vsp;
    if (layout_->redSwitch == PerDishLayout::RedSwitch::BlankLine) {
        slipSteps::redForReturn(form_, row_.Qty, redOn_, layout_->procName);
        return;
    }
    // This path changes colour and font without setting redOn_, so the later code that looks at
    // the flag does not count this ink as switched on.
    step([&] {
        if (row_.Qty > 0)
            return;
        if (layout_->redSwitch == PerDishLayout::RedSwitch::InkOnly && form_.settings.chkPrintKPItemRED != u"Y") {
            vsp.setTextColor(255);
            vsp.setFontName(QStringLiteral("8 cpi (RED)"));
        }
    });
}

void PerDishSlip::switchToRed(bool blankParagraph)
{
    slipSteps::switchToRed(form_, blankParagraph);
    // The flag is set after the switch returns, so a switch that throws leaves it false and a
    // later step may try again.
    redOn_ = true;
}

// The table name alone, always in red; a slip with something to cook turns
// black again under it, a return or rush stays red to the footer.
void PerDishSlip::printTableTitle()
{
    platform::PrintDocument& vsp = *form_.vsp;
    step([&] {
        // The opening may have switched to red already, in which case a second switch is skipped.
        // After a new switch Arial is set, because the switch leaves the red device font selected.
        if (!redOn_) {
            switchToRed(false);
            vsp.setFontName(QStringLiteral("Arial"));
        }
    });
    step([&] {
        vsp.setFontSize(20);
        vsp.setFontBold(true);
        vsp.Paragraph(row_.TblName);
    });
    step([&] {
        if (row_.Qty > 0) {
            form_.resetInk();
            redOn_ = false;
        }
    });
    step([&] {
        vsp.setFontBold(false);
        vsp.setTextAlign(platform::PrintDocument::taLeftBaseline);
        vsp.setCurrentX(0);
        vsp.setCurrentY(vsp.CurrentY() + 420);
    });
}

// One of five forms is printed, tested from the most specific store form down to the plain line
// with user and print time. The table line below is separate and can follow whichever was chosen.
void PerDishSlip::printTimeLine()
{
    platform::PrintDocument& vsp = *form_.vsp;
    const QString custApp = fdQM3::gCustApp;
    step([&] {
        if (custApp == u"MBOLA" && layout_->hasMbolaTimeLine) {
            vsp.setFontSize(12);
            vsp.Paragraph(QStringLiteral("點餐時間: ") + row_.OrderTime);
            if (row_.RefKPType != u"K3") {
                const QTime ordered = QTime::fromString(row_.OrderTime, QStringLiteral("HH:mm:ss"));
                // The serving time is 15 minutes after the order: 12:50:10 gives 13:05:10, and
                // 23:50:00 wraps past midnight to 00:05:00. A time not in the full HH:mm:ss form
                // counts from midnight and gives 00:15:00.
                const QTime served = ordered.isValid() ? ordered.addSecs(15 * 60) : QTime(0, 15);
                vsp.Paragraph(QStringLiteral("出餐時間: ") + served.toString(QStringLiteral("HH:mm:ss")));
            }
        } else if (custApp == u"HARVO" && layout_->hasHarvoForms) {
            vsp.setFontSize(16);
            vsp.Text(QStringLiteral("點單: ") + row_.OrderTime + kCrLf);
            vsp.Text(QStringLiteral("客數: ") + custTotal_ + kCrLf);
        } else {
            // The paper width is settled here and read again by the item and modifier tables, so
            // this line must run before them. The two store forms above leave it false and use the
            // wide tables.
            is58mm_ = layout_->has58mm && paper58mm_ == u"Y";
            if (is58mm_) {
                vsp.setFontSize(14);
                vsp.Text(QStringLiteral("點單: ") + row_.OrderTime + kCrLf);
                vsp.Text(QStringLiteral("客數: ") + custTotal_ + kCrLf);
            } else if (layout_->hasOrderTimeLine && form_.settings.chkKPortItemTime == u"Y") {
                vsp.setFontSize(14);
                // The first five characters drop the seconds, so 12:34:56 prints as 12:34. The
                // guest count joins the line only when it is above 0.
                QString line = QStringLiteral("點單: ") + row_.OrderTime.left(5);
                if (vb::Val(custTotal_) > 0)
                    line += QStringLiteral("           客數: ") + custTotal_;
                vsp.Text(line + kCrLf);
            } else {
                vsp.setFontSize(layout_->timeFontSize);
                // The time here is the moment of printing, not the order time. In this format mm
                // after hh stands for minutes.
                vsp.Text(basBase::PadRightB(QStringLiteral(" 點單: ") + row_.OrderUserID, 20) +
                         layout_->printedLabel + vb::Format(platform::Clock::now(), QStringLiteral("hh:mm:ss")) +
                         kCrLf);
            }
        }
    });
    if (layout_->tableLine) {
        step([&] {
            QString line = QStringLiteral("   桌: ") + row_.TblName;
            if (vb::Val(custTotal_) > 0)
                line += QStringLiteral("    客數: ") + custTotal_;
            vsp.Text(line + kCrLf);
        });
    }
}

// The sign of the quantity picks the form: below 0 is a return, exactly 0 a rush, above 0 a dish
// to cook. Each row's text must have as many cells, parted by |, as the table format passed with
// it.
bool PerDishSlip::printItemLine()
{
    platform::PrintDocument& vsp = *form_.vsp;
    const TMSlipSettings& settings = form_.settings;
    bool rush = false;
    const QString tail = row_.Remark.isEmpty()       ? QString()
                         : layout_->bracketRemark ? QStringLiteral(" <") + row_.Remark + u'>'
                                                  : row_.Remark;
    step([&] {
        // The return and rush cells always carry the remark; a dish to cook
        // carries it in its row only where the layout prints it nowhere else.
        const QString orderTail = layout_->remarkInItemRow ? tail : QString();
        const bool capTail = settings.KPPriceCapTail == u"Y";
        // The 58 mm format comes before the caption setting and the layout's own format, because
        // those belong to wider paper.
        const QString itemFormat = is58mm_   ? QStringLiteral("<2000|^700;")
                                   : capTail ? layout_->capTailItemFormat
                                             : layout_->itemFormat;
        const QString quantityFirst = is58mm_ ? QStringLiteral("<700|^2000;") : QStringLiteral("^900|<2750;");
        QString cap;
        // dishText must run before the table is added: besides giving the name it sets the table's
        // font and spacing, and it fills cap when the caption belongs in the quantity cell.
        const QString name = slipSteps::dishText(form_, row_, menuRemark_, cap);
        const double q = row_.Qty;
        const bool alertQty = layout_->quantityFirst && settings.KPAlertQty == u"Y";
        // A split slip stands for one portion, so a row with quantity 4 shows 1 on it.
        const QString quantity = splitCount_ > 0 ? QStringLiteral("1") : slipText::number(q);
        if (q < 0) {
            // With name 魚, bracketed remark 少鹽 and quantity -2 the cell reads [退]魚  <少鹽> -2. The
            // number keeps its minus sign, and splitting does not change it.
            const QString cell = QStringLiteral("[退]") + name + u' ' + tail + u' ' + slipText::number(q) +
                                 (layout_->returnRowCap ? cap : QString());
            if (fdQM3::gCustApp == u"HARVO" && layout_->hasHarvoForms)
                vsp.AddTable(QStringLiteral("<3600;"), QString(), cell + u';');
            else
                vsp.AddTable(itemFormat, QString(), cell + QStringLiteral("|[退];"));
        } else if (q == 0) {
            // The flag is set before the table is added, so a rush line whose printing fails still
            // ends the item part.
            rush = true;
            vsp.AddTable(itemFormat, QString(), QStringLiteral("[快]") + name + tail + QStringLiteral("|快上;"));
        } else if (alertQty) {
            // Format and text are swapped together: the narrow quantity column leads in both, and
            // the dish follows in the wide one.
            vsp.AddTable(quantityFirst, QString(), quantity + cap + u'|' + name + orderTail + u';');
        } else {
            vsp.AddTable(itemFormat, QString(), name + orderTail + u'|' + quantity + cap + u';');
        }
    });
    // A return or rush line already has the remark in its cell, so only a dish to cook can get
    // this extra row.
    if (row_.Qty > 0 && !tail.isEmpty()) {
        if (layout_->remarkRow == PerDishLayout::RemarkRow::RedUnderItem) {
            step([&] {
                // The red stays on after this row and redOn_ records it, so a red modifier line
                // below goes on in the same font. If red was already on, the size is left alone
                // too.
                if (!redOn_) {
                    switchToRed(true);
                    vsp.setFontSize(settings.KPItemFontSize);
                }
                // The empty first cell indents the remark under the dish name.
                vsp.AddTable(QStringLiteral("^300|<3300;"), QString(), u'|' + row_.Remark + u';');
            });
        } else if (layout_->remarkRow == PerDishLayout::RemarkRow::RedTail) {
            step([&] {
                vsp.setTextColor(255);
                vsp.AddTable(QStringLiteral("3650;"), QString(), tail + u';');
            });
        }
    }
    return !rush;
}

// The cursor must stand on the dish's row when this starts. Each turn of the loop moves it one
// modifier on, and the rows read are gathered into one list that is printed after the last.
void PerDishSlip::walkModifiers()
{
    if (slipText::isModifierType(row_.ItemType))
        return;  // a modifier printed on its own slip consumes nothing
    const TMSlipSettings& settings = form_.settings;
    QString list;
    // Starting from the dish's own row number means that returnCursor has nothing to do when no
    // modifier follows.
    qint64 lastRowRead = row_.RNo;
    for (;;) {
        if (!slipSteps::nextModifierRow(rows_, layout_->procName))
            break;
        // A modifier that cannot be read is logged and passed over. The loop still ends, because
        // moving the cursor is nextModifierRow's part and lies outside this step.
        step([&] {
            const qint64 rowNumber = static_cast<qint64>(vb::Val(basADODB::FieldText(rows_, QStringLiteral("RNo"))));
            const double quantity = vb::Val(basADODB::FieldText(rows_, QStringLiteral("Qty")));
            QString name = basADODB::FieldText(rows_, QStringLiteral("ItemName"));
            if (fdQM3::gKPPrintItemCode == u"Y" && layout_->modifierItemCodes) {
                // The lookup uses the dish's category with the modifier's name, then any category
                // with a code. Without a code the name stands.
                const QString code = slipText::itemCode(row_.TypeNo, name);
                if (!code.isEmpty())
                    name = code;
            }
            // The last argument compares with the dish's quantity: under a layout that leaves
            // equal quantities unmarked, a modifier of 2 under a dish of 2 gets no mark, while a
            // modifier of 3 shows *3.
            slipSteps::addModifier(list, settings.KPSlipA1Line == u"Y", layout_->lineModifierPrefix, name, quantity,
                                   basADODB::FieldText(rows_, QStringLiteral("Remark")),
                                   layout_->sameQuantityUnmarked && quantity == row_.Qty);
            // The row is noted only after it joined the list, so a modifier that failed on the way
            // is not stamped as printed.
            consumedModifiers_.append(rowNumber);
            lastRowRead = rowNumber;
        });
    }
    // The record set is the caller's, so its position after the slip matters: back on the dish's
    // row for layouts that ask for it, otherwise on the last modifier read.
    if (layout_->cursorReturn)
        returnCursor(lastRowRead);
    printModifierLine(list);
}

void PerDishSlip::printModifierLine(const QString& list)
{
    platform::PrintDocument& vsp = *form_.vsp;
    const TMSlipSettings& settings = form_.settings;
    if (!list.isEmpty()) {
        step([&] {
            if (layout_->redModifierLine) {
                // Already red after a return or a remark row: the line keeps that font.
                if (!redOn_) {
                    switchToRed(true);
                    vsp.setFontSize(settings.KPItemFontSize);
                }
            } else {
                vsp.setFontBold(true);
                vsp.setFontSize(settings.KPItemFontSize);
            }
            const QString format = is58mm_ ? QStringLiteral("150|2550;") : layout_->modifierFormat;
            // The leading bar gives an empty first cell, which sets the list in from the left
            // edge.
            vsp.AddTable(format, QString(), (layout_->modifierSpacerCell ? QStringLiteral("|") : QString()) + list + u';');
        });
    }
    // This runs for an empty list too, since a remark row above may have left the colour red.
    if (layout_->blackAfterModifiers)
        step([&] { vsp.setTextColor(0); });
}

// Back over the modifiers just read, to the printed row. Rows that are not in
// ascending row order cannot carry the walk past the start of the set.
void PerDishSlip::returnCursor(qint64 lastRowRead)
{
    // With the dish in row 10 and modifiers in 11 and 12, the walk steps from 12 to 11 to 10 and
    // stops, as 10 is no longer greater.
    while (lastRowRead > row_.RNo) {
        bool stop = true;  // a failed move ends the walk back too
        step([&] {
            rows_.movePrevious();
            stop = false;
            // Stepping before the first row leaves no current record, so the cursor is put on the
            // first row and the walk ends there.
            if (rows_.bof()) {
                rows_.moveFirst();
                stop = true;
            } else if (!rows_.eof()) {
                lastRowRead = static_cast<qint64>(vb::Val(basADODB::FieldText(rows_, QStringLiteral("RNo"))));
            }
        });
        if (stop)
            break;
    }
}

void PerDishSlip::printFooter()
{
    platform::PrintDocument& vsp = *form_.vsp;
    const TMSlipSettings& settings = form_.settings;
    const QString& procName = layout_->procName;
    slipSteps::footerStart(form_, layout_->minimumLength, procName);
    if (layout_->footerLine) {
        // The setting that puts the order time in the time line also picks the user here;
        // otherwise the guest count is shown. The closing bracket is added in the call below.
        const QString who = settings.chkKPortItemTime == u"Y" ? QStringLiteral("[人員: ") + row_.OrderUserID
                                                              : QStringLiteral("[客數: ") + custTotal_;
        slipSteps::footerLine(form_, who + u']', procName);
    }
    // The call prints as well as answers, and it is made only when the layout has a table footer.
    // Its answer keeps the two blank paragraphs from being added on top of a printed table name.
    const bool tablePrinted = layout_->tableFooter && slipSteps::tableFooter(form_, row_.TblName, procName);
    if (!tablePrinted && layout_->blankLinesWithoutTableFooter) {
        step([&] {
            vsp.Paragraph(QString());
            vsp.Paragraph(QString());
        });
    }
    // The closing block is optional; a layout without one ends with the parts above.
    if (layout_->closingBlock)
        step([&] { layout_->closingBlock(form_, row_); });
}

bool printPerDishSlipJob(frmTMSlip& form, const QString& operation, const PerDishLayout& layout,
                         platform::AdoRecordset& rows, const QString& slipNo, const QVariant& splitCount,
                         const QVariant& custTotal, const QString& stationName, const QString& paper58mm)
{
    // The slip is built inside the job, so each one starts with fresh red, width and modifier
    // state. The work captures this function's arguments by reference, so it has to run before the
    // call returns.
    return form.runGuardedJob(operation, slipNo, [&] {
        return PerDishSlip(form, rows, slipNo, splitCount, custTotal, stationName, paper58mm, layout).print();
    });
}

// The form's per-dish slips live here with the slip, so the form needs
// nothing of them: each is a job of its own under the form's job guard.
bool frmTMSlip::PrintKPortShortSize(platform::AdoRecordset& pRST, const QString& pvPrintSNo,
                                    const QVariant& pvSplitCount, const QVariant& pvCustTotal,
                                    const QString& pvKPName, const QString& pv58mm)
{
    // The store's layout takes the row; only the standard one has a 58 mm form.
    return printPerDishSlipJob(*this, QStringLiteral("PrintKPortShortSize"), choosePerDishLayout(fdQM3::gCustApp, settings),
                               pRST, pvPrintSNo, pvSplitCount, pvCustTotal, pvKPName, pv58mm);
}

// The store layouts by name; the layout choice reaches them through
// PrintKPortShortSize, which passes no paper width: none has a 58 mm form.
bool frmTMSlip::PrintKPortItem_2018(platform::AdoRecordset& pRST, const QString& pvPrintSNo,
                                    const QVariant& pvSplitCount, const QVariant& pvCustTotal, const QString& pvKPName)
{
    // The layout is fixed here whatever the store setting says, though print() can still hand a
    // VESNO row over to the VESNO layout if this layout allows it. The operation name is the one
    // passed to the job guard.
    return printPerDishSlipJob(*this, QStringLiteral("PrintKPortItem_2018"), perDishLayout2018(), pRST, pvPrintSNo,
                               pvSplitCount, pvCustTotal, pvKPName);
}

bool frmTMSlip::PrintKPortItem_V1IZ(platform::AdoRecordset& pRST, const QString& pvPrintSNo,
                                    const QVariant& pvSplitCount, const QVariant& pvCustTotal, const QString& pvKPName)
{
    return printPerDishSlipJob(*this, QStringLiteral("PrintKPortItem_V1IZ"), perDishLayoutV1IZ(), pRST, pvPrintSNo,
                               pvSplitCount, pvCustTotal, pvKPName);
}

bool frmTMSlip::PrintKPortItem_DRALT(platform::AdoRecordset& pRST, const QString& pvPrintSNo,
                                     const QVariant& pvSplitCount, const QVariant& pvCustTotal, const QString& pvKPName)
{
    return printPerDishSlipJob(*this, QStringLiteral("PrintKPortItem_DRALT"), perDishLayoutDRALT(), pRST, pvPrintSNo,
                               pvSplitCount, pvCustTotal, pvKPName);
}

bool frmTMSlip::PrintKPortItem_JX(platform::AdoRecordset& pRST, const QString& pvPrintSNo,
                                  const QVariant& pvSplitCount, const QVariant& pvCustTotal, const QString& pvKPName)
{
    return printPerDishSlipJob(*this, QStringLiteral("PrintKPortItem_JX"), perDishLayoutJX(), pRST, pvPrintSNo,
                               pvSplitCount, pvCustTotal, pvKPName);
}

bool frmTMSlip::PrintKPortVESNOSlip(platform::AdoRecordset& pRST, const QString& pvPrintSNo,
                                    const QVariant& pvSplitCount, const QVariant& pvCustTotal, const QString& pvKPName)
{
    // This prints in the VESNO layout directly, without the test on store and row that print()
    // makes before it swaps to the same layout.
    return printPerDishSlipJob(*this, QStringLiteral("PrintKPortVESNOSlip"), vesnoSlipLayout(), pRST, pvPrintSNo,
                               pvSplitCount, pvCustTotal, pvKPName);
}
