// The painter back end: a print record drawn with QPainter, on a CUPS queue
// through QPrinter, into a PDF file, or into an image for the preview. Fonts
// are the installed faces that PrintFonts maps the layouts' faces to; the
// device font "control" draws nothing (a graphics driver has no buzzer), and
// raw printer bytes are not drawn.
#pragma once

#include "PrintRecord.h"

#include <QImage>
#include <QString>

class QPainter;

namespace platform::PainterBackend {

// Draws one page; the painter's coordinates must be twips from the paper's
// top-left corner.
void renderPage(QPainter& painter, const PrintRecord& record, int page);

// The page as an image at the resolution, white paper.
QImage pageImage(const PrintRecord& record, int page, double dotsPerInch);

// Prints pages fromPage..toPage (0, 0: all) on a CUPS queue.
bool printToQueue(const PrintRecord& record, const QString& queue, int fromPage, int toPage, QString* error = nullptr);

// Writes pages fromPage..toPage (0, 0: all) as a PDF file; an existing file
// is replaced only once the new one is complete.
bool writePdf(const PrintRecord& record, const QString& path, int fromPage, int toPage, QString* error = nullptr);

}  // namespace platform::PainterBackend
