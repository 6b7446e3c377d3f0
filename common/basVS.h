// basVS: short status messages on a window's status panel, drawn to the eye
// with a full fill of the panel and beeps, and the export of a grid's whole
// content to a new text file, tab-separated or comma-separated.
#pragma once

#include <QString>
#include <QVariant>

class QWidget;
namespace platform {
class FlexGrid;
}

namespace basVS {

// Shows the message as the panel's caption, fills the panel, beeps beepCount
// times (2 when not given; none for 0 or less), waits 0.2 s with the event
// pump stopped and empties the fill again. The panel is any control with the
// Qt properties "caption" and "floodPercent".
void DispElaMsg(QWidget* panel, const QVariant& message, const QVariant& beepCount = QVariant());

// Write every row of the grid into a new CP950 file with CR LF line ends;
// True when written. A grid without rows gives False; a name already taken
// shows the FileExist message and gives False, the file left untouched.
// SaveFG2File joins all cells by tabs. SaveFG2CSV writes the heading row and
// the data rows joined by commas, leaves out column 0 when row 0 names it
// exactly "RNo", and writes the cells of string columns (types 8, 30, 31) as
// SQL literals ('text', apostrophes doubled).
bool SaveFG2File(platform::FlexGrid* grid, const QVariant& fileName);
bool SaveFG2CSV(platform::FlexGrid* grid, const QVariant& fileName);

}  // namespace basVS
