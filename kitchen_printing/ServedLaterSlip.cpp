// The served-later dish slip, step by step. A failing step is logged under
// "PrintItem_Wait20m" and the slip goes on, so its document is always ended.
#include "ServedLaterSlip.h"

#include "frmTMSlip.h"

#include <AdoRecordset.h>
#include <Clock.h>
#include <PrintDocument.h>
#include <VbRuntime.h>
#include <basADODB.h>
#include <basBase.h>
#include <fdQM3_kitchen.h>

namespace {

// Prints one served-later dish on its own slip: PrintItem_Wait20m checks the printer, points the
// form's shared vsp at it and runs a ServedLaterSlip inside runGuardedJob. The slip copies the row
// under the cursor into row_ before anything else, because the modifier walk later moves that same
// cursor. Head, dish, modifiers and footer are then written to vsp in paper order. redOn_ carries
// the ink state from the head to finishDocument, and consumedModifiers_ carries the listed row
// numbers to the stamping at the end.
const QString kProcName = QStringLiteral("PrintItem_Wait20m");
const QString kCrLf = QStringLiteral("\r\n");

}  // namespace

bool frmTMSlip::PrintItem_Wait20m(const QVariant& pvPrinter, platform::AdoRecordset& pRST, const QVariant& pvKPName,
                                  const QVariant& pvMarkOK)
{
    const QString printer = vb::CStr(pvPrinter);
    if (!IsPrinterInstalled(printer)) {
        basBase::WriteLog(QStringLiteral("PrintItem_Wait20m=>出單機未安裝: ") + printer);
        return false;
    }
    // Each printing step catches its own errors, so the inner catch is for what lies outside the
    // steps, such as setDevice or finishDocument. It turns that into false, the same answer as a
    // refused slip.
    return runGuardedJob(kProcName, printer, [&] {
        try {
            // The device has to be set before print() runs, since the document name is built from
            // vsp.Device().
            vsp->setDevice(printer);
            return ServedLaterSlip(*this, pRST, vb::CStr(pvKPName), vb::CStr(pvMarkOK)).print();
        } catch (...) {
            basBase::LogError(kProcName);
            return false;
        }
    });
}

ServedLaterSlip::ServedLaterSlip(frmTMSlip& form, platform::AdoRecordset& rows, const QString& stationName,
                                 const QString& markOK)
    : form_(form), rows_(rows), station_(stationName), markOK_(markOK)
{
}

// Runs one piece of the slip under its own guard. What a piece did before it threw stays done, the
// remainder of that piece is skipped and the next piece still runs, so statements that depend on
// each other belong in one step.
template <typename Work>
void ServedLaterSlip::step(const Work& work)
{
    try {
        work();
    } catch (...) {
        basBase::LogError(kProcName);
    }
}

// Returning false at either exit leaves every listed modifier unstamped. The dish's own RNo is not
// put in the stamped list, so this method does not mark the dish row.
bool ServedLaterSlip::print()
{
    platform::PrintDocument& vsp = *form_.vsp;
    // Comes first because the document name needs row_.OrderPID and the menu lookup needs
    // ItemType, TypeNo and ItemName.
    readRow();
    readMenuRemark();
    step([&] {
        slipSteps::startDishSlip(form_, QStringLiteral("[出單機_") + vsp.Device() + QStringLiteral("][桌次_") +
                                            row_.OrderPID + QStringLiteral("] 後上菜條 "));
    });
    if (!vsp.IsDocOpen())
        return false;  // the printer could not even start the document
    printHead();
    printDish();
    printModifiers();
    printFooter();
    const bool accepted = form_.finishDocument(redOn_, kProcName);
    if (accepted)
        form_.stampRows(consumedModifiers_, markOK_, kProcName);
    return accepted;
}

void ServedLaterSlip::readRow()
{
    row_ = readSlipRow(rows_, kProcName);
    dropRepeatedPriceCap(row_);
}

void ServedLaterSlip::readMenuRemark()
{
    if (form_.settings.KPPrintMenuRemark != u"Y")
        return;
    step([&] {
        // Rows of these three types are looked up by name alone, taking the first match in TypeNo
        // order; other rows must match both TypeNo and name. No match leaves menuRemark_ empty,
        // and dishText then adds nothing to the name.
        const bool setPart = row_.ItemType == u"S2" || row_.ItemType == u"SX" || row_.ItemType == u"S3";
        platform::AdoRecordset found =
            setPart ? basADODB::gCnn.execute(QStringLiteral("Select * FROM MENUITEM WHERE ItemName = ? Order By TypeNo"),
                                             {row_.ItemName})
                    : basADODB::gCnn.execute(QStringLiteral("Select * FROM MENUITEM WHERE TypeNo = ? AND ItemName = ?"),
                                             {row_.TypeNo, row_.ItemName});
        if (!found.eof())
            menuRemark_ = basADODB::FieldText(found, QStringLiteral("Remark"));
    });
}

