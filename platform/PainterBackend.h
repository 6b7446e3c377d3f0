// The painter back end: a print record drawn with QPainter into a PDF
// document (sent to a CUPS queue as a PDF job, or written to a file), or
// into an image for the preview. Qt's own printing to a queue is not used:
// it asks the scheduler without a deadline. Fonts are the installed faces
// that PrintFonts maps the layouts' faces to. The receipt printers' device
// fonts keep their meaning on paper that has no second ink and no buzzer:
// "8 cpi (RED)" draws in red whatever the text colour, and each "C" in the
// font "control" draws nothing and becomes a line in the buzzer log when the
// document is printed or written (never when a preview is drawn). Raw
// printer bytes are not drawn.
#pragma once

#include "PrintRecord.h"

#include <QImage>
#include <QString>
#include <functional>

class QPainter;

namespace platform::PainterBackend {

// Where the buzzer lines go (the program's activity log); unset, they go to
// Qt's info messages.
using BuzzerLog = std::function<void(const QString& line)>;
void setBuzzerLog(BuzzerLog log);

// Draws one page; the painter's coordinates must be twips from the paper's
// top-left corner.
void renderPage(QPainter& painter, const PrintRecord& record, int page);

// The page as an image at the resolution, white paper.
QImage pageImage(const PrintRecord& record, int page, double dotsPerInch);

// Prints pages fromPage..toPage (0, 0: all) on a CUPS queue: drawn as a PDF
// on the record's paper and sent as one job (RawPrintJob::sendPdfToQueue).
bool printToQueue(const PrintRecord& record, const QString& queue, int fromPage, int toPage, QString* error = nullptr);

// Writes pages fromPage..toPage (0, 0: all) as a PDF file; an existing file
// is replaced only once the new one is complete.
bool writePdf(const PrintRecord& record, const QString& path, int fromPage, int toPage, QString* error = nullptr);

}  // namespace platform::PainterBackend
