#include "FtpListing.h"

#include "Cp950.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>

namespace platform::FtpListing {
namespace {

bool allDigits(const QString& field)
{
    return !field.isEmpty() && std::all_of(field.begin(), field.end(), [](QChar c) { return c.isDigit(); });
}

// The size a line's fields before the name give, -1 where they give none:
// "ls -l" (type and rights, links, owner, [group,] size, month, day, time
// or year), of a regular file only; or the other system's date, time and
// size ("<DIR>" for a folder).
qint64 sizeIn(const QStringList& fields)
{
    static const QRegularExpression unixRights(QStringLiteral("^[-dlbcps][-rwxsStT]{9}[.+@]?$"));
    static const QRegularExpression otherDate(QStringLiteral("^\\d{2}-\\d{2}-\\d{2,4}$"));
    static const QRegularExpression otherTime(QStringLiteral("^\\d{1,2}:\\d{2}([AaPp][Mm])?$"));
    const qsizetype count = fields.size();
    if (count >= 7 && unixRights.match(fields.first()).hasMatch()) {
        const QString& size = fields.at(count - 4);
        return fields.first().startsWith(u'-') && allDigits(size) ? size.toLongLong() : -1;
    }
    if (count == 3 && otherDate.match(fields.at(0)).hasMatch() && otherTime.match(fields.at(1)).hasMatch() &&
        allDigits(fields.at(2)))
        return fields.at(2).toLongLong();
    return -1;
}

// The line's entry where it ends with the name in the case given: a line
// of the name alone (a listing of names), or of fields and then the name;
// not another name that ends as this one does.
Entry entryOf(const QByteArray& line, const QString& wanted, Qt::CaseSensitivity sensitivity)
{
    QString text = Cp950::decode(line);
    if (text.endsWith(u'\r'))
        text.chop(1);
    if (!text.endsWith(wanted, sensitivity))
        return {};
    const QString before = text.left(text.size() - wanted.size());
    if (!before.isEmpty() && !before.back().isSpace())
        return {};
    const bool exact = text.endsWith(wanted, Qt::CaseSensitive);
    return {true, sizeIn(before.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts)), exact};
}

}  // namespace

Entry find(const QList<QByteArray>& lines, const QByteArray& name, Case rule)
{
    const QString wanted = Cp950::decode(name);
    if (wanted.isEmpty())
        return {};
    for (const QByteArray& line : lines)
        if (const Entry entry = entryOf(line, wanted, Qt::CaseSensitive); entry.listed)
            return entry;
    if (rule == Case::Exact)
        return {};
    for (const QByteArray& line : lines)
        if (const Entry entry = entryOf(line, wanted, Qt::CaseInsensitive); entry.listed)
            return entry;
    return {};
}

}  // namespace platform::FtpListing
