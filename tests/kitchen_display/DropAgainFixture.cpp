// Restores followed to their end beside the real ZAN_PF (see
// DropAgainFixture.h).
#include "DropAgainFixture.h"

#include <AdoConnection.h>
#include <AppError.h>
#include <Clock.h>
#include <Cp950.h>
#include <DayEnd.h>
#include <Paths.h>
#include <basADODB.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace testsupport {

// The machine number also sets the minute, so tickets of machines 0 to 59 differ in their time as
// well: machine 7 prints 機:07 and 12:07, machine 61 prints 機:61 and 12:01. The bytes are Cp950,
// which dropTheUnjudgedTheStoreLacks decodes again to find the date.
QByteArray ticketOf(const QDate& day, int machine)
{
    return platform::Cp950::encode(QStringLiteral("P01\r\n機:%1\r\n%2 12:%3\r\nOp:007\r\n外帶\r\n雞腿飯\r\n   x2\r\n紅茶\r\n")
                                       .arg(machine, 2, 10, QChar(u'0'))
                                       .arg(day.toString(QStringLiteral("yyyy/MM/dd")))
                                       .arg(machine % 60, 2, 10, QChar(u'0')));
}

// The number is padded to five digits, so 7 gives POS20240501A00007.PRT. The day in the name is
// fixed and agrees with the one serveTickets prints on the ticket.
QString DropAgainTest::ticketName(int n)
{
    return QStringLiteral("POS20240501A%1.PRT").arg(n, 5, 10, QChar(u'0'));
}

void DropAgainTest::serveTickets(const QList<int>& numbers)
{
    for (const int n : numbers)
        drop(ticketName(n), ticketOf(QDate(2024, 5, 1), n));
    ASSERT_TRUE(imported());
}

// The ticket is written under a name with a leading dot and renamed within POS1, so its final name
// never stands for a half-written file. QFile::rename does not replace an existing file: a name
// still waiting in POS1 fails the test.
void DropAgainTest::drop(const QString& name, const QByteArray& bytes, const QDateTime& written)
{
    const QString staged = file(QStringLiteral("POS1/.") + name);
    QFile out(staged);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size() && out.flush());
    // The time is set after the flush, as a later write would change it again. Without a valid
    // time the file keeps the moment of writing.
    if (written.isValid()) {
        ASSERT_TRUE(out.setFileTime(written, QFileDevice::FileModificationTime));
    }
    out.close();
    ASSERT_TRUE(QFile::rename(staged, file(QStringLiteral("POS1/")) + name));
}

::testing::AssertionResult DropAgainTest::imported()
{
    // The import is judged by POS1 holding no more POS* files, not by the store's rows; a staged
    // name, with its leading dot, does not count.
    if (waitFor([&] { return QDir(posFolder(1)).entryList({QStringLiteral("POS*")}, QDir::Files).isEmpty(); }, 90000))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "left in POS1: " << QDir(posFolder(1)).entryList(QDir::Files).join(u' ').toStdString()
                                         << "\n" << serviceLog().toStdString();
}

void DropAgainTest::backUp(const QString& name)
{
    const CommandResult made =
        runCommand(QStringLiteral(BUILD_ROOT "/tools/backup-store.sh"), {storeFile(), backupFile(name)}, 120000);
    ASSERT_TRUE(made.ok) << made.output.toStdString();
}

void DropAgainTest::removeTheStore()
{
    // The star also takes files whose names go on after STORE.db, and -f makes a store that is
    // already gone no failure.
    const CommandResult removed = inInstall(QStringLiteral("rm -f STORE.db*"));
    ASSERT_TRUE(removed.ok) << removed.output.toStdString();
}

// Sorts the script's output into two kinds of path: those it names outright are returned, those it
// could not judge go to notJudged with their remark. Both members are emptied first, so
// dropTheUnjudgedTheStoreLacks sees the latest restore only.
QStringList DropAgainTest::restoreNaming(const QString& name)
{
    const CommandResult restored =
        runCommand(QStringLiteral(BUILD_ROOT "/tools/restore-store.sh"), {storeFile(), backupFile(name)}, 120000);
    EXPECT_TRUE(restored.ok) << restored.output.toStdString();
    said = restored.output;
    // From "restore-store.sh: not judged (ORDERH.Remark X): /a/b.PRT" the first capture is X and
    // the second /a/b.PRT.
    static const QRegularExpression notJudgedLine(
        QStringLiteral("^restore-store\\.sh: not judged \\(ORDERH\\.Remark (.+?)\\): (.+)$"));
    QStringList named;
    notJudged.clear();
    remarkOfNotJudged.clear();
    for (const QString& line : restored.output.split(u'\n')) {
        if (const QRegularExpressionMatch unjudged = notJudgedLine.match(line); unjudged.hasMatch()) {
            notJudged << unjudged.captured(2);
            remarkOfNotJudged.insert(unjudged.captured(2), unjudged.captured(1));
        } else if (line.endsWith(QStringLiteral(".PRT")) && !line.startsWith(QStringLiteral("restore-store.sh:")))
            named << line;
    }
    return named;
}

