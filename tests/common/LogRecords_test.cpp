// The records kept in LOG (LOG/.orders, LOG/.closings) read whole whatever a
// full disk or a hand edit left in them: a line cut at any byte is read as
// none (and an order's line that got as far as its name in LOG names it),
// never takes the line after it along, and the next append starts on a line
// of its own; a line that lacks only its line end is whole.
#include <TestSupport.h>

#include <DayEndClosings.h>
#include <FileIO.h>
#include <PrintFileOrders.h>

#include <QDir>
#include <gtest/gtest.h>

#include <functional>

namespace testsupport {
namespace {

// One record kind: its file, an append of its n-th entry, and what a read
// finds of the entries 1 .. 3.
struct RecordKind {
    const char* name;
    std::function<QString(const QString& log)> path;
    std::function<void(const QString& log, int n)> append;
    std::function<QList<int>(const QString& log)> readWhole;  // the entries read whole
    std::function<int(const QString& log)> unreadable;
};

PrintFileOrders::Entry orderEntry(int n)
{
    // The second one is of the form the filing writes: no date, no key, no
    // time.
    const QString name = QStringLiteral("POS20240501A%1.PRT").arg(n, 5, 10, QChar(u'0'));
    const bool filing = n == 2;
    return {QStringLiteral("0123456789abcdef0123456789abcdef"), 40 + n, name, name, name,
            filing ? QString() : QStringLiteral("2024/05/01"), filing ? QString() : QStringLiteral("外帶1號-%1").arg(n),
            filing ? QString() : QStringLiteral("12:0%1:00").arg(n)};
}

DayEndClosings::Closing closingOf(int n)
{
    return {QStringLiteral("0123456789abcdef0123456789abcdef"), QDate(2024, 5, n),
            DayEndClosings::RowNumbers::of({10 * n + 3, 10 * n + 1, 10 * n + 2, 10 * n + 9}),
            DayEndClosings::RowNumbers::of({100 * n, 100 * n + 1})};
}

const RecordKind kKinds[] = {
    {"orders", PrintFileOrders::pathIn,
     [](const QString& log, int n) {
         QString error;
         ASSERT_TRUE(PrintFileOrders::append(log, orderEntry(n), error)) << error.toStdString();
     },
     [](const QString& log) {
         QList<int> whole;
         const QHash<QString, PrintFileOrders::Entry> entries = PrintFileOrders::read(log);
         for (int n = 1; n <= 3; ++n) {
             const PrintFileOrders::Entry expected = orderEntry(n);
             const PrintFileOrders::Entry read = entries.value(expected.filed);
             if (read.order == expected.order && read.ticket == expected.ticket &&
                 read.orderDate == expected.orderDate && read.orderKey == expected.orderKey &&
                 read.orderTime == expected.orderTime)
                 whole << n;
         }
         return whole;
     },
     [](const QString& log) { return PrintFileOrders::readRecord(log).unreadableLines; }},
    {"closings", DayEndClosings::pathIn,
     [](const QString& log, int n) {
         QString error;
         ASSERT_TRUE(DayEndClosings::append(log, closingOf(n), error)) << error.toStdString();
     },
     [](const QString& log) {
         QList<int> whole;
         for (const DayEndClosings::Closing& read : DayEndClosings::read(log).closings) {
             const DayEndClosings::Closing expected = closingOf(read.businessDate.day());
             if (read.heads.text() == expected.heads.text() && read.items.text() == expected.items.text())
                 whole << read.businessDate.day();
         }
         return whole;
     },
     [](const QString& log) { return DayEndClosings::read(log).unreadableLines; }},
};

class LogRecordsTest : public ProgramFolderTest {};

TEST_F(LogRecordsTest, ALineCutAtAnyByteIsReadAsNoneAndTakesNoOtherLineAlong)
{
    const QString log = path(QStringLiteral("LOG"));
    ASSERT_TRUE(QDir().mkpath(log));
    for (const RecordKind& kind : kKinds) {
        SCOPED_TRACE(kind.name);
        const QString record = kind.path(log);
        QFile::remove(record);
        kind.append(log, 1);
        QByteArray before, whole;
        ASSERT_TRUE(platform::FileIO::readAll(record, before));
        kind.append(log, 2);
        ASSERT_TRUE(platform::FileIO::readAll(record, whole));
        const QByteArray second = whole.mid(before.size());
        ASSERT_TRUE(second.endsWith('\n'));
        // Every length the second line may have been left at, down to its
        // first byte; the last of them lacks only its line end.
        for (qsizetype kept = 1; kept < second.size(); ++kept) {
            SCOPED_TRACE(kept);
            platform::FileIO::overwrite(record, before + second.left(kept));
            kind.append(log, 3);
            const bool wholeButItsEnd = kept == second.size() - 1;
            const QList<int> expected = wholeButItsEnd ? QList<int>{1, 2, 3} : QList<int>{1, 3};
            EXPECT_EQ(kind.readWhole(log), expected);
            EXPECT_EQ(kind.unreadable(log), wholeButItsEnd ? 0 : 1);
        }
    }
}

// An order's line that got as far as the field after its name in LOG names
// the file, which the restore then says it cannot judge.
TEST_F(LogRecordsTest, AnOrdersLineCutAfterItsNameInLogNamesTheFile)
{
    const QString log = path(QStringLiteral("LOG"));
    ASSERT_TRUE(QDir().mkpath(log));
    QString error;
    ASSERT_TRUE(PrintFileOrders::append(log, orderEntry(1), error));
    QByteArray line;
    ASSERT_TRUE(platform::FileIO::readAll(PrintFileOrders::pathIn(log), line));
    line = line.mid(line.indexOf('\n') + 1);
    // Where the name in LOG (the second of the two names) ends.
    const qsizetype endOfTheName = line.indexOf("POS20240501A00001.PRT\tPOS20240501A00001.PRT\t") + 43;
    for (const auto& [kept, named] : {std::pair{endOfTheName, false}, std::pair{endOfTheName + 2, true}}) {
        platform::FileIO::overwrite(PrintFileOrders::pathIn(log), line.left(kept));
        EXPECT_EQ(PrintFileOrders::readRecord(log).namedByUnreadableLines.contains(orderEntry(1).filed), named)
            << line.left(kept).toStdString();
    }
}

// Lines written before the order's key was kept (seven fields, the filing's
// with an empty date and time) read as they were, without a key; a line with
// the key that knows no date, key or time says so with "-" and reads back
// empty.
TEST_F(LogRecordsTest, LinesOfEitherFormReadWhole)
{
    const QString log = path(QStringLiteral("LOG"));
    ASSERT_TRUE(QDir().mkpath(log));
    const QByteArray store = "0123456789abcdef0123456789abcdef\t";
    struct Line {
        const char* what;
        QByteArray bytes;
        QString date, key, time;
    } lines[] = {
        {"the import's, older", store + "41\tA.PRT\tA.PRT\tA.PRT\t2024/05/01\t12:01:00\n", QStringLiteral("2024/05/01"),
         QString(), QStringLiteral("12:01:00")},
        {"the filing's, older", store + "42\tB.PRT\tB.PRT\tB.PRT\t\t\n", QString(), QString(), QString()},
        {"the import's", store + "43\tC.PRT\tC.PRT\tC.PRT\t2024/05/01\t%E5%A4%96%E5%B8%B61%E8%99%9F-3\t12:03:00\n",
         QStringLiteral("2024/05/01"), QStringLiteral("外帶1號-3"), QStringLiteral("12:03:00")},
        {"the filing's", store + "44\tD.PRT\tD.PRT\tD.PRT\t-\t-\t-\n", QString(), QString(), QString()},
    };
    QByteArray all;
    for (const Line& line : lines)
        all += line.bytes;
    ASSERT_TRUE(platform::FileIO::overwrite(PrintFileOrders::pathIn(log), all));
    const PrintFileOrders::Record record = PrintFileOrders::readRecord(log);
    EXPECT_EQ(record.unreadableLines, 0);
    for (const Line& line : lines) {
        SCOPED_TRACE(line.what);
        const QString name = QString::fromLatin1(line.bytes.split('\t')[3]);
        ASSERT_TRUE(record.entries.contains(name));
        const PrintFileOrders::Entry& read = record.entries[name];
        EXPECT_EQ(read.orderDate, line.date);
        EXPECT_EQ(read.orderKey, line.key);
        EXPECT_EQ(read.orderTime, line.time);
    }
}

}  // namespace
}  // namespace testsupport
