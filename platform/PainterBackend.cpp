// Drawing print records with QPainter.
#include "PainterBackend.h"
#include "FileIO.h"
#include "PrintFonts.h"
#include "RawPrintJob.h"

#include <QBuffer>
#include <QPageLayout>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>

namespace platform::PainterBackend {
namespace {

// Horizontal room between a table cell's edge and its text.
constexpr double kCellPadding = 30;
// In twips, as all coordinates given to the painter here: 10 twips are half a point.
constexpr double kPenWidth = 10;

// Returned by reference, so setBuzzerLog assigns to the one function that logBuzzer calls. It is
// made on first use and holds nothing until set.
BuzzerLog& buzzerLog()
{
    static BuzzerLog log;
    return log;
}

// Red sits in the low byte and blue in the third: 255 (0x0000FF) is red, 0xFF0000 is blue. Higher
// bits are ignored.
QColor colorOf(int vbColor)
{
    return QColor(vbColor & 0xFF, (vbColor >> 8) & 0xFF, (vbColor >> 16) & 0xFF);
}

// The ink of an operation: the second-ink device font is red on any paper.
QColor inkOf(const PrintOperation& op)
{
    if (op.font.name.compare(PrintFonts::kDeviceFontRed, Qt::CaseInsensitive) == 0)
        return Qt::red;
    return colorOf(op.color);
}

// Shared by drawText and buzzerCount, so a text is either drawn or counted, and the two must go on
// using the same test.
bool isControlFont(const PrintFont& font)
{
    return font.name.compare(PrintFonts::kControlFont, Qt::CaseInsensitive) == 0;
}

// How often the pages first..last ring the buzzer.
int buzzerCount(const PrintRecord& record, int first, int last)
{
    // Pages count from 1, both ends included. Only capital C counts, once for each occurrence: a
    // text "CC" adds 2.
    int count = 0;
    for (const PrintOperation& op : record.operations)
        if (op.kind == PrintOperation::Text && op.page >= first && op.page <= last && isControlFont(op.font))
            count += int(op.text.count(u'C'));
    return count;
}

// Called once the pages fromPage..toPage (0, 0: all) went out.
void logBuzzer(const PrintRecord& record, const QString& printer, int fromPage, int toPage)
{
    const int count = buzzerCount(record, fromPage > 0 ? fromPage : 1, toPage > 0 ? toPage : record.pageCount);
    if (count == 0)
        return;
    const QString line = QStringLiteral("[") + printer + QStringLiteral("] 蜂鳴器 x") + QString::number(count) +
                         QStringLiteral(": ") + record.docName;
    // An unset std::function tests false, and calling it would throw, hence the test before the
    // call.
    if (buzzerLog())
        buzzerLog()(line);
    else
        qInfo("%s", qUtf8Printable(line));
}

// Draws the lines of a text one below the other from the top of a box, each
// on its base line and aligned in the box's width.
void drawLines(QPainter& painter, const QStringList& lines, double left, double top, double width, double lineHeight,
               const PrintFont& font, int align)
{
    // Measures with the painter's current font, so the caller must set it first; the font
    // parameter serves only for the base line.
    const QFontMetricsF metrics(painter.font());
    // drawText at a point takes the base line, not the top of the letters, so the first line is
    // moved down from the top of the box.
    double y = top + PrintFonts::baseline(font.size);
    for (const QString& line : lines) {
        const double textWidth = metrics.horizontalAdvance(line);
        // For a width of 1000 and a text of 400, align 1 adds 300 and align 2 adds 600. A text
        // wider than the box gives a negative shift, so when centred it sticks out on both sides.
        double x = left;
        if (align == 1)
            x += (width - textWidth) / 2;
        else if (align == 2)
            x += width - textWidth;
        painter.drawText(QPointF(x, y), line);
        y += lineHeight;
    }
}

// The lines of a text that may hold CR LF, each wrapped in the width.
QStringList wrappedLines(const QString& text, const PrintFont& font, double width)
{
    QStringList lines;
    // CR LF stands first in the pattern so that the pair is one break; as two it would add an
    // empty line. Empty parts are kept, so a blank line in the text reaches wrap as an empty
    // string.
    for (const QString& line : text.split(QRegularExpression(QStringLiteral("\r\n|\n|\r"))))
        lines += PrintFonts::wrap(line, font.name, font.size, font.bold, width, width);
    return lines;
}

void drawText(QPainter& painter, const PrintOperation& op)
{
    if (isControlFont(op.font) || op.text.isEmpty())
        return;  // the buzzer has no glyph: it is logged when the document goes out
    painter.setFont(PrintFonts::font(op.font.name, op.font.size, op.font.bold));
    painter.setPen(inkOf(op));
    const QStringList lines = op.wordWrap ? wrappedLines(op.text, op.font, op.width) : QStringList{op.text};
    // The remainder brings every non-negative alignment to the 0, 1, 2 that drawLines knows: 7
    // becomes 1, centred.
    drawLines(painter, lines, op.x, op.y, op.width, PrintFonts::lineHeight(op.font.size), op.font, op.align % 3);
}

// Border settings of the print control: 1 bottom, 2 top, 3 top and bottom,
// 4 box, 5 box and rows, 6 box and columns, 7 all lines; others none.
void drawRowBorders(QPainter& painter, const PrintOperation& op)
{
    const int border = op.border;
    if (border < 1 || border > 7)
        return;
    const double left = op.x, right = op.x + op.format.totalWidth();
    const double top = op.y, bottom = op.y + op.height;
    const bool box = border >= 4;
    const bool rows = border == 5 || border == 7;
    const bool columns = border == 6 || border == 7;
    painter.setPen(QPen(Qt::black, kPenWidth));
    // With ruled rows each row draws its own top and bottom, so neighbours meet on a line.
    // Otherwise only the first row draws the top and the last the bottom: a box (4) of three rows
    // gets one line above, one below, and its sides piece by piece from each row.
    if ((op.firstRow && (border == 2 || border == 3 || box)) || rows)
        painter.drawLine(QPointF(left, top), QPointF(right, top));
    if ((op.lastRow && (border == 1 || border == 3 || box)) || rows)
        painter.drawLine(QPointF(left, bottom), QPointF(right, bottom));
    if (box) {
        painter.drawLine(QPointF(left, top), QPointF(left, bottom));
        painter.drawLine(QPointF(right, top), QPointF(right, bottom));
    }
    if (columns) {
        double x = left;
        // Stops before the last column, whose right edge the box has already drawn: three columns
        // give two inner lines.
        for (qsizetype i = 0; i + 1 < op.format.columns().size(); ++i) {
            x += op.format.columns()[i].width;
            painter.drawLine(QPointF(x, top), QPointF(x, bottom));
        }
    }
}

// The order matters: the shade is filled first, the text goes on it, and the borders come last so
// that this row's fill cannot cover them. A negative shade means no fill.
void drawTableRow(QPainter& painter, const PrintOperation& op)
{
    if (op.shade >= 0)
        painter.fillRect(QRectF(op.x, op.y, op.format.totalWidth(), op.height), colorOf(op.shade));
    painter.setFont(PrintFonts::font(op.font.name, op.font.size, op.font.bold));
    painter.setPen(inkOf(op));
    double x = op.x;
    const auto& columns = op.format.columns();
    for (qsizetype i = 0; i < columns.size(); ++i) {
        // Padding is taken off both sides, so a column of 300 leaves 240. One of 50 would leave
        // -10; the lower limit gives the wrapping a positive width.
        const double room = std::max(1.0, columns[i].width - 2 * kCellPadding);
        // A row may have fewer cells than the format has columns: the rest stay blank, but x still
        // moves on. Cells beyond the last column are not drawn.
        if (i < op.cells.size() && !op.cells[i].isEmpty())
            drawLines(painter, wrappedLines(op.cells[i], op.font, room), x + kCellPadding, op.y, room, op.lineHeight,
                      op.font, int(columns[i].align));
        x += columns[i].width;
    }
    drawRowBorders(painter, op);
}

// Always returns false, so a caller can store the reason and leave in one statement; error may be
// null.
bool fail(QString* error, const QString& reason)
{
    if (error)
        *error = reason;
    return false;
}

// The record holds the sheet as it is turned, while QPageSize is given it upright, so the sides
// are swapped for landscape: 16838 x 11906 twips become 11906 x 16838, and at 20 twips to the
// point about 595 x 842 points.
QPageLayout layoutOf(const PrintRecord& record)
{
    const bool landscape = record.orientation == 1;
    QSizeF portrait = landscape ? QSizeF(record.pageHeight, record.pageWidth)
                                : QSizeF(record.pageWidth, record.pageHeight);
    QPageSize size(portrait / 20.0, QPageSize::Point, QString(), QPageSize::ExactMatch);
    // Without margins the painter's origin is the corner of the paper, as renderPage requires.
    return QPageLayout(size, landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF());
}

bool renderPages(QPagedPaintDevice& device, double dotsPerInch, const PrintRecord& record, int fromPage, int toPage,
                 QString* error)
{
    int first = fromPage > 0 ? fromPage : 1;
    // A range past the end is cut: of 3 pages, 2..9 prints 2..3. One that starts past the end,
    // such as 5..0, is left empty and refused below.
    int last = toPage > 0 ? std::min(toPage, record.pageCount) : record.pageCount;
    if (record.pageCount == 0 || first > last)
        return fail(error, QStringLiteral("no page to print"));
    QPainter painter;
    if (!painter.begin(&device))
        return fail(error, QStringLiteral("the printer cannot be opened"));
    for (int page = first; page <= last; ++page) {
        // begin has already opened the first page, so a new one is asked for only from the second
        // on.
        if (page > first && !device.newPage()) {
            painter.end();
            return fail(error, QStringLiteral("the printer refused a new page"));
        }
        // Saved and restored around each page, or the scales would multiply from page to page, and
        // pens and fonts would carry over.
        painter.save();
        // Turns twips into device dots, 1440 twips to the inch: at 1200 dots to the inch, 1440
        // twips cover 1200 dots.
        painter.scale(dotsPerInch / 1440.0, dotsPerInch / 1440.0);
        renderPage(painter, record, page);
        painter.restore();
    }
    return painter.end() || fail(error, QStringLiteral("the print job could not be finished"));
}

// The pages as a PDF document, drawn at 1200 dots to the inch on the
// record's paper.
bool renderPdf(const PrintRecord& record, int fromPage, int toPage, QByteArray& pdf, QString* error)
{
    // The buffer writes straight into the caller's array, which may hold part of a document after
    // a failure; use it only when true is returned.
    QBuffer buffer(&pdf);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setResolution(1200);
    writer.setTitle(record.docName);
    writer.setCreator(QStringLiteral("ZAN"));
    writer.setPageLayout(layoutOf(record));
    return renderPages(writer, writer.resolution(), record, fromPage, toPage, error);
}

}  // namespace

void setBuzzerLog(BuzzerLog log)
{
    buzzerLog() = std::move(log);
}

void renderPage(QPainter& painter, const PrintRecord& record, int page)
{
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    for (const PrintOperation& op : record.pageOperations(page)) {
        switch (op.kind) {
        case PrintOperation::Text:
            drawText(painter, op);
            break;
        case PrintOperation::TableRow:
            drawTableRow(painter, op);
            break;
        case PrintOperation::Line:
            painter.setPen(QPen(Qt::black, kPenWidth));
            painter.drawLine(QPointF(op.x, op.y), QPointF(op.x2, op.y2));
            break;
        case PrintOperation::Rectangle:
            painter.setPen(QPen(Qt::black, kPenWidth));
            painter.setBrush(Qt::NoBrush);
            // The two corners may come in any order; normalized makes width and height positive,
            // for instance for (500, 300) to (100, 100).
            painter.drawRect(QRectF(QPointF(op.x, op.y), QPointF(op.x2, op.y2)).normalized());
            break;
        case PrintOperation::Picture:
            painter.drawImage(QRectF(QPointF(op.x, op.y), QPointF(op.x2, op.y2)).normalized(), op.image);
            break;
        case PrintOperation::PassThrough:
        case PrintOperation::NewPage:
            break;
        }
    }
}

QImage pageImage(const PrintRecord& record, int page, double dotsPerInch)
{
    const double scale = dotsPerInch / 1440.0;
    // At 96 dots to the inch a width of 11906 twips gives 793 pixels, the fraction dropped. At
    // least one pixel is kept each way, since a QPainter cannot open an empty image.
    QImage image(std::max(1, int(record.pageWidth * scale)), std::max(1, int(record.pageHeight * scale)),
                 QImage::Format_RGB32);
    // A new QImage has undefined contents, so the paper must be filled before anything is drawn.
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.scale(scale, scale);
    renderPage(painter, record, page);
    return image;
}

bool printToQueue(const PrintRecord& record, const QString& queue, int fromPage, int toPage, QString* error)
{
    QByteArray pdf;
    if (!renderPdf(record, fromPage, toPage, pdf, error))
        return false;
    // pageSize() gives the upright paper even for a landscape record, so the queue is told the
    // sheet's portrait size.
    const QSizeF paperMm = layoutOf(record).pageSize().size(QPageSize::Millimeter);
    if (!RawPrintJob::sendPdfToQueue(queue, pdf, record.docName, paperMm, error))
        return false;
    // Logged only after the job was sent, so a failed print leaves no buzzer line.
    logBuzzer(record, queue, fromPage, toPage);
    return true;
}

bool writePdf(const PrintRecord& record, const QString& path, int fromPage, int toPage, QString* error)
{
    QByteArray pdf;
    if (!renderPdf(record, fromPage, toPage, pdf, error))
        return false;
    if (!FileIO::replaceContents(path, pdf))
        return fail(error, QStringLiteral("cannot write ") + path);
    // No queue is involved here, so the line names the record's own device.
    logBuzzer(record, record.device, fromPage, toPage);
    return true;
}

}  // namespace platform::PainterBackend
