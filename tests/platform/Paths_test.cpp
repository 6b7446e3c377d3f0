#include <Paths.h>
#include <SingleInstance.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using namespace platform;

TEST(Paths, BackslashesAreSeparators)
{
    struct Case {
        QString folder, name, joined;
    } cases[] = {
        {QStringLiteral("/opt/zan"), QStringLiteral("ZAN.INI"), QStringLiteral("/opt/zan/ZAN.INI")},
        {QStringLiteral("/opt/zan/"), QStringLiteral("\\LOG\\ZAN.LOG"), QStringLiteral("/opt/zan/LOG/ZAN.LOG")},
        {QStringLiteral("C:\\ZAN"), QStringLiteral("ItemB.txt"), QStringLiteral("C:/ZAN/ItemB.txt")},
        {QString(), QStringLiteral("a\\b"), QStringLiteral("a/b")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Paths::join(c.folder, c.name), c.joined);
    EXPECT_EQ(Paths::normalized(QStringLiteral("\\\\server\\share\\x")), QStringLiteral("//server/share/x"));
}

TEST(Paths, FixedFileNamesAreFoundWithoutRegardToCase)
{
    QTemporaryDir dir;
    QDir(dir.path()).mkpath(QStringLiteral("Log"));
    QFile(dir.filePath(QStringLiteral("itemb.TXT"))).open(QIODevice::WriteOnly);
    QFile(dir.filePath(QStringLiteral("Log/zan.ini"))).open(QIODevice::WriteOnly);

    EXPECT_EQ(Paths::findNoCase(dir.path(), QStringLiteral("ItemB.txt")), dir.filePath(QStringLiteral("itemb.TXT")));
    EXPECT_EQ(Paths::findNoCase(dir.path(), QStringLiteral("LOG")), dir.filePath(QStringLiteral("Log")));
    EXPECT_EQ(Paths::findNoCase(dir.path(), QStringLiteral("none.txt")), QString());
    EXPECT_EQ(Paths::resolveNoCase(dir.path() + QStringLiteral("\\LOG\\ZAN.INI")), dir.filePath(QStringLiteral("Log/zan.ini")));
    EXPECT_EQ(Paths::resolveNoCase(dir.path() + QStringLiteral("/LOG/new.ini")), dir.path() + QStringLiteral("/LOG/new.ini"));
}

TEST(SingleInstance, ASecondCopyOfTheSameProgramIsRefused)
{
    QTemporaryDir dir;
    SingleInstance first(QStringLiteral("ZAN"), dir.path());
    SingleInstance second(QStringLiteral("ZAN"), dir.path());
    SingleInstance other(QStringLiteral("ZAN_PF"), dir.path());
    EXPECT_TRUE(first.acquire());
    EXPECT_TRUE(first.acquire()) << "asking again keeps the lock";
    EXPECT_FALSE(second.acquire());
    EXPECT_TRUE(other.acquire());
}

}  // namespace
