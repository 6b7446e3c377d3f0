// A copy's line in the listings servers give: a Unix-like server's "ls -l"
// and the other system's "date time size name", upper-cased or not, a
// name alone, a folder of the name, and names that only end as the copy's
// does. The size is read only from a line known to be the copy's. A file's
// own name in another case is another file unless the caller knows the
// server does not tell case apart.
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
            platform::FtpListing::find({"-rw-r--r-- 1 owner group 9 Mar 05 12:00 MENU.csv", c.line + "\r"}, copy,
                                       platform::FtpListing::Case::Either);
        EXPECT_EQ(entry.listed, c.listed);
        EXPECT_EQ(entry.size, c.size);
    }
}

TEST(FtpListing, AnotherCaseCountsOnlyWhereTheCallerAllowsIt)
{
    using platform::FtpListing::Case;
    const QByteArray ours = "SALE_A.txt";
    const QByteArray othersLine = "-rw-r--r-- 1 owner group 7000 Mar 05 12:00 sale_a.txt";
    const QByteArray oursLine = "-rw-r--r-- 1 owner group 3000 Mar 05 12:00 SALE_A.txt";
    const QByteArray upperLine = "-rw-r--r-- 1 owner group 3000 Mar 05 12:00 SALE_A.TXT";
    const struct {
        const char* label;
        QList<QByteArray> lines;
        Case rule;
        bool listed;
        qint64 size;
        bool exact;
    } cases[] = {
        {"another store's file only, case told apart", {othersLine}, Case::Exact, false, -1, false},
        {"both, case told apart: ours", {othersLine, oursLine}, Case::Exact, true, 3000, true},
        {"both, either case allowed: still ours first", {othersLine, oursLine}, Case::Either, true, 3000, true},
        {"upper-cased, either case allowed", {upperLine}, Case::Either, true, 3000, false},
        {"upper-cased, case told apart", {upperLine}, Case::Exact, false, -1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const platform::FtpListing::Entry entry = platform::FtpListing::find(c.lines, ours, c.rule);
        EXPECT_EQ(entry.listed, c.listed);
        EXPECT_EQ(entry.size, c.size);
        EXPECT_EQ(entry.exact, c.exact);
    }
    const QByteArray chinese = platform::Cp950::encode(QStringLiteral("日結.txt"));
    EXPECT_TRUE(platform::FtpListing::find({platform::Cp950::encode(QStringLiteral("日結.TXT"))}, chinese, Case::Either)
                    .listed);
    EXPECT_FALSE(platform::FtpListing::find({platform::Cp950::encode(QStringLiteral("日報.txt"))}, chinese, Case::Either)
                     .listed);
}

}  // namespace
