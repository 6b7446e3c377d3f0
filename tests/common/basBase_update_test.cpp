/*
 * Tests the routines that bring a program folder up to date from a source folder. Each test lays
 * files with fixed times into the fixture's folder, makes one or more calls, then checks the
 * copies on disk and the lines in ZAN.LOG or ZAN.ERR. The routines differ in their rule:
 * UpdateDirFiles copies a file whenever the two times differ, while UpdateEXE copies only a later
 * one and sorts files into EXE and DAT. UpdateAP is called on whole trees that already have such
 * folders, and refuses a root folder on either side.
 */
#include "TestSupport.h"

#include <basBase.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

class SelfUpdate : public testsupport::ProgramFolderTest {
protected:
    // A file with its content and modification time.
    void place(const QString& name, const QByteArray& bytes, const QDateTime& time)
    {
        // The folder part of the name is created here, so "src/new.dat" makes src as well. A
        // folder that no file was placed in does not exist, which the failed-copy test relies on.
        QDir(folder.path()).mkpath(QFileInfo(path(name)).path());
        writeBytes(name, bytes);
        // The time is set after the content, because writing would move it to the present. Opening
        // with ReadWrite keeps the bytes just written, where WriteOnly alone would empty the file.
        QFile file(path(name));
        // A failed ASSERT leaves only this helper; the calling test goes on.
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(time, QFileDevice::FileModificationTime));
    }
    // Returns the log's lines without their time stamps. The sample stamp serves only for its
    // length, 23 characters, so whatever time a line carries is cut off. An empty log gives an
    // empty list.
    QStringList logLines() const
    {
        QStringList lines = readText(QStringLiteral("ZAN.LOG")).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        for (QString& line : lines)
            line = line.mid(QStringLiteral("2024-03-05 14:05:09 => ").size());
        return lines;
    }

    // Two local times in whole seconds, so that a copied time can be compared exactly and the log
    // can show it in full, such as 2024/01/02 03:04:05.
    const QDateTime older{QDate(2024, 1, 2), QTime(3, 4, 5)};
    const QDateTime newer{QDate(2024, 2, 1), QTime(8, 0, 0)};
};

// One file for each outcome: missing in the target, older there, newer there, of equal time, and
// the program's own name, which is passed over.
TEST_F(SelfUpdate, UpdateDirFilesCopiesNewAndChangedFiles)
{
    place(QStringLiteral("src/new.dat"), "new", newer);
    place(QStringLiteral("src/changed.dat"), "changed", newer);
    place(QStringLiteral("src/rolled-back.dat"), "rolled back", older);
    // Both versions have the same time and the same length (13 bytes). Only their contents differ,
    // so a copy made by mistake would show in the target.
    place(QStringLiteral("src/same.dat"), "same (source)", newer);
    place(QStringLiteral("src/ZAN.EXE"), "the running program", newer);
    place(QStringLiteral("dst/changed.dat"), "old", older);
    place(QStringLiteral("dst/rolled-back.dat"), "newer target", newer);
    place(QStringLiteral("dst/same.dat"), "same (target)", newer);

    EXPECT_TRUE(basBase::UpdateDirFiles(path(QStringLiteral("src")), path(QStringLiteral("dst"))));
    EXPECT_EQ(readBytes(QStringLiteral("dst/new.dat")), QByteArray("new"));
    EXPECT_EQ(readBytes(QStringLiteral("dst/changed.dat")), QByteArray("changed"));
    EXPECT_EQ(readBytes(QStringLiteral("dst/rolled-back.dat")), QByteArray("rolled back")) << "times differ: copied";
    EXPECT_EQ(readBytes(QStringLiteral("dst/same.dat")), QByteArray("same (target)"));
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("dst/ZAN.EXE"))));
    EXPECT_EQ(QFileInfo(path(QStringLiteral("dst/new.dat"))).lastModified(), newer);

    // The lines are sorted because the order in which the folder is read is not part of the check.
    QStringList lines = logLines();
    lines.sort();
    EXPECT_EQ(lines, (QStringList{QStringLiteral("ADDNEW:") + path(QStringLiteral("dst/new.dat")),
                                  QStringLiteral("UPDATE:") + path(QStringLiteral("dst/changed.dat")),
                                  QStringLiteral("UPDATE:") + path(QStringLiteral("dst/rolled-back.dat"))}));

    // A second run finds nothing to do: the copies carry the source's times.
    QFile::remove(path(QStringLiteral("ZAN.LOG")));
    EXPECT_TRUE(basBase::UpdateDirFiles(path(QStringLiteral("src")), path(QStringLiteral("dst"))));
    EXPECT_EQ(logLines(), QStringList());
}

// The target folder "missing" is never laid out, and UpdateDirFiles does not create it: the copy
// fails, the call returns false and ZAN.ERR names the procedure.
TEST_F(SelfUpdate, UpdateDirFilesStopsAtAFailedCopy)
{
    place(QStringLiteral("src/a.dat"), "a", newer);
    EXPECT_FALSE(basBase::UpdateDirFiles(path(QStringLiteral("src")), path(QStringLiteral("missing"))));
    EXPECT_TRUE(readText(QStringLiteral("ZAN.ERR")).contains(QStringLiteral("處理程序: (UpdateDirFiles)")));
}

