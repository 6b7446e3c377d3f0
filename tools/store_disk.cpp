// store-disk <store file>: whether the embedded store lies on the disk the
// programs took it up on (platform/StoreDisk.h), as backup-store.sh asks
// before it reads the store. Nothing said and exit status 0 when it does,
// or when it was moved there while no program had it open; when its disk
// looks away, the words on stdout and exit status 1: what lies at the path
// then is an older copy under the mount, or nothing, and a backup of it
// would be put over the last good one.
#include <SqliteFileWatch.h>
#include <StoreDisk.h>

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments().mid(1);
    if (arguments.size() != 1) {
        std::fprintf(stderr, "usage: store-disk <store file>\n");
        return 2;
    }
    const platform::StoreDisk disk(platform::SqliteFileWatch::realPath(arguments[0]));
    if (disk.place() != platform::StoreDisk::Place::Away)
        return 0;
    std::printf("%s\n", disk.awayWords(arguments[0]).toUtf8().constData());
    return 1;
}
