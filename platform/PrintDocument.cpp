// The print document: state, layout of each call, jobs and output.
#include "PrintDocument.h"
#include "AppError.h"
#include "Cp950.h"
#include "FileIO.h"
#include "PageSetupDialog.h"
#include "PrintFonts.h"
#include "PrintOutput.h"
#include "PrinterDialog.h"
#include "Printers.h"
#include "Prompts.h"
#include "Twips.h"

#include <QRegularExpression>
#include <cmath>

namespace platform {
namespace {

// Sizes a picture that has no rectangle of its own: 100 pixels become 1500 twips.
constexpr double kTwipsPerPixel = 15;
// Horizontal room between a table cell's edge and its text (the painter back
// end draws with the same room).
constexpr double kCellPadding = 30;
// Raised for output with neither an open document nor an overlay, and by StartOverlay for a page
// it cannot draw on.
constexpr long kNoDocument = 5;
constexpr long kPrinterError = 482;

// Empty pieces are kept: a text ending in a line end gives an empty last piece, and an empty text
// gives one empty line. Text and Paragraph rely on both.
QStringList splitLines(const QString& text)
{
    // CR LF stands first in the pattern so that the pair counts as one line end; tried after the
    // single characters, it would give an extra empty line.
    static const QRegularExpression lineEnd(QStringLiteral("\r\n|\n|\r"));
    return text.split(lineEnd);
}

}  // namespace

// The control's settings, carried from call to call.
struct PrintDocument::State {
    QString device;
    QString docName;
    // When false, EndDoc sends the record to the printer; when true, the record is only held.
    bool preview = true;
    int orientation = 0;
    QSizeF paperMm;  // portrait; invalid: the printer's own paper
    int zoom = 100;
    int navBar = 3;
    double marginLeft = 1440, marginTop = 1440, marginRight = 1440, marginBottom = 1440;
    PrintFont font{QStringLiteral("Arial"), 10, false};
    int textColor = 0;
    int textAlign = 0;
    int lineSpacing = 100;
    double spaceAfter = 0;
    int tableBorder = 0;
    // The first character parts cells and the second ends rows; AddTable falls back to these two
    // for a character that is missing.
    QString tableSep = QStringLiteral("|;");
    double currentX = 0, currentY = 0;
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};

// One document from StartDoc to EndDoc (and afterwards, held for the preview).
struct PrintDocument::Job {
    PrintRecord record;
    bool open = false;
    // The page being laid out, counted from 1; startPage keeps it equal to the record's page
    // count.
    int page = 0;
    // The finished page being drawn over, or 0 when there is no overlay; inOverlay() tests just
    // this.
    int overlayPage = 0;
    bool lineOpen = false;       // a Text left its line open
    // Height of the tallest text on the open line so far. It means something only while lineOpen
    // is true.
    double openLineHeight = 0;
    double savedX = 0, savedY = 0;  // print position around an overlay
    std::unique_ptr<State> interruptedState;  // the state of a job interrupted by a nested one
};

PrintDocument::PrintDocument(QObject* parent)
    : QObject(parent), state_(std::make_unique<State>()), job_(std::make_unique<Job>())
{
    state_->device = Printers::defaultPrinter();
}

// Defined here, where State and Job are complete types, because the unique_ptr members cannot
// delete the types the header only declares.
PrintDocument::~PrintDocument() = default;

// ---------------------------------------------------------------------------
// Document
// ---------------------------------------------------------------------------

void PrintDocument::StartDoc()
{
    // An open job is set aside with a copy of the settings, since the nested job works on the same
    // state_ and may change it. A finished job is not kept: the new one replaces it.
    if (job_->open) {
        job_->interruptedState = std::make_unique<State>(*state_);
        waitingJobs_.push_back(std::move(job_));
    }
    job_ = std::make_unique<Job>();
    PrintRecord& record = job_->record;
    record.docName = state_->docName;
    record.device = state_->device;
    record.orientation = state_->orientation;
    // Must run while the new job is still closed. With open set, PageWidth and PageHeight would
    // return this record's own sizes, which are not filled in yet.
    record.pageWidth = PageWidth();
    record.pageHeight = PageHeight();
    record.marginLeft = state_->marginLeft;
    record.marginTop = state_->marginTop;
    record.marginRight = state_->marginRight;
    record.marginBottom = state_->marginBottom;
    job_->open = true;
    startPage();
    // A nested document leaves the preview page of the interrupted one alone.
    if (waitingJobs_.empty())
        previewPage_ = 1;
    emit changed();
}

void PrintDocument::EndDoc()
{
    if (!job_->open)
        return;
    // Moves the print position below a line left open by Text, so that it is final when the
    // handlers of endDocument read it.
    endOpenLine();
    // Closed before the signal, because StartOverlay refuses an open document and handlers draw
    // their overlays at that moment.
    job_->open = false;
    const bool nested = !waitingJobs_.empty();
    emit endDocument();
    // A printer error is kept until the interrupted job and its settings are back. Thrown at once,
    // it would leave the nested job in place and the outer one stranded in waitingJobs_.
    QString failure;
    if (!state_->preview) {
        try {
            // Sent before the state is restored, so that a nested job goes to the printer set
            // during that job. Page numbers 0, 0 mean the whole document.
            send(job_->record, 0, 0);
        } catch (const AppError& error) {
            failure = error.description();
        }
    }
    if (nested) {
        // The last job set aside is the first to return, so nested documents unwind in reverse
        // order of their start. Its saved settings then replace those the nested job left behind.
        job_ = std::move(waitingJobs_.back());
        waitingJobs_.pop_back();
        *state_ = *job_->interruptedState;
        job_->interruptedState.reset();
    }
    emit changed();
    if (!failure.isEmpty())
        throw AppError(kPrinterError, failure);
}

void PrintDocument::KillDoc()
{
    if (!job_->open)
        return;
    // The record stays in job_ as a closed document unless an interrupted job takes its place. No
    // endDocument is emitted, so no handler draws on the dropped document.
    job_->open = false;
    job_->lineOpen = false;
    if (!waitingJobs_.empty()) {
        job_ = std::move(waitingJobs_.back());
        waitingJobs_.pop_back();
        *state_ = *job_->interruptedState;
        job_->interruptedState.reset();
    }
    emit changed();
}

void PrintDocument::NewPage()
{
    if (!job_->open)
        throw AppError(kNoDocument, QStringLiteral("No document is open"));
    // The open line has to be ended first, though startPage resets the position anyway: this keeps
    // the line state and the position in step at the moment of the break.
    endOpenLine();
    startPage();
}

bool PrintDocument::IsDocOpen() const
{
    return job_->open;
}

int PrintDocument::PageCount() const
{
    return job_->record.pageCount;
}

const PrintRecord& PrintDocument::record() const
{
    // The reference points into the current job. It must not be kept across StartDoc, which
    // destroys a finished job when it creates the next one.
    return job_->record;
}

void PrintDocument::startPage()
{
    job_->page = ++job_->record.pageCount;
    // The first page needs no break operation; a document of three pages holds two, numbered 2 and
    // 3 after the pages they begin.
    if (job_->page > 1) {
        PrintOperation breakOperation;
        breakOperation.kind = PrintOperation::NewPage;
        breakOperation.page = job_->page;
        job_->record.operations.append(breakOperation);
    }
    job_->lineOpen = false;
    // The position comes from the current margins, not from those recorded at StartDoc, so a
    // margin changed within a document applies from here on.
    state_->currentX = state_->marginLeft;
    state_->currentY = state_->marginTop;
}

void PrintDocument::requireOutputTarget() const
{
    if (!job_->open && !inOverlay())
        throw AppError(kNoDocument, QStringLiteral("No document is open"));
}

int PrintDocument::currentPage() const
{
    return inOverlay() ? job_->overlayPage : job_->page;
}

bool PrintDocument::inOverlay() const
{
    return job_->overlayPage > 0;
}

void PrintDocument::append(PrintOperation operation)
{
    // Stamps the page on each operation. Overlay operations are added at the end of the list but
    // carry the number of an earlier page, so the list is not sorted by page.
    operation.page = currentPage();
    job_->record.operations.append(std::move(operation));
}

// ---------------------------------------------------------------------------
// Text
// ---------------------------------------------------------------------------

double PrintDocument::lineHeight() const
{
    // Line spacing is a percentage of the font's own height: a font line of 240 twips at 150
    // percent takes 360.
    return PrintFonts::lineHeight(state_->font.size) * state_->lineSpacing / 100.0;
}

double PrintDocument::rightEdge() const
{
    return PageWidth() - state_->marginRight;
}

void PrintDocument::Text(const QString& text)
{
    requireOutputTarget();
    const QStringList lines = splitLines(text);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const bool last = i + 1 == lines.size();
        // "a" followed by a line end splits into "a" and an empty piece: "a" is written and ended,
        // and the empty piece is skipped. A wholly empty text is still written, because its only
        // piece has index 0.
        if (last && lines[i].isEmpty() && i > 0)
            break;  // a text that ends with a line end leaves the next line empty
        writeLine(lines[i], !last);
    }
}

