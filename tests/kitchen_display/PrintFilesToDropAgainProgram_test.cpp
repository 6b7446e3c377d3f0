// The print files restore-store.sh names, followed to the end as a
// restaurant's IT person follows them, beside the real ZAN_PF: each restore
// names the files whose orders were made after its backup was taken and
// that the restored store lacks, each print file once, however many
// restores, copies dropped again, day-ends and clean-ups of closed orders
// came before; put into POS1 exactly as named, every print file is an order
// once, dated as it was first. Counted by the orders the store holds.
#include "ImportingStore.h"

#include <AdoConnection.h>
#include <Clock.h>
#include <Cp950.h>
#include <DayEnd.h>
#include <Paths.h>
#include <basADODB.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>

namespace testsupport {
namespace {

QByteArray sample(const char* kind)
{
    QFile file(QStringLiteral(SAMPLES_DIR "/POS20240501%1.PRT").arg(QLatin1String(kind)));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A take-away ticket of the day, its machine and minute its own.
QByteArray ticketOf(const QDate& day, int machine)
{
    return platform::Cp950::encode(QStringLiteral("P01\r\n機:%1\r\n%2 12:%3\r\nOp:007\r\n外帶\r\n雞腿飯\r\n   x2\r\n紅茶\r\n")
                                       .arg(machine, 2, 10, QChar(u'0'))
                                       .arg(day.toString(QStringLiteral("yyyy/MM/dd")))
                                       .arg(machine % 60, 2, 10, QChar(u'0')));
}

const QString kA = QStringLiteral("POS20240501A00001.PRT");
const QString kT = QStringLiteral("POS20240501T00012.PRT");
const QString kU = QStringLiteral("POS20240501U00003.PRT");
// The second part of a ticket its POS wrote in two goes: no table line, no
// date line; the POS wrote it on the evening of the 1st.
const QString kLastPart = QStringLiteral("POS20240501T00901.PRT");
QByteArray lastPartBytes()
{
    return platform::Cp950::encode(QStringLiteral("牛肉麵\r\n   x1\r\n"));
}
const QDateTime kLastPartWritten(QDate(2024, 5, 1), QTime(20, 15));

class PrintFilesToDropAgainTest : public ImportingStoreTest {
protected:
    QString backupFile(const QString& name) const { return file(name); }

    // A POS terminal's file, in POS1 whole; written by the POS at `written`
    // where given.
    void drop(const QString& name, const QByteArray& bytes, const QDateTime& written = QDateTime())
    {
        const QString staged = file(QStringLiteral("POS1/.") + name);
        QFile out(staged);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size() && out.flush());
        if (written.isValid()) {
            ASSERT_TRUE(out.setFileTime(written, QFileDevice::FileModificationTime));
        }
        out.close();
        ASSERT_TRUE(QFile::rename(staged, file(QStringLiteral("POS1/")) + name));
    }
    // Every file of POS1 an order and filed (claims filed too).
    ::testing::AssertionResult imported()
    {
        if (waitFor([&] { return QDir(posFolder(1)).entryList({QStringLiteral("POS*")}, QDir::Files).isEmpty(); },
                    90000))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "left in POS1: " << QDir(posFolder(1)).entryList(QDir::Files).join(u' ').toStdString()
                                             << "\n" << serviceLog().toStdString();
    }
    void backUp(const QString& name)
    {
        const CommandResult made =
            runCommand(QStringLiteral(BUILD_ROOT "/tools/backup-store.sh"), {storeFile(), backupFile(name)}, 120000);
        ASSERT_TRUE(made.ok) << made.output.toStdString();
    }
    // The store's files all removed, as `rm STORE.db*` does.
    void removeTheStore()
    {
        const CommandResult removed = inInstall(QStringLiteral("rm -f STORE.db*"));
        ASSERT_TRUE(removed.ok) << removed.output.toStdString();
    }
    // restore-store.sh of the backup; the files it names, one a line.
    QStringList restoreNaming(const QString& name)
    {
        const CommandResult restored =
            runCommand(QStringLiteral(BUILD_ROOT "/tools/restore-store.sh"), {storeFile(), backupFile(name)}, 120000);
        EXPECT_TRUE(restored.ok) << restored.output.toStdString();
        said = restored.output;
        QStringList named;
        for (const QString& line : restored.output.split(u'\n'))
            if (line.endsWith(QStringLiteral(".PRT")) && !line.startsWith(QStringLiteral("restore-store.sh:")))
                named << line;
        return named;
    }
    // Exactly the files named, copied into POS1 as a person copies them
    // (cp: each copy written now), and imported.
    void dropAgain(const QStringList& named)
    {
        if (named.isEmpty())
            return;
        QStringList arguments = named;
        arguments << posFolder(1) + u'/';
        const CommandResult copied = runCommand(QStringLiteral("cp"), arguments);
        ASSERT_TRUE(copied.ok) << copied.output.toStdString();
        ASSERT_TRUE(imported());
    }
    // The names, in their order (the order of the first imports of files
    // dropped together is the scan's).
    static QStringList namesOf(const QStringList& paths)
    {
        QStringList names;
        for (const QString& path : paths)
            names << QFileInfo(path).fileName();
        names.sort();
        return names;
    }
    // How many orders the store holds of each print file, by the name it
    // was first dropped under, with its date and time.
    QMap<QString, int> orders() const
    {
        QMap<QString, int> counted;
        for (const QString& row : storeSays(QStringLiteral("SELECT Remark, COUNT(*) FROM ORDERH GROUP BY Remark;"))
                                      .split(u'\n', Qt::SkipEmptyParts))
            counted.insert(row.section(u'|', 0, 0), row.section(u'|', 1).toInt());
        return counted;
    }
    // The order's date and its items' time.
    QString datedOf(const QString& name) const
    {
        return storeSays(QStringLiteral("SELECT h.OrderDate || ' ' || i.OrderTime FROM ORDERH h JOIN ORDERI i ON "
                                        "i.OrderPID = h.OrderPID AND i.OrderDate = h.OrderDate WHERE h.Remark = '%1' "
                                        "GROUP BY h.RNo;")
                             .arg(name));
    }
    static QMap<QString, int> once(const QStringList& names)
    {
        QMap<QString, int> each;
        for (const QString& name : names)
            each.insert(name, 1);
        return each;
    }

    // The start of the sequence as it was tried: A imported, backup 1
    // (bak1.db) made, then T and U imported, and the second part of a
    // ticket where asked.
    void startTheSequence(bool withTheSecondPart)
    {
        startImporting();
        drop(kA, sample("A00001"));
        ASSERT_TRUE(imported());
        ASSERT_NO_FATAL_FAILURE(backUp(QStringLiteral("bak1.db")));
        drop(kT, sample("T00012"));
        drop(kU, sample("U00003"));
        if (withTheSecondPart)
            drop(kLastPart, lastPartBytes(), kLastPartWritten);
        ASSERT_TRUE(imported());
    }

    QString said;  // what the last restore said
};

// The sequence as it was tried: A, backup 1, T, U (and the second part of a
// ticket without a date line), the store's files removed, backup 1 restored:
// it names T, U and the part; dropped again they are filed beside the first
// ones under names of their own. Backup 2 (every order), the store's files
// removed again, backup 2 restored: it names nothing; a file imported after
// backup 2 is named alone. At each step every print file is an order once,
// and the part dropped again keeps the date and time its first import gave
// it, not the copy's.
TEST_F(PrintFilesToDropAgainTest, TwoRestoresEachFollowedByTheNamedFilesGiveEachOrderOnce)
{
    ASSERT_NO_FATAL_FAILURE(startTheSequence(true));
    const QString partDated = datedOf(kLastPart);
    EXPECT_EQ(partDated, QStringLiteral("2024-05-01 20:15:00"));

    ASSERT_NO_FATAL_FAILURE(removeTheStore());
    const QStringList first = restoreNaming(QStringLiteral("bak1.db"));
    EXPECT_EQ(namesOf(first), (QStringList{kT, kLastPart, kU})) << said.toStdString();
    EXPECT_EQ(orders(), once({kA}));
    ASSERT_NO_FATAL_FAILURE(dropAgain(first));
    EXPECT_EQ(orders(), once({kA, kT, kU, kLastPart}));
    EXPECT_EQ(datedOf(kLastPart), partDated) << "the part dropped again was dated by the copy";
    EXPECT_EQ(QDir(file(QStringLiteral("LOG"))).entryList({QStringLiteral("POS20240501T00012*")}, QDir::Files).size(), 2)
        << "filed beside the first under a name of its own";

    ASSERT_NO_FATAL_FAILURE(backUp(QStringLiteral("bak2.db")));
    ASSERT_NO_FATAL_FAILURE(removeTheStore());
    EXPECT_EQ(restoreNaming(QStringLiteral("bak2.db")), QStringList()) << said.toStdString();
    EXPECT_FALSE(said.contains(QStringLiteral("the store lacks"))) << said.toStdString();
    EXPECT_EQ(orders(), once({kA, kT, kU, kLastPart}));

    const QString later = QStringLiteral("POS20240501A00002.PRT");
    drop(later, ticketOf(QDate(2024, 5, 1), 7));
    ASSERT_TRUE(imported());
    ASSERT_NO_FATAL_FAILURE(removeTheStore());
    const QStringList third = restoreNaming(QStringLiteral("bak2.db"));
    EXPECT_EQ(namesOf(third), QStringList{later}) << said.toStdString();
    ASSERT_NO_FATAL_FAILURE(dropAgain(third));
    EXPECT_EQ(orders(), once({kA, kT, kU, kLastPart, later}));
    EXPECT_TRUE(setAside().isEmpty()) << setAside().join(u' ').toStdString();
}

// Only part of what the first restore named dropped again (T, not U), and a
// new file after: the same backup restored again names T once (its first
// file, though LOG holds its copy too), U and the new file; dropped again,
// each is an order once.
TEST_F(PrintFilesToDropAgainTest, PartOfTheNamedFilesDroppedBeforeTheNextRestore)
{
    ASSERT_NO_FATAL_FAILURE(startTheSequence(false));

    const QStringList first = restoreNaming(QStringLiteral("bak1.db"));
    ASSERT_EQ(namesOf(first), (QStringList{kT, kU})) << said.toStdString();
    ASSERT_NO_FATAL_FAILURE(dropAgain({file(QStringLiteral("LOG/")) + kT}));
    const QString later = QStringLiteral("POS20240501A00002.PRT");
    drop(later, ticketOf(QDate(2024, 5, 1), 7));
    ASSERT_TRUE(imported());
    EXPECT_EQ(orders(), once({kA, kT, later}));

    const QStringList second = restoreNaming(QStringLiteral("bak1.db"));
    EXPECT_EQ(namesOf(second), (QStringList{later, kT, kU})) << said.toStdString();
    EXPECT_EQ(orders(), once({kA}));
    ASSERT_NO_FATAL_FAILURE(dropAgain(second));
    EXPECT_EQ(orders(), once({kA, kT, kU, later}));
    EXPECT_TRUE(setAside().isEmpty()) << setAside().join(u' ').toStdString();
}

// Days of service: each day's tickets, its day-end, and the clean-up of
// closed orders (what is closed before yesterday goes), a terminal that
// numbers its files anew each day (the 2nd's first file under the 1st's
// name, filed beside it). Backup 1 after the 2nd's day-end; the 3rd's
// tickets; backup 1 restored names the 3rd's alone: nothing of the closed
// days. Dropped again; backup 2; the 4th's tickets; backup 2 restored names
// the 4th's alone, not the copies of the 3rd's. At the end every ticket of
// the days the store keeps is an order once, and no closed day's came back.
TEST_F(PrintFilesToDropAgainTest, DaysOfServiceWithDayEndsAndCleanUpsNameNothingOfAClosedDay)
{
    startImporting();
    const QDate first(2024, 5, 1);
    const auto nameOf = [](int day, int n) {
        return QStringLiteral("POS202405%1A%2.PRT").arg(day, 2, 10, QChar(u'0')).arg(n, 5, 10, QChar(u'0'));
    };
    // The day's tickets from the first number on, each its own, imported.
    const auto serve = [&](int day, int from, int count) {
        QStringList names;
        for (int n = from; n < from + count; ++n) {
            names << nameOf(day, n);
            drop(names.last(), ticketOf(first.addDays(day - 1), day * 10 + n));
        }
        EXPECT_TRUE(imported());
        return names;
    };
    // A day-end of the day, as the order screen's, with the clean-up the
    // next morning keeping one day.
    const auto dayEnd = [&](const QDate& day) {
        platform::Paths::setProgramFolder(install.path());
        ASSERT_TRUE(basADODB::ConnectADO(basADODB::StoreConnectionText(storeFile(), {}, {}, {}), basADODB::gCnn, 10));
        ZAN::DayEnd(basADODB::gCnn).close(day, QStringLiteral("S001"));
        platform::Clock::setFixed(QDateTime(day.addDays(1), QTime(9, 0)));
        ZAN::DayEnd(basADODB::gCnn).clearOldRows(1);
        platform::Clock::useSystemTime();
        basADODB::gCnn.close();
        basADODB::gCnn = platform::AdoConnection();
    };
    const QString closedDaysOrders = QStringLiteral("SELECT COUNT(*) FROM ORDERH WHERE OrderDate < '2024-05-02';");

    serve(1, 1, 3);
    ASSERT_NO_FATAL_FAILURE(dayEnd(first));
    // The 2nd's first file under the name of the 1st's first.
    drop(nameOf(1, 1), ticketOf(first.addDays(1), 99));
    const QStringList kept = QStringList{nameOf(1, 1)} + serve(2, 2, 1);
    ASSERT_NO_FATAL_FAILURE(dayEnd(first.addDays(1)));
    EXPECT_EQ(storeSays(closedDaysOrders), QStringLiteral("0")) << "the clean-up took the 1st's closed orders";
    EXPECT_EQ(orders(), once(kept));
    ASSERT_NO_FATAL_FAILURE(backUp(QStringLiteral("bak1.db")));

    const QStringList third = serve(3, 1, 3);
    const QStringList named = restoreNaming(QStringLiteral("bak1.db"));
    EXPECT_EQ(namesOf(named), third) << said.toStdString();
    ASSERT_NO_FATAL_FAILURE(dropAgain(named));
    EXPECT_EQ(orders(), once(kept + third));

    ASSERT_NO_FATAL_FAILURE(backUp(QStringLiteral("bak2.db")));
    const QStringList fourth = serve(4, 1, 2);
    const QStringList again = restoreNaming(QStringLiteral("bak2.db"));
    EXPECT_EQ(namesOf(again), fourth) << said.toStdString();
    ASSERT_NO_FATAL_FAILURE(dropAgain(again));
    EXPECT_EQ(orders(), once(kept + third + fourth));
    EXPECT_EQ(storeSays(closedDaysOrders), QStringLiteral("0")) << "a closed day's order came back";
    EXPECT_TRUE(setAside().isEmpty()) << setAside().join(u' ').toStdString();
}

}  // namespace
}  // namespace testsupport
