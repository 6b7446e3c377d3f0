// Lines of tab-separated fields in LOG's records (see RecordLines.h).
#include "RecordLines.h"

#include <Cp950.h>
#include <FileIO.h>

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

namespace RecordLines {
namespace {

QByteArray field(const QString& text)
{
    QByteArray written;
    for (const char byte : text.toUtf8()) {
        if (byte >= 0x20 && byte < 0x7F && byte != '%')
            written += byte;
        else
            written += '%' + QByteArray::number(uchar(byte), 16).rightJustified(2, '0').toUpper();
    }
    return written;
}

QString textOf(const QByteArray& field)
{
    return QString::fromUtf8(QByteArray::fromPercentEncoding(field));
}

// What the file ends with before an append: nothing (new or empty), a line
// end, or the part of a line.
enum class Ending { Nothing, LineEnd, PartOfALine };

Ending endingOf(const QString& path)
{
    const qint64 size = QFileInfo(path).size();
    QFile file(path);
    char last = '\n';
    if (size <= 0 || !file.open(QIODevice::ReadOnly))
        return Ending::Nothing;
    if (!file.seek(size - 1) || !file.getChar(&last))
        return Ending::LineEnd;
    return last == '\n' ? Ending::LineEnd : Ending::PartOfALine;
}

}  // namespace

bool append(const QString& path, const QString& heading, const QStringList& fields, QString& error)
{
    QByteArray line;
    switch (endingOf(path)) {
    case Ending::Nothing:
        line = platform::Cp950::encode(heading) + '\n';
        break;
    case Ending::PartOfALine:
        line = "\n";
        break;
    case Ending::LineEnd:
        break;
    }
    for (qsizetype i = 0; i < fields.size(); ++i)
        line += (i > 0 ? "\t" : "") + field(fields[i]);
    line += '\n';
    if (platform::FileIO::appendDurably(path, line))
        return true;
    error = QString::fromLocal8Bit(std::strerror(errno));
    return false;
}

QList<QStringList> read(const QString& path)
{
    QByteArray bytes;
    QList<QStringList> lines;
    if (!platform::FileIO::readAll(path, bytes))
        return lines;
    for (QByteArray text : bytes.split('\n')) {
        // An editor of another platform may have ended lines with CR LF.
        if (text.endsWith('\r'))
            text.chop(1);
        if (text.isEmpty() || text.startsWith('#'))
            continue;
        QStringList fields;
        for (const QByteArray& part : text.split('\t'))
            fields << textOf(part);
        lines.append(fields);
    }
    return lines;
}

}  // namespace RecordLines
