#include "LoopDisk.h"

#include "Commands.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>

#include <sys/mount.h>

namespace testsupport {

LoopDisk::LoopDisk(const QString& imageFile, const QString& at, int megabytes) : image_(imageFile), at_(at)
{
    const CommandResult made = runCommand(
        QStringLiteral("bash"), {QStringLiteral("-c"), QStringLiteral("truncate -s %1M \"$0\" && mkfs.ext4 -q -F \"$0\"").arg(megabytes),
                                 image_});
    if (!made.ok) {
        skipReason_ = QStringLiteral("cannot make a disk image here: ") + made.output;
        return;
    }
    QString why;
    if (!mount(why))
        skipReason_ = QStringLiteral("cannot mount a disk image here (needs root and a loop device): ") + why;
}

LoopDisk::~LoopDisk()
{
    if (mounted_)
        ::umount2(QFile::encodeName(at_).constData(), MNT_DETACH);
}

bool LoopDisk::mount(QString& why)
{
    const CommandResult mounted =
        runCommand(QStringLiteral("mount"), {QStringLiteral("-o"), QStringLiteral("loop"), image_, at_});
    mounted_ = mounted.ok;
    why = mounted.output;
    return mounted_;
}

bool LoopDisk::comeLoose()
{
    if (!mounted_ || ::umount2(QFile::encodeName(at_).constData(), MNT_DETACH) != 0)
        return false;
    mounted_ = false;
    return true;
}

bool LoopDisk::released() const
{
    const CommandResult attached = runCommand(QStringLiteral("losetup"), {QStringLiteral("-j"), image_});
    return attached.ok && attached.output.trimmed().isEmpty();
}

bool LoopDisk::plugBack(int waitMs, QString& why)
{
    if (!waitFor([&] { return released(); }, waitMs)) {
        why = QStringLiteral("the disk that came loose is still held open: ") +
              runCommand(QStringLiteral("losetup"), {QStringLiteral("-j"), image_}).output;
        return false;
    }
    return mount(why);
}

QMap<QString, QByteArray> LoopDisk::filesIn(const QString& folder)
{
    QMap<QString, QByteArray> contents;
    for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        QFile in(QDir(folder).filePath(name));
        contents.insert(name, in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray());
    }
    return contents;
}

}  // namespace testsupport
