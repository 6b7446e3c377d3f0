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

}  // namespace basVS
