// The numbered dish slip, step by step. Each step that fails is logged under
// the slip's own name and the slip goes on with the next, so its document is
// always ended.
#include "NumberedDishSlip.h"

#include "PerDishSlip.h"
#include "frmTMSlip.h"

#include <AdoRecordset.h>
#include <Clock.h>
#include <PrintDocument.h>
#include <VbRuntime.h>
#include <basADODB.h>
#include <basBase.h>
#include <fdQM3_kitchen.h>

namespace {

// Prints one dish as a document of its own on the form's printer control. The two frmTMSlip entry
// points differ in the Kind they pass; both go through printNumberedJob, which builds a
// NumberedDishSlip inside a guarded job and calls print. That reads the row into row_ once, opens
// the document, and writes heading, dish, set parts and footer in that order. Because row_ is a
// copy, the footer still describes the dish after printSetParts has moved the cursor.
const QString kCrLf = QStringLiteral("\r\n");

// Matters for the Numbered kind; a Sorted slip heads with the table name whatever this setting
// says.
bool showsTableName()
{
    return fdQM3::gHideTimeMark == u"Y" || fdQM3::gHideTimeMark == u"P";
}

}  // namespace

NumberedDishSlip::NumberedDishSlip(frmTMSlip& form, platform::AdoRecordset& rows, const QString& slipNo,
                                   const QVariant& itemSeq, const QVariant& itemCount, const QVariant& servID,
                                   Kind kind)
    : form_(form), rows_(rows), slipNo_(slipNo), itemSeq_(vb::CStr(itemSeq)), itemCount_(vb::CStr(itemCount)),
      servID_(vb::CStr(servID)), kind_(kind),
      procName_(kind == Kind::Sorted ? QStringLiteral("PrintSortItem") : QStringLiteral("PrintKPortItem"))
{
}

// Swallows every exception, so whatever the work did before failing stays in effect. Actions that
// must not depend on each other belong in separate steps.
template <typename Work>
void NumberedDishSlip::step(const Work& work)
{
    try {
        work();
    } catch (...) {
        basBase::LogError(procName_);
    }
}

bool NumberedDishSlip::print()
{
    platform::PrintDocument& vsp = *form_.vsp;
    // Read outside any step and before the document starts, so an exception here leaves print with
    // no document opened.
    row_ = readSlipRow(rows_, procName_);
    dropRepeatedPriceCap(row_);
    step([&] {
        form_.startDocument(QStringLiteral(".出菜條號: ") + slipNo_);
        vsp.setSpaceAfter(50);
        vsp.setLineSpacing(110);
    });
    // The step above hides a failed start, so the document state is what tells whether to go on.
    if (!vsp.IsDocOpen())
        return false;  // the printer could not even start the document
    printHeading();
    printDish();
    // A Sorted slip skips this and leaves the cursor on its dish.
    if (kind_ == Kind::Numbered)
        printSetParts();
    printFooter();
    const bool accepted = form_.finishDocument(redOn_, procName_);
    return accepted;
}

void NumberedDishSlip::printHeading()
{
    platform::PrintDocument& vsp = *form_.vsp;
    step([&] {
        vsp.setTextAlign(platform::PrintDocument::taLeftTop);
        vsp.setFontBold(true);
        vsp.setFontSize(16);
        vsp.setCurrentX(300);
        // The condition groups as (Sorted or showsTableName), then picks the table name, else
        // OrderPID.
        const QString table = kind_ == Kind::Sorted || showsTableName() ? row_.TblName : row_.OrderPID;
        vsp.Text(slipNo_ + QStringLiteral("  桌號: ") + table + kCrLf);
    });
    step([&] {
        vsp.setFontBold(false);
        vsp.setFontSize(10);
        vsp.setTextAlign(platform::PrintDocument::taLeftBaseline);
        // The first five characters keep hours and minutes: 18:05:32 prints as 18:05.
        vsp.Text(QStringLiteral(" 點單時間:") + row_.OrderTime.left(5) + QStringLiteral("    印單時間:") +
                 vb::Format(platform::Clock::now(), QStringLiteral("hh:mm:ss")) + kCrLf);
        vsp.setCurrentY(vsp.CurrentY() + 50);
    });
    step([&] {
        // A return, a rush request or a dish of nothing: second ink from here.
        if (row_.Qty <= 0) {
            vsp.setTextColor(255);
            vsp.setFontName(QStringLiteral("8 cpi (RED)"));
            // Set once both ink calls have succeeded, and handed to finishDocument at the end.
            redOn_ = true;
        }
    });
    step([&] {
        vsp.Text(QStringLiteral(" 服務員: ") + servID_ + kCrLf);
        vsp.setCurrentY(vsp.CurrentY() + 50);
        vsp.setFontBold(true);
        vsp.setFontSize(14);
        vsp.Text(QStringLiteral("  第") + itemSeq_ + QStringLiteral("項") + kCrLf);
    });
}

// Builds one table row of two cells, dish and quantity, without drawing. Returns are tested first,
// then rush requests; a zero quantity that has an amount falls through to the ordinary form.
QString NumberedDishSlip::dishRowText() const
{
    const TMSlipSettings& settings = form_.settings;
    QString dish = row_.ItemName;
    if (!row_.PriceCap.isEmpty())
        dish += u'-' + row_.PriceCap;
    // A market-price dish shows its price even when the store does not print prices: Crab at 88
    // becomes "Crab-時價(88)".
    if (fdQM3::gKPPrintPrice == u"Y" || row_.PriceCap == u"時價")
        dish += u'(' + slipText::number(row_.Price) + u')';
    const QString remark = row_.Remark.isEmpty() ? QString() : QStringLiteral(" <") + row_.Remark + u'>';
    const double qty = row_.Qty;
    // Quantity -2 of Soup gives "[退]Soup 2份|[退];", with the sign dropped because the mark already
    // says it is a return.
    if (qty < 0)
        return QStringLiteral("[退]") + dish + u' ' + slipText::number(-qty) + QStringLiteral("份|[退];");
    if (qty == 0 && row_.Amt == 0)
        return QStringLiteral("[快]") + dish + remark + QStringLiteral("|快上;");
    // With the setting on, 3 of Soup gives "Soup(*)|3;", while a single portion gets no star.
    const QString alert = settings.KPAlertQty == u"Y" && qty > 1 ? QStringLiteral("(*)") : QString();
    return dish + remark + alert + u'|' + slipText::number(qty) + u';';
}

