// What the pick windows (frmPickF2, frmCode, frmCombo, and the kitchen
// display's frmPickF1) share: the window's show and cancel (PickWindow), the
// list grid with its heading row ("代碼", "說明") and rows of a code and its
// description, big enough to touch; filling it from a query; and which
// touches pick a row.
#pragma once

#include <Form.h>

#include <QString>
#include <QVariant>
#include <functional>

class QObject;
class QWidget;
namespace platform {
class FlexGrid;
}

namespace PickGrid {

// The frame of a pick window: shown modally until a pick or a cancel hides
// it. The cancel button, Esc and the close box leave without a pick.
class PickWindow : public platform::Form {
    Q_OBJECT

public:
    // Hides the window without a pick (the windows' "取消"/"離開" button).
    void cmdCancel_Click();

protected:
    // Shows the window until it is hidden; True when takePick ran meanwhile.
    bool showForPick();
    // Marks the current row as picked and hides the window.
    void takePick();

    void Form_KeyDown(int& keyCode, int shift) override;

private:
    bool picked_ = false;
};

// A grid of two columns under one heading row, named fgCode, placed in twips.
platform::FlexGrid* addCodeGrid(QWidget* parent, double left, double top, double width, double height);

// Writes the headings "代碼" and "說明".
void writeCodeHeadings(platform::FlexGrid* grid);
// Writes the headings a call gives (an Empty one is not given and leaves its
// heading as it is).
void writeGivenHeadings(platform::FlexGrid* grid, const QVariant& head1, const QVariant& head2);

// The query's rows under the heading (cut to it first), each field's text
// followed by a tab, as many columns as the grid has, each row marked loaded
// (9). False, the grid holding only its heading, when the query gave no row;
// count (when given) = rows read + 1. A failure is reported with the query's
// text and gives False.
bool FGLoad_NoRedraw(platform::FlexGrid* grid, const QVariant& sql, long* count = nullptr);

// Fits columns 0 and 1 to their contents (the grid's automatic sizing); the
// last shown column then reaches the grid's right edge, so that a touch
// anywhere on a row lands on it.
void fitColumns(platform::FlexGrid* grid);
// Widens the last shown column to the grid's right edge.
void stretchLastColumn(platform::FlexGrid* grid);
// Widens the column by the room the shown columns leave.
void stretchColumn(platform::FlexGrid* grid, int col);

// Whether the last touch on the grid landed on an item: on a row below the
// heading (not on the heading, not below the last row), which it made the
// current row.
bool touchHitsItem(const platform::FlexGrid* grid);

// Wires the grid to the window's pick: a touch on an item (touchHitsItem),
// or Enter or Space on the current row. Failures are reported under
// "fgCode_Click" and "fgCode_KeyDown".
void connectPicks(platform::FlexGrid* grid, QObject* window, const std::function<void()>& pick);

}  // namespace PickGrid
