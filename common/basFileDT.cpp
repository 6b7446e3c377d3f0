/*
 * Looks the path up once, picks a source for each of the three times and passes each through one
 * helper that turns it into local time without milliseconds.
 */
#include "basFileDT.h"

#include <Paths.h>

#include <QFileInfo>

namespace basFileDT {
namespace {

QDateTime toWholeSecond(const QDateTime& time)
{
    if (!time.isValid())
        return {};
    QDateTime local = time.toLocalTime();
    // Cuts rather than rounds: 10:15:30.987 becomes 10:15:30.000.
    return local.addMSecs(-local.time().msec());
}

}  // namespace

void GetFileDT(const QString& path, QDateTime& created, QDateTime& accessed, QDateTime& written)
{
    QFileInfo info(platform::Paths::resolveNoCase(path));
    if (!info.exists()) {
        created = accessed = written = QDateTime();
        return;
    }
    QDateTime birth = info.birthTime();
    created = toWholeSecond(birth.isValid() ? birth : info.metadataChangeTime());
    accessed = toWholeSecond(info.lastRead());
    written = toWholeSecond(info.lastModified());
}

}  // namespace basFileDT