void PrintDocument::Paragraph(const QString& text)
{
    requireOutputTarget();
    for (const QString& line : splitLines(text))
        writeLine(line, true);
    // Added once for the whole text, not after each of its lines.
    state_->currentY += state_->spaceAfter;
}

PrintOperation PrintDocument::textOperation(const QString& text, double x, double width) const
{
    PrintOperation op;
    op.kind = PrintOperation::Text;
    op.x = x;
    // Takes position, font, colour and alignment from the state as it is now; later changes to the
    // settings do not reach an operation already recorded.
    op.y = state_->currentY;
    op.width = width;
    op.height = lineHeight();
    op.text = text;
    op.font = state_->font;
    op.color = state_->textColor;
    op.align = state_->textAlign;
    return op;
}

// Writes one line of text at the print position, wrapping at the right
// margin, and ends the line when asked.
void PrintDocument::writeLine(const QString& text, bool endsLine)
{
    const double left = state_->marginLeft;
    // The first piece gets what is left of the current line, later ones the full width between the
    // margins. With the right edge at 10000, the left margin at 1440 and the position at 4000,
    // that is 6000 and then 8560. A position beyond the right margin gives 0, not a negative
    // width.
    const double firstRoom = std::max(0.0, rightEdge() - state_->currentX);
    const QStringList pieces = wrapToWidth(text, firstRoom, std::max(0.0, rightEdge() - left));
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        const bool lastPiece = i + 1 == pieces.size();
        // A piece that wraps ends its line in any case; only the last one follows the caller's
        // wish.
        const bool ends = !lastPiece || endsLine;
        // Only a fresh line may move to a new page; text that continues an open line stays beside
        // what is already there.
        if (!job_->lineOpen)
            breakPageIfFull(lineHeight());
        // Read after the page check, since startPage moves the print position.
        const double x = state_->currentX;
        const double room = std::max(0.0, rightEdge() - x);
        PrintOperation op = textOperation(pieces[i], x, room);
        op.endsLine = ends;
        append(op);
        // A line is as high as its tallest text. If a text of 240 twips follows one of 360 on the
        // same line, the next line starts 360 lower.
        const double height = std::max(job_->lineOpen ? job_->openLineHeight : 0.0, op.height);
        if (ends) {
            state_->currentY += height;
            state_->currentX = left;
            job_->lineOpen = false;
        } else {
            const double width = PrintFonts::textWidth(pieces[i], state_->font.name, state_->font.size,
                                                       state_->font.bold);
            // Codes 6 to 8 fold onto 0 to 2, as only the horizontal part matters here. The
            // position moves to the end of the text as drawn: with 6000 of room and a width of
            // 2000, centred text ends at x + 4000, right-aligned text at x + 6000 and left-aligned
            // text at x + 2000.
            switch (state_->textAlign % 3) {
            case 1: state_->currentX = x + (room + width) / 2; break;
            case 2: state_->currentX = x + room; break;
            default: state_->currentX = x + width; break;
            }
            job_->lineOpen = true;
            job_->openLineHeight = height;
        }
    }
}

