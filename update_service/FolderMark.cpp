/*
 * Lays a random token in a dot file of a folder and reads it back. laidIn keeps a token that is
 * already there and otherwise writes a new one; its answer comes through carriedBy, so a caller
 * gets either a token that passed the checks on owner, mode and form, or an empty array.
 */
#include "FolderMark.h"

#include <FileIO.h>
#include <Paths.h>

#include <QFile>
#include <QRandomGenerator>

#include <sys/stat.h>
#include <unistd.h>

namespace update_service::FolderMark {
namespace {

constexpr int kTokenBytes = 16;

bool isToken(const QByteArray& text)
{
    if (text.size() != 2 * kTokenBytes)
        return false;
    for (char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    return true;
}

QByteArray newToken()
{
    QByteArray bytes(kTokenBytes, '\0');
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(bytes.data()), kTokenBytes / 4);
    return bytes.toHex();
}

}  // namespace

QString fileName()
{
    return u'.' + platform::Paths::programName() + QStringLiteral(".mark");
}

QByteArray carriedBy(const platform::FolderHandle& folder)
{
    QFile file;
    struct stat info {};
    if (!folder.isOpen() || folder.openForReading(fileName(), file, info) != platform::FolderHandle::Opened::Regular ||
        info.st_uid != ::geteuid() || (info.st_mode & 07777) != 0600)
        return QByteArray();
    // Reads one byte past the 32 hex digits of a 16-byte token, so a longer file gives 33 bytes
    // and isToken turns it down.
    const QByteArray text = file.read(2 * kTokenBytes + 1);
    return isToken(text) ? text : QByteArray();
}

QByteArray laidIn(const platform::FolderHandle& folder)
{
    const QByteArray carried = carriedBy(folder);
    if (!carried.isEmpty() || !folder.isOpen())
        return carried;
    // A new file under the name, never written through what lies there.
    platform::FileIO::replaceContents(folder.entryPath(fileName()), newToken(), platform::FileIO::PrivateMode);
    // A write that failed shows here as an empty answer.
    return carriedBy(folder);
}

}  // namespace update_service::FolderMark
