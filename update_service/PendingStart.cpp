// The pending start's record as text and the names beside a copy.
#include "PendingStart.h"

#include <Cp950.h>

#include <QStringList>

namespace update_service {

namespace {

const QString kRecordEnd = QStringLiteral(".pending");
const QString kMarkEnd = QStringLiteral(".started");

}  // namespace

QString PendingStart::recordName(const QString& copy)
{
    return copy + kRecordEnd;
}

QString PendingStart::markName(const QString& copy)
{
    return copy + kMarkEnd;
}

bool PendingStart::isRecordName(const QString& name)
{
    // The length test turns away a bare ".pending", which has no copy name in front of it.
    return name.endsWith(kRecordEnd) && name.size() > kRecordEnd.size();
}

QString PendingStart::copyOf(const QString& name)
{
    // The ending is cut off whichever of the two it is: "UPD_POS_13.exe.started" loses its last
    // eight characters and gives "UPD_POS_13.exe". A bare ending gives an empty name, the same
    // answer as for an unrelated file.
    for (const QString& end : {kRecordEnd, kMarkEnd}) {
        if (name.endsWith(end))
            return name.chopped(end.size());
    }
    return QString();
}

QByteArray PendingStart::text() const
{
    // The keys must match those fromText compares with; the order of the lines does not matter to
    // it.
    const QStringList lines = {
        QStringLiteral("name=") + name,
        QStringLiteral("family=") + family,
        QStringLiteral("version=") + QString::number(version),
        QStringLiteral("previous=") + QString::number(previous),
        QStringLiteral("sha256=") + QString::fromLatin1(sha256.toHex()),
        QStringLiteral("folder=") + folder,
        QStringLiteral("copy=") + copy,
    };
    return platform::Cp950::encode(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
}

// Fills a separate record first, so that start keeps its old content whenever false is returned.
// Unknown keys are passed over, and of a repeated key the last line counts.
bool PendingStart::fromText(const QByteArray& text, PendingStart& start)
{
    PendingStart read;
    bool versionRead = false, previousRead = false;
    for (const QString& line : platform::Cp950::decode(text).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
        // Only the first "=" divides the line, so a value may hold more of them. A line with none
        // (-1) or with an empty key (0) makes the whole record invalid.
        const qsizetype equals = line.indexOf(u'=');
        const QString key = line.left(equals), value = line.mid(equals + 1);
        if (equals <= 0)
            return false;
        if (key == QStringLiteral("name"))
            read.name = value;
        else if (key == QStringLiteral("family"))
            read.family = value;
        else if (key == QStringLiteral("version"))
            read.version = value.toLongLong(&versionRead);
        else if (key == QStringLiteral("previous"))
            read.previous = value.toLongLong(&previousRead);
        else if (key == QStringLiteral("sha256"))
            read.sha256 = QByteArray::fromHex(value.toLatin1());
        else if (key == QStringLiteral("folder"))
            read.folder = value;
        else if (key == QStringLiteral("copy"))
            read.copy = value;
    }
    // Both numbers must have parsed, since 0 alone could not be told from a missing line; the hash
    // must be 32 bytes, that is 64 hex digits. An empty folder is accepted.
    if (read.name.isEmpty() || read.family.isEmpty() || !versionRead || !previousRead || read.sha256.size() != 32 ||
        read.copy.isEmpty())
        return false;
    start = read;
    return true;
}

}  // namespace update_service
