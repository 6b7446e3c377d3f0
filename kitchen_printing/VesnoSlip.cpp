// The slip of a VESNO store's VESNO station: the standard slip cut down (no
// menu remark, no customer forms, no quantity-first rows, no modifiers on a
// portion slip), the station and slip number joined by "-", and a closing
// table holding the store's VESNOSlipRemark twice, side by side, for the
// two halves the station tears the slip into.
#include "PerDishLayout.h"
#include "SlipRow.h"
#include "frmTMSlip.h"

#include <PrintDocument.h>

namespace {

void printClosingTable(frmTMSlip& form, const SlipRow&)
{
    platform::PrintDocument& vsp = *form.vsp;
    const QString remark = form.settings.VESNOSlipRemark;
    vsp.setFontSize(form.settings.KPItemFontSize - 2);
    vsp.Paragraph(QString());
    vsp.setCurrentY(vsp.CurrentY() + 300);
    vsp.setTableBorder(7);
    vsp.setFontBold(false);
    vsp.AddTable(QStringLiteral("^1900|^1900;"), QString(), remark + u'|' + remark + u';');
}

}  // namespace

const PerDishLayout& vesnoSlipLayout()
{
    static const PerDishLayout layout = [] {
        PerDishLayout vesno = hyphenTitleLayout(QStringLiteral("frmTMSlip_PrintKPortVESNOSlip"));
        vesno.hasMbolaTimeLine = false;
        vesno.menuRemarkLookup = false;
        vesno.itemFormat = QStringLiteral("<2800|^850;");
        vesno.quantityFirst = false;
        vesno.returnRowCap = false;
        vesno.portionConsumesModifiers = false;
        vesno.lineModifierPrefix = QStringLiteral("-");
        vesno.tableFooter = false;
        vesno.closingBlock = printClosingTable;
        vesno.handsVesnoRows = false;
        return vesno;
    }();
    return layout;
}
