// Names that cannot travel, in both directions, against a real FTP server
// on 127.0.0.1: an upload name that code page 950 cannot carry whole or that
// holds a line feed is left where it is, summarised, said once while it
// stays so, and costs no login; a
// listed name whose bytes do not decode whole, or that holds a control, is
// not fetched; a name a listing repeats is fetched once; and no name can
// make a line of the activity log.
#include "CycleFixture.h"

#include <Clock.h>
#include <Cp950.h>
#include <TransferCycle.h>

#include <QDir>
#include <QFileInfo>

namespace {

using update_service::TransferCycle;
using update_service::TransferRule;

class CycleNames : public testsupport::UpdateServiceTest {
protected:
    QStringList filesIn(const QString& folder) const
    {
        return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }
};

TEST_F(CycleNames, UploadNamesThatCannotTravelStayWhereTheyAreAndCostNoLogin)
{
    const QString out = makeFolder(QStringLiteral("OUT"));
    makeFolder(QStringLiteral("BACKUP"));
    server();
    // Two names code page 950 would both send as "SALE_?A.txt", 2,000 names
    // with a line feed, and one that would write a line of its own into the
    // log; one name that travels.
    const QStringList lossy = {QStringLiteral("SALE_门A.txt"), QStringLiteral("SALE_闩A.txt")};
    const QString forged = QStringLiteral("SALE_X\n2024-03-05 14:05:09 => 成功上傳,檔名:forged.txt");
    QStringList refused = lossy;
    refused.append(forged);
    for (int i = 0; i < 2000; ++i)
        refused.append(QStringLiteral("SALE\n%1.txt").arg(i, 4, 10, QChar(u'0')));
    for (const QString& name : std::as_const(refused))
        writeBytes(QStringLiteral("OUT/") + name, name.toUtf8());
    writeBytes(QStringLiteral("OUT/SALE_OK.txt"), "ok");

    update_service::CycleSettings s = settings();
    s.backupDir = path(QStringLiteral("BACKUP"));
    EXPECT_EQ(cycle.run(s, {{true, out, QString(), QStringLiteral("SALE")}}), TransferCycle::Ending::Finished);

    EXPECT_EQ(results(), QStringList{QStringLiteral("SALE_OK.txt=成功上傳")});
    EXPECT_EQ(filesIn(server().root()), QStringList{QStringLiteral("SALE_OK.txt")});
    EXPECT_EQ(filesIn(out).size(), refused.size()) << "every refused file stays where it is";
    for (const QString& name : lossy)
        EXPECT_EQ(readBytes(QStringLiteral("OUT/") + name), name.toUtf8());

    const QString log = activityLog();
    EXPECT_EQ(log.count(QStringLiteral("檔名含無法傳送的字元,不上傳,檔名:")), 5);
    EXPECT_EQ(log.count(QStringLiteral("...另有1998個檔名同上,未列出")), 1);
    for (const QString& line : log.split(QStringLiteral("\r\n")))
        EXPECT_FALSE(line.startsWith(QStringLiteral("2024-03-05 14:05:09 => 成功上傳,檔名:forged.txt"))) << "a forged line";
    // One login sends the file that travels, one asks the server its size
    // beforehand, and one looks for update programs.
    const qsizetype logins = server().log().count("logged in.");
    EXPECT_GE(logins, 1);
    EXPECT_LE(logins, 3);
}

// A refused file is said once while it stays so: not at the next cycle, nor
// by a second rule on its folder; once it went and is refused again, it is
// said again.
TEST_F(CycleNames, ARefusedFileIsSaidOnceWhileItStaysSo)
{
    const QString out = makeFolder(QStringLiteral("OUT"));
    server();
    writeBytes(QStringLiteral("OUT/SALE\tA.txt"), "sales");
    const QList<TransferRule> rules = {{true, out, QString(), QStringLiteral("SALE")},
                                       {true, out, QStringLiteral("COPY"), QStringLiteral("SALE")}};
    const QString line = QStringLiteral("!檔名含無法傳送的字元,不上傳,檔名:%1/SALE<09>A.txt").arg(out);
    const auto said = [&] { return gridRows.count(line); };

    EXPECT_EQ(cycle.run(settings(), rules), TransferCycle::Ending::Finished);
    EXPECT_EQ(said(), 1);
    platform::Clock::advance(300000);
    EXPECT_EQ(cycle.run(settings(), rules), TransferCycle::Ending::Finished);
    EXPECT_EQ(said(), 1);

    QFile::remove(path(QStringLiteral("OUT/SALE\tA.txt")));
    platform::Clock::advance(300000);
    EXPECT_EQ(cycle.run(settings(), rules), TransferCycle::Ending::Finished);
    writeBytes(QStringLiteral("OUT/SALE\tA.txt"), "sales");
    platform::Clock::advance(300000);
    EXPECT_EQ(cycle.run(settings(), rules), TransferCycle::Ending::Finished);
    EXPECT_EQ(said(), 2);
}

TEST_F(CycleNames, ListedNamesAreFetchedOnceAndOnlyWhenTheirBytesDecodeWhole)
{
    writeServerFile(QStringLiteral("MENU/menu.csv"), "menu");
    for (int i = 0; i < 999; ++i)
        ASSERT_TRUE(server().listAlso(QStringLiteral("MENU"), "menu.csv"));
    // "\xff" decodes as "?": the two names would become one local file.
    ASSERT_TRUE(server().writeRawName("MENU/?abc.csv", "question mark"));
    ASSERT_TRUE(server().writeRawName("MENU/\xff" "abc.csv", "lossy"));
    // A lone 0x80 decodes to the control U+0080.
    ASSERT_TRUE(server().writeRawName("MENU/\x80" "menu.csv", "control"));
    // A server on another system names its files in UTF-8: said as such.
    ASSERT_TRUE(server().writeRawName("MENU/" + QStringLiteral("菜單.csv").toUtf8(), "utf-8 name"));
    const QString in = makeStoreFolder(QStringLiteral("IN"));

    EXPECT_EQ(cycle.run(settings(), {{false, QStringLiteral("MENU"), in, QString()}}), TransferCycle::Ending::Finished);

    EXPECT_EQ(server().log().count("RETR menu.csv"), 1);
    EXPECT_EQ(results(), (QStringList{QStringLiteral("?abc.csv=成功下載"), QStringLiteral("menu.csv=成功下載")}));
    EXPECT_EQ(filesIn(in), (QStringList{QStringLiteral("?abc.csv"), QStringLiteral("menu.csv")}));
    EXPECT_EQ(storeBytes(QStringLiteral("IN/?abc.csv")), QByteArray("question mark"));
    EXPECT_TRUE(gridRows.contains(QStringLiteral("!檔名不合法,略過:<80>menu.csv")));
    EXPECT_TRUE(gridRows.contains(QStringLiteral("!檔名不合法,略過:?abc.csv")));
    EXPECT_TRUE(gridRows.contains(QStringLiteral("!檔名是UTF-8編碼,不是Big5(CP950),無法接收,略過:菜單.csv")))
        << gridRows.join(u'\n').toStdString();
}

}  // namespace