void DropAgainTest::dropAgain(const QStringList& named)
{
    // With no ticket named, cp would get the folder as its only argument and fail.
    if (named.isEmpty())
        return;
    QStringList arguments = named;
    arguments << posFolder(1) + u'/';
    const CommandResult copied = runCommand(QStringLiteral("cp"), arguments);
    ASSERT_TRUE(copied.ok) << copied.output.toStdString();
    ASSERT_TRUE(imported());
}

// Settles the tickets the restore left open by asking the store for an order with the same remark
// and date, and drops again those that have none.
QStringList DropAgainTest::dropTheUnjudgedTheStoreLacks()
{
    // The date comes from the ticket's text, not its file name, and is turned into the store's
    // form: 2024/05/01 is looked up as 2024-05-01.
    static const QRegularExpression dateLine(QStringLiteral("^(\\d{4})/(\\d\\d)/(\\d\\d)"),
                                             QRegularExpression::MultilineOption);
    QStringList lacking;
    for (const QString& path : std::as_const(notJudged)) {
        QFile printFile(path);
        const QRegularExpressionMatch date =
            printFile.open(QIODevice::ReadOnly) ? dateLine.match(platform::Cp950::decode(printFile.readAll()))
                                                : QRegularExpressionMatch();
        EXPECT_TRUE(date.hasMatch()) << "no date on " << path.toStdString();
        const QString held = storeSays(QStringLiteral("SELECT COUNT(*) FROM ORDERH WHERE Remark = '%1' AND OrderDate = '%2';")
                                           .arg(remarkOfNotJudged.value(path),
                                                date.captured(1) + u'-' + date.captured(2) + u'-' + date.captured(3)));
        if (held == u"0")
            lacking << path;
    }
    dropAgain(lacking);
    return lacking;
}

// Folders are cut off and the names sorted, so lists compare equal whatever order the script named
// them in.
QStringList DropAgainTest::namesOf(const QStringList& paths)
{
    QStringList names;
    for (const QString& path : paths)
        names << QFileInfo(path).fileName();
    names.sort();
    return names;
}

QMap<QString, int> DropAgainTest::orders() const
{
    QMap<QString, int> counted;
    // Each row reads remark|count, so "X|2" becomes X with 2: a ticket stored twice shows as a
    // count above the 1 that once() expects.
    for (const QString& row : storeSays(QStringLiteral("SELECT Remark, COUNT(*) FROM ORDERH GROUP BY Remark;"))
                                  .split(u'\n', Qt::SkipEmptyParts))
        counted.insert(row.section(u'|', 0, 0), row.section(u'|', 1).toInt());
    return counted;
}

// The time stands on the item rows, so the join yields a row per item; grouping by RNo brings them
// back to one line per order number.
QString DropAgainTest::datedOf(const QString& name) const
{
    return storeSays(QStringLiteral("SELECT h.OrderDate || ' ' || i.OrderTime FROM ORDERH h JOIN ORDERI i ON "
                                    "i.OrderPID = h.OrderPID AND i.OrderDate = h.OrderDate WHERE h.Remark = '%1' "
                                    "GROUP BY h.RNo;")
                         .arg(name));
}

QMap<QString, int> DropAgainTest::once(const QStringList& names)
{
    QMap<QString, int> each;
    for (const QString& name : names)
        each.insert(name, 1);
    return each;
}

// Runs the day-end inside the test's own process, over the global connection. If close() throws,
// the failure is recorded and the result stays empty.
QString DropAgainTest::dayEnd(const QDate& day, int cleanUpKeepingDays)
{
    platform::Paths::setProgramFolder(install.path());
    EXPECT_TRUE(basADODB::ConnectADO(basADODB::StoreConnectionText(storeFile(), {}, {}, {}), basADODB::gCnn, 10));
    QString exported;
    try {
        exported = ZAN::DayEnd(basADODB::gCnn).close(day, QStringLiteral("S001"));
        if (cleanUpKeepingDays > 0) {
            // The clean-up runs as if at nine the next morning: for 2024-05-01 the clock stands at
            // 2024-05-02 09:00, whatever the real date.
            platform::Clock::setFixed(QDateTime(day.addDays(1), QTime(9, 0)));
            ZAN::DayEnd(basADODB::gCnn).clearOldRows(cleanUpKeepingDays);
            platform::Clock::useSystemTime();
        }
    } catch (...) {
        // clearOldRows may throw while the clock is fixed; without this, later tests would keep
        // that time.
        platform::Clock::useSystemTime();
        ADD_FAILURE() << "the day-end failed: " << platform::currentError().description.toStdString();
    }
    basADODB::gCnn.close();
    // A fresh connection in the global leaves nothing of this test's store to the next user of
    // gCnn.
    basADODB::gCnn = platform::AdoConnection();
    return exported;
}

void DropAgainTest::managersCleanUp()
{
    // Rows whose OPDate is null stay; items and headers are each chosen by their own OPDate.
    storeSays(QStringLiteral("DELETE FROM ORDERI WHERE OPDate IS NOT NULL; DELETE FROM ORDERH WHERE OPDate IS NOT NULL;"));
    EXPECT_EQ(storeSays(QStringLiteral("SELECT COUNT(*) FROM ORDERH WHERE OPDate IS NOT NULL;")), QStringLiteral("0"));
}

}  // namespace testsupport
