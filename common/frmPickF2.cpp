/*
 * Runs a two-column grid as a pick window, with three pick calls that differ in where the rows
 * come from. Each places the window, prepares the grid, calls showForPick and reads the grid's
 * current row only when that returned true. The grid lives as long as the window, so what one call
 * leaves in it is there for the next until overwritten. An exception in a pick call ends in the
 * error box and a false result.
 */
#include "frmPickF2.h"

#include "PickGrid.h"
#include "VbRuntime.h"
#include "basADOFG.h"
#include "basBase.h"

#include <FlexGrid.h>
#include <FormControls.h>
#include <ScreenFonts.h>
#include <Twips.h>
#include <WidgetText.h>

#include <QCoreApplication>
#include <QPushButton>

frmPickF2::frmPickF2()
{
    setObjectName(QStringLiteral("frmPickF2"));
    setCaptionButtons(true, false, false);
    setClientSizeTwips(4725, 6450);
    move(platform::Twips::toPixels(7320), platform::Twips::toPixels(1860));
    fgCode = PickGrid::addCodeGrid(this, 0, 30, 4695, 5775);
    cmdCancel = platform::FormControls::addButton(this, QStringLiteral("cmdCancel"), QStringLiteral("取消"), 3630, 5820,
                                                  1020, 600, platform::ScreenFonts::font(QStringLiteral("細明體"), 12),
                                                  0x00C0C0C0);
    setCancelButton(cmdCancel);
    connect(cmdCancel, &QPushButton::clicked, this, &frmPickF2::cmdCancel_Click);
    PickGrid::connectPicks(fgCode, this, [this] { takePick(); });
    // Must follow the creation of fgCode, because it writes the headings into that grid.
    Form_Load();
}

void frmPickF2::Form_Load()
{
    try {
        setWindowTitle(QStringLiteral("代碼輸入輔助視窗"));
        PickGrid::writeCodeHeadings(fgCode);
        setKeyPreview(true);
    } catch (...) {
        basBase::ShowError(QStringLiteral("載入代碼輸入輔助視窗"));
    }
}

// Shows the window; True with the picked row's texts in PickCode and PickDscp.
bool frmPickF2::showAndTake()
{
    if (!showForPick())
        return false;
    PickCode = fgCode->TextMatrix(fgCode->Row(), 0);
    PickDscp = fgCode->TextMatrix(fgCode->Row(), 1);
    return true;
}

bool frmPickF2::PickList(const QVariant& pvColHead1, const QVariant& pvColHead2)
{
    try {
        // Cleared first so that a cancelled call cannot leave the previous pick behind; both then
        // hold an empty string, not an invalid QVariant.
        PickCode = QString();
        PickDscp = QString();
        placeBy(basBase::FormBottomRight);
        PickGrid::fitColumns(fgCode);
        PickGrid::writeGivenHeadings(fgCode, pvColHead1, pvColHead2);
        return showAndTake();
    } catch (...) {
        basBase::ShowError(QStringLiteral("frmPickF2_PickList"));
        return false;
    }
}

bool frmPickF2::PickRST(platform::AdoRecordset& pRST, const QVariant& pvColHead1, const QVariant& pvColHead2)
{
    try {
        PickCode = QString();
        PickDscp = QString();
        placeBy(basBase::FormBottomRight);
        basADOFG::FGLoadRST(fgCode, pRST);
        // Standard headings go in before the given ones, so heads from an earlier call do not
        // carry over; PickList has no such reset.
        PickGrid::writeCodeHeadings(fgCode);
        PickGrid::writeGivenHeadings(fgCode, pvColHead1, pvColHead2);
        PickGrid::fitColumns(fgCode);
        // Pending events are handled here, so other handlers may run between filling the grid and
        // showing it.
        QCoreApplication::processEvents();
        return showAndTake();
    } catch (...) {
        basBase::ShowError(QStringLiteral("fmCode_PickCode"));
        return false;
    }
}

bool frmPickF2::ShowPick(const QVariant& pvSQL, QWidget* ptxt1, QWidget* ptxt2, const QVariant& pvLabel1,
                         const QVariant& pvLabel2)
{
    try {
        placeBy(nullptr);  // shown where it stands
        FGLoad_NoRedraw(fgCode, pvSQL);
        PickGrid::fitColumns(fgCode);
        PickGrid::writeGivenHeadings(fgCode, pvLabel1, pvLabel2);
        if (!showForPick())
            return false;
        // ptxt1 has no null test and must be given. PickCode and PickDscp are not touched on this
        // path and keep the values of an earlier call.
        platform::WidgetText::setText(ptxt1, fgCode->TextMatrix(fgCode->Row(), 0));
        if (ptxt2)
            platform::WidgetText::setText(ptxt2, fgCode->TextMatrix(fgCode->Row(), 1));
        return true;
    } catch (...) {
        basBase::ShowError(QStringLiteral("ShowPick"));
        return false;
    }
}

bool frmPickF2::FGLoad_NoRedraw(platform::FlexGrid* pFG, const QVariant& pvSQL, long* pvRecCount)
{
    // Works on the grid passed in, which need not be fgCode.
    return PickGrid::FGLoad_NoRedraw(pFG, pvSQL, pvRecCount);
}
