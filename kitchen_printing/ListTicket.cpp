// The pieces the list tickets share (see ListTicket.h).
#include "ListTicket.h"

#include "InkSpacer.h"
#include "KitchenPort.h"
#include "frmTMSlip.h"

#include <AdoRecordset.h>
#include <PrintDocument.h>
#include <VbRuntime.h>
#include <basADODB.h>
#include <basBase.h>
#include <fdQM3_kitchen.h>

namespace listticket {

QString text(const QVariant& value)
{
    return value.isNull() || !value.isValid() ? QString() : vb::CStr(value);
}

bool isTrue(const QVariant& value)
{
    // The type is tested before the value, so the text "True" or the number 1 does not switch the
    // preview on.
    return value.typeId() == QMetaType::Bool && value.toBool();
}

bool runJob(frmTMSlip& form, const QString& procName, const QString& orderPID, const std::function<bool()>& work)
{
    return form.runGuardedJob(procName, orderPID, [&] {
        bool result = false;
        // The error is caught inside the job so that the check for an open document below still
        // runs. result stays false until work has returned.
        try {
            result = work();
        } catch (...) {
            basBase::LogError(procName);
        }
        // A ticket that left its document open did not reach the printer.
        if (form.endOpenDocument(procName))
            result = false;
        return result;
    });
}

long drawPortNumber(const QString& port, const QString& shortCode, const QString& longSuffix)
{
    long drawn = 0;
    return kitchenPort::drawTicketNumber(port, shortCode, longSuffix, drawn) ? drawn : 0;
}

bool isTakeAway(double areaNo, const QString& orderPID)
{
    static const QStringList kTakeAwayWords = {QStringLiteral("外賣"), QStringLiteral("外帶"), QStringLiteral("外送"),
                                               QStringLiteral("(外")};
    // Only the first two characters are compared, which is why every word in the list has two:
    // "(外" matches a key such as "(外帶)12".
    return areaNo >= 90 || kTakeAwayWords.contains(orderPID.left(2));
}

void printRedTitle(platform::PrintDocument& vsp, const QString& titleLine, double fontSize)
{
    const QString blankLine = QStringLiteral(" \r\n");
    // The ink follows the printer font, so each spacer line needs its font set just before it. The
    // title itself is in Arial, between the two. The function ends with black, "8 cpi" and size 8,
    // and the caller must set its own font for what follows.
    vsp.setFontName(QStringLiteral("8 cpi (RED)"));
    vsp.setTextColor(255);
    vsp.setFontSize(8);
    inkSpacerLine(vsp, blankLine, 250);
    vsp.setFontName(QStringLiteral("Arial"));
    vsp.setFontSize(fontSize);
    vsp.Text(titleLine);
    vsp.setTextColor(0);
    vsp.setFontName(QStringLiteral("8 cpi"));
    vsp.setFontSize(8);
    inkSpacerLine(vsp, blankLine, 300);
}

QString number(double value)
{
    return vb::CStr(value);
}

}  // namespace listticket
