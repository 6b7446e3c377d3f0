// A disk of a store's own, as a restaurant gives its store one: an ext4
// image mounted (through a loop device) over a folder, that comes loose
// while programs hold files on it (lazily unmounted, as a disk that is
// pulled: every path through the folder leads to what lies under the mount
// again) and is plugged back at the same folder. Mounting needs root and a
// loop device; where it is refused, isMounted() is false and skipReason()
// says why, for GTEST_SKIP. Unmounted when the object goes.
#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>

#include <memory>

#include <sys/types.h>

namespace testsupport {

class LoopDisk {
public:
    // An image of `megabytes` made as imageFile and mounted over the folder
    // `at`, which must be there.
    LoopDisk(const QString& imageFile, const QString& at, int megabytes = 64);
    ~LoopDisk();
    LoopDisk(const LoopDisk&) = delete;
    LoopDisk& operator=(const LoopDisk&) = delete;

    bool isMounted() const { return mounted_; }
    const QString& skipReason() const { return skipReason_; }
    const QString& path() const { return at_; }

    // Comes loose: unmounted lazily, what is open on it stays open.
    bool comeLoose();
    // Whether nothing of the disk is open any more: no mount of it lives
    // (its loop device was let go).
    bool released() const;
    // Plugged back at its folder, once nothing of it is open any more (a
    // second mount of the image beside a live one would break it); false,
    // with why, when something still held it after waitMs or the mount
    // failed.
    bool plugBack(int waitMs, QString& why);
    // The same at another folder (a manager mounting the disk elsewhere to
    // look at it); path() names that folder from then on.
    bool plugInAt(const QString& folder, int waitMs, QString& why);
    // At once, while programs may still hold the disk that came loose: the
    // system mounts the very disk again (the loop device it still has), and
    // what they hold open on it is open on the new mount too.
    bool plugInAtWhileHeld(const QString& folder, QString& why);
    // The same through another loop device than the one it had: a disk
    // plugged into another port, a share mounted again, that the system
    // gives another device number. False, with why, when the device number
    // came out the same.
    bool plugBackUnderAnotherDevice(int waitMs, QString& why);

    // A copy of the disk as it is now (last night's backup disk, one of the
    // same label) made as imageFile and mounted over the folder `at`, over
    // whatever is mounted there; isMounted() false when it could not be.
    std::unique_ptr<LoopDisk> copyMountedAt(const QString& imageFile, const QString& at) const;
    // A copy of the disk as it is now (a clone, a backup disk) made as
    // imageFile, not mounted: plugBack() mounts it at the folder `at` later.
    // skipReason() says why where it could not be made.
    std::unique_ptr<LoopDisk> copyFor(const QString& imageFile, const QString& at) const;

    // Every file of a folder with its bytes: what lies under the mount, to
    // show that nothing changed it.
    static QMap<QString, QByteArray> filesIn(const QString& folder);

private:
    LoopDisk() = default;
    bool mount(QString& why);
    bool awaitRelease(int waitMs, QString& why) const;

    QString image_;
    QString at_;
    bool mounted_ = false;
    dev_t device_ = 0;  // of the last mount
    QString skipReason_;
};

}  // namespace testsupport
