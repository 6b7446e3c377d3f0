// A restore whose record of which order each print file became
// (LOG/.orders) was cut short, beside the real ZAN_PF: by a hand edit, and by
// the record's disk filling while ZAN_PF wrote a line. Every order made after
// the backup is named to drop again or named as one the restore cannot
// judge, none twice, and the print files of an earlier version (filed before
// the record was kept) are neither; the advice followed to its end (the
// named files dropped, the unjudged looked up among the store's orders and
// the ones it lacks dropped) leaves every print file an order once.
#include "DropAgainFixture.h"

#include <SmallDisk.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <sys/mount.h>

namespace testsupport {
namespace {

const QDate kDay(2024, 5, 1);
const QStringList kBeforeTheBackup = {QStringLiteral("POS20240501B00001.PRT"), QStringLiteral("POS20240501B00002.PRT")};

class CutRecordTest : public DropAgainTest {
protected:
    QString record() const { return file(QStringLiteral("LOG/.orders")); }
    QString inLog(const QString& name) const { return file(QStringLiteral("LOG/")) + name; }

    // A ticket of the day, imported.
    void serve(const QString& name, int machine)
    {
        drop(name, ticketOf(kDay, machine));
        ASSERT_TRUE(imported());
    }
    // The service started, two tickets, the backup.
    void ordersAndTheBackup()
    {
        startImporting();
        ASSERT_NO_FATAL_FAILURE(serve(kBeforeTheBackup[0], 1));
        ASSERT_NO_FATAL_FAILURE(serve(kBeforeTheBackup[1], 2));
        ASSERT_NO_FATAL_FAILURE(backUp(QStringLiteral("bak.db")));
    }
    // Two print files an earlier version filed, with no line in the record.
    void filedByAnEarlierVersion()
    {
        ASSERT_TRUE(QDir().mkpath(file(QStringLiteral("LOG"))));
        for (int n : {1, 2}) {
            QFile old(inLog(QStringLiteral("POS20240430A%1.PRT").arg(n, 5, 10, QChar(u'0'))));
            ASSERT_TRUE(old.open(QIODevice::WriteOnly) && old.write(ticketOf(kDay.addDays(-1), 40 + n)) > 0);
        }
    }
    // The store lost and the backup restored; the advice followed to its
    // end: the files named dropped, the unjudged (by name) looked up among
    // the store's orders and those it lacks dropped. Every print file is
    // then an order once.
    void restoreAndFollow(const QStringList& afterTheBackup, const QStringList& unjudged)
    {
        ASSERT_NO_FATAL_FAILURE(removeTheStore());
        const QStringList named = restoreNaming(QStringLiteral("bak.db"));
        EXPECT_EQ(namesOf(notJudged), namesOf(unjudged)) << said.toStdString();
        QStringList each = afterTheBackup + unjudged;
        each.removeDuplicates();
        EXPECT_EQ(namesOf(named + notJudged), namesOf(each))
            << "named or unjudged, none twice, no file of an earlier version\n"
            << said.toStdString();
        ASSERT_NO_FATAL_FAILURE(dropAgain(named));
        QStringList lacking;
        for (const QString& name : unjudged)
            if (afterTheBackup.contains(name))
                lacking << name;
        EXPECT_EQ(namesOf(dropTheUnjudgedTheStoreLacks()), namesOf(lacking));
        EXPECT_EQ(orders(), once(kBeforeTheBackup + afterTheBackup));
        EXPECT_TRUE(setAside().isEmpty()) << setAside().join(u' ').toStdString();
    }
};

// A hand edit of the record, then one more order.
struct HandEdit {
    const char* name;
    const char* command;   // run in the install folder
    const char* unjudged;  // the print file left without a whole line, if any
};

class HandEditTest : public CutRecordTest, public ::testing::WithParamInterface<HandEdit> {};

// The backup after two orders; two orders; the hand edit; a third order.
TEST_P(HandEditTest, LeavesEveryOrderAfterTheBackupNamedOrUnjudgedOnce)
{
    ASSERT_NO_FATAL_FAILURE(filedByAnEarlierVersion());
    ASSERT_NO_FATAL_FAILURE(ordersAndTheBackup());
    const QStringList afterTheBackup = {ticketName(1), ticketName(2), ticketName(3)};
    ASSERT_NO_FATAL_FAILURE(serve(ticketName(1), 3));
    ASSERT_NO_FATAL_FAILURE(serve(ticketName(2), 4));
    const CommandResult edited = inInstall(QString::fromUtf8(GetParam().command));
    ASSERT_TRUE(edited.ok) << edited.output.toStdString();
    ASSERT_NO_FATAL_FAILURE(serve(ticketName(3), 5));

    restoreAndFollow(afterTheBackup, GetParam().unjudged ? QStringList{QString::fromUtf8(GetParam().unjudged)}
                                                         : QStringList());
}

INSTANTIATE_TEST_SUITE_P(
    Edits, HandEditTest,
    ::testing::Values(
        // An editor that saved the record without its last line end.
        HandEdit{"LastLineEndRemoved", "truncate -s -1 LOG/.orders", nullptr},
        // The last line cut into its time of day.
        HandEdit{"LastLineCutShort", "truncate -s -4 LOG/.orders", "POS20240501A00002.PRT"},
        // An order's line taken out: one made after the backup, and one the
        // backup holds (looked up, it is in the store and not dropped).
        HandEdit{"ALineRemoved", "sed -i '/POS20240501A00001/d' LOG/.orders", "POS20240501A00001.PRT"},
        HandEdit{"ALineOfAnOrderBeforeTheBackupRemoved", "sed -i '/POS20240501B00002/d' LOG/.orders",
                 "POS20240501B00002.PRT"}),
    [](const ::testing::TestParamInfo<HandEdit>& info) { return std::string(info.param.name); });

// A copy dropped again at an earlier restore is filed beside its print
// file ("…A00001_<date>-<time>.PRT") and is the order of the name the POS
// gave it: where its line is gone, the restore tells it to be looked up by
// that name, which finds its order, and nothing is dropped twice.
TEST_F(CutRecordTest, ACopyDroppedAgainWithoutALineIsLookedUpByItsPrintFilesName)
{
    ASSERT_NO_FATAL_FAILURE(ordersAndTheBackup());
    ASSERT_NO_FATAL_FAILURE(serve(ticketName(1), 3));
    ASSERT_NO_FATAL_FAILURE(removeTheStore());
    const QStringList named = restoreNaming(QStringLiteral("bak.db"));
    ASSERT_EQ(namesOf(named), QStringList{ticketName(1)}) << said.toStdString();
    ASSERT_NO_FATAL_FAILURE(dropAgain(named));
    ASSERT_NO_FATAL_FAILURE(backUp(QStringLiteral("later.db")));
    const CommandResult edited = inInstall(QStringLiteral("sed -i '/_[0-9]\\{8\\}-[0-9]\\{6\\}/d' LOG/.orders"));
    ASSERT_TRUE(edited.ok) << edited.output.toStdString();

    ASSERT_NO_FATAL_FAILURE(removeTheStore());
    EXPECT_TRUE(restoreNaming(QStringLiteral("later.db")).isEmpty()) << said.toStdString();
    ASSERT_EQ(notJudged.size(), 1) << said.toStdString();
    EXPECT_TRUE(QFileInfo(notJudged.first()).fileName().startsWith(QStringLiteral("POS20240501A00001_")))
        << notJudged.first().toStdString();
    EXPECT_EQ(remarkOfNotJudged.value(notJudged.first()), ticketName(1));
    EXPECT_TRUE(dropTheUnjudgedTheStoreLacks().isEmpty());
    EXPECT_EQ(orders(), once(kBeforeTheBackup + QStringList{ticketName(1)}));
}

// The record on a small disk of its own that fills while orders arrive (the
// rest of the install, the store among it, has room): the line that meets
// the full disk is written in part, the next order's line not at all (and
// neither is the line each file gets as it is filed); both orders go in all
// the same. Once there is room, the next line starts on a line of its own.
TEST_F(CutRecordTest, FilledByAFullDiskLeavesEveryOrderAfterTheBackupNamedOrUnjudgedOnce)
{
    SmallDisk disk(64 * 1024);
    if (!disk.isMounted())
        GTEST_SKIP() << disk.skipReason().toStdString();
    ASSERT_NO_FATAL_FAILURE(filedByAnEarlierVersion());
    const QString onDisk = QDir(disk.path()).filePath(QStringLiteral("orders"));
    for (const QString& empty : {onDisk, record()}) {
        QFile made(empty);
        ASSERT_TRUE(made.open(QIODevice::WriteOnly));
    }
    ASSERT_TRUE(runCommand(QStringLiteral("mount"), {QStringLiteral("--bind"), onDisk, record()}).ok);
    const auto unmount = qScopeGuard([&] { ::umount2(QFile::encodeName(record()).constData(), MNT_DETACH); });

    // Names as long as a POS may give them: a page of the record holds a
    // few lines, and the disk fills within a few orders.
    const auto longName = [](int n) {
        return QStringLiteral("POS20240501A%1").arg(n, 5, 10, QChar(u'0')) + QString(150, u'Z') + QStringLiteral(".PRT");
    };
    ASSERT_NO_FATAL_FAILURE(ordersAndTheBackup());
    ASSERT_TRUE(disk.fill());
    const QString unwritten = QStringLiteral("無法寫入") + record();
    QStringList served;
    while (!serviceLog().contains(unwritten) && served.size() < 12) {
        served << longName(served.size() + 1);
        ASSERT_NO_FATAL_FAILURE(serve(served.last(), served.size() + 2));
    }
    ASSERT_TRUE(serviceLog().contains(unwritten)) << "the record's disk never filled";
    const QString cutShort = served.last();
    served << longName(served.size() + 1);
    ASSERT_NO_FATAL_FAILURE(serve(served.last(), served.size() + 2));
    const QString notWritten = served.last();
    ASSERT_TRUE(disk.makeRoom());
    served << longName(served.size() + 1);
    ASSERT_NO_FATAL_FAILURE(serve(served.last(), served.size() + 2));

    restoreAndFollow(served, {cutShort, notWritten});
}

}  // namespace
}  // namespace testsupport
