// The red dish slip, step by step. Each step that fails is logged under
// "PrintKPortRed" and the slip goes on with the next, so its document is
// always ended and the ink set back to black.
#include "RedDishSlip.h"

#include "PerDishSlip.h"
#include "SlipRow.h"
#include "frmTMSlip.h"

#include <AdoRecordset.h>
#include <Clock.h>
#include <PrintDocument.h>
#include <VbRuntime.h>
#include <basADODB.h>
#include <basBase.h>
#include <fdQM3_kitchen.h>

#include <cmath>

namespace {

// Prints one dish row of the kitchen batch as a red slip: heading, dish table, footer. The row is
// read once into row_ and printed from there, because listing modifiers moves the shared record
// cursor away from the dish. The heading builds title_, which the footer may print again, and the
// dish part fills listedModifiers_, which is used after the document ends. Heading, dish and
// footer therefore have to run in that order.
const QString kProcName = QStringLiteral("PrintKPortRed");
const QString kCrLf = QStringLiteral("\r\n");

}  // namespace

// Val turns a split count without a leading number into 0, and 0 means the slip stands for the
// whole dish.
RedDishSlip::RedDishSlip(frmTMSlip& form, platform::AdoRecordset& rows, const QString& slipNo,
                         const QVariant& splitCount, const QVariant& custTotal, const QString& departmentName)
    : form_(form), rows_(rows), slipNo_(slipNo), splitCount_(vb::Val(splitCount)), custTotal_(vb::CStr(custTotal)),
      department_(departmentName)
{
}

// An exception skips the rest of its own step only, so statements that depend on each other belong
// in the same lambda.
template <typename Work>
void RedDishSlip::step(const Work& work)
{
    try {
        work();
    } catch (...) {
        basBase::LogError(kProcName);
    }
}

// The result tells the slip pass whether it may store the number on the dish row; the modifier
// rows are stamped here.
bool RedDishSlip::print()
{
    platform::PrintDocument& vsp = *form_.vsp;
    row_ = readSlipRow(rows_, kProcName);
    dropRepeatedPriceCap(row_);
    // Replaces the name before anything is printed, so the dish line is built from the code; a row
    // without a code keeps its name.
    if (fdQM3::gKPPrintItemCode == u"Y") {
        step([&] {
            const QString code = slipText::itemCode(row_.TypeNo, row_.ItemName);
            if (!code.isEmpty())
                row_.ItemName = code;
        });
    }
    step([&] {
        slipSteps::startDishSlip(form_, slipSteps::dishSlipName(form_, department_, row_.OrderPID, slipNo_));
    });
    // A failed start was swallowed by the step above, so the document itself is asked.
    if (!vsp.IsDocOpen())
        return false;  // the printer could not even start the document
    printHeading();
    printDish();
    printFooter();
    const bool accepted = form_.finishDocument(true, kProcName);
    // Modifiers printed under the dish are marked only once the printer has accepted the slip; a
    // refused slip leaves them unmarked.
    if (accepted)
        form_.stampRows(listedModifiers_, slipNo_, kProcName);
    return accepted;
}

// The first matching setting wins: hidden time marks or no sequence number give the bare table
// name, even for take-out. With KPItemNoSeqIN, only tables whose name starts with "外帶" show the
// order key. Otherwise the order key is printed.
QString RedDishSlip::tableText() const
{
    const TMSlipSettings& settings = form_.settings;
    if (fdQM3::gHideTimeMark == u"Y" || fdQM3::gHideTimeMark == u"P" || settings.chkNoSeqNo == u"Y")
        return row_.TblName;
    if (settings.KPItemNoSeqIN == u"Y")
        return row_.TblName.left(2) == u"外帶" ? row_.OrderPID : row_.TblName;
    return row_.OrderPID;
}

void RedDishSlip::printHeading()
{
    platform::PrintDocument& vsp = *form_.vsp;
    step([&] {
        vsp.setTextAlign(platform::PrintDocument::taLeftTop);
        vsp.setFontBold(false);
        vsp.setTextColor(255);
        vsp.setFontName(QStringLiteral("8 cpi (RED)"));
        vsp.setFontSize(9);
        vsp.Paragraph(QStringLiteral("<RED>"));
        vsp.setFontSize(17);
        vsp.setCurrentX(0);
    });
    step([&] {
        const QString portion = splitCount_ > 0 ? u'-' + slipText::number(splitCount_) : QString();
        // Portion 2 of slip 0012 for order A5-3 reads "department-0012-2  A5-3"; an unsplit dish
        // has no "-2". The title is stored before it is printed, so the footer still has it if
        // Text fails.
        title_ = department_ + u'-' + slipNo_ + portion + QStringLiteral("  ") + tableText();
        vsp.Text(title_);
    });
    step([&] {
        vsp.setFontBold(false);
        vsp.setTextAlign(platform::PrintDocument::taLeftBaseline);
        vsp.setCurrentX(0);
        vsp.setCurrentY(vsp.CurrentY() + 420);
        vsp.setFontSize(9);
        vsp.Text(basBase::PadRightB(QStringLiteral(" 點單: ") + row_.OrderUserID, 20) + QStringLiteral("印單時間:") +
                 vb::Format(platform::Clock::now(), QStringLiteral("hh:mm:ss")) + kCrLf);
    });
    step([&] {
        if (form_.settings.chkPrintKPremark == u"Y" && !form_.OrderRemark.isEmpty()) {
            vsp.setFontSize(10);
            vsp.setCurrentY(vsp.CurrentY() + 30);
            vsp.Paragraph(QStringLiteral("   [") + form_.OrderRemark + u']');
        }
        vsp.setCurrentY(vsp.CurrentY() + 20);
    });
}