void ServedLaterSlip::printHead()
{
    platform::PrintDocument& vsp = *form_.vsp;
    const TMSlipSettings& settings = form_.settings;
    // May already turn red on for the whole slip and set redOn_, in which case redForReturn below
    // does nothing.
    slipSteps::openHead(form_, platform::PrintDocument::taLeftTop, 16, redOn_, kProcName);
    step([&] {
        vsp.Text(station_ + QStringLiteral("  ") + form_.TableCaption + u' ' + slipSteps::tableText(form_, row_));
        vsp.setFontBold(false);
        vsp.setTextAlign(platform::PrintDocument::taLeftBaseline);
        vsp.setCurrentX(0);
        vsp.setCurrentY(vsp.CurrentY() + 420);
    });
    // Called after the title, so on a return the title keeps the ink openHead chose and only what
    // follows turns red.
    slipSteps::redForReturn(form_, row_.Qty, redOn_, kProcName);
    step([&] {
        if (settings.chkKPortItemTime == u"Y") {
            vsp.setFontSize(14);
            // Keeps the first five characters of the order time: "12:34:56" prints as "12:34".
            vsp.Text(QStringLiteral("點單: ") + row_.OrderTime.left(5) + kCrLf);
        } else {
            vsp.setFontSize(9);
            vsp.Text(basBase::PadRightB(QStringLiteral(" 點單: ") + row_.OrderUserID, 20) + QStringLiteral("印單時間:") +
                     vb::Format(platform::Clock::now(), QStringLiteral("hh:mm:ss")) + kCrLf);
        }
    });
    step([&] {
        if (settings.chkPrintKPremark == u"Y" && !form_.OrderRemark.isEmpty()) {
            vsp.setFontSize(10);
            vsp.setCurrentY(vsp.CurrentY() + 30);
            vsp.Paragraph(QStringLiteral("   [") + form_.OrderRemark + u']');
        }
    });
    step([&] { vsp.setCurrentY(vsp.CurrentY() + 20); });
}

void ServedLaterSlip::printDish()
{
    platform::PrintDocument& vsp = *form_.vsp;
    const TMSlipSettings& settings = form_.settings;
    step([&] {
        QString remark = row_.Remark;
        remark.replace(QStringLiteral("餐後上"), QStringLiteral("請出餐"));
        // A remark of "餐後上" ends up as " <請出餐>"; an empty remark gives no brackets at all.
        const QString remarkText = remark.isEmpty() ? QString() : QStringLiteral(" <") + remark + u'>';
        QString cap;
        // Must run before AddTable: besides returning the name it sets the font, border and
        // spacing the table is drawn with, and it fills cap when the category belongs beside the
        // quantity.
        const QString name = slipSteps::dishText(form_, row_, menuRemark_, cap);
        const QString quantity = slipText::number(row_.Qty) + cap;
        // In both the format and the data "|" parts the cells and ";" ends the row, so the two
        // strings of a call must keep the same column order. With quantity 2, cap "小" and
        // KPAlertQty on, the row starts "2小|".
        if (settings.KPAlertQty == u"Y")
            vsp.AddTable(QStringLiteral("^900|<2750;"), QString(), quantity + u'|' + name + remarkText + u';');
        else
            vsp.AddTable(QStringLiteral("<2750|^900;"), QString(), name + u' ' + remarkText + u'|' + quantity + u';');
    });
}

void ServedLaterSlip::printModifiers()
{
    if (slipText::isModifierType(row_.ItemType))
        return;  // a modifier printed on its own slip lists nothing under it
    const TMSlipSettings& settings = form_.settings;
    QString list;
    // The walk ends with the cursor on the last row that belongs to this dish, not on the row
    // after it.
    for (;;) {
        if (!slipSteps::nextModifierRow(rows_, kProcName))
            break;
        // The guard is inside the loop, so a modifier that cannot be read is logged and the walk
        // goes on to the next. The row number is appended last, so a row that failed before
        // reaching the list is not stamped either.
        step([&] {
            const double quantity = vb::Val(basADODB::FieldText(rows_, QStringLiteral("Qty")));
            slipSteps::addModifier(list, settings.KPSlipA1Line == u"Y", QString(),
                                   basADODB::FieldText(rows_, QStringLiteral("ItemName")), quantity,
                                   basADODB::FieldText(rows_, QStringLiteral("Remark")));
            consumedModifiers_.append(static_cast<qint64>(vb::Val(basADODB::FieldText(rows_, QStringLiteral("RNo")))));
        });
    }
    if (list.isEmpty())
        return;
    // The empty first cell, 150 wide, only indents the list under the dish.
    step([&] { form_.vsp->AddTable(QStringLiteral("150|3500;"), QString(), u'|' + list + u';'); });
}

void ServedLaterSlip::printFooter()
{
    slipSteps::printFooter(form_, QStringLiteral("[人員: ") + row_.OrderUserID + u']', row_.TblName, kProcName);
}
