/*
 * Offers a one-column list and hands back the text of the touched row. The rows come either from
 * the caller, who fills fgCode before PickList, or from a record set that PickItem reads; both
 * then go through showAndTake. While the window is shown, fgCode_Click decides whether a touch
 * counts and takes the pick, after which the text is read from the grid's current row.
 */
#include "frmPickF1.h"

#include "DialogSupport.h"
#include "VbRuntime.h"
#include "basBase.h"

#include <AdoRecordset.h>
#include <FlexGrid.h>
#include <FormControls.h>
#include <ScreenFonts.h>

#include <QPushButton>

frmPickF1::frmPickF1()
{
    setObjectName(QStringLiteral("frmPickF1"));
    setCaptionButtons(true, false, false);
    setClientSizeTwips(4140, 7185);
    using platform::FormControls::add;
    fgCode = add<platform::FlexGrid>(this, QStringLiteral("fgCode"), 30, 0, 4110, 6435);
    fgCode->setFont(platform::ScreenFonts::font(QStringLiteral("新細明體"), 21.75, true));
    fgCode->setCols(1);
    fgCode->setRows(0);
    fgCode->setColWidth(0, 4110 - 60);  // the whole width: a touch anywhere on a row is on it
    cmdCancel = platform::FormControls::addButton(this, QStringLiteral("cmdCancel"), QStringLiteral("離開"), 3090, 6450,
                                                  1020, 720, platform::ScreenFonts::font(QStringLiteral("細明體"), 12),
                                                  0x00C0C0C0);
    setCancelButton(cmdCancel);
    connect(cmdCancel, &QPushButton::clicked, this, &frmPickF1::cmdCancel_Click);
    connect(fgCode, &platform::FlexGrid::Click, this, &frmPickF1::fgCode_Click);
    Form_Load();
}

void frmPickF1::Form_Load()
{
    try {
        setWindowTitle(QStringLiteral("選取項目輔助視窗"));
        placeBy(basBase::FormBottomRight);
        setKeyPreview(true);
    } catch (...) {
        basBase::ShowError(QStringLiteral("載入代碼輸入輔助視窗"));
    }
}

bool frmPickF1::showAndTake(QString& pvItem)
{
    // Leaves before pvItem is written, so a caller's text survives a cancelled pick.
    if (!showForPick())
        return false;
    pvItem = fgCode->TextMatrix(fgCode->Row(), 0);
    return true;
}

bool frmPickF1::PickList(QString& pvItem, const QVariant& pvColHead1)
{
    try {
        placeBy(basBase::FormBottomRight);
        if (!vb::IsEmpty(pvColHead1))
            fgCode->setTextMatrix(0, 0, DialogSupport::textOf(pvColHead1));
        return showAndTake(pvItem);
    } catch (...) {
        basBase::ShowError(QStringLiteral("frmPickF1_PickList"));
        return false;
    }
}

bool frmPickF1::PickItem(platform::AdoRecordset& pRST, QString& pvItem)
{
    try {
        // Drops the rows of an earlier call; AddItem only appends, so old items would otherwise
        // stay above the new ones.
        fgCode->setRows(0);
        for (; !pRST.eof(); pRST.moveNext())
            fgCode->AddItem(vb::CStr(pRST.value(0)));
        if (fgCode->Rows() < 1)
            return false;
        return showAndTake(pvItem);
    } catch (...) {
        basBase::ShowError(QStringLiteral("DispCode"));
        return false;
    }
}

// Only a touch on a row picks: not one below the last row, nor one that
// left the current row elsewhere.
void frmPickF1::fgCode_Click()
{
    try {
        // Row() is the current row, MouseRow() the one under the touch. With row 2 current, a
        // touch that reports row 2 picks; one that reports -1 or 3 does nothing and the window
        // stays open.
        if (fgCode->Row() < 0 || fgCode->MouseRow() == -1 || fgCode->MouseRow() != fgCode->Row())
            return;
        takePick();
    } catch (...) {
        basBase::ShowError(QStringLiteral("fgCode_Click"));
    }
}
