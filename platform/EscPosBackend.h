// The ESC/POS back end: a print record as the text-mode byte stream of a
// receipt printer, in place of the receipt printers' Windows drivers. Text
// goes out in the printer's own font as code-page-950 bytes, placed on a grid
// of character columns (CharTwips twips each); table cells are padded to
// their column widths; horizontal rules become rows of "-". The device fonts
// become commands, for texts and table rows alike:
//   "8 cpi (RED)"  switches to the second, red ink: ESC r 1
//   "8 cpi"        back to black ink (when red was on): ESC r 0
//   "control"      each "C" printed in it sounds the buzzer (the printer's
//                  Buzzer setting; ESC B 3 2 by default)
// Sizes, bold, vertical moves, frames and pictures do not exist in text mode.
// A document of text starts with ESC @ and ends by feeding four lines and a
// partial cut (ESC d 4, ESC i); a document that carries raw printer bytes
// (the ESC/POS tickets) is its own master: its records go out unchanged, with
// nothing added around them.
#pragma once

#include "PrintRecord.h"

#include <QByteArray>

namespace platform::EscPosBackend {

struct Options {
    double charTwips = 90;
    QByteArray buzzer = QByteArray::fromHex("1B420302");
};

// Pages fromPage..toPage (0, 0: all).
QByteArray render(const PrintRecord& record, const Options& options, int fromPage = 0, int toPage = 0);

}  // namespace platform::EscPosBackend
