// Print records as ESC/POS text-mode bytes.
#include "EscPosBackend.h"
#include "Cp950.h"
#include "PrintFonts.h"

#include <cmath>

namespace platform::EscPosBackend {
namespace {

// Each sequence is built with its length, because a plain C string would end at a zero byte, and
// kBlackInk ends in one.
const QByteArray kInitialise("\x1b@", 2);
const QByteArray kRedInk("\x1br\x01", 3);
const QByteArray kBlackInk("\x1br\x00", 3);
// The literal is split after the escape byte because "d" is a hex digit and would otherwise be
// read as part of the \x escape.
const QByteArray kFeedAndCut("\x1b" "d\x04\x1bi", 5);

bool sameFace(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Builds the byte stream one record at a time. Between calls it remembers how many columns the
// open line already holds and which ink is on, so that spaces and ink commands go out only where
// needed.
class Stream {
public:
    // Only a reference is kept, so the options must outlive the stream.
    explicit Stream(const Options& options) : options_(options) {}

    QByteArray bytes;

    void text(const PrintOperation& op)
    {
        // A text in the control font prints nothing and leaves the line as it is: "CxC" sends the
        // buzzer command twice, and a small "c" sends none.
        if (sameFace(op.font.name, PrintFonts::kControlFont)) {
            for (QChar c : op.text)
                if (c == u'C')
                    bytes += options_.buzzer;
            return;
        }
        ink(op.font.name);
        const QStringList lines = op.text.split(QStringLiteral("\r\n"));
        // The last piece leaves its line open unless the record ends it, so that the next text can
        // go on the same line further right.
        for (qsizetype i = 0; i < lines.size(); ++i) {
            // The remainder keeps the horizontal part of the alignment: 0 is left, 1 centred, 2
            // right, so 7 is centred.
            placeText(Cp950::encode(lines[i]), op.x, op.width, op.align % 3);
            if (i + 1 < lines.size() || op.endsLine)
                newline();
        }
    }

    void tableRow(const PrintOperation& op)
    {
        endOpenLine();
        ink(op.font.name);  // a row in the second-ink font is red like a text
        const auto& columns = op.format.columns();
        QList<QList<QByteArray>> cellLines;
        // Starts at 1 so that a row of empty cells still takes a line.
        qsizetype height = 1;
        for (qsizetype i = 0; i < columns.size(); ++i) {
            const int width = columnsOf(columns[i].width);
            QList<QByteArray> lines;
            // A row with fewer cells than the format has columns is filled up with empty ones.
            const QString cell = i < op.cells.size() ? op.cells[i] : QString();
            for (const QString& line : cell.split(QStringLiteral("\r\n")))
                lines += wrapped(Cp950::encode(line), width);
            height = std::max(height, lines.size());
            cellLines.append(lines);
        }
        for (qsizetype row = 0; row < height; ++row) {
            QByteArray line(startColumn(op.x), ' ');
            for (qsizetype i = 0; i < columns.size(); ++i) {
                const int width = columnsOf(columns[i].width);
                // A cell with fewer lines than the tallest one is padded with blanks, which keeps
                // the columns after it in place.
                const QByteArray text = row < cellLines[i].size() ? cellLines[i][row] : QByteArray();
                line += padded(text, width, int(columns[i].align));
            }
            bytes += trimmedRight(line);
            bytes += '\n';
        }
    }

    void rule(const PrintOperation& op)
    {
        if (op.y != op.y2)
            return;  // only horizontal rules have a text form
        endOpenLine();
        const double from = std::min(op.x, op.x2), to = std::max(op.x, op.x2);
        const int start = startColumn(from);
        // At 90 twips a column, a rule from 450 to 1800 starts at column 5 and is 15 dashes long;
        // one shorter than a column still gets one dash.
        const int length = std::max(1, startColumn(to) - start);
        bytes += QByteArray(start, ' ') + QByteArray(length, '-') + '\n';
    }

    void finish()
    {
        // The open line must end before the caller adds the cut, and the printer is left in black
        // ink for what follows.
        endOpenLine();
        if (red_) {
            bytes += kBlackInk;
            red_ = false;
        }
    }

private:
    const Options& options_;
    int column_ = 0;
    bool red_ = false;

    void ink(const QString& face)
    {
        // A face that is neither of the two device fonts leaves the ink as it was.
        if (sameFace(face, PrintFonts::kDeviceFontRed) && !red_) {
            bytes += kRedInk;
            red_ = true;
        } else if (sameFace(face, PrintFonts::kDeviceFont) && red_) {
            bytes += kBlackInk;
            red_ = false;
        }
    }

    // The tiny addition keeps a quotient that falls just under a whole number, through rounding,
    // from losing a column. At 90 twips, 1000 gives 11.
    int columnsOf(double twips) const { return std::max(0, int(std::floor(twips / options_.charTwips + 1e-9))); }
    int startColumn(double x) const { return columnsOf(std::max(0.0, x)); }

    void newline()
    {
        bytes += '\n';
        column_ = 0;
    }

    void endOpenLine()
    {
        if (column_ > 0)
            newline();
    }

    // Places the bytes at x (left) or aligned in the box [x, x + width].
    void placeText(const QByteArray& encoded, double x, double width, int align)
    {
        int target = startColumn(x);
        if (align != 0 && width > 0) {
            // Bytes count as columns, so a double-byte character takes two. Three bytes in a box
            // of 10 columns leave 7: right-aligned they move 7 columns, centred 3. A text wider
            // than its box starts at the left edge.
            const int room = columnsOf(width) - int(encoded.size());
            if (room > 0)
                target += align == 1 ? room / 2 : room;
        }
        // The stream cannot move back: a text whose place is already passed follows directly after
        // what the line holds.
        if (target > column_) {
            bytes += QByteArray(target - column_, ' ');
            column_ = target;
        }
        bytes += encoded;
        column_ += int(encoded.size());
    }

    // Splits the bytes into pieces of at most width bytes without parting a
    // double-byte character.
    static QList<QByteArray> wrapped(const QByteArray& encoded, int width)
    {
        if (width <= 0 || encoded.size() <= width)
            return {encoded};
        QList<QByteArray> pieces;
        qsizetype start = 0;
        while (start < encoded.size()) {
            qsizetype end = start, next = start;
            while (next < encoded.size()) {
                // A lead byte counts as two only when its second byte is there. With a width of 5,
                // three double-byte characters split into pieces of 4 and 2 bytes.
                qsizetype step = Cp950::isLeadByte(uchar(encoded[next])) && next + 1 < encoded.size() ? 2 : 1;
                if (next + step - start > width)
                    break;
                next += step;
                end = next;
            }
            // Each round must take at least one byte, or the loop would never end.
            if (end == start)
                end = start + 1;
            pieces.append(encoded.mid(start, end - start));
            start = end;
        }
        return pieces;
    }

    static QByteArray padded(const QByteArray& text, int width, int align)
    {
        const int room = width - int(text.size());
        if (room <= 0)
            return text;
        if (align == PrintTableFormat::Right)
            return QByteArray(room, ' ') + text;
        // An odd blank goes to the right: a room of 5 is split into 2 before and 3 after.
        if (align == PrintTableFormat::Centre)
            return QByteArray(room / 2, ' ') + text + QByteArray(room - room / 2, ' ');
        return text + QByteArray(room, ' ');
    }

    static QByteArray trimmedRight(QByteArray line)
    {
        while (line.endsWith(' '))
            line.chop(1);
        return line;
    }
};

}  // namespace

QByteArray render(const PrintRecord& record, const Options& options, int fromPage, int toPage)
{
    // A bound of zero or less leaves that end open, so 3 and 0 print from page 3 to the last.
    const int first = fromPage > 0 ? fromPage : 1;
    const int last = toPage > 0 ? toPage : record.pageCount;
    // One flag decides both ends of the stream: the initialising and the cut are added together or
    // not at all.
    const bool raw = record.hasPassThrough();
    Stream stream(options);
    if (!raw)
        stream.bytes += kInitialise;
    for (const PrintOperation& op : record.operations) {
        if (op.page < first || op.page > last)
            continue;
        switch (op.kind) {
        case PrintOperation::Text: stream.text(op); break;
        case PrintOperation::TableRow: stream.tableRow(op); break;
        case PrintOperation::Line: stream.rule(op); break;
        case PrintOperation::PassThrough: stream.bytes += op.bytes; break;
        // These kinds add no bytes, so the pages follow one another without a gap or a cut.
        case PrintOperation::Rectangle:
        case PrintOperation::Picture:
        case PrintOperation::NewPage: break;
        }
    }
    if (!raw) {
        stream.finish();
        stream.bytes += kFeedAndCut;
    }
    return stream.bytes;
}

}  // namespace platform::EscPosBackend
