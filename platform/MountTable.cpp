#include "MountTable.h"

#include <QByteArray>
#include <QFile>

namespace platform::MountTable {
namespace {

// The table writes a space, a tab, a line feed and a backslash of a path as
// "\040", "\011", "\012" and "\134".
QString unescaped(const QByteArray& field)
{
    QByteArray bytes;
    for (qsizetype at = 0; at < field.size(); ++at) {
        bool octal = false;
        const int code = at + 3 < field.size() && field.at(at) == '\\' ? field.mid(at + 1, 3).toInt(&octal, 8) : 0;
        if (octal) {
            bytes.append(char(code));
            at += 3;
        } else {
            bytes.append(field.at(at));
        }
    }
    return QFile::decodeName(bytes);
}

}  // namespace

// A line: "36 35 98:0 /root /point options [optional fields] - type source
// super-options".
QList<Mount> read()
{
    QFile table(QStringLiteral("/proc/self/mountinfo"));
    QList<Mount> mounts;
    if (!table.open(QIODevice::ReadOnly))
        return mounts;
    for (const QByteArray& line : table.readAll().split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() < 5)
            continue;
        const qsizetype dash = fields.indexOf("-");
        const bool typed = dash >= 6 && dash + 2 < fields.size();
        mounts.append({fields[0].toULongLong(), QString::fromLatin1(fields[2]), unescaped(fields[3]),
                       unescaped(fields[4]), typed ? QString::fromLatin1(fields[dash + 1]) : QString(),
                       typed ? unescaped(fields[dash + 2]) : QString()});
    }
    return mounts;
}

bool under(const QString& path, const QString& point)
{
    return point == u'/' || path == point || path.startsWith(point + u'/');
}

}  // namespace platform::MountTable
