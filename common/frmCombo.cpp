/*
 * Runs a pick list and hands the touched row back to the caller. The public calls first fill
 * fgCode from their own source, or leave its rows alone, and then wait in showForPick. Meanwhile
 * fgCode_Click copies the touched row into pickedItem_ and pickedDscp_ and calls takePick. After a
 * successful return the caller's outputs are written from those two members or from the grid's
 * current row. Errors are shown through basBase::ShowError and answered with False, except that
 * paging errors are swallowed.
 */
#include "frmCombo.h"

#include "PickGrid.h"
#include "VbRuntime.h"
#include "basADODB.h"
#include "basADODB_detail.h"
#include "basADOFG.h"
#include "basBase.h"

#include <AdoRecordset.h>
#include <AppError.h>
#include <FlexGrid.h>
#include <FormControls.h>
#include <ScreenFonts.h>
#include <WidgetText.h>

#include <QPushButton>

namespace {

const QString kTableError = QStringLiteral("資料表輸入錯誤");

}  // namespace

frmCombo::frmCombo()
{
    setObjectName(QStringLiteral("frmCombo"));
    setCaptionButtons(false, false, false);
    setClientSizeTwips(4425, 6000);
    fgCode = PickGrid::addCodeGrid(this, 0, 0, 4410, 5235);
    using platform::FormControls::addButton;
    using platform::ScreenFonts::font;
    cmdBottom = addButton(this, QStringLiteral("cmdBottom"), QString(), 1440, 5295, 1035, 690,
                          font(QStringLiteral("細明體"), 12), 0x8000000F);
    cmdBottom->setIcon(platform::FormControls::glyphIcon(QStringLiteral("▼"), 36));
    cmdBottom->setIconSize(QSize(36, 36));
    cmdCancel = addButton(this, QStringLiteral("cmdCancel"), QStringLiteral("離開"), 3210, 5325, 1155, 660,
                          font(QStringLiteral("細明體"), 14.25), 0x8000000F);
    connect(fgCode, &platform::FlexGrid::Click, this, &frmCombo::fgCode_Click);
    connect(cmdBottom, &QPushButton::clicked, this, &frmCombo::cmdBottom_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmCombo::cmdCancel_Click);
    // Form_Load writes headings into fgCode, so it has to run after the grid has been created.
    Form_Load();
}

// Traps its own errors, so a failure while titling or placing the window is shown and the
// constructor still completes.
void frmCombo::Form_Load()
{
    try {
        setWindowTitle(QStringLiteral("選取項目輔助視窗"));
        PickGrid::writeCodeHeadings(fgCode);
        setKeyPreview(true);
        placeBy(basBase::FormBottomRight);
    } catch (...) {
        basBase::ShowError(QStringLiteral("載入代碼輸入輔助視窗"));
    }
}

// pvItem is written only after showForPick reports a pick, which is what leaves the caller's text
// unchanged when the window is closed without one.
bool frmCombo::pickInto(QString& pvItem)
{
    if (!showForPick())
        return false;
    pvItem = pickedItem_;
    return true;
}

bool frmCombo::PickItem(const QVariant& pvSQL, QString& pvItem)
{
    try {
        basADOFG::FGLoad(fgCode, vb::CStr(pvSQL));
        fgCode->setRow(0);  // no item preselected
        return pickInto(pvItem);
    } catch (...) {
        basBase::ShowError(QStringLiteral("PickItem"));
        return false;
    }
}

bool frmCombo::ShowPick(const QVariant& pvSQL, QWidget* ptxt1, QWidget* ptxt2, const QVariant& pvLabel1,
                        const QVariant& pvLabel2)
{
    try {
        // Qt compares a null and an empty QString as equal, so either skips the load and the rows
        // of the previous call stay.
        if (vb::CStr(pvSQL) != QString())
            basADOFG::FGLoad(fgCode, vb::CStr(pvSQL));
        // Form_Load places the window just once, at construction, so a reused window is placed
        // again here.
        placeBy(basBase::FormBottomRight);
        // The text boxes may be destroyed while the window waits for a pick. QPointer then turns
        // null and the write below is skipped, as it is for a null argument.
        const QPointer<QWidget> text1(ptxt1), text2(ptxt2);
        PickGrid::writeGivenHeadings(fgCode, pvLabel1, pvLabel2);
        if (!showForPick())
            return false;
        if (text1)
            platform::WidgetText::setText(text1, pickedItem_);
        if (text2)
            platform::WidgetText::setText(text2, pickedDscp_);
        return true;
    } catch (...) {
        basBase::ShowError(QStringLiteral("ShowPick"));
        return false;
    }
}

bool frmCombo::PickRST(platform::AdoRecordset& pRST, QString& pvItem, QString* pvF2, const QVariant& pvLabel1,
                       const QVariant& pvLabel2)
{
    try {
        // One row keeps the heading and drops the items of an earlier list; AddItem then appends
        // from row 1.
        fgCode->setRows(1);
        fgCode->setCols(2);
        for (; !pRST.eof(); pRST.moveNext())
            fgCode->AddItem(vb::CStr(pRST.value(0)) + u'\t' + vb::CStr(pRST.value(1)));
        fgCode->setColWidth(0, 1500);
        PickGrid::writeGivenHeadings(fgCode, pvLabel1, pvLabel2);
        if (!pickInto(pvItem))
            return false;
        // Read after the pick, so closing without one leaves *pvF2 alone.
        if (pvF2)
            *pvF2 = fgCode->TextMatrix(fgCode->Row(), 1);
        return true;
    } catch (...) {
        basBase::ShowError(QStringLiteral("PickRST"));
        return false;
    }
}

