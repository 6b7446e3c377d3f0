// A small disk of its own, for tests of what the programs do when a folder
// is full or read-only: a tmpfs of the given size mounted on a new folder,
// or over a folder of the program's (its LOG on a disk of its own).
// Mounting needs root (the tests run as root in CI); where it is refused,
// isMounted() is false and skipReason() says why, for GTEST_SKIP. Root
// ignores permission bits, so read-only means remounting the file system.
// Unmounted when the object goes.
#pragma once

#include <QString>
#include <QTemporaryDir>

namespace testsupport {

class SmallDisk {
public:
    explicit SmallDisk(qint64 bytes, const QString& at = QString());
    ~SmallDisk();
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool isMounted() const { return mounted_; }
    const QString& skipReason() const { return skipReason_; }
    QString path() const { return at_.isEmpty() ? mountPoint_.path() : at_; }
    // The bytes free on it for a program (-1 when it cannot be told).
    qint64 freeBytes() const;

    // Fills the disk to its last byte with the file "fill" (false when that
    // could not be done); makeRoom removes it again.
    bool fill();
    bool makeRoom();
    bool setReadOnly(bool readOnly);
    // A read-only bind mount over the disk: every path through it opens
    // read-only, while files a running program held open before stay as
    // they are (a remount is refused while one is open for writing).
    bool coverReadOnly(bool readOnly);

private:
    QTemporaryDir mountPoint_;
    QString at_;  // the folder mounted over, when given
    QString options_;
    bool mounted_ = false;
    bool covered_ = false;
    QString skipReason_;
};

}  // namespace testsupport
