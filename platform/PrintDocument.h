// The print document, in place of the bought print-preview control that every
// ticket, slip, label and report of the system is printed through. It keeps
// the control's state from one call to the next exactly as the control does
// (font, size, bold, colour, alignment, margins, table separators and border,
// line spacing, print position, printer, document name, preview switch): the
// layouts set only what they change and rely on the rest staying as the last
// layout left it.
//
// Each call is laid out at once, so that the print position can be read back
// after it, and recorded as operations (PrintRecord). When a document ends it
// goes to its printer (preview off) or is held for the preview and for
// PrintDoc; the printer's settings choose the back end (PrintOutput).
//
// Units: positions, widths and margins in twips (1440 to the inch), from the
// paper's top-left corner; font sizes in points; colours as &H00BBGGRR
// numbers (0 black, 255 red); line spacing in percent (100 single).
//
// One job at a time: a document started while another is open (a timer that
// fires while a print step runs the event pump) is kept apart: it gets a
// record of its own, starts from the control's state at that moment, goes to
// its printer when it ends, and the first job then goes on with its own record
// and state as it left them. The two jobs never interleave.
#pragma once

#include "PrintRecord.h"

#include <QImage>
#include <QSizeF>
#include <QObject>
#include <QString>
#include <memory>
#include <vector>

namespace platform {

class PrintDocument : public QObject {
    Q_OBJECT
public:
    explicit PrintDocument(QObject* parent = nullptr);
    ~PrintDocument() override;

    // Text alignment codes: left, centre, right at the top (0, 1, 2) or on
    // the base line (6, 7, 8) of the text. Every code places the line's top at
    // the print position; only the horizontal part differs.
    enum TextAlignment { taLeftTop = 0, taCenterTop = 1, taRightTop = 2, taLeftBaseline = 6, taCenterBaseline = 7,
                         taRightBaseline = 8 };

    // Document.
    void StartDoc();
    void EndDoc();
    // Drops the open document unsent (the control's KillDoc): a job whose
    // step failed must not reach the printer half drawn.
    void KillDoc();
    void NewPage();
    bool IsDocOpen() const;
    int PageCount() const;
    const PrintRecord& record() const;  // the current (or last) document

    // Text: Text prints at the print position and ends no line of its own;
    // Paragraph prints and ends the line (an empty text ends a line begun by
    // Text, or prints an empty line). A CR LF inside a text ends a line.
    void Text(const QString& text);
    void Paragraph(const QString& text);
    // A text in a box of its own; the print position does not move.
    void TextBox(const QString& text, double left, double top, double width, double height, bool wordWrap = false);

    // Tables: format as PrintTableFormat; header and body cells separated by
    // the first character of TableSep, rows ended by its second. An empty
    // header prints no header row. A shade (&H00BBGGRR, as the control's
    // HeaderShade and BodyShade) fills the header's or the body's rows behind
    // their text; kNoShade leaves them unfilled.
    static constexpr int kNoShade = -1;
    void AddTable(const QString& format, const QString& header, const QString& body, int headerShade = kNoShade,
                  int bodyShade = kNoShade);

    void DrawLine(double x1, double y1, double x2, double y2);
    void DrawRectangle(double x1, double y1, double x2, double y2);
    // Draws the picture in the rectangle X1, Y1 to X2, Y2 (its own size in
    // twips at 15 per pixel when the rectangle is empty).
    void setPicture(const QImage& picture);

    // Raw printer bytes delivered unchanged inside the open job (the raw
    // channel in place of the drivers' pass-through escape).
    void PassThrough(const QByteArray& bytes);

    // Lays out a CP950 text file as a document of its own.
    void PrintFile(const QString& path);

    // Draw over a finished page (the page frames of the report windows).
    void StartOverlay(int page);
    void EndOverlay();

    // Printing the held document on the current printer; pages from..to
    // (0: the first / the last). With a dialog, the printer dialog comes first
    // and a cancel prints nothing. False when nothing was printed; a printer
    // that fails raises an error (AppError 482).
    bool PrintDoc(bool showDialog = false, int fromPage = 0, int toPage = 0);
    // The control's dialogs: 1 page set-up (paper, orientation, margins), 2
    // printer. True when the user confirmed; the choice becomes the current
    // setting.
    bool PrintDialog(int kind);

    // Printers.
    QString Device() const;
    void setDevice(const QString& name);
    int NDevices() const;
    QString Devices(int index) const;

    // Settings carried from call to call.
    QString DocName() const;
    void setDocName(const QString& name);
    bool Preview() const;
    void setPreview(bool on);
    int PreviewPage() const;
    void setPreviewPage(int page);
    int Orientation() const;
    void setOrientation(int orientation);  // 0 portrait, 1 landscape
    int Zoom() const;
    void setZoom(int percent);
    int NavBar() const;  // the preview's navigation display setting (3 on, 0 off)
    void setNavBar(int value);

    double PageWidth() const;
    double PageHeight() const;
    double MarginLeft() const;
    void setMarginLeft(double twips);
    double MarginTop() const;
    void setMarginTop(double twips);
    double MarginRight() const;
    void setMarginRight(double twips);
    double MarginBottom() const;
    void setMarginBottom(double twips);

    QString FontName() const;
    void setFontName(const QString& name);
    double FontSize() const;
    void setFontSize(double points);
    bool FontBold() const;
    void setFontBold(bool bold);
    int TextColor() const;
    void setTextColor(int color);
    int TextAlign() const;
    void setTextAlign(int code);
    int LineSpacing() const;
    void setLineSpacing(int percent);
    double SpaceAfter() const;  // extra space after each paragraph, twips
    void setSpaceAfter(double twips);
    int TableBorder() const;
    void setTableBorder(int border);
    QString TableSep() const;
    void setTableSep(const QString& separators);

    double CurrentX() const;
    void setCurrentX(double twips);
    double CurrentY() const;
    void setCurrentY(double twips);
    double X1() const;
    void setX1(double twips);
    double Y1() const;
    void setY1(double twips);
    double X2() const;
    void setX2(double twips);
    double Y2() const;
    void setY2(double twips);

signals:
    // The control's end-of-document event: the document is complete and not
    // yet sent; a handler may draw over its pages (StartOverlay).
    void endDocument();
    // The document, the page shown or a display setting changed.
    void changed();

private:
    struct State;
    struct Job;
    std::unique_ptr<State> state_;
    std::unique_ptr<Job> job_;
    std::vector<std::unique_ptr<Job>> waitingJobs_;  // jobs interrupted by a nested one
    int previewPage_ = 1;

    bool pageSetupDialog();
    QSizeF paperMm() const;
    void requireOutputTarget() const;
    int currentPage() const;
    bool inOverlay() const;
    double lineHeight() const;
    double rightEdge() const;
    void writeLine(const QString& text, bool endsLine);
    void endOpenLine();
    void breakPageIfFull(double height);
    void startPage();
    void append(PrintOperation operation);
    void appendShape(int kind, double x1, double y1, double x2, double y2);
    PrintOperation textOperation(const QString& text, double x, double width) const;
    QStringList wrapToWidth(const QString& text, double firstWidth, double nextWidth) const;
    void send(const PrintRecord& record, int fromPage, int toPage);
};

}  // namespace platform
