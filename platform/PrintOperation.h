// One laid-out operation of a print document: a text at its place in its font
// and colour, a table row, a line, a frame, a picture, raw printer bytes or a
// page break. The document lays out each call of its caller at once (callers
// read the print position back), so an operation carries everything a back
// end needs to render it, and a test can compare it field by field.
// Positions and sizes are twips from the top-left corner of the paper.
#pragma once

#include "PrintTableFormat.h"

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>

namespace platform {

struct PrintFont {
    QString name;
    double size = 10;  // points
    bool bold = false;
    bool operator==(const PrintFont&) const = default;
};

struct PrintOperation {
    enum Kind { Text, TableRow, Line, Rectangle, Picture, PassThrough, NewPage };

    Kind kind = Text;
    int page = 1;  // from 1

    // Text: the line's box (left, top, width, height); TableRow: the row's left,
    // top and height; Line, Rectangle, Picture: from (x, y) to (x2, y2).
    double x = 0, y = 0, x2 = 0, y2 = 0, width = 0, height = 0;

    QString text;          // Text
    PrintFont font;        // Text, TableRow
    int color = 0;         // Text, TableRow: &H00BBGGRR as the layouts write it (255 red)
    int align = 0;         // Text: the text-alignment code (0..8; left, centre, right by code % 3)
    bool endsLine = false; // Text: the line ends after this text
    bool wordWrap = false; // Text of a text box: wrapped inside its box

    PrintTableFormat format;  // TableRow
    QStringList cells;        // TableRow
    int border = 0;           // TableRow: the table-border setting
    bool headerRow = false;   // TableRow: the table's header
    bool firstRow = false;    // TableRow: first row of its table on this page
    bool lastRow = false;     // TableRow: last row of its table on this page
    int shade = -1;           // TableRow: the row's fill, &H00BBGGRR; -1 none
    double lineHeight = 0;    // TableRow: height of one line of cell text

    QImage image;      // Picture
    QByteArray bytes;  // PassThrough: raw printer bytes, sent unchanged
};

}  // namespace platform
