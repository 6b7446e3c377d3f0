// Lines are kept as raw bytes so that a write leaves every other line exactly
// as it was; each line is decoded only to see what it is. LF (0x0A) is never a
// CP950 trail byte, so splitting the bytes at LF is safe.
#include "IniFile.h"

#include "Cp950.h"
#include "FileIO.h"

#include <QFile>
#include <QList>
#include <QLockFile>

namespace platform::IniFile {
namespace {

struct Line {
    QByteArray bytes;  // without the line end
    QByteArray end;    // the line end as found ("\r\n", "\n", or none on a last line)
    enum Kind { Other, Section, Key } kind = Other;
    QString name;      // section name or key
    QString value;     // key lines: the value as the profile function reads it
};

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}

QString trimBlanks(const QString& s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && isBlank(s[b]))
        ++b;
    while (e > b && isBlank(s[e - 1]))
        --e;
    return s.mid(b, e - b);
}

QString unquote(const QString& v)
{
    if (v.size() >= 2 && (v.front() == u'"' || v.front() == u'\'') && v.back() == v.front())
        return v.mid(1, v.size() - 2);
    return v;
}

Line parseLine(const QByteArray& raw)
{
    Line line;
    line.bytes = raw;
    QString text = trimBlanks(Cp950::decode(raw));
    if (text.startsWith(u'[')) {
        qsizetype close = text.indexOf(u']');
        line.kind = Line::Section;
        line.name = trimBlanks(text.mid(1, close < 0 ? -1 : close - 1));
        return line;
    }
    qsizetype eq = text.indexOf(u'=');
    if (eq > 0) {
        line.kind = Line::Key;
        line.name = trimBlanks(text.left(eq));
        line.value = unquote(trimBlanks(text.mid(eq + 1)));
    }
    return line;
}

Line newLine(const QByteArray& raw)
{
    Line line = parseLine(raw);
    line.end = "\r\n";
    return line;
}

QList<Line> parse(const QByteArray& content)
{
    QList<Line> lines;
    if (content.isEmpty())
        return lines;
    qsizetype start = 0;
    while (start < content.size()) {
        qsizetype lf = content.indexOf('\n', start);
        qsizetype next = lf < 0 ? content.size() : lf + 1;
        QByteArray raw = content.mid(start, next - start);
        QByteArray end;
        if (raw.endsWith("\r\n"))
            end = "\r\n";
        else if (raw.endsWith('\n'))
            end = "\n";
        raw.chop(end.size());
        // A byte-order mark an editor put at the head is no part of the
        // first line (its section would be found by no name), but stays in
        // the file a write leaves.
        Line line = parseLine(start == 0 ? Cp950::withoutByteOrderMark(raw).toByteArray() : raw);
        line.bytes = raw;
        line.end = end;
        lines.append(line);
        start = next;
    }
    return lines;
}

bool sameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Index of the first line of the named section's body, or -1.
qsizetype findSection(const QList<Line>& lines, const QString& section)
{
    for (qsizetype i = 0; i < lines.size(); ++i)
        if (lines[i].kind == Line::Section && sameName(lines[i].name, section))
            return i + 1;
    return -1;
}

qsizetype sectionEnd(const QList<Line>& lines, qsizetype body)
{
    qsizetype i = body;
    while (i < lines.size() && lines[i].kind != Line::Section)
        ++i;
    return i;
}

}  // namespace

QHash<QString, QString> readSection(const QString& path, const QString& section, int bufferChars)
{
    QHash<QString, QString> values;
    QByteArray content;
    if (!FileIO::readAll(path, content))
        return values;
    QList<Line> lines = parse(content);
    qsizetype body = findSection(lines, section);
    if (body < 0)
        return values;
    qsizetype end = sectionEnd(lines, body);
    for (qsizetype i = body; i < end; ++i) {
        if (lines[i].kind != Line::Key)
            continue;
        QString name = lines[i].name.toLower();
        if (values.contains(name))
            continue;  // the first key of a name wins
        QByteArray bytes = Cp950::encode(lines[i].value);
        if (bufferChars > 0 && bytes.size() > bufferChars - 1)
            bytes.truncate(bufferChars - 1);
        values.insert(name, Cp950::decode(bytes));
    }
    return values;
}

bool inUtf8(const QString& path)
{
    QByteArray content;
    return FileIO::readAll(path, content) && Cp950::isUtf8Instead(content);
}

QString read(const QString& path, const QString& section, const QString& key, int bufferChars)
{
    return readSection(path, section, bufferChars).value(key.toLower());
}

bool write(const QString& path, const QString& section, const QString& key, const QString& value)
{
    // The settings window of the kitchen display and the settings tab of the
    // import service both write ZAN.INI; one read-change-write at a time.
    QLockFile lock(path + QStringLiteral(".lock"));
    if (!lock.lock())
        return false;

    QByteArray content;
    bool exists = QFile::exists(path);
    if (exists && !FileIO::readAll(path, content))
        return false;
    QList<Line> lines = parse(content);
    Line keyLine = newLine(Cp950::encode(key) + '=' + Cp950::encode(value));

    qsizetype body = findSection(lines, section);
    if (body < 0) {
        lines.append(newLine('[' + Cp950::encode(section) + ']'));
        lines.append(keyLine);
    } else {
        qsizetype end = sectionEnd(lines, body);
        qsizetype found = -1, lastEntry = body - 1;
        for (qsizetype i = body; i < end; ++i) {
            if (lines[i].kind == Line::Key && sameName(lines[i].name, key) && found < 0)
                found = i;
            if (!trimBlanks(Cp950::decode(lines[i].bytes)).isEmpty())
                lastEntry = i;
        }
        if (found >= 0)
            lines[found] = Line{keyLine.bytes, lines[found].end.isEmpty() ? keyLine.end : lines[found].end,
                                Line::Key, keyLine.name, keyLine.value};
        else
            lines.insert(lastEntry + 1, keyLine);
    }

    QByteArray out;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        bool last = i + 1 == lines.size();
        out += lines[i].bytes + (lines[i].end.isEmpty() && !last ? QByteArray("\r\n") : lines[i].end);
    }
    return FileIO::replaceContents(path, out, exists ? FileIO::KeepMode : FileIO::PrivateMode);
}

}  // namespace platform::IniFile
