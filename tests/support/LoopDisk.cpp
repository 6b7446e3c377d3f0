/*
 * Makes an ext4 image with shell tools, mounts it over a folder through a loop device, and takes
 * it away and brings it back on demand. Every attachment goes through mount(), which records
 * whether it worked and the device number of that mount; comeLoose() and the destructor detach
 * lazily. A lazy unmount leaves the loop device attached while files are open, so most ways back
 * first poll losetup through awaitRelease(). Failures while making or copying a disk end up in
 * skipReason_, those of later steps in the caller's why.
 */
#include "LoopDisk.h"

#include "Commands.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>

#include <sys/mount.h>
#include <sys/stat.h>

namespace testsupport {

LoopDisk::LoopDisk(const QString& imageFile, const QString& at, int megabytes) : image_(imageFile), at_(at)
{
    // The image path travels as $0, so spaces in it need no escaping; only the number is pasted
    // in, 64 giving "truncate -s 64M". The file is sparse, and -F lets mkfs work on a plain file
    // without asking.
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

std::unique_ptr<LoopDisk> LoopDisk::copyMountedAt(const QString& imageFile, const QString& at) const
{
    // The copy's skipReason_ is tested before mounting, so that a failed copy keeps its own
    // reason.
    std::unique_ptr<LoopDisk> copy = copyFor(imageFile, at);
    QString why;
    if (copy->skipReason_.isEmpty() && !copy->mount(why))
        copy->skipReason_ = QStringLiteral("cannot mount a copy of the disk: ") + why;
    return copy;
}

std::unique_ptr<LoopDisk> LoopDisk::copyFor(const QString& imageFile, const QString& at) const
{
    // The default constructor is private, out of reach of std::make_unique. The new object starts
    // unmounted, so destroying it early unmounts nothing.
    std::unique_ptr<LoopDisk> copy(new LoopDisk);
    copy->image_ = imageFile;
    copy->at_ = at;
    // What the disk's file system holds goes into its image first.
    const CommandResult copied = runCommand(
        QStringLiteral("bash"), {QStringLiteral("-c"), QStringLiteral("sync -f \"$0\" && cp --sparse=always \"$1\" \"$2\""),
                                 at_, image_, imageFile});
    if (!copied.ok)
        copy->skipReason_ = QStringLiteral("cannot copy the disk: ") + copied.output;
    return copy;
}

LoopDisk::~LoopDisk()
{
    // After comeLoose() mounted_ is false, and whatever else is mounted at the folder by then
    // stays.
    if (mounted_)
        ::umount2(QFile::encodeName(at_).constData(), MNT_DETACH);
}

bool LoopDisk::mount(QString& why)
{
    const CommandResult mounted =
        runCommand(QStringLiteral("mount"), {QStringLiteral("-o"), QStringLiteral("loop"), image_, at_});
    mounted_ = mounted.ok;
    why = mounted.output;
    struct stat info {};
    // For ext4 on a loop device, st_dev of the mounted folder is the number of the loop device
    // itself.
    if (mounted_ && ::stat(QFile::encodeName(at_).constData(), &info) == 0)
        device_ = info.st_dev;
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
    // A mount made with "-o loop" frees its device at the last use, so an empty list from a
    // successful losetup means nothing holds the image.
    const CommandResult attached = runCommand(QStringLiteral("losetup"), {QStringLiteral("-j"), image_});
    return attached.ok && attached.output.trimmed().isEmpty();
}

bool LoopDisk::awaitRelease(int waitMs, QString& why) const
{
    if (waitFor([&] { return released(); }, waitMs))
        return true;
    why = QStringLiteral("the disk that came loose is still held open: ") +
          runCommand(QStringLiteral("losetup"), {QStringLiteral("-j"), image_}).output;
    return false;
}

bool LoopDisk::plugBack(int waitMs, QString& why)
{
    return awaitRelease(waitMs, why) && mount(why);
}

bool LoopDisk::plugInAt(const QString& folder, int waitMs, QString& why)
{
    if (!awaitRelease(waitMs, why))
        return false;
    // Changed only after the release, so a wait that times out leaves path() as it was.
    at_ = folder;
    return mount(why);
}

bool LoopDisk::plugInAtWhileHeld(const QString& folder, QString& why)
{
    at_ = folder;
    return mount(why);
}

// The loop devices the system would hand out first, the one the disk had
// among them, are taken meanwhile by a small file of its own (never the
// image: mount would take a loop device of the image for the disk), and let
// go once the disk is mounted again.
bool LoopDisk::plugBackUnderAnotherDevice(int waitMs, QString& why)
{
    // Kept aside because mount() overwrites device_.
    const dev_t before = device_;
    if (!awaitRelease(waitMs, why))
        return false;
    const QString placeholder = image_ + QStringLiteral(".placeholder");
    QFile made(placeholder);
    if (!made.open(QIODevice::WriteOnly) || !made.resize(1024 * 1024)) {
        why = QStringLiteral("no room for a placeholder of the loop device");
        return false;
    }
    made.close();
    QStringList held;
    for (int tries = 0; tries < 8; ++tries) {
        const CommandResult next = runCommand(QStringLiteral("losetup"), {QStringLiteral("--find")});
        struct stat device {};
        // st_rdev is the number of the device node that would be handed out next. If the disk had
        // loop0 and loop0 is offered again, the placeholder takes it; the next round offers loop1,
        // which differs, and the loop ends with loop1 left for the disk.
        if (!next.ok || ::stat(QFile::encodeName(next.output.trimmed()).constData(), &device) != 0 ||
            device.st_rdev != before)
            break;
        const CommandResult taken =
            runCommand(QStringLiteral("losetup"), {QStringLiteral("--find"), QStringLiteral("--show"), placeholder});
        if (!taken.ok)
            break;
        held.append(taken.output.trimmed());
    }
    const bool mounted = mount(why);
    for (const QString& device : std::as_const(held))
        runCommand(QStringLiteral("losetup"), {QStringLiteral("--detach"), device});
    QFile::remove(placeholder);
    // Other programs may take or free loop devices between the search and the mount, so the
    // outcome is compared as well.
    if (mounted && device_ == before) {
        why = QStringLiteral("the disk came back under the device it had");
        return false;
    }
    return mounted;
}

QMap<QString, QByteArray> LoopDisk::filesIn(const QString& folder)
{
    QMap<QString, QByteArray> contents;
    // Subfolders are not entered, and a file that cannot be opened is listed with empty bytes.
    for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        QFile in(QDir(folder).filePath(name));
        contents.insert(name, in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray());
    }
    return contents;
}

}  // namespace testsupport