QStringList PrintDocument::wrapToWidth(const QString& text, double firstWidth, double nextWidth) const
{
    return PrintFonts::wrap(text, state_->font.name, state_->font.size, state_->font.bold, firstWidth, nextWidth);
}

void PrintDocument::endOpenLine()
{
    if (!job_->lineOpen)
        return;
    // The height is added only now because a Text that left its line open did not move the
    // vertical position.
    state_->currentY += job_->openLineHeight;
    state_->currentX = state_->marginLeft;
    job_->lineOpen = false;
}

// Starts a new page when a line or row of the height no longer fits above
// the bottom margin (never on an overlay, and never for the first line of a
// page, which always goes somewhere).
void PrintDocument::breakPageIfFull(double height)
{
    if (inOverlay() || !job_->open)
        return;
    const double bottom = PageHeight() - state_->marginBottom;
    // The half twip absorbs rounding. With the bottom at 14400, a line of 240 at 14160 still fits,
    // while one at 14161 goes to the next page. The second test keeps a line or row taller than
    // the page from breaking pages without end.
    if (state_->currentY + height > bottom + 0.5 && state_->currentY > state_->marginTop + 0.5)
        startPage();
}

void PrintDocument::TextBox(const QString& text, double left, double top, double width, double height, bool wordWrap)
{
    requireOutputTarget();
    PrintOperation op = textOperation(text, left, width);
    // Replaces the print position and line height that textOperation filled in. The state is not
    // touched, so an open line stays open.
    op.y = top;
    op.height = height;
    op.wordWrap = wordWrap;
    op.endsLine = true;
    append(op);
}

