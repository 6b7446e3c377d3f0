// The ESC/POS dish slip. Every step is guarded: a failing one is logged under
// "ESCKPortItem" and the slip goes on, so its document is always ended; the
// answer says whether the printer took it.
#include "EscDishSlip.h"
#include "EscPosText.h"
#include "PerDishSlip.h"
#include "frmTMSlip.h"

#include <AdoRecordset.h>
#include <Clock.h>
#include <Paths.h>
#include <PrintDocument.h>
#include <VbRuntime.h>
#include <basBase.h>
#include <fdQM3_kitchen.h>

#include <QCoreApplication>

namespace {

const QString kProcName = QStringLiteral("ESCKPortItem");

bool step(const std::function<void()>& work)
{
    return escPosText::step(kProcName, work);
}

QString fieldText(platform::AdoRecordset& rows, const QString& name)
{
    return escPosText::fieldText(rows, name, kProcName);
}

}  // namespace

namespace escDishSlip {

// A negative quantity selects the return wording and keeps its minus sign in the text; a quantity
// of 0 takes the "x" form.
QString dishLine(const QString& itemName, const QString& itemType, const QString& priceCap, double qty)
{
    // Only a half-width ")" at the very end counts. With "炒飯(大)" and caption "例" an empty caption
    // goes to itemName, so no "-例" is added; with caption "大" the same name still gets "-大".
    const bool sizeInName = itemName.endsWith(u')') && (priceCap == u"例" || priceCap == u"小");
    const QString name = escPosText::itemName(itemName, itemType, sizeInName ? QString() : priceCap);
    if (qty < 0)
        return QStringLiteral("[退] ") + name + u' ' + slipText::number(qty) + QStringLiteral("份!");
    return name + QStringLiteral(" x") + slipText::number(qty);
}

}  // namespace escDishSlip

// The entry for one slip on its own. It wraps printEscDishSlip in runGuardedJob, while ESCKPort
// calls that method from inside its own guarded job. The unnamed parameters are ignored, and
// neither method selects a device or sets TicketTitle, so both must already be right on the form.
bool frmTMSlip::ESCKPortItem(platform::AdoRecordset& pRST, const QVariant& pvPrintSNo, const QVariant&,
                             const QVariant&, const QVariant& pvKPName)
{
    const QString slipNo = vb::CStr(pvPrintSNo);
    return runGuardedJob(QStringLiteral("ESCKPortItem"), slipNo,
                         [&] { return printEscDishSlip(pRST, slipNo, vb::CStr(pvKPName)); });
}

// Prints the row pRST stands on and never moves the cursor; stepping through the rows is the
// caller's task. The fields are read before the document starts, and an unreadable one becomes "",
// which for Qty means 0.
bool frmTMSlip::printEscDishSlip(platform::AdoRecordset& pRST, const QString& pvPrintSNo, const QString& pvKPName)
{
    using namespace escPosText;
    const QString orderPID = fieldText(pRST, QStringLiteral("OrderPID"));
    const QString tblName = fieldText(pRST, QStringLiteral("TblName"));
    const QString orderTime = fieldText(pRST, QStringLiteral("OrderTime"));
    const QString remark = fieldText(pRST, QStringLiteral("Remark"));
    const QString line =
        escDishSlip::dishLine(fieldText(pRST, QStringLiteral("ItemName")), fieldText(pRST, QStringLiteral("ItemType")),
                              fieldText(pRST, QStringLiteral("PriceCap")), vb::Val(fieldText(pRST, QStringLiteral("Qty"))));

    step([&] { vsp->setPreview(false); });
    const bool started = step([&] {
        vsp->setDocName(QStringLiteral("[出單機_") + vsp->Device() + QStringLiteral("][部門_") + pvKPName +
                        QStringLiteral("][桌次_") + orderPID + QStringLiteral("] 菜條號: ") + pvPrintSNo);
        vsp->StartDoc();
    });
    // Both tests are needed: the step may run through without an exception and still leave no open
    // document.
    if (!started || !vsp->IsDocOpen())
        return false;  // nothing to send the records into
    QCoreApplication::processEvents();

    EscText(initialise());
    QCoreApplication::processEvents();
    EscText(alignLeft());
    EscText(singleByteSize(48));
    EscText(doubleByteSize(12));
    EscTextLF(QStringLiteral("     [") + orderPID + u']');
    EscText(singleByteSize(0));
    EscText(doubleByteSize(0));
    EscTextLF(QString());
    EscText(lineSpacing(70));
    // The order time is cut to hours and minutes: "18:25:40" prints as "18:25".
    EscTextLF(QStringLiteral(" 點單時間:") + orderTime.left(5) + QString(10, u' ') + QStringLiteral("印單時間:") +
              vb::Format(platform::Clock::now(), QStringLiteral("hh:mm:ss")));
    EscTextLF(QStringLiteral(" 出菜單號:") + TicketTitle);
    EscTextLF(rule());
    EscText(singleByteSize(48));
    EscText(doubleByteSize(12));
    // Twenty characters to a double-size line, two lines at most: a Chinese
    // dish name fills the 40 bytes of the first exactly.
    EscTextLF(basBase::PadRightB(line.left(20), 40));
    // A line of 27 characters prints 20 and then 7; whatever lies beyond the 40th character is
    // dropped.
    if (line.size() > 20)
        EscTextLF(line.mid(20, 20));
    // The remark still prints in double size, because both sizes go back to 0 only after it.
    if (!remark.isEmpty())
        EscTextLF(QStringLiteral(" <") + remark + u'>');
    EscText(singleByteSize(0));
    EscText(doubleByteSize(0));
    EscTextLF(rule());
    EscTextLF(QStringLiteral("  <") + fdQM3::gOPDATE + u'>');
    if (settings.KPAddTblName == u"Y") {
        EscTextLF(QStringLiteral("   桌: ") + tblName);
        QCoreApplication::processEvents();
    }
    EscText(feedOneLine());
    if (settings.KPESC_CUT == u"Y")
        EscText(partialCut());

    // The raw slip has no buzzer of its own; the job's bell is counted as done.
    if (!NoBell) {
        QCoreApplication::processEvents();
        NoBell = true;
    }
    // The answer rests on EndDoc alone. EscText and EscTextLF catch their own errors, so a record
    // that could not be sent does not turn it false.
    const bool accepted = step([&] { vsp->EndDoc(); });
    step([&] { vsp->setDocName(platform::Paths::programName()); });
    return accepted;
}
