// Parser of the print control's table column formats.
#include "PrintTableFormat.h"

namespace platform {

// Splits a format text into columns once, in the constructor, while text_ keeps the text exactly
// as given. "<2800|^850|>900;" becomes three columns with a totalWidth of 4550. Blank text, or a
// lone ";", gives no columns.
PrintTableFormat::PrintTableFormat(const QString& format) : text_(format)
{
    QString body = format.trimmed();
    if (body.endsWith(u';'))
        body.chop(1);
    if (body.isEmpty())
        return;
    for (QString part : body.split(u'|')) {
        part = part.trimmed();
        Column column;
        // Whatever stands before the number is dropped one character at a time; if several
        // alignment signs occur, the last one wins.
        while (!part.isEmpty() && !part[0].isDigit() && part[0] != u'.') {
            if (part[0] == u'<')
                column.align = Left;
            else if (part[0] == u'^')
                column.align = Centre;
            else if (part[0] == u'>')
                column.align = Right;
            part.remove(0, 1);
            part = part.trimmed();
        }
        column.width = part.toDouble();
        columns_.append(column);
    }
}

double PrintTableFormat::totalWidth() const
{
    double total = 0;
    for (const Column& column : columns_)
        total += column.width;
    return total;
}

}  // namespace platform
