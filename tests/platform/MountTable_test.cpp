// The mount table read at one moment while another program mounts and
// unmounts a disk at a folder without a pause: the mount the kernel names
// for the folder as the table is read is always in that table, at that
// folder or at the one it lies in, never a mount of a moment before or
// after. Needs root to mount (skipped otherwise).
#include <Commands.h>
#include <MountTable.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>

namespace {

using platform::MountTable::Mount;

TEST(MountTableTest, AMountComingAndGoingIsReadAtOneMomentWithWhatTheKernelNamesThen)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString disk = folder.filePath(QStringLiteral("disk"));
    ASSERT_TRUE(QDir().mkpath(disk));
    if (::mount("tmpfs", QFile::encodeName(disk).constData(), "tmpfs", 0, "size=1m") != 0)
        GTEST_SKIP() << "cannot mount a tmpfs here: the test needs root";
    ::umount2(QFile::encodeName(disk).constData(), MNT_DETACH);

    QProcess comingAndGoing;
    testsupport::endWithParent(comingAndGoing);
    comingAndGoing.start(QStringLiteral("bash"),
                         {QStringLiteral("-c"),
                          QStringLiteral("while [ ! -e \"$0/stop\" ]; do mount -t tmpfs -o size=1m other \"$0/disk\"; "
                                         "umount \"$0/disk\"; done"),
                          folder.path()});
    ASSERT_TRUE(comingAndGoing.waitForStarted(10000));

    int read = 0, mounted = 0;
    const QDeadlineTimer until(3000);
    while (!until.hasExpired()) {
        QList<Mount> table;
        struct statx info {};
        bool stated = false;
        if (!platform::MountTable::readAtOneMoment(table, [&] {
                stated = ::statx(AT_FDCWD, QFile::encodeName(disk).constData(), 0, STATX_MNT_ID, &info) == 0;
            }))
            continue;
        ASSERT_TRUE(stated);
        ++read;
        const auto line = std::find_if(table.cbegin(), table.cend(),
                                       [&](const Mount& mount) { return mount.id == info.stx_mnt_id; });
        ASSERT_NE(line, table.cend()) << "the mount the kernel named is not in the table of that moment";
        EXPECT_TRUE(line->point == disk || platform::MountTable::under(disk, line->point)) << line->point.toStdString();
        // The disk mounted at that moment is the mount the folder lies on.
        const bool diskThere = std::any_of(table.cbegin(), table.cend(), [&](const Mount& mount) { return mount.point == disk; });
        EXPECT_EQ(line->point == disk, diskThere);
        mounted += diskThere ? 1 : 0;
    }
    QFile(folder.filePath(QStringLiteral("stop"))).open(QIODevice::WriteOnly);
    ASSERT_TRUE(comingAndGoing.waitForFinished(20000));
    ::umount2(QFile::encodeName(disk).constData(), MNT_DETACH);
    EXPECT_GT(read, 100);
    EXPECT_GT(mounted, 0) << "the disk was never seen mounted";
    EXPECT_LT(mounted, read) << "the disk was never seen unmounted";
}

}  // namespace
