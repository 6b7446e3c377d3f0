// Other disks of the PC mounted and unmounted all the while, beside the
// disks a test is about (a backup job's disk image, a USB stick's automount,
// a container's scratch folder): small ext4 images on loop devices and
// tmpfs folders, each at a folder of its own, coming and going without a
// pause. The kernel hands out mount numbers and loop devices again as they
// go, so a disk the test mounts may get one another had a moment before.
// Mounting needs root and loop devices; where it is refused, running() is
// false and skipReason() says why. Everything it mounted is unmounted, and
// its loop devices let go, when the object goes.
#pragma once

#include <QProcess>
#include <QString>

namespace testsupport {

class OtherDisks {
public:
    // Under the folder `in`, which must be there.
    explicit OtherDisks(const QString& in);
    ~OtherDisks();
    OtherDisks(const OtherDisks&) = delete;
    OtherDisks& operator=(const OtherDisks&) = delete;

    bool running() const { return churn_.state() == QProcess::Running; }
    const QString& skipReason() const { return skipReason_; }

private:
    QString folder_;
    QProcess churn_;
    QString skipReason_;
};

}  // namespace testsupport
