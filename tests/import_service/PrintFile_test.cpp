// The reading rules of a POS print file: tags, line classes, items, sets,
// modifiers, quantities and the table text, without files or database.
#include <PrintFile.h>

#include <Cp950.h>

#include <QDateTime>

#include <gtest/gtest.h>

using import_service::PrintFile;
using import_service::PrintFileLine;

namespace {

// The eight characters after POS and the A00001 after them are both read from the name. The table
// case without a service or table line expects A00001, so changing this name changes that result.
const QString kName = QStringLiteral("POS20240501A00001.PRT");

// With the default empty beverage list, the tests expect items at station K. Only a text given in
// beverages, such as 紅茶 in the first test, is expected at B.
PrintFile parse(const QStringList& lines, const QStringList& beverages = {}, const QString& name = kName)
{
    return PrintFile::parse(name, lines, beverages);
}

// The item lines as "text|qty|station|type|mark".
QStringList items(const PrintFile& file)
{
    // An empty field still leaves its bar, so an item without a group mark ends in "|", as in
    // "牛肉麵|1|K|-|". Leading blanks of the text are kept.
    QStringList result;
    // Lines that are no items are skipped, so a position in the result is not a position in
    // file.lines.
    for (const PrintFileLine& line : file.lines)
        if (line.isItem())
            result.append(QStringList{line.text, line.qty, line.station, line.itemType, line.groupMark}.join(u'|'));
    return result;
}

// The line "   x2" gives its 2 to 雞腿飯 above it, and the modifier after it marks that same dish P*
// while keeping a quantity of 1 itself. 紅茶 starts anew with quantity 1 and no mark.
TEST(PrintFile, TakeAwayOrderWithQuantityModifierAndBeverage)
{
    PrintFile file = parse({QStringLiteral("P01"), QStringLiteral("機:02"), QStringLiteral("2024/05/01 12:30"),
                            QStringLiteral("Op:007"), QStringLiteral("外帶"), QStringLiteral("雞腿飯"),
                            QStringLiteral("   x2"), QStringLiteral("  *加辣"), QStringLiteral("紅茶")},
                           {QStringLiteral("紅茶")});
    EXPECT_EQ(file.head.printerID, QStringLiteral("P01"));
    EXPECT_EQ(file.head.machine, QStringLiteral("機:02"));
    EXPECT_EQ(file.head.time, QStringLiteral("2024/05/01 12:30"));
    EXPECT_EQ(file.head.date, QStringLiteral("2024/05/01"));
    EXPECT_EQ(file.head.operatorID, QStringLiteral("007"));
    EXPECT_EQ(file.tableText(), QStringLiteral("外帶1號"));
    EXPECT_EQ(PrintFile::tableNumber(file.tableText()), 0);
    EXPECT_EQ(items(file), (QStringList{QStringLiteral("雞腿飯|2|K|-|P*"), QStringLiteral("  *加辣|1|K|A1|"),
                                        QStringLiteral("紅茶|1|B|-|")}));
    ASSERT_EQ(file.lines.size(), 9);
    EXPECT_EQ(file.lines[6].station, QStringLiteral("-"));  // the quantity line is no item
    EXPECT_EQ(file.lines[6].qty, QString());
}

TEST(PrintFile, TableNumberAfterTaggedTableLine)
{
    // After a 桌號 line, "   x12" is the table's number and no quantity, so 牛肉麵 keeps 1. The tags
    // are removed before the line is recognised, and without a service line the text starts with
    // 內用.
    PrintFile file = parse({QStringLiteral("P01"), QStringLiteral("<B>桌號</B>"), QStringLiteral("   x12"),
                            QStringLiteral("牛肉麵")});
    EXPECT_EQ(file.lines[1].text, QStringLiteral("桌號"));
    EXPECT_EQ(file.tableText(), QStringLiteral("內用  12"));
    EXPECT_EQ(PrintFile::tableNumber(file.tableText()), 1);
    EXPECT_EQ(items(file), QStringList{QStringLiteral("牛肉麵|1|K|-|")});
}

// The same form of line means two things by its place: x5 right after 桌號 is the table, while x3
// after 滷肉飯 is that dish's quantity.
TEST(PrintFile, QuantityAfterTableModeEndedGoesToTheLineBefore)
{
    PrintFile file = parse({QStringLiteral("桌號"), QStringLiteral("   x5"), QStringLiteral("滷肉飯"),
                            QStringLiteral("   x3")});
    EXPECT_EQ(file.tableText(), QStringLiteral("內用  5"));
    EXPECT_EQ(items(file), QStringList{QStringLiteral("滷肉飯|3|K|-|")});
}

// The quantity line stands before the parts, so both indented parts (S2) take the 3 of their head
// (S1). 湯 is not indented, which ends the set: it is an ordinary item with quantity 1.
TEST(PrintFile, SetHeadTakesItsPartsAndTheirQuantity)
{
    PrintFile file = parse({QStringLiteral("內用"), QStringLiteral("套餐A"), QStringLiteral("   x3"),
                            QStringLiteral("  薯條"), QStringLiteral("  可樂"), QStringLiteral("湯")});
    EXPECT_EQ(items(file), (QStringList{QStringLiteral("套餐A|3|K|S1|"), QStringLiteral("  薯條|3|K|S2|"),
                                        QStringLiteral("  可樂|3|K|S2|"), QStringLiteral("湯|1|K|-|")}));
    EXPECT_EQ(file.tableText(), QStringLiteral("內用1號"));
}

// A modifier marks the main item before it, not the one after it. The first ＊少冰 has none before
// it, and 奶茶 gets its P* from ＊去冰.
TEST(PrintFile, FullWidthAsteriskIsAModifierAndMarksTheMainItem)
{
    PrintFile file = parse({QStringLiteral("＊少冰"), QStringLiteral("奶茶"), QStringLiteral("＊去冰")});
    EXPECT_EQ(items(file), (QStringList{QStringLiteral("＊少冰|1|K|A1|"), QStringLiteral("奶茶|1|K|-|P*"),
                                        QStringLiteral("＊去冰|1|K|A1|")}));
}

// A part has its quantity from a main item above, so without one it stays empty instead of 1. A
// line of blanks alone is classed as a part too.
TEST(PrintFile, SubLinesBeforeAnyMainItemMarkNothing)
{
    PrintFile file = parse({QStringLiteral("  薯條"), QStringLiteral("    ")});
    EXPECT_EQ(items(file), (QStringList{QStringLiteral("  薯條||K|S2|"), QStringLiteral("    ||K|S2|")}));
}

// One line's class by what it holds: the head field it sets, or an item.
struct LineCase {
    const char* line;
    const char* field;  // "machine", "time", "date", "operator", "service", "item", "none"
    const char* value;
};

// Each case is parsed as the second line, after "header", because only the first line can be the
// printer line. "header" is itself an item, so an item case is looked for at index 1, and "none"
// means that the count stays at 1.
class PrintFileLineClass : public ::testing::TestWithParam<LineCase> {};

TEST_P(PrintFileLineClass, SetsItsHeadField)
{
    const LineCase& c = GetParam();
    PrintFile file = parse({QStringLiteral("header"), QString::fromUtf8(c.line)});
    const auto& head = file.head;
    QString field = QString::fromUtf8(c.field), expected = QString::fromUtf8(c.value);
    // The field names must be spelled exactly as here, since any other word is checked as "none".
    // The head branches look only at their own field, not at whether the line is also an item.
    if (field == u"machine")
        EXPECT_EQ(head.machine, expected);
    else if (field == u"time")
        EXPECT_EQ(head.time, expected);
    else if (field == u"date")
        EXPECT_EQ(head.date, expected);
    else if (field == u"operator")
        EXPECT_EQ(head.operatorID, expected);
    else if (field == u"service")
        EXPECT_EQ(head.service, expected);
    else if (field == u"item")
        EXPECT_EQ(items(file).value(1), expected);
    else
        EXPECT_EQ(items(file).size(), 1);  // only "header"
}

// Values are cut at a separator: "Time : 2024/05/01 12:30 : 45" loses its ": 45", "Till: 03/abc"
// gives 03 and "Op:Amy:x" gives Amy. Ticket and Open only resemble the tags and are items.
// "<ESC>##<B>" is judged after its tags are gone, leaving "##", while the unclosed "<" in "a<b"
// stays.
INSTANTIATE_TEST_SUITE_P(
    Lines, PrintFileLineClass,
    ::testing::Values(LineCase{"機: 3 ", "machine", "機: 3"}, LineCase{"2024-05-01 08:00:00", "date", "2024-05-01"},
                      LineCase{"Time : 2024/05/01 12:30 : 45", "time", "2024/05/01 12:30"},
                      LineCase{"Time 2024", "time", ""}, LineCase{"Till: 03/abc", "machine", "03"},
                      LineCase{"Ticket", "item", "Ticket|1|K|-|"}, LineCase{"Op:Amy:x", "operator", "Amy"},
                      LineCase{"Open", "item", "Open|1|K|-|"}, LineCase{"外帶 12", "service", "外帶"},
                      LineCase{"內用", "service", "內用"}, LineCase{"Uber", "service", "Uber"},
                      LineCase{"fdm", "service", "fdm"}, LineCase{"預定取餐", "service", "預定取餐"},
                      LineCase{"#####", "none", ""}, LineCase{"<ESC>##<B>", "none", ""},
                      LineCase{"a<b", "item", "a<b|1|K|-|"}));

// The table text and TblNo by the service and table lines.
struct TableCase {
    QStringList lines;
    const char* tableText;
    int tableNumber;
};

// The number is worked out from the finished table text, not from the lines, so each case checks
// both steps in turn.
class PrintFileTable : public ::testing::TestWithParam<TableCase> {};

TEST_P(PrintFileTable, TableTextAndNumber)
{
    PrintFile file = parse(GetParam().lines);
    EXPECT_EQ(file.tableText(), QString::fromUtf8(GetParam().tableText));
    EXPECT_EQ(PrintFile::tableNumber(file.tableText()), GetParam().tableNumber);
}

// The number is 0 for texts beginning with 外帶, UBER, fdm, 熊貓 or 預定取餐, and 1 for the others here.
// Letter case counts: Uber gives 1. A comma in the table's number is dropped, so "x1,2" reads as
// 12.
INSTANTIATE_TEST_SUITE_P(
    Tables, PrintFileTable,
    ::testing::Values(TableCase{{QStringLiteral("雞排")}, "A00001", 1},
                      TableCase{{QStringLiteral("Uber"), QStringLiteral("雞排")}, "Uber1號", 1},
                      TableCase{{QStringLiteral("UBER")}, "UBER1號", 0},
                      TableCase{{QStringLiteral("fdm")}, "fdm1號", 0},
                      TableCase{{QStringLiteral("熊貓")}, "熊貓1號", 0},
                      TableCase{{QStringLiteral("預定取餐")}, "預定取餐1號", 0},
                      TableCase{{QStringLiteral("其他")}, "其他1號", 1},
                      TableCase{{QStringLiteral("桌號"), QStringLiteral("   x1,2")}, "內用  12", 1},
                      TableCase{{QStringLiteral("外帶"), QStringLiteral("桌號"), QStringLiteral("   x7")},
                                "外帶  7", 0}));

// The time an order keeps when its date is before this PC's day at the
// import (12/20 00:00:05 here); "" where the PC's time at the import rules.
struct KeptTimeCase {
    const char* what;
    const char* dateLine;  // "" for none
    // When the file was written, used where the order's own lines give no usable time.
    QDateTime written;
    const char* kept;
};

class PrintFileKeptTime : public ::testing::TestWithParam<KeptTimeCase> {};

TEST_P(PrintFileKeptTime, IsATimeOfTheOrdersOwnDate)
{
    const KeptTimeCase& c = GetParam();
    // Five seconds after midnight, so an order of 12/19 belongs to the day before although it may
    // be only seconds old.
    const QDateTime importedAt(QDate(2026, 12, 20), QTime(0, 0, 5));
    QStringList lines = {QStringLiteral("P01"), QStringLiteral("外帶"), QStringLiteral("雞腿飯")};
    // An empty dateLine adds no line at all. Otherwise it goes in after P01, which has to stay
    // first to be read as the printer line.
    if (*c.dateLine)
        lines.insert(1, QString::fromUtf8(c.dateLine));
    PrintFile file = parse(lines);
    // The case with 20XX must not enter here: its date is unreadable but not empty. Dated from the
    // file, it would keep 23:58:30 instead of the expected "".
    if (file.head.date.isEmpty()) {  // as the import dates a file without a date line
        file.head.time = c.written.toString(QStringLiteral("yyyy/MM/dd HH:mm:ss"));
        file.head.date = file.head.time.left(10);
    }
    EXPECT_EQ(file.keptOrderTime(importedAt, c.written), QString::fromUtf8(c.kept)) << c.what;
}

// 23:58:30 differs from the times in the date lines and from both ends of the day, so a result
// shows which source it came from.
const QDateTime kWrittenBeforeMidnight(QDate(2026, 12, 19), QTime(23, 58, 30));

// The order's own time wins, then the file's, held within the order's date: written on 12/20 at
// 00:00:02 it becomes 23:59:59 of 12/19, and written on 12/18 it becomes 00:00:00. Only the day is
// compared with the import, so 12/20 00:00:01 keeps nothing.
INSTANTIATE_TEST_SUITE_P(
    Dates, PrintFileKeptTime,
    ::testing::Values(
        KeptTimeCase{"the date line's time", "2026/12/19 23:59:59", kWrittenBeforeMidnight, "23:59:59"},
        KeptTimeCase{"a Time line without seconds", "Time: 2026/12/19 23:59", kWrittenBeforeMidnight, "23:59:00"},
        KeptTimeCase{"an hour of one digit", "2026/12/19 9:05:00", kWrittenBeforeMidnight, "09:05:00"},
        KeptTimeCase{"a date line without a time: the file's", "2026/12/19", kWrittenBeforeMidnight, "23:58:30"},
        KeptTimeCase{"a time that reads as none: the file's", "2026/12/19 下午11:59", kWrittenBeforeMidnight,
                     "23:58:30"},
        KeptTimeCase{"a file written after its date's midnight", "2026/12/19",
                     QDateTime(QDate(2026, 12, 20), QTime(0, 0, 2)), "23:59:59"},
        KeptTimeCase{"a file written before its date began", "2026/12/19",
                     QDateTime(QDate(2026, 12, 18), QTime(23, 59, 50)), "00:00:00"},
        KeptTimeCase{"no date line: the time the file was written", "", kWrittenBeforeMidnight, "23:58:30"},
        KeptTimeCase{"an order of the PC's day", "2026/12/20 00:00:01", kWrittenBeforeMidnight, ""},
        KeptTimeCase{"an order dated after the PC's day", "2026/12/21 08:00", kWrittenBeforeMidnight, ""},
        KeptTimeCase{"a date line that is no date", "20XX/12/19 23:59:59", kWrittenBeforeMidnight, ""}));

TEST(PrintFile, FileNameFieldsForNumberingAndFallbackTable)
{
    PrintFile file = parse({}, {}, QStringLiteral("POS12345678ABCDEF.PRT"));
    EXPECT_EQ(file.numberingKey(), QStringLiteral("12345678"));
    EXPECT_EQ(file.fallbackTableText(), QStringLiteral("ABCDEF"));
    EXPECT_EQ(file.head.orderKey, QStringLiteral("ABCDEF"));
    PrintFile shortName = parse({}, {}, QStringLiteral("POS1.PRT"));
    EXPECT_EQ(shortName.numberingKey(), QStringLiteral("1.PRT"));
    EXPECT_EQ(shortName.fallbackTableText(), QString());
}

// The P is looked for in the raw line, before tags or blanks are removed, so a leading blank
// prevents it. The printer's id keeps its tags and loses only the trailing blank, and its line is
// no item.
TEST(PrintFile, FirstLineStartingWithPIsThePrinterLineAsWritten)
{
    PrintFile file = parse({QStringLiteral(" P<B>01 "), QStringLiteral("P<B>02")});
    EXPECT_EQ(file.head.printerID, QString());  // the raw line begins with a blank
    EXPECT_EQ(file.lines[0].text, QStringLiteral(" P01 "));
    EXPECT_EQ(file.lines[1].text, QStringLiteral("P02"));  // only line 1 can be the printer line
    PrintFile printer = parse({QStringLiteral("P<B>01 ")});
    EXPECT_EQ(printer.head.printerID, QStringLiteral("P<B>01"));
    EXPECT_FALSE(printer.hasItems());
}

// CR LF counts as one line end, and a lone CR or LF as one each. An empty line in the middle is
// kept, which holds the later lines at their positions, but a line end at the very end adds no
// empty line.
TEST(PrintFile, SplitLinesOnEveryLineEnd)
{
    QByteArray bytes = platform::Cp950::encode(u"P01\r\n雞腿飯\n\r\n紅茶\r最後");
    EXPECT_EQ(PrintFile::splitLines(bytes), (QStringList{QStringLiteral("P01"), QStringLiteral("雞腿飯"), QString(),
                                                         QStringLiteral("紅茶"), QStringLiteral("最後")}));
    EXPECT_EQ(PrintFile::splitLines("A\r\n"), QStringList{QStringLiteral("A")});
    EXPECT_TRUE(PrintFile::splitLines(QByteArray()).isEmpty());
}

}  // namespace