// ---------------------------------------------------------------------------
// Tables, lines, pictures, raw bytes
// ---------------------------------------------------------------------------

void PrintDocument::AddTable(const QString& format, const QString& header, const QString& body, int headerShade,
                             int bodyShade)
{
    requireOutputTarget();
    // The table starts below text left open, even if the format then turns out to have no columns.
    endOpenLine();
    const PrintTableFormat table(format);
    if (table.columns().isEmpty())
        return;
    const QChar cellSeparator = state_->tableSep.size() > 0 ? state_->tableSep[0] : QChar(u'|');
    const QChar rowEnd = state_->tableSep.size() > 1 ? state_->tableSep[1] : QChar(u';');
    auto rowsOf = [&](const QString& text) {
        QStringList rows = text.split(rowEnd);
        // A closing row end makes no extra row: "a|b;c|d;" gives two rows. A lone empty piece is
        // kept, as the size test shows.
        if (rows.size() > 1 && rows.last().isEmpty())
            rows.removeLast();
        return rows;
    };
    struct Row {
        QStringList cells;
        bool header;
    };
    QList<Row> rows;
    if (!header.isEmpty())
        for (const QString& row : rowsOf(header))
            rows.append({row.split(cellSeparator), true});
    if (!body.isEmpty())
        for (const QString& row : rowsOf(body))
            rows.append({row.split(cellSeparator), false});

    const double lineHeightNow = lineHeight();
    // Index of the last row recorded, so that it can be marked once it proves to be the last on
    // its page. An index stays valid while the list grows, where a pointer might not.
    qsizetype lastRowIndex = -1;
    bool startsPage = true;  // the next row is the table's first on its page
    for (const Row& row : rows) {
        int lines = 1;
        for (qsizetype i = 0; i < row.cells.size() && i < table.columns().size(); ++i) {
            // Text is measured without the padding on both sides: a column of 1500 leaves 1440.
            // The minimum of 1 keeps the width positive for columns narrower than the padding.
            // Cells beyond the last column do not count towards the height.
            const double room = std::max(1.0, table.columns()[i].width - 2 * kCellPadding);
            int cellLines = 0;
            for (const QString& line : splitLines(row.cells[i]))
                cellLines += int(wrapToWidth(line, room, room).size());
            // The cell with the most lines sets the height of the whole row, which is never split
            // between pages.
            lines = std::max(lines, cellLines);
        }
        const double height = lines * lineHeightNow;
        const int pageBefore = job_->page;
        breakPageIfFull(height);
        // The page number shows whether breakPageIfFull started a page. If it did, the previous
        // row closes the table's part on the old page and this row opens the one on the new page.
        if (job_->page != pageBefore) {
            if (lastRowIndex >= 0)
                job_->record.operations[lastRowIndex].lastRow = true;
            startsPage = true;
        }
        PrintOperation op;
        op.kind = PrintOperation::TableRow;
        op.x = state_->marginLeft;
        op.y = state_->currentY;
        op.height = height;
        op.font = state_->font;
        op.color = state_->textColor;
        op.format = table;
        op.cells = row.cells;
        op.border = state_->tableBorder;
        op.headerRow = row.header;
        op.shade = row.header ? headerShade : bodyShade;
        op.lineHeight = lineHeightNow;
        op.firstRow = startsPage;
        startsPage = false;
        append(op);
        // Taken after the append, so it points at the row itself and not at a page break recorded
        // just before it.
        lastRowIndex = job_->record.operations.size() - 1;
        state_->currentY += height;
    }
    if (lastRowIndex >= 0)
        job_->record.operations[lastRowIndex].lastRow = true;
    state_->currentX = state_->marginLeft;
}

