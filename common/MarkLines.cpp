#include "MarkLines.h"

#include <Cp950.h>

namespace MarkLines {
namespace {

// A value never holds a line end; what the path may hold otherwise is kept.
QString oneLine(QString value)
{
    value.replace(u'\n', u' ');
    value.replace(u'\r', u' ');
    return value;
}

}  // namespace

QByteArray write(const QList<QPair<QString, QString>>& values, const QString& note)
{
    QString text;
    for (const auto& [name, value] : values)
        text += name + u'=' + oneLine(value) + u'\n';
    return (text + note + u'\n').toUtf8();
}

QHash<QString, QString> read(const QByteArray& bytes, const QStringList& earlierLines)
{
    QHash<QString, QString> values;
    const QString text = QString::fromUtf8(bytes);
    const QStringList lines = text.split(u'\n');
    const QString first = lines.value(0);
    const qsizetype equals = first.indexOf(u'=');
    // Today's marks name their first value; an earlier mark's first line is
    // a path or a server, which holds no "=" before its first "/" or ":".
    const bool named = equals > 0 && !first.left(equals).contains(u'/') && !first.left(equals).contains(u':');
    if (named) {
        for (const QString& line : lines) {
            const qsizetype at = line.indexOf(u'=');
            if (at > 0)
                values.insert(line.left(at), line.mid(at + 1));
        }
        return values;
    }
    const QStringList earlier = platform::Cp950::decode(bytes).split(u'\n');
    for (qsizetype i = 0; i < earlierLines.size(); ++i)
        values.insert(earlierLines[i], earlier.value(i).trimmed());
    return values;
}

}  // namespace MarkLines
