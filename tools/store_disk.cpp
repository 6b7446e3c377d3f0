// store-disk <store file>: whether the embedded store lies on the disk the
// programs took it up on (platform/StoreDisk.h), as backup-store.sh asks
// before it reads the store, whichever account runs it: the disk is judged
// by the record of the account the store belongs to. Nothing said and exit
// status 0 when it does, or when it was moved there while no program had it
// open; when its disk looks away, the words on stdout and exit status 1:
// what lies at the path then may be an older copy under the mount, another
// disk, or nothing, and a backup of it would be put over the last good one.
// The first line says why, the second the step that brings the store's disk
// back, a third (perhaps) the step that takes the store up where it lies, for
// the case it is the store copied off its disk, or its own disk written to
// while it was mounted elsewhere.
// Where that account's record cannot be read, or it keeps none, the words on
// stdout and exit status 3: whether the disk is there cannot be told.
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
    const QString store = platform::SqliteFileWatch::realPath(arguments[0]);
    QString why;
    if (!platform::StoreDisk::useTheRecordOfTheStoresAccount(store, why)) {
        std::printf("%s\n", why.toUtf8().constData());
        return 3;
    }
    const platform::StoreDisk disk(store);
    const platform::StoreDisk::Verdict verdict = disk.judge(platform::StoreDisk::kScriptSettleMs);
    if (verdict.place != platform::StoreDisk::Place::Away)
        return 0;
    std::printf("%s\n%s\n", disk.awayWords(verdict, arguments[0]).toUtf8().constData(),
                disk.mountAgainWords(verdict).toUtf8().constData());
    if (const QString whereItLies = disk.takeUpWhereItLiesWords(verdict, arguments[0]); !whereItLies.isEmpty())
        std::printf("%s\n", whereItLies.toUtf8().constData());
    return 1;
}
