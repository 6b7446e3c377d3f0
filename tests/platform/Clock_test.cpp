// The program's clock set off from outside (ZAN_CLOCK_OFFSET_FILE), as the
// fault-injection runs set a running program's clock back: the wall clock
// moves by the file's seconds, the steady clock that pauses wait on does not,
// and a file that holds no number leaves the clock as the system's.
#include <Clock.h>

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class ClockOffsetTest : public ::testing::Test {
protected:
    void SetUp() override { qputenv("ZAN_CLOCK_OFFSET_FILE", offsetFile().toUtf8()); }
    void TearDown() override
    {
        qunsetenv("ZAN_CLOCK_OFFSET_FILE");
        platform::Clock::useSystemTime();
    }
    QString offsetFile() const { return folder.filePath(QStringLiteral("offset")); }

    QTemporaryDir folder;
};

TEST_F(ClockOffsetTest, TheWallClockMovesByTheFilesSecondsAndTheSteadyClockDoesNot)
{
    const struct {
        const char* contents;  // nullptr: no file
        qint64 seconds;
    } cases[] = {{"-3600", -3600}, {"90\n", 90}, {"an hour back", 0}, {"", 0}, {nullptr, 0}};
    for (const auto& offset : cases) {
        SCOPED_TRACE(offset.contents ? offset.contents : "no file");
        QFile::remove(offsetFile());
        if (offset.contents) {
            QFile file(offsetFile());
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(offset.contents);
        }
        platform::Clock::useSystemTime();  // the file looked at again at once
        const QDateTime system = QDateTime::currentDateTime();
        const auto steady = std::chrono::steady_clock::now();
        EXPECT_NEAR(double(system.secsTo(platform::Clock::now())), double(offset.seconds), 2.0);
        EXPECT_LT(platform::Clock::steadyNow() - steady, std::chrono::seconds(2));
    }
}

TEST_F(ClockOffsetTest, AFixedClockIsNotMovedByTheFile)
{
    QFile file(offsetFile());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("-3600");
    file.close();
    const QDateTime moment(QDate(2024, 5, 1), QTime(12, 30));
    platform::Clock::setFixed(moment);
    EXPECT_EQ(platform::Clock::now(), moment);
}

}  // namespace
