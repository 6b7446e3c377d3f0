/*
 * Checks the path, folder and file-time helpers, with Windows spellings that must also work on a
 * Linux disk. The path helpers work on the text alone, while the others touch real files in the
 * test's program folder. Backslashes and a different letter case still have to find the file.
 * MakeFolder and ListDirFiles throw an AppError when they fail, where the existence tests just
 * answer false.
 */
#include "TestSupport.h"

#include <AppError.h>
#include <basBase.h>
#include <basFileDT.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QListWidget>

namespace {

using testsupport::ProgramFolderTest;

class Files : public ProgramFolderTest {};

// Folder and name split at the last separator of either kind, but one at the very start does not
// count, so "\y.txt" is all name. The extension is cut at the last dot of the whole path, even one
// in a folder: "C:\ver1.2\log" gives "C:\ver1" and "2\log".
TEST_F(Files, PathHelpersSplitWindowsAndLinuxPaths)
{
    struct Case {
        const char16_t* path;
        const char16_t* folder;
        const char16_t* name;
        const char16_t* noExt;
        const char16_t* ext;
    } cases[] = {
        {u"C:\\POS1\\a.PRT", u"C:\\POS1", u"a.PRT", u"C:\\POS1\\a", u"PRT"},
        {u"a.PRT", u"", u"a.PRT", u"a", u"PRT"},
        {u"C:\\a.PRT", u"C:", u"a.PRT", u"C:\\a", u"PRT"},
        {u"D:/x/y.txt", u"D:/x", u"y.txt", u"D:/x/y", u"txt"},
        {u"\\y.txt", u"", u"\\y.txt", u"\\y", u"txt"},
        {u"C:\\ver1.2\\log", u"C:\\ver1.2", u"log", u"C:\\ver1", u"2\\log"},
        {u"a.tar.gz", u"", u"a.tar.gz", u"a.tar", u"gz"},
        {u"name.", u"", u"name.", u"name", u""},
        {u"README", u"", u"README", u"README", u""},
        {u"/opt/zan/ZAN.INI", u"/opt/zan", u"ZAN.INI", u"/opt/zan/ZAN", u"INI"},
        {u"C:\\ZAN/LOG\\ZAN.LOG", u"C:\\ZAN/LOG", u"ZAN.LOG", u"C:\\ZAN/LOG\\ZAN", u"LOG"},
        {u"/opt/zan/", u"/opt/zan", u"", u"/opt/zan/", u""},
        {u"", u"", u"", u"", u""},
    };
    for (const Case& c : cases) {
        const QString path = QString::fromUtf16(c.path);
        SCOPED_TRACE(path.toStdString());
        EXPECT_EQ(basBase::GetPath(path), QString::fromUtf16(c.folder));
        EXPECT_EQ(basBase::GetFileName(path), QString::fromUtf16(c.name));
        EXPECT_EQ(basBase::GetFileNameNoExt(path), QString::fromUtf16(c.noExt));
        EXPECT_EQ(basBase::GetFileExt(path), QString::fromUtf16(c.ext));
    }
    EXPECT_TRUE(shownMessages.isEmpty());
    // The helpers must not record an error either, not even for the empty path.
    EXPECT_EQ(readText(QStringLiteral("ZAN.ERR")), QString());
}

TEST_F(Files, AddTailCharAppendsOnlyWhenMissing)
{
    EXPECT_EQ(basBase::AddTailChar(QStringLiteral("C:\\DATA"), QStringLiteral("\\")), QStringLiteral("C:\\DATA\\"));
    EXPECT_EQ(basBase::AddTailChar(QStringLiteral("C:\\DATA\\"), QStringLiteral("\\")), QStringLiteral("C:\\DATA\\"));
    // An empty path stays empty; adding the separator would turn "no folder" into the root.
    EXPECT_EQ(basBase::AddTailChar(QString(), QStringLiteral("\\")), QString());
    EXPECT_EQ(basBase::AddTailChar(QStringLiteral("/opt/zan"), QStringLiteral("/")), QStringLiteral("/opt/zan/"));
}

TEST_F(Files, FileAndFolderTestsTellThemApart)
{
    QDir(folder.path()).mkdir(QStringLiteral("LOG"));
    writeBytes(QStringLiteral("zan.ini"), "[PARAM]\r\n");
    struct Case {
        QString path;
        bool folder, file;
    } cases[] = {
        {path(QStringLiteral("LOG")), true, false},
        {folder.path() + QStringLiteral("\\log\\"), true, false},
        {path(QStringLiteral("zan.ini")), false, true},
        {folder.path() + QStringLiteral("\\ZAN.INI"), false, true},  // fixed names: any case
        {path(QStringLiteral("none.txt")), false, false},
        {QString(), false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        EXPECT_EQ(basBase::IsFolder(c.path), c.folder);
        EXPECT_EQ(basBase::FileExist(c.path), c.file);
    }
}

TEST_F(Files, MakeFolderCreatesEveryMissingLevel)
{
    basBase::MakeFolder(folder.path() + QStringLiteral("\\EXE\\new\\deep\\"));
    EXPECT_TRUE(QFileInfo(path(QStringLiteral("EXE/new/deep"))).isDir());
    basBase::MakeFolder(path(QStringLiteral("EXE/new")));  // existing: nothing to do

    // No folder can be made below a plain file, so this failure has to reach the caller as an
    // exception.
    writeBytes(QStringLiteral("blocker"), "a file where a folder should go");
    EXPECT_THROW(basBase::MakeFolder(path(QStringLiteral("blocker/sub"))), platform::AppError);
}

TEST_F(Files, ListDirFilesListsPlainFilesOnly)
{
    QDir(folder.path()).mkpath(QStringLiteral("POS1/sub"));
    for (const char* name : {"POS1/a.PRT", "POS1/b.PRT", "POS1/.hidden"})
        writeBytes(QString::fromLatin1(name), "x");
    QListWidget list;
    // ListDirFiles must empty the list first, or this entry would show up among the results.
    list.addItem(QStringLiteral("left over"));
    basBase::ListDirFiles(&list, folder.path() + QStringLiteral("\\POS1"));
    QStringList shown;
    for (int i = 0; i < list.count(); ++i)
        shown.append(list.item(i)->text());
    // Sorted because the test is about which files are listed, not their order. The subfolder and
    // the dot file must be absent.
    shown.sort();
    EXPECT_EQ(shown, (QStringList{QStringLiteral("a.PRT"), QStringLiteral("b.PRT")}));

    EXPECT_THROW(basBase::ListDirFiles(&list, path(QStringLiteral("POS9"))), platform::AppError);
}

TEST_F(Files, WaitBlocksForWholeMilliseconds)
{
    QElapsedTimer clock;
    clock.start();
    basBase::Wait(0.0005f);
    EXPECT_LT(clock.elapsed(), 1000) << "no wait, never one rounded up to a second";
    clock.restart();
    basBase::Wait(0.1f);
    EXPECT_GE(clock.elapsed(), 100);
}

TEST_F(Files, GetFileDTGivesTheTimesToTheSecond)
{
    writeBytes(QStringLiteral("a.PRT"), "order");
    // The 678 ms must disappear from the result, which is expected at 09:30:15 exactly.
    const QDateTime written(QDate(2024, 3, 5), QTime(9, 30, 15, 678));
    {
        // The inner block closes the file before its times are read back.
        QFile file(path(QStringLiteral("a.PRT")));
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(written, QFileDevice::FileModificationTime));
    }
    QDateTime created, accessed, modified;
    basFileDT::GetFileDT(folder.path() + QStringLiteral("\\A.prt"), created, accessed, modified);
    EXPECT_EQ(modified, QDateTime(QDate(2024, 3, 5), QTime(9, 30, 15)));
    EXPECT_TRUE(created.isValid());
    EXPECT_TRUE(accessed.isValid());
    EXPECT_EQ(created.time().msec(), 0);

    // The three variables still hold the times of the first file, so this shows that a missing
    // file resets them to invalid and leaves no old values behind.
    basFileDT::GetFileDT(path(QStringLiteral("none.PRT")), created, accessed, modified);
    EXPECT_FALSE(created.isValid() || accessed.isValid() || modified.isValid());
}

}  // namespace
