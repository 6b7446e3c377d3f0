/*
 * Runs a modal pick window and the code grid inside it. A grid is built with one fixed heading
 * row, given its headings, filled from a query and then stretched to its full width. connectPicks
 * passes touches and keys to the window's pick callback, which can end in takePick; that sets the
 * flag showForPick returns once the modal show is over.
 */
#include "PickGrid.h"

#include "DialogSupport.h"
#include "VbRuntime.h"
#include "basADODB.h"
#include "basADOFG.h"
#include "basBase.h"

#include <AdoRecordset.h>
#include <FlexGrid.h>
#include <FormControls.h>
#include <ScreenFonts.h>
#include <VbKeys.h>

#include <Prompts.h>

namespace PickGrid {

void PickWindow::cmdCancel_Click()
{
    hide();
}

bool PickWindow::showForPick()
{
    // Cleared before each showing, so a pick from an earlier one cannot count after a cancel.
    picked_ = false;
    platform::ShowModal(this);
    return picked_;
}

void PickWindow::takePick()
{
    // Set before hiding, because showForPick reads the flag once the modal show ends.
    picked_ = true;
    hide();
}

void PickWindow::Form_KeyDown(int& keyCode, int)
{
    if (keyCode == platform::VbKeys::vbKeyEscape)
        hide();
}

platform::FlexGrid* addCodeGrid(QWidget* parent, double left, double top, double width, double height)
{
    auto* grid = platform::FormControls::add<platform::FlexGrid>(parent, QStringLiteral("fgCode"), left, top, width, height);
    grid->setFont(platform::ScreenFonts::font(QStringLiteral("新細明體"), 14.25));
    grid->setCols(2);
    grid->setRows(1);
    grid->setFixedRows(1);
    grid->setColWidth(0, 1500);
    grid->setColWidth(1, 2800);
    return grid;
}

void writeCodeHeadings(platform::FlexGrid* grid)
{
    grid->setTextMatrix(0, 0, QStringLiteral("代碼"));
    grid->setTextMatrix(0, 1, QStringLiteral("說明"));
}

void writeGivenHeadings(platform::FlexGrid* grid, const QVariant& head1, const QVariant& head2)
{
    if (!vb::IsEmpty(head1))
        grid->setTextMatrix(0, 0, DialogSupport::textOf(head1));
    if (!vb::IsEmpty(head2))
        grid->setTextMatrix(0, 1, DialogSupport::textOf(head2));
}

bool FGLoad_NoRedraw(platform::FlexGrid* grid, const QVariant& sql, long* count)
{
    platform::AdoRecordset records;
    bool result = false;
    try {
        records = basADODB::gCnn.execute(vb::CStr(sql));
        // Cut only after the query has run: a query that throws leaves the earlier rows in place.
        grid->setRows(1);
        if (!records.eof()) {
            grid->setRedraw(false);
            long read = 0;
            for (; !records.eof(); records.moveNext(), ++read) {
                QString line;
                for (int index = 0; index < records.fieldCount(); ++index)
                    line += vb::CStr(records.value(index)) + u'\t';
                grid->AddItem(line);
                grid->setRowData(grid->Rows() - 1, basADOFG::RowLoaded);
            }
            // Three records give 4, the heading included; with no record or a failure the caller's
            // count stays untouched.
            if (count)
                *count = read + 1;
            result = true;
        }
    } catch (...) {
        basBase::ShowError(QStringLiteral("FGLoad_NoRedraw\r\npvSQL:") + vb::CStr(sql));
        result = false;
    }
    // Reached after a failure too, so the grid is never left with its drawing off.
    grid->setRedraw(true);
    try {
        if (!records.isNothing() && records.isOpen())
            records.close();
    } catch (...) {
    }
    return result;
}

void fitColumns(platform::FlexGrid* grid)
{
    grid->AutoSize(0, 1);
    stretchLastColumn(grid);
}

void stretchLastColumn(platform::FlexGrid* grid)
{
    // Hidden columns at the end are passed over; with every column hidden, last ends at -1 and
    // nothing is widened.
    int last = grid->Cols() - 1;
    while (last >= 0 && grid->ColHidden(last))
        --last;
    if (last >= 0)
        stretchColumn(grid, last);
}

void stretchColumn(platform::FlexGrid* grid, int col)
{
    int used = 0;
    for (int shown = 0; shown < grid->Cols(); ++shown)
        if (!grid->ColHidden(shown))
            used += grid->columnWidth(shown);
    // With 600 of room and shown columns of 200 and 250, the column gains 150; columns already too
    // wide are not narrowed.
    const int room = grid->columnsRoom() - used;
    if (room > 0)
        grid->setColumnWidth(col, grid->columnWidth(col) + room);
}

bool touchHitsItem(const platform::FlexGrid* grid)
{
    // The test against 0 keeps row 0 out even where a grid has no fixed rows.
    return grid->Row() > 0 && grid->Row() >= grid->FixedRows() && grid->MouseRow() == grid->Row();
}

void connectPicks(platform::FlexGrid* grid, QObject* window, const std::function<void()>& pick)
{
    QObject::connect(grid, &platform::FlexGrid::Click, window, [grid, pick] {
        try {
            if (touchHitsItem(grid))
                pick();
        } catch (...) {
            basBase::ShowError(QStringLiteral("fgCode_Click"));
        }
    });
    // Keys skip the touch test, so pick runs for whatever row is current.
    QObject::connect(grid, &platform::FlexGrid::KeyDown, window, [pick](int& keyCode, int) {
        try {
            if (keyCode == platform::VbKeys::vbKeyReturn || keyCode == platform::VbKeys::vbKeySpace)
                pick();
        } catch (...) {
            basBase::ShowError(QStringLiteral("fgCode_KeyDown"));
        }
    });
}

}  // namespace PickGrid
