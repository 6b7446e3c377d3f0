// Print records as text lines.
#include "RecordingBackend.h"

namespace platform::RecordingBackend {
namespace {

// Twelve significant digits without trailing zeros hide floating-point noise: 1440.0 gives "1440"
// and 0.1 + 0.2 gives "0.3", so exact comparisons of lines hold.
QString number(double value)
{
    return QString::number(value, 'g', 12);
}

QString quoted(const QString& text)
{
    QString escaped = text;
    // Backslashes are doubled first; done after the quotes, the backslash just put before a quote
    // would be doubled too. The line breaks follow for the same reason, and escaping them keeps a
    // record's text on one line.
    escaped.replace(u'\\', QStringLiteral("\\\\")).replace(u'"', QStringLiteral("\\\""));
    escaped.replace(u'\r', QStringLiteral("\\r")).replace(u'\n', QStringLiteral("\\n"));
    return u'"' + escaped + u'"';
}

QString point(double x, double y)
{
    return u'(' + number(x) + u',' + number(y) + u')';
}

QString fontText(const PrintFont& font)
{
    return quoted(font.name) + u' ' + number(font.size) + (font.bold ? QStringLiteral(" bold") : QString());
}

}  // namespace

QString header(const PrintRecord& record)
{
    return QStringLiteral("doc %1 device %2 paper %3x%4 orientation %5 margins %6,%7,%8,%9")
        .arg(quoted(record.docName), quoted(record.device), number(record.pageWidth), number(record.pageHeight))
        .arg(record.orientation)
        .arg(number(record.marginLeft), number(record.marginTop), number(record.marginRight),
             number(record.marginBottom));
}

QString describe(const PrintOperation& op)
{
    const QString page = u'p' + QString::number(op.page) + u' ';
    switch (op.kind) {
    case PrintOperation::Text:
        // The printed text goes in with the last arg call, which fills its markers in one pass, so
        // a "%1" inside the text stays as it is.
        return page + QStringLiteral("text (%1,%2 w%3) %4 c%5 a%6%7 %8")
                          .arg(number(op.x), number(op.y), number(op.width), fontText(op.font))
                          .arg(op.color)
                          .arg(op.align)
                          .arg(op.endsLine ? QStringLiteral(" end") : QString(), quoted(op.text));
    case PrintOperation::TableRow: {
        // Each cell is quoted, so an empty one still shows as "" and a comma inside a cell can't
        // pass for a separator.
        QStringList cells;
        for (const QString& cell : op.cells)
            cells.append(quoted(cell));
        // A negative shade means none and is left out; 0 is a shade and is written.
        const QString shade = op.shade >= 0 ? QStringLiteral(" shade %1").arg(op.shade) : QString();
        return page + QStringLiteral("row (%1,%2 h%3) %4 c%5 border %6%7%8 %9 [%10]")
                          .arg(number(op.x), number(op.y), number(op.height), fontText(op.font))
                          .arg(op.color)
                          .arg(op.border)
                          .arg(op.headerRow ? QStringLiteral(" header") : QString(), shade, quoted(op.format.text()),
                               cells.join(QStringLiteral(", ")));
    }
    case PrintOperation::Line:
        return page + QStringLiteral("line ") + point(op.x, op.y) + u'-' + point(op.x2, op.y2);
    case PrintOperation::Rectangle:
        return page + QStringLiteral("box ") + point(op.x, op.y) + u'-' + point(op.x2, op.y2);
    case PrintOperation::Picture:
        // Only the picture's dimensions are written, so a change to its pixels alone leaves the
        // line the same.
        return page + QStringLiteral("picture ") + point(op.x, op.y) + u'-' + point(op.x2, op.y2) + u' ' +
               QString::number(op.image.width()) + u'x' + QString::number(op.image.height());
    case PrintOperation::PassThrough:
        return page + QStringLiteral("raw ") + QString::fromLatin1(op.bytes.toHex(' '));
    case PrintOperation::NewPage:
        return QStringLiteral("newpage ") + QString::number(op.page);
    }
    // Reached only by a kind without a case above; render still adds the empty line.
    return {};
}

QStringList render(const PrintRecord& record, int fromPage, int toPage)
{
    QStringList lines{header(record)};
    // The header comes first whatever the range. Each bound is open on its own when 0 or less:
    // from 2 to 0 gives page 2 and all later ones.
    for (const PrintOperation& operation : record.operations)
        if ((fromPage <= 0 || operation.page >= fromPage) && (toPage <= 0 || operation.page <= toPage))
            lines.append(describe(operation));
    return lines;
}

}  // namespace platform::RecordingBackend