void PrintDocument::DrawLine(double x1, double y1, double x2, double y2)
{
    appendShape(PrintOperation::Line, x1, y1, x2, y2);
}

void PrintDocument::DrawRectangle(double x1, double y1, double x2, double y2)
{
    appendShape(PrintOperation::Rectangle, x1, y1, x2, y2);
}

void PrintDocument::appendShape(int kind, double x1, double y1, double x2, double y2)
{
    requireOutputTarget();
    PrintOperation op;
    // The kind travels as an int because the header declares this method without naming the
    // enumeration of PrintOperation.
    op.kind = PrintOperation::Kind(kind);
    op.x = x1;
    op.y = y1;
    op.x2 = x2;
    op.y2 = y2;
    append(op);
}

void PrintDocument::setPicture(const QImage& picture)
{
    requireOutputTarget();
    // An empty picture records nothing, but the check for an open document still comes first.
    if (picture.isNull())
        return;
    PrintOperation op;
    op.kind = PrintOperation::Picture;
    op.x = state_->x1;
    op.y = state_->y1;
    // Width and height are decided separately: with X2 not beyond X1 the width comes from the
    // picture, while a valid Y1 to Y2 still sets the height.
    op.x2 = state_->x2 > state_->x1 ? state_->x2 : state_->x1 + picture.width() * kTwipsPerPixel;
    op.y2 = state_->y2 > state_->y1 ? state_->y2 : state_->y1 + picture.height() * kTwipsPerPixel;
    op.image = picture;
    append(op);
}

void PrintDocument::PassThrough(const QByteArray& bytes)
{
    // Stricter than requireOutputTarget: raw bytes belong to an open job and are refused on an
    // overlay.
    if (!job_->open)
        throw AppError(kNoDocument, QStringLiteral("No document is open"));
    PrintOperation op;
    op.kind = PrintOperation::PassThrough;
    op.bytes = bytes;
    append(op);
}

void PrintDocument::PrintFile(const QString& path)
{
    QByteArray contents;
    // Read before StartDoc, so that a file that cannot be read leaves no document open and the
    // held one untouched.
    if (!FileIO::readAll(path, contents))
        throw AppError(53, QStringLiteral("File not found: ") + path);
    StartDoc();
    Text(Cp950::decode(contents));
    EndDoc();
}

void PrintDocument::StartOverlay(int page)
{
    // Only a closed document can be drawn over, and only on a page it has; a document without
    // pages fails for every number.
    if (job_->open || page < 1 || page > job_->record.pageCount)
        throw AppError(kNoDocument, QStringLiteral("No finished page %1 to draw over").arg(page));
    job_->overlayPage = page;
    // The overlay lays out with the same print position as the document, so the old position is
    // kept for EndOverlay to put back.
    job_->savedX = state_->currentX;
    job_->savedY = state_->currentY;
    state_->currentX = state_->marginLeft;
    state_->currentY = state_->marginTop;
}

void PrintDocument::EndOverlay()
{
    if (!inOverlay())
        return;
    // Resetting the page number is what ends the overlay; from here on requireOutputTarget refuses
    // output until a document is started.
    job_->overlayPage = 0;
    state_->currentX = job_->savedX;
    state_->currentY = job_->savedY;
    emit changed();
}

// ---------------------------------------------------------------------------
// Printing
// ---------------------------------------------------------------------------