void NumberedDishSlip::printDish()
{
    platform::PrintDocument& vsp = *form_.vsp;
    step([&] {
        // Replaces the device font a red heading may have left; the text colour is not touched, so
        // such a dish stays red.
        vsp.setFontName(QStringLiteral("Arial"));
        vsp.setFontBold(true);
        vsp.setFontSize(kind_ == Kind::Sorted ? 18 : form_.settings.KPItemFontSize);
        vsp.setTextAlign(platform::PrintDocument::taLeftBaseline);
        vsp.setTableBorder(3);
        vsp.setSpaceAfter(50);
        vsp.setLineSpacing(110);
    });
    // The text is built inside the step, so a failure there is logged too and the footer still
    // prints.
    step([&] { vsp.AddTable(QStringLiteral("<2800|^850;"), QString(), dishRowText()); });
}

// The parts of a set head follow it; the cursor ends on the last part, or
// past the end when the parts run to the end of the batch.
void NumberedDishSlip::printSetParts()
{
    if (row_.ItemType != u"S1" && row_.ItemType != u"SN")
        return;
    platform::PrintDocument& vsp = *form_.vsp;
    for (;;) {
        // Starts as true so that an exception while moving or reading the type ends the loop
        // instead of repeating it forever.
        bool stop = true;
        step([&] {
            rows_.moveNext();
            if (rows_.eof())
                return;
            if (!slipText::isModifierType(basADODB::FieldText(rows_, QStringLiteral("ItemType")))) {
                // Steps back off the row that is no part, leaving the cursor on the last part, or
                // on the head when it has none.
                rows_.movePrevious();
                return;
            }
            // Cleared before printing, so a part that fails to print does not cut off those after
            // it.
            stop = false;
            vsp.Text(QStringLiteral("    -(") + basADODB::FieldText(rows_, QStringLiteral("ItemName")) + u')' + kCrLf);
        });
        if (stop)
            break;
    }
}

void NumberedDishSlip::printFooter()
{
    platform::PrintDocument& vsp = *form_.vsp;
    const TMSlipSettings& settings = form_.settings;
    step([&] {
        vsp.setCurrentY(vsp.CurrentY() + 50);
        vsp.setFontSize(12);
        // The footer never starts higher than the store's shortest slip.
        if (vsp.CurrentY() <= settings.KPSlipMinLen)
            vsp.setCurrentY(settings.KPSlipMinLen);
        // With a minimum of 3000, a slip that has reached 2200 writes this line at 3000, and one
        // at 3500 writes it where it is.
        vsp.Text(QStringLiteral("  <") + fdQM3::gOPDATE + QStringLiteral("> 共") + itemCount_ + QStringLiteral("項"));
    });
    step([&] {
        if (settings.KPAddTblName == u"Y") {
            vsp.setFontSize(14);
            vsp.setFontBold(true);
            vsp.Paragraph(QString());
            // Prints the other identifier from the one a Sorted heading carries; a Numbered slip
            // gets its table name here even if the heading showed OrderPID.
            vsp.Paragraph(kind_ == Kind::Sorted ? row_.OrderPID : row_.TblName);
        }
    });
}

namespace {

// One slip as one job of the form; refused while another job runs.
bool printNumberedJob(frmTMSlip& form, platform::AdoRecordset& rows, const QString& slipNo, const QVariant& itemSeq,
                      const QVariant& itemCount, const QVariant& servID, NumberedDishSlip::Kind kind)
{
    // Needed before the slip object exists, so the names are chosen here again and must match
    // those in the constructor.
    const QString procName =
        kind == NumberedDishSlip::Kind::Sorted ? QStringLiteral("PrintSortItem") : QStringLiteral("PrintKPortItem");
    // The lambda captures by reference and therefore has to run before this function returns.
    // Building the slip inside it means a refused job constructs nothing.
    return form.runGuardedJob(procName, slipNo, [&] {
        return NumberedDishSlip(form, rows, slipNo, itemSeq, itemCount, servID, kind).print();
    });
}

}  // namespace

bool frmTMSlip::PrintKPortItem(platform::AdoRecordset& pRST, const QString& pvPrintSNo, const QVariant& pvItemSeq,
                               const QVariant& pvItemCount, const QVariant& pvServID)
{
    return printNumberedJob(*this, pRST, pvPrintSNo, pvItemSeq, pvItemCount, pvServID,
                            NumberedDishSlip::Kind::Numbered);
}

// Differs from PrintKPortItem in the fixed 18-point dish, the skipped set parts, and the
// identifiers shown in heading and footer.
bool frmTMSlip::PrintSortItem(platform::AdoRecordset& pRST, const QString& pvPrintSNo, const QVariant& pvItemSeq,
                              const QVariant& pvItemCount, const QVariant& pvServID)
{
    return printNumberedJob(*this, pRST, pvPrintSNo, pvItemSeq, pvItemCount, pvServID,
                            NumberedDishSlip::Kind::Sorted);
}
