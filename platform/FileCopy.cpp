#include "FileCopy.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace platform::FileCopy {
namespace {

bool failed(QString* error, const QString& text)
{
    if (error)
        *error = text;
    return false;
}

}  // namespace

bool copyReplacing(const QString& source, const QString& target, QString* error)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return failed(error, in.fileName() + QStringLiteral(": ") + in.errorString());
    const QFileInfo sourceInfo(in.fileName());
    if (sourceInfo.isDir())
        return failed(error, source + QStringLiteral(": is a folder"));

    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly))
        return failed(error, target + QStringLiteral(": ") + out.errorString());
    out.setPermissions(sourceInfo.permissions());
    QByteArray chunk;
    while (!(chunk = in.read(1 << 20)).isEmpty()) {
        if (out.write(chunk) != chunk.size()) {
            out.cancelWriting();
            return failed(error, target + QStringLiteral(": ") + out.errorString());
        }
    }
    if (in.error() != QFileDevice::NoError) {
        out.cancelWriting();
        return failed(error, source + QStringLiteral(": ") + in.errorString());
    }
    if (!out.flush() || !out.setFileTime(sourceInfo.lastModified(), QFileDevice::FileModificationTime)) {
        out.cancelWriting();
        return failed(error, target + QStringLiteral(": ") + out.errorString());
    }
    if (!out.commit())
        return failed(error, target + QStringLiteral(": ") + out.errorString());
    return true;
}

}  // namespace platform::FileCopy