// PickTable and PickField start with only the heading, the connection (the
// program's for a missing or Nothing one) and no message.
platform::AdoConnection& frmCombo::startNameList(platform::AdoConnection* pCnt, QString& pvErrMsg)
{
    fgCode->setRows(1);
    fgCode->setCols(2);
    pvErrMsg.clear();
    if (!pCnt)
        return basADODB::gCnn;
    if (pCnt->isNothing())
        *pCnt = basADODB::gCnn;
    return *pCnt;
}

// The names in column 0 under the heading, column 1 hidden.
void frmCombo::listNames(const QString& heading)
{
    fgCode->setColHidden(1, true);
    fgCode->setColWidth(0, 2500);
    fgCode->setTextMatrix(0, 0, heading);
}

bool frmCombo::PickTable(QString& pvItem, QString& pvErrMsg, platform::AdoConnection* pCnt)
{
    try {
        platform::AdoConnection& connection = startNameList(pCnt, pvErrMsg);
        const QList<platform::AdoTableInfo> tables = connection.schemaTables();
        // An empty schema ends the call without showing the window. A schema with entries but none
        // of type "TABLE" still shows it, with just the heading. pvErrMsg stays empty in both
        // cases.
        if (tables.isEmpty())
            return false;
        for (const platform::AdoTableInfo& table : tables)
            if (table.type == u"TABLE")
                fgCode->AddItem(table.name);
        listNames(QStringLiteral("資料表"));
        return pickInto(pvItem);
    } catch (...) {
        basBase::ShowError(QStringLiteral("frmCombo_PickTable"));
        return false;
    }
}

bool frmCombo::PickField(const QVariant& pvTableName, QString& pvItem, QString& pvErrMsg, platform::AdoConnection* pCnt)
{
    try {
        platform::AdoConnection& connection = startNameList(pCnt, pvErrMsg);
        platform::AdoRecordset fields;
        // This inner trap reports an unreadable table through pvErrMsg without a message box,
        // while the outer trap shows other errors. The AppError thrown for an unknown name is
        // caught here as well.
        try {
            // A table name cannot be a bound parameter and has to be joined into the SQL text, so
            // the query uses the name knownTable returns instead of the caller's own text.
            const QString table = basADODB::detail::knownTable(connection, vb::Trim(vb::CStr(pvTableName)));
            if (table.isEmpty())
                throw platform::AppError(3265, QStringLiteral("no such table"));
            // The condition is false for every row, so no records come back, but the result still
            // describes the columns that the loop below lists.
            fields = connection.execute(QStringLiteral("Select * from ") + table + QStringLiteral(" Where 1 <> 1 "));
        } catch (...) {
            pvErrMsg = kTableError;
            return false;
        }
        for (int index = 0; index < fields.fieldCount(); ++index)
            fgCode->AddItem(fields.fieldInfo(index).name);
        listNames(QStringLiteral("Field"));
        return pickInto(pvItem);
    } catch (...) {
        basBase::ShowError(QStringLiteral("frmCombo_PickField"));
        return false;
    }
}

bool frmCombo::SelectItem(QString& pvItem)
{
    try {
        return pickInto(pvItem);
    } catch (...) {
        basBase::ShowError(QStringLiteral("frmCombo_SelectItem"));
        return false;
    }
}

// ---------------------------------------------------------------------------
// Events.
// ---------------------------------------------------------------------------

void frmCombo::fgCode_Click()
{
    try {
        if (!PickGrid::touchHitsItem(fgCode) || fgCode->MouseRow() == -1)
            return;
        pickedItem_ = fgCode->TextMatrix(fgCode->Row(), 0);
        // If column 1 cannot be read the pick still counts. The description is cleared so that one
        // from an earlier pick cannot reach ShowPick's second text box.
        try {
            pickedDscp_ = fgCode->TextMatrix(fgCode->Row(), 1);
        } catch (...) {
            pickedDscp_.clear();
        }
        // Comes after both members are set, because the waiting routine reads them once
        // showForPick returns.
        takePick();
    } catch (...) {
        basBase::ShowError(QStringLiteral("fgCode_Click"));
    }
}

// Pages the list down by 7 rows; once the last row is in view the list goes
// back to its first row.
void frmCombo::cmdBottom_Click()
{
    try {
        // With 20 rows TopRow goes 1, 8, 15; 15 + 7 = 22 is past the end, so it stays at 15 and
        // the second test sends it back to 1. TopRow is read again after the move, so a grid that
        // refuses to scroll further also counts as being at the end.
        const int before = fgCode->TopRow();
        if (before + 7 < fgCode->Rows())
            fgCode->setTopRow(before + 7);
        if (fgCode->TopRow() == before)
            fgCode->setTopRow(1);
    } catch (...) {
    }
}