QString RedDishSlip::dishText() const
{
    return slipText::dishName(row_.ItemName, row_.PriceCap, row_.Price, row_.DelMark, row_.Amt);
}

void RedDishSlip::printDish()
{
    platform::PrintDocument& vsp = *form_.vsp;
    // Two columns: the dish text on the left, the quantity or a mark on the right.
    const QString format = QStringLiteral("<2800|^850;");
    step([&] {
        vsp.setFontBold(true);
        vsp.setFontSize(18);
        vsp.setTextAlign(platform::PrintDocument::taLeftBaseline);
        vsp.setTableBorder(3);
        vsp.setSpaceAfter(30);
        vsp.setLineSpacing(110);
    });
    const QString dish = dishText();
    const QString remark = row_.Remark.isEmpty() ? QString() : QStringLiteral(" <") + row_.Remark + u'>';
    const double qty = row_.Qty;
    QString modifiers;
    step([&] {
        // The sign of the quantity is tested before the split count, so returns and zero-quantity
        // rush rows keep their marks. A portion shows 1, not the row's quantity: a dish of 3 split
        // up gives three slips of 1. Only the last branch lists modifiers, so in the other cases
        // the cursor stays on the dish and no modifier is stamped.
        if (qty < 0) {
            vsp.AddTable(format, QString(),
                         QStringLiteral("[退]") + dish + u' ' + remark + u' ' + slipText::number(qty) +
                             QStringLiteral("|[退];"));
        } else if (qty == 0) {
            vsp.AddTable(format, QString(), QStringLiteral("[快]") + dish + remark + QStringLiteral("|快上;"));
        } else if (splitCount_ > 0) {
            vsp.AddTable(format, QString(), dish + remark + QStringLiteral("|1;"));
        } else {
            vsp.AddTable(format, QString(), dish + remark + u'|' + slipText::number(qty) + u';');
            modifiers = listModifiers();
        }
    });
    // The text starts with the column separator, leaving the narrow first column empty as an
    // indent.
    if (!modifiers.isEmpty())
        step([&] { vsp.AddTable(QStringLiteral("150|3500;"), QString(), u'|' + modifiers + u';'); });
}

// The modifier rows right behind the dish, as "/name*qty-remark" each; the
// cursor ends on the last one listed (on the last row when they run to the
// end of the batch). A dish row that is itself a modifier lists nothing.
QString RedDishSlip::listModifiers()
{
    if (slipText::isModifierType(row_.ItemType))
        return QString();
    QString list;
    for (;;) {
        // Stays true unless a modifier row is reached, so a failed move or type read ends the loop
        // instead of repeating it.
        bool stop = true;
        step([&] {
            rows_.moveNext();
            if (rows_.eof()) {
                // Steps back from the end so that the cursor rests on a real row; the pass's own
                // move then reaches the end.
                rows_.moveLast();
                return;
            }
            if (!slipText::isModifierType(basADODB::FieldText(rows_, QStringLiteral("ItemType")))) {
                // The row belongs to the next dish. Stepping back lets the pass's following move
                // land on it instead of skipping it.
                rows_.movePrevious();
                return;
            }
            stop = false;
            const double qty = vb::Val(basADODB::FieldText(rows_, QStringLiteral("Qty")));
            const QString remark = basADODB::FieldText(rows_, QStringLiteral("Remark"));
            // A quantity of 2 with a remark gives "/name*2-remark"; quantities from -1 to 1 are
            // left out.
            list += u'/' + basADODB::FieldText(rows_, QStringLiteral("ItemName")) +
                    (std::abs(qty) > 1 ? u'*' + slipText::number(qty) : QString()) +
                    (remark.isEmpty() ? QString() : u'-' + remark);
            listedModifiers_.append(static_cast<qint64>(vb::Val(basADODB::FieldText(rows_, QStringLiteral("RNo")))));
        });
        if (stop)
            break;
    }
    return list;
}

void RedDishSlip::printFooter()
{
    platform::PrintDocument& vsp = *form_.vsp;
    step([&] {
        vsp.setFontBold(false);
        vsp.setFontSize(10);
        vsp.setCurrentY(vsp.CurrentY() + 50);
        vsp.Paragraph(QStringLiteral("  <") + fdQM3::gOPDATE + QStringLiteral(">  [客數: ") + custTotal_ + u']');
    });
    step([&] {
        // Repeats the heading's title in large bold type at the foot of the slip.
        if (form_.settings.KPAddTblName == u"Y") {
            vsp.setFontSize(16);
            vsp.setFontBold(true);
            vsp.Paragraph(QString());
            vsp.setCurrentY(vsp.CurrentY() + 300);
            vsp.Paragraph(title_);
        }
    });
}

// Each call builds a new RedDishSlip, so the title and modifier list never carry over from one
// portion to the next. The cursor in pRST must be on the dish row when the call starts.
bool frmTMSlip::PrintKPortRed(platform::AdoRecordset& pRST, const QString& pvPrintSNo, const QVariant& pvSplitCount,
                              const QVariant& pvCustTotal, const QString& pvKPName)
{
    return runGuardedJob(QStringLiteral("PrintKPortRed"), pvPrintSNo, [&] {
        return RedDishSlip(*this, pRST, pvPrintSNo, pvSplitCount, pvCustTotal, pvKPName).print();
    });
}