void PrintDocument::send(const PrintRecord& record, int fromPage, int toPage)
{
    QString error;
    // The target is the current printer, not the one noted in the record, so a held document can
    // go to a printer chosen later.
    if (!PrintOutput::send(record, state_->device, fromPage, toPage, &error))
        throw AppError(kPrinterError, error);
}

bool PrintDocument::PrintDoc(bool showDialog, int fromPage, int toPage)
{
    // Only a finished document with pages can be printed; otherwise the answer is false and no
    // error is raised.
    if (job_->open || job_->record.pageCount == 0)
        return false;
    // Runs before send because a confirmed dialog changes the device that send reads.
    if (showDialog && !PrintDialog(2))
        return false;
    send(job_->record, fromPage, toPage);
    return true;
}

bool PrintDocument::PrintDialog(int kind)
{
    // Any kind other than 1 opens the printer dialog.
    if (kind == 1)
        return pageSetupDialog();
    PrinterDialog dialog;
    dialog.setChoices(Printers::installed(), state_->device);
    ShowModal(&dialog);
    if (!dialog.confirmed())
        return false;
    setDevice(dialog.printer());
    return true;
}

// The page set-up, opened with the document's paper, orientation and
// margins; what the user confirms becomes the document's.
bool PrintDocument::pageSetupDialog()
{
    PageSetupDialog dialog;
    // Uses paperMm() and not the stored field, so the dialog opens with the printer's paper when
    // none has been chosen.
    dialog.setPage({paperMm(), state_->orientation == 1,
                    QMarginsF(state_->marginLeft, state_->marginTop, state_->marginRight, state_->marginBottom)});
    ShowModal(&dialog);
    if (!dialog.confirmed())
        return false;
    const PageSetupDialog::Page chosen = dialog.page();
    state_->orientation = chosen.landscape ? 1 : 0;
    // From here the paper is a choice of its own and no longer follows the printer's
    // configuration, until setDevice clears it. A document already open keeps the page size
    // recorded at its start.
    state_->paperMm = chosen.paperMm;
    state_->marginLeft = chosen.marginsTwips.left();
    state_->marginTop = chosen.marginsTwips.top();
    state_->marginRight = chosen.marginsTwips.right();
    state_->marginBottom = chosen.marginsTwips.bottom();
    emit changed();
    return true;
}

// ---------------------------------------------------------------------------
// Printers and settings
// ---------------------------------------------------------------------------

QString PrintDocument::Device() const { return state_->device; }
// The paper belongs to the printer: a new printer brings its own.
void PrintDocument::setDevice(const QString& name)
{
    state_->device = name;
    // A default QSizeF is invalid, which makes paperMm() ask the printer again.
    state_->paperMm = QSizeF();
}

// Portrait width and height: the page set-up's choice, else the printer's.
QSizeF PrintDocument::paperMm() const
{
    return state_->paperMm.isValid() ? state_->paperMm : Printers::config(state_->device).paperMm;
}
int PrintDocument::NDevices() const { return int(Printers::installed().size()); }

QString PrintDocument::Devices(int index) const
{
    const QStringList names = Printers::installed();
    // Indexes run from 0 to NDevices() - 1. The list is fetched anew on each call, so an index
    // from an earlier call may no longer name the same printer.
    if (index < 0 || index >= names.size())
        throw AppError(9, QStringLiteral("Subscript out of range"));
    return names[index];
}

QString PrintDocument::DocName() const { return state_->docName; }
void PrintDocument::setDocName(const QString& name) { state_->docName = name; }
bool PrintDocument::Preview() const { return state_->preview; }
void PrintDocument::setPreview(bool on) { state_->preview = on; }
int PrintDocument::PreviewPage() const { return previewPage_; }

void PrintDocument::setPreviewPage(int page)
{
    // The inner max keeps the upper bound at 1 or more, since std::clamp needs a range that is not
    // reversed and a job without pages has a count of 0.
    previewPage_ = std::clamp(page, 1, std::max(1, job_->record.pageCount));
    emit changed();
}

int PrintDocument::Orientation() const { return state_->orientation; }
void PrintDocument::setOrientation(int orientation) { state_->orientation = orientation == 1 ? 1 : 0; }
int PrintDocument::Zoom() const { return state_->zoom; }