// The extension picks the folder: setup.exe goes to EXE, menu.mdb to DAT. The update's kept.dat is
// of January and the local one of February, so the local file stays.
TEST_F(SelfUpdate, UpdateEXESortsProgramsAndDataAndCopiesOnlyLaterFiles)
{
    place(QStringLiteral("upd/setup.exe"), "setup", older);
    place(QStringLiteral("upd/menu.mdb"), "menu", newer);
    place(QStringLiteral("upd/kept.dat"), "update", older);
    place(QStringLiteral("upd/zan.exe"), "the running program", newer);
    place(QStringLiteral("root/DAT/kept.dat"), "local, newer", newer);

    // The root is given with a trailing slash here and without one in the next test; both must
    // lead to the same folders.
    EXPECT_TRUE(basBase::UpdateEXE(path(QStringLiteral("upd")), path(QStringLiteral("root")) + u'/'));
    EXPECT_EQ(readBytes(QStringLiteral("root/EXE/setup.exe")), QByteArray("setup"));
    EXPECT_EQ(readBytes(QStringLiteral("root/DAT/menu.mdb")), QByteArray("menu"));
    EXPECT_EQ(readBytes(QStringLiteral("root/DAT/kept.dat")), QByteArray("local, newer"));
    EXPECT_TRUE(QFileInfo(path(QStringLiteral("root/LOG"))).isDir());
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("root/EXE/zan.exe"))));

    // A file gets a line with both times even when it is not copied, as kept.dat shows. LocalTime
    // is 0 when there is no local file, and zan.exe gets no line.
    QStringList lines = logLines();
    lines.sort();
    EXPECT_EQ(lines, (QStringList{QStringLiteral("kept.dat, UpdateTime:2024/01/02 03:04:05, LocalTime:2024/02/01 08:00:00"),
                                  QStringLiteral("menu.mdb, UpdateTime:2024/02/01 08:00:00, LocalTime:0"),
                                  QStringLiteral("setup.exe, UpdateTime:2024/01/02 03:04:05, LocalTime:0")}));
}

// A copy that fails is logged as failed, not as done, and the update says so;
// the other files are still updated.
TEST_F(SelfUpdate, UpdateEXELogsACopyThatFailedAsFailed)
{
    place(QStringLiteral("upd/setup.exe"), "setup", older);
    place(QStringLiteral("upd/menu.mdb"), "menu", newer);
    ASSERT_TRUE(QDir(folder.path()).mkpath(QStringLiteral("root")));
    // A plain file named DAT keeps the folder from being created, so menu.mdb has nowhere to go
    // while the EXE side still works.
    writeBytes(QStringLiteral("root/DAT"), "a file where the DAT folder belongs");

    EXPECT_FALSE(basBase::UpdateEXE(path(QStringLiteral("upd")), path(QStringLiteral("root"))));
    EXPECT_EQ(readBytes(QStringLiteral("root/EXE/setup.exe")), QByteArray("setup"));
    // After sorting, the failed line comes first, since an upper-case "U" sorts before a
    // lower-case "s".
    QStringList lines = logLines();
    lines.sort();
    EXPECT_EQ(lines, (QStringList{QStringLiteral("Update Failed:menu.mdb, UpdateTime:2024/02/01 08:00:00, LocalTime:0"),
                                  QStringLiteral("setup.exe, UpdateTime:2024/01/02 03:04:05, LocalTime:0")}));
    EXPECT_TRUE(readText(QStringLiteral("ZAN.ERR")).contains(QStringLiteral("處理程序: (UpdateEXE-menu.mdb)")));
    EXPECT_TRUE(shownMessages.isEmpty());
}

// The source has only DAT at first, so no EXE folder appears under the target, though LOG is
// created all the same.
TEST_F(SelfUpdate, UpdateAPUpdatesTheFoldersTheSourceHas)
{
    place(QStringLiteral("upd/DAT/menu.mdb"), "menu", newer);
    basBase::UpdateAP(path(QStringLiteral("upd")), path(QStringLiteral("root")));
    EXPECT_EQ(readBytes(QStringLiteral("root/DAT/menu.mdb")), QByteArray("menu"));
    EXPECT_TRUE(QFileInfo(path(QStringLiteral("root/LOG"))).isDir());
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("root/EXE"))));

    // Without a target root the program folder is updated.
    place(QStringLiteral("upd/EXE/tool.exe"), "tool", newer);
    // The source path ends in a backslash here, which must be accepted as a folder ending.
    basBase::UpdateAP(path(QStringLiteral("upd")) + QStringLiteral("\\"));
    EXPECT_EQ(readBytes(QStringLiteral("EXE/tool.exe")), QByteArray("tool"));
    EXPECT_TRUE(shownMessages.isEmpty());
}

TEST_F(SelfUpdate, UpdateAPRefusesARootFolder)
{
    place(QStringLiteral("upd/EXE/tool.exe"), "tool", newer);
    for (const QString& target : {QStringLiteral("C:\\"), QStringLiteral("/")}) {
        basBase::UpdateAP(path(QStringLiteral("upd")), target);
        EXPECT_EQ(basBase::gMsg, QStringLiteral("Can Not Use root dir for update.."));
    }
    basBase::UpdateAP(QStringLiteral("/"), path(QStringLiteral("root")));
    // gMsg keeps its text from one call to the next, so the count is what shows that each of the
    // three calls was refused: two for their target, one for its source.
    EXPECT_EQ(shownMessages.size(), 3);
    EXPECT_EQ(shownMessages.value(0), QStringLiteral("Can Not Use root dir for update.."));
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("root"))));
    // Where "C:" is an ordinary file name, a missed refusal would leave a folder of that name in
    // the working directory.
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("C:")));
}

}  // namespace
