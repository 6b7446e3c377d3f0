// A copy's line in the listings servers give: a Unix-like server's "ls -l"
// and the other system's "date time size name", upper-cased or not, a
// name alone, a folder of the name, and names that only end as the copy's
// does. The size is read only from a line known to be the copy's.
#include <Cp950.h>
#include <FtpListing.h>

#include <QString>
#include <gtest/gtest.h>

namespace {

TEST(FtpListing, TheCopysLineGivesItsSizeWhereItsFormIsKnown)
{
    const QByteArray copy = ".DAILY.csv.k2v9q4m1x7.part";
    const struct {
        const char* label;
        QByteArray line;
        bool listed;
        qint64 size;
    } cases[] = {
        {"ls -l", "-rw-r--r--   1 kitchen  kitchen      1000 Mar 05 12:00 .DAILY.csv.k2v9q4m1x7.part", true, 1000},
        {"ls -l without a group", "-rw-r--r-- 1 1000 3000 Mar 05  2023 .DAILY.csv.k2v9q4m1x7.part", true, 3000},
        {"ls -l, upper-cased", "-rw-r--r-- 1 owner group 3000 Mar 05 12:00 .DAILY.CSV.K2V9Q4M1X7.PART", true, 3000},
        {"the other system's", "03-05-24  12:00PM                 3000 .DAILY.csv.k2v9q4m1x7.part", true, 3000},
        {"the other system's, a four-digit year", "03-05-2024  12:00           3000 .DAILY.csv.k2v9q4m1x7.part", true,
         3000},
        {"a folder of the name", "drwxr-xr-x 2 owner group 4096 Mar 05 12:00 .DAILY.csv.k2v9q4m1x7.part", true, -1},
        {"the other system's folder", "03-05-24  12:00PM       <DIR>          .DAILY.csv.k2v9q4m1x7.part", true, -1},
        {"the name alone", ".DAILY.csv.k2v9q4m1x7.part", true, -1},
        {"a form not known", "type=file;size=3000; .DAILY.csv.k2v9q4m1x7.part", true, -1},
        {"another name ending so", "-rw-r--r-- 1 owner group 3000 Mar 05 12:00 x.DAILY.csv.k2v9q4m1x7.part", false,
         -1},
        {"another copy", "-rw-r--r-- 1 owner group 3000 Mar 05 12:00 .DAILY.csv.a1b2c3d4e5.part", false, -1},
        {"the final name", "-rw-r--r-- 1 owner group 3000 Mar 05 12:00 DAILY.csv", false, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const platform::FtpListing::Entry entry =
            platform::FtpListing::find({"-rw-r--r-- 1 owner group 9 Mar 05 12:00 MENU.csv", c.line + "\r"}, copy);
        EXPECT_EQ(entry.listed, c.listed);
        EXPECT_EQ(entry.size, c.size);
    }
}

TEST(FtpListing, NamesAreOneWithoutRegardToCase)
{
    const QByteArray chinese = platform::Cp950::encode(QStringLiteral("日結.txt"));
    EXPECT_TRUE(platform::FtpListing::sameName(".daily.csv.k2v9q4m1x7.part", ".DAILY.CSV.K2V9Q4M1X7.PART"));
    EXPECT_TRUE(platform::FtpListing::sameName(chinese, platform::Cp950::encode(QStringLiteral("日結.TXT"))));
    EXPECT_FALSE(platform::FtpListing::sameName(chinese, platform::Cp950::encode(QStringLiteral("日報.txt"))));
    EXPECT_FALSE(platform::FtpListing::sameName(QByteArray(), QByteArray()));
}

}  // namespace
