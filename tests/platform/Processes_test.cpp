/*
 * Checks process helpers without changing the machine: the shutdown command is compared as an
 * argument list and not started, the process listing is searched for the running test itself, and
 * a quoted command line is split into arguments. The tests share no state.
 */
#include <Processes.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <unistd.h>

namespace {

using namespace platform;

TEST(Processes, ShutdownGoesThroughTheSystemsCommand)
{
    // Never run here: only the command is looked at.
    EXPECT_EQ(Processes::shutdownCommand(false, false), (QStringList{QStringLiteral("systemctl"), QStringLiteral("poweroff")}));
    EXPECT_EQ(Processes::shutdownCommand(true, false), (QStringList{QStringLiteral("systemctl"), QStringLiteral("reboot")}));
    EXPECT_EQ(Processes::shutdownCommand(true, true),
              (QStringList{QStringLiteral("systemctl"), QStringLiteral("reboot"), QStringLiteral("--ignore-inhibitors")}));
}

TEST(Processes, TheListingNamesEachProcessByItsExecutable)
{
    const auto processes = Processes::list();
    ASSERT_FALSE(processes.isEmpty());
    const QString ownName = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    // The test's own process is one entry certain to be running, so its pid finds the entry whose
    // name can be checked.
    auto own = std::find_if(processes.begin(), processes.end(),
                            [](const Processes::ProcessEntry& entry) { return entry.pid == ::getpid(); });
    ASSERT_NE(own, processes.end());
    EXPECT_EQ(own->executableName, ownName);
    EXPECT_TRUE(std::is_sorted(processes.begin(), processes.end(),
                               [](const auto& a, const auto& b) { return a.pid < b.pid; }));
}

TEST(Processes, CommandLinesKeepQuotedBlanksTogether)
{
    // The quotes go but the blank between them stays, and the two blanks before x give no empty
    // argument.
    EXPECT_EQ(Processes::splitCommandLine(QStringLiteral("\"/opt/zan/Update Tool\" /SILENT  x")),
              (QStringList{QStringLiteral("/opt/zan/Update Tool"), QStringLiteral("/SILENT"), QStringLiteral("x")}));
}

}  // namespace
