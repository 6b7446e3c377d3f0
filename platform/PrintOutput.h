// Sends a finished print record to a printer by name, through the back end
// that the printer's settings choose (Printers): drawn on a CUPS queue, ESC/POS
// text mode as a raw job, a PDF file, or the record's text. A record that
// carries raw printer bytes always goes as a raw job: only a raw channel
// delivers those bytes unchanged.
#pragma once

#include "PrintRecord.h"

#include <QString>

namespace platform::PrintOutput {

// Pages fromPage..toPage (0, 0: all). False, with the reason in error, when
// the printer is not installed or the job could not be delivered.
bool send(const PrintRecord& record, const QString& printerName, int fromPage = 0, int toPage = 0,
          QString* error = nullptr);

}  // namespace platform::PrintOutput