void PrintDocument::setZoom(int percent)
{
    state_->zoom = std::clamp(percent, 10, 400);
    emit changed();
}

int PrintDocument::NavBar() const { return state_->navBar; }

void PrintDocument::setNavBar(int value)
{
    state_->navBar = value;
    emit changed();
}

// The paper of the document being laid out, else of the current printer.
double PrintDocument::PageWidth() const
{
    // Fixed while a document is open, so a change of printer or orientation midway does not move
    // its right edge or page bottom; it counts from the next StartDoc.
    if (job_->open)
        return job_->record.pageWidth;
    const QSizeF paper = paperMm() * Twips::kPerMillimetre;
    // Paper is stored upright, so landscape takes the height as the page width; PageHeight makes
    // the opposite swap. Rounding gives whole twips.
    return std::round(state_->orientation == 1 ? paper.height() : paper.width());
}

double PrintDocument::PageHeight() const
{
    if (job_->open)
        return job_->record.pageHeight;
    const QSizeF paper = paperMm() * Twips::kPerMillimetre;
    return std::round(state_->orientation == 1 ? paper.width() : paper.height());
}

double PrintDocument::MarginLeft() const { return state_->marginLeft; }
void PrintDocument::setMarginLeft(double twips) { state_->marginLeft = twips; }
double PrintDocument::MarginTop() const { return state_->marginTop; }
void PrintDocument::setMarginTop(double twips) { state_->marginTop = twips; }
double PrintDocument::MarginRight() const { return state_->marginRight; }
void PrintDocument::setMarginRight(double twips) { state_->marginRight = twips; }
double PrintDocument::MarginBottom() const { return state_->marginBottom; }
void PrintDocument::setMarginBottom(double twips) { state_->marginBottom = twips; }

QString PrintDocument::FontName() const { return state_->font.name; }
void PrintDocument::setFontName(const QString& name) { state_->font.name = name; }
double PrintDocument::FontSize() const { return state_->font.size; }
// A size of zero or less is ignored and the old one stays, whereas setLineSpacing answers such a
// value with 100.
void PrintDocument::setFontSize(double points) { state_->font.size = points > 0 ? points : state_->font.size; }
bool PrintDocument::FontBold() const { return state_->font.bold; }
void PrintDocument::setFontBold(bool bold) { state_->font.bold = bold; }
int PrintDocument::TextColor() const { return state_->textColor; }
void PrintDocument::setTextColor(int color) { state_->textColor = color; }
int PrintDocument::TextAlign() const { return state_->textAlign; }
void PrintDocument::setTextAlign(int code) { state_->textAlign = code; }
int PrintDocument::LineSpacing() const { return state_->lineSpacing; }
void PrintDocument::setLineSpacing(int percent) { state_->lineSpacing = percent > 0 ? percent : 100; }
double PrintDocument::SpaceAfter() const { return state_->spaceAfter; }
void PrintDocument::setSpaceAfter(double twips) { state_->spaceAfter = twips; }
int PrintDocument::TableBorder() const { return state_->tableBorder; }
void PrintDocument::setTableBorder(int border) { state_->tableBorder = border; }
QString PrintDocument::TableSep() const { return state_->tableSep; }
void PrintDocument::setTableSep(const QString& separators) { state_->tableSep = separators; }

double PrintDocument::CurrentX() const { return state_->currentX; }
void PrintDocument::setCurrentX(double twips) { state_->currentX = twips; }
double PrintDocument::CurrentY() const { return state_->currentY; }

// A new vertical position leaves a line begun by Text behind.
void PrintDocument::setCurrentY(double twips)
{
    state_->currentY = twips;
    // Without this, endOpenLine would later add the old line's height to the position just set.
    job_->lineOpen = false;
}

double PrintDocument::X1() const { return state_->x1; }
void PrintDocument::setX1(double twips) { state_->x1 = twips; }
double PrintDocument::Y1() const { return state_->y1; }
void PrintDocument::setY1(double twips) { state_->y1 = twips; }
double PrintDocument::X2() const { return state_->x2; }
void PrintDocument::setX2(double twips) { state_->x2 = twips; }
double PrintDocument::Y2() const { return state_->y2; }
void PrintDocument::setY2(double twips) { state_->y2 = twips; }

}  // namespace platform
