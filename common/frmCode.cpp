/*
 * Shows a list of codes filled from a query and writes the picked row into up to two widgets of
 * the caller. ShowPick loads the grid, remembers the targets and shows the window; a pick in the
 * grid then runs pick(), which stores the code, fills the targets and calls takePick. The grid
 * must exist before Form_Load runs, because that writes its headings.
 */
#include "frmCode.h"

#include "PickGrid.h"
#include "VbRuntime.h"
#include "basBase.h"

#include <FlexGrid.h>
#include <Twips.h>
#include <WidgetText.h>

#include <QResizeEvent>

frmCode::frmCode()
{
    setObjectName(QStringLiteral("frmCode"));
    setCaptionButtons(true, false, true);
    resize(platform::Twips::toPixels(4275), platform::Twips::toPixels(5190));
    move(platform::Twips::toPixels(2010), platform::Twips::toPixels(2040));
    fgCode = PickGrid::addCodeGrid(this, 0, 0, 4275, 5115);
    PickGrid::connectPicks(fgCode, this, [this] { pick(); });
    Form_Load();
}

void frmCode::Form_Load()
{
    try {
        setWindowTitle(QStringLiteral("代碼輸入輔助視窗"));
        PickGrid::writeCodeHeadings(fgCode);
        setKeyPreview(true);
    } catch (...) {
        basBase::ShowError(QStringLiteral("載入代碼輸入輔助視窗"));
    }
}

// The window can be maximised: the list follows its size.
void frmCode::resizeEvent(QResizeEvent* event)
{
    Form::resizeEvent(event);
    // Keeps 75 twips free below the list, as at the start (5190 - 5115); the lower limit of 0
    // prevents a negative height in a very low window.
    fgCode->setGeometry(0, 0, width(), std::max(0, height() - platform::Twips::toPixels(75)));
}

bool frmCode::ShowPick(const QVariant& pvSQL, QWidget* ptxt1, QWidget* ptxt2, const QVariant& pvLabel1,
                       const QVariant& pvLabel2)
{
    try {
        // Forgets the previous pick first, so that an old code cannot pass for a new one.
        fvCode_ = QVariant();
        fgCode->setRows(1);
        FGLoad_NoRedraw(fgCode, pvSQL);
        PickGrid::fitColumns(fgCode);
        lastQuery_ = vb::CStr(pvSQL);
        // Row 0 holds the headings, so a single row means the query gave nothing to pick and the
        // window is not shown.
        if (fgCode->Rows() <= 1)
            return false;
        ptxt1_ = ptxt1;
        ptxt2_ = ptxt2;
        PickGrid::writeGivenHeadings(fgCode, pvLabel1, pvLabel2);
        showForPick();  // True whether or not a row was picked
        return true;
    } catch (...) {
        basBase::ShowError(QStringLiteral("ShowPick"));
        return false;
    }
}

bool frmCode::FGLoad_NoRedraw(platform::FlexGrid* pFG, const QVariant& pvSQL, long* pvRecCount)
{
    return PickGrid::FGLoad_NoRedraw(pFG, pvSQL, pvRecCount);
}

void frmCode::pick()
{
    fvCode_ = fgCode->TextMatrix(fgCode->Row(), 0);
    if (ptxt1_)
        platform::WidgetText::setText(ptxt1_, fvCode_.toString());
    // Either target may be null and is then skipped; the second takes column 1 of the same row.
    if (ptxt2_)
        platform::WidgetText::setText(ptxt2_, fgCode->TextMatrix(fgCode->Row(), 1));
    takePick();
}

void frmCode::Form_QueryUnload()
{
    lastQuery_.clear();
}
