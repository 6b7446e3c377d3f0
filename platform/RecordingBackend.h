// The recording back end: a print record as lines of text, one per
// operation, in the order the layout made them. Tests compare these lines
// exactly (text, font, size, bold, colour, position, table cells and formats,
// page breaks, document name); a printer whose back end is "record" gets the
// same text written to its path.
//
//   doc "<name>" device "<printer>" paper <w>x<h> orientation <o> margins <l>,<t>,<r>,<b>
//   p<page> text (<x>,<y> w<width>) "<font>" <size> [bold] c<colour> a<align> [end] "<text>"
//   p<page> row (<x>,<y> h<height>) "<font>" <size> [bold] c<colour> border <b> [header] "<format>" ["<cell>", ...]
//   p<page> line (<x1>,<y1>)-(<x2>,<y2>)
//   p<page> box (<x1>,<y1>)-(<x2>,<y2>)
//   p<page> picture (<x1>,<y1>)-(<x2>,<y2>) <w>x<h>
//   p<page> raw <hex bytes>
//   newpage <page>
#pragma once

#include "PrintRecord.h"

#include <QStringList>

namespace platform::RecordingBackend {

// Pages fromPage..toPage (0, 0: all).
QStringList render(const PrintRecord& record, int fromPage = 0, int toPage = 0);
QString header(const PrintRecord& record);
QString describe(const PrintOperation& operation);

}  // namespace platform::RecordingBackend
