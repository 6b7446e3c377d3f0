// Running numbers on both engines: the number text around 999 and 1000, the
// table path with and without a number type, the row number proposal, the
// failure paths, and two processes drawing from one sequence at once.
#include <AdoConnection.h>
#include <Databases.h>
#include <TestSupport.h>
#include <basADODB.h>
#include <basBase.h>

#include <QFile>
#include <QSet>
#include <QTextStream>
#include <gtest/gtest.h>
#include <thread>

using testsupport::Engine;

namespace {

class NumbersTest : public testsupport::StoreDatabaseTest {
protected:
    void setNext(const QString& noCode, const QString& noBy, long next)
    {
        basADODB::gCnn.execute(QStringLiteral("UPDATE xxNO SET NoNext = ? WHERE NoCode = ? AND NoBy = ?"),
                               {qlonglong(next), noCode, noBy});
    }
    long logRows(const QString& action)
    {
        return basADODB::gCnn.execute(QStringLiteral("SELECT count(*) FROM xxAPLOG WHERE ActionID = ?"), {action})
            .value(0)
            .toLongLong();
    }
};

TEST_P(NumbersTest, DrawsOnceEachWithTheTextSwitchAt1000)
{
    long number = 0;
    QString text;
    ASSERT_TRUE(basADODB::getXXNo(QStringLiteral("KC01"), QStringLiteral(" T1 "), number, text));
    EXPECT_EQ(number, 1);
    EXPECT_EQ(text, QStringLiteral("T1-001"));
    ASSERT_TRUE(basADODB::getXXNo(QStringLiteral("KC01"), QStringLiteral("T1"), number, text));
    EXPECT_EQ(text, QStringLiteral("T1-002"));
    ASSERT_TRUE(basADODB::getXXNo(QStringLiteral("KC01"), QStringLiteral("T2"), number, text));
    EXPECT_EQ(text, QStringLiteral("T2-001"));  // a new partition starts again at 1

    setNext(QStringLiteral("KC01"), QStringLiteral("T1"), 999);
    struct {
        long number;
        const char* text;
    } expected[] = {{999, "T1-999"}, {1000, "T11000"}, {1001, "T11001"}};
    for (const auto& row : expected) {
        ASSERT_TRUE(basADODB::getXXNo(QStringLiteral("KC01"), QStringLiteral("T1"), number, text));
        EXPECT_EQ(number, row.number);
        EXPECT_EQ(text, QString::fromUtf8(row.text));
    }
    setNext(QStringLiteral("KC01"), QStringLiteral("T1"), 10000);
    ASSERT_TRUE(basADODB::getXXNo(QStringLiteral("KC01"), QStringLiteral("T1"), number, text));
    EXPECT_EQ(text, QStringLiteral("T110000"));
}

TEST_P(NumbersTest, TheTablePathWithAndWithoutANumberType)
{
    long number = 0;
    QString text;
    ASSERT_TRUE(basADODB::getNoMDB(QStringLiteral("BILL"), QStringLiteral("20240305"), number, &text));
    EXPECT_EQ(number, 1);
    EXPECT_EQ(text, QStringLiteral("20240305-001"));
    platform::AdoRecordset row = basADODB::gCnn.execute(QStringLiteral("SELECT NoNext, FileDate, UpdDate FROM xxNO"));
    EXPECT_EQ(row.value(0).toLongLong(), 2);
    EXPECT_EQ(row.value(1).toDateTime(), QDateTime(QDate(2024, 3, 5), QTime(14, 5, 9)));

    ASSERT_TRUE(basADODB::getNextNo(QStringLiteral("A"), QStringLiteral("BILL"), QStringLiteral("20240305"), number));
    EXPECT_EQ(number, 1);  // another type, another sequence
    ASSERT_TRUE(basADODB::getNextNo(QStringLiteral("A"), QStringLiteral("BILL"), QStringLiteral("20240305"), number, &text));
    EXPECT_EQ(text, QStringLiteral("20240305-002"));

    EXPECT_EQ(basADODB::GetNextRNo(QStringLiteral("ORDERI")), 0);  // empty table: 0, not 1
    EXPECT_EQ(basADODB::GetNextRNo(QStringLiteral("xxNO")), 3);
    EXPECT_EQ(basADODB::GetNextRNo(QStringLiteral("NoSuchTable")), 0);
    EXPECT_EQ(basADODB::GetNextRNo(QStringLiteral("xxNO; DELETE FROM xxNO")), 0);  // no table name
    EXPECT_EQ(basADODB::GetNextRNo(QStringLiteral("xxNO")), 3);
}

TEST_P(NumbersTest, TheStoredProcedureAnswersWithTextAndNumberOnEveryEngine)
{
    // The import service calls getNoNext directly, whatever the engine.
    QString text;
    long number = 0;
    ASSERT_TRUE(basADODB::getNoNext(QStringLiteral("KC01"), QStringLiteral("A"), text, &number));
    EXPECT_EQ(number, 1);
    EXPECT_EQ(text, QStringLiteral("A-001"));
    ASSERT_TRUE(basADODB::getNoNext(QStringLiteral("KC01"), QStringLiteral("A"), text, &number));
    EXPECT_EQ(number, 2);
}

TEST_P(NumbersTest, StoredProcedurePathAndItsFailure)
{
    QString text;
    long number = 0;
    if (!isPostgreSQL()) {
        // SQLite takes the stored-procedure path: its now-expression is not "now()".
        basADODB::gCnn.execute(QStringLiteral("DROP TABLE xxNO"));
        EXPECT_FALSE(basADODB::getXXNo(QStringLiteral("KC01"), QStringLiteral("A"), number, text));
        EXPECT_EQ(basBase::gMsg, QStringLiteral("SQL編號程序錯誤-NoCode:KC01/NoBy:A"));
        EXPECT_TRUE(readText(QStringLiteral("ZAN.LOG")).contains(QStringLiteral("GetNextXXNo:SQL編號程序錯誤-NoCode:KC01/NoBy:A")));
        return;
    }
    // A getnonext that hands out nothing: False and one log row.
    basADODB::gCnn.execute(QStringLiteral(
        "CREATE OR REPLACE FUNCTION getnonext(pnocode varchar, pnoby varchar) "
        "RETURNS TABLE (pnonext integer, pnonextstr varchar) LANGUAGE sql AS $$ SELECT 1, 'x' WHERE false $$"));
    EXPECT_FALSE(basADODB::getXXNo(QStringLiteral("KC01"), QStringLiteral("A"), number, text));
    EXPECT_EQ(basBase::gMsg, QStringLiteral("編號程序錯誤-NoCode:KC01/NoBy:A"));
    EXPECT_EQ(logRows(QStringLiteral("getNo_PGSQL")), 1);
}

// A child process: connects to the store and draws `count` numbers from each
// of two sequences in turn, one through getXXNo (the database's own
// numbering) and one through getNextNo (the table path), writing them to a
// file as "X <n>" and "T <n>" lines.
const bool registered = testsupport::registerChildRoutine(
    QStringLiteral("drawNumbers"), [](const QStringList& arguments) {
        const QString text = arguments.value(0), output = arguments.value(1);
        const int count = arguments.value(2).toInt();
        basBase::gErrFile = output + QStringLiteral(".ERR");
        basBase::gLogFile = output + QStringLiteral(".LOG");
        if (!basADODB::ConnectADO(text, basADODB::gCnn))
            return 2;
        basADODB::SetDBType(basADODB::gCnn, text);
        QFile file(output);
        if (!file.open(QIODevice::WriteOnly))
            return 3;
        QTextStream out(&file);
        for (int i = 0; i < count; ++i) {
            long number = 0;
            QString numberText;
            if (!basADODB::getXXNo(QStringLiteral("CONC"), QStringLiteral("P"), number, numberText))
                return 4;
            out << "X " << number << '\n';
            if (!basADODB::getNextNo(QStringLiteral("T"), QStringLiteral("CONC"), QStringLiteral("P"), number))
                return 5;
            out << "T " << number << '\n';
        }
        return 0;
    });

TEST_P(NumbersTest, TwoProcessesDrawingAtOnceNeverGetTheSameNumber)
{
    constexpr int perProcess = 300;
    // Each draw is a commit the disk must sync: on a disk other work keeps
    // busy, 1,200 of them take minutes. The bound only ends a child that
    // hangs.
    constexpr int kChildBoundMs = 480000;
    int exitCodes[2] = {-1, -1};
    std::thread children[2];
    for (int i = 0; i < 2; ++i)
        children[i] = std::thread([&, i] {
            exitCodes[i] = testsupport::runChild(QStringLiteral("drawNumbers"),
                                                 {database.connectionText, path(QStringLiteral("drawn%1.txt").arg(i)),
                                                  QString::number(perProcess)},
                                                 kChildBoundMs);
        });
    for (std::thread& child : children)
        child.join();
    ASSERT_EQ(exitCodes[0], 0) << readText(QStringLiteral("drawn0.txt.ERR")).toStdString();
    ASSERT_EQ(exitCodes[1], 0) << readText(QStringLiteral("drawn1.txt.ERR")).toStdString();

    for (const QString& route : {QStringLiteral("X "), QStringLiteral("T ")}) {
        QSet<long> seen;
        for (int i = 0; i < 2; ++i) {
            const QStringList lines = readText(QStringLiteral("drawn%1.txt").arg(i)).split(u'\n', Qt::SkipEmptyParts);
            ASSERT_EQ(lines.size(), 2 * perProcess);
            long previous = 0;
            for (const QString& line : lines) {
                if (!line.startsWith(route))
                    continue;
                long number = line.mid(2).toLong();
                EXPECT_GT(number, previous);  // each process sees its numbers rise
                previous = number;
                EXPECT_FALSE(seen.contains(number)) << route.toStdString() << "handed out twice: " << number;
                seen.insert(number);
            }
        }
        for (long number = 1; number <= 2 * perProcess; ++number)
            EXPECT_TRUE(seen.contains(number)) << route.toStdString() << "skipped: " << number;
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, NumbersTest, ::testing::Values(Engine::SQLite, Engine::PostgreSQL),
                         testsupport::engineName);

}  // namespace
