// Starting other programs and waiting for them, opening files with their
// program, and asking whether a program runs.
//
// The original could also place the started program's window (the window
// style) and watch it; on this platform a program places its own windows, so
// the style is taken and not used, ShellWaitFinished waits as ShellWait does,
// and ShellGetHwnd has no window of another program to give.
#include "basBase.h"

#include <AppError.h>
#include <Paths.h>
#include <Processes.h>

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

namespace basBase {
namespace {

// Numbers that the original's shell gives back for opening a file.
constexpr long kShellOpened = 42;           // above 32: success
constexpr long kShellFileNotFound = 2;
constexpr long kShellAccessDenied = 5;
constexpr long kShellNoAssociation = 31;

long startFailure(platform::Processes::StartError error)
{
    return kShellStartFailed + long(error);
}

// The runtime's number for an error that escaped while starting.
long startFailureOfCurrentError()
{
    return kShellStartFailed + platform::currentError().number;
}

long runAndWaitForExitCode(const QString& commandLine)
{
    try {
        auto result = platform::Processes::runAndWait(commandLine, true);
        if (result.outcome == platform::Processes::WaitResult::NotStarted)
            return startFailure(result.startError);
        return result.exitCode;
    } catch (...) {
        return startFailureOfCurrentError();
    }
}

}  // namespace

long ShellWait(const QString& commandLine, int /*windowStyle*/)
{
    return runAndWaitForExitCode(commandLine);
}

long ShellWaitTime(const QString& commandLine, int /*windowStyle*/, long timeoutMs)
{
    try {
        auto result = platform::Processes::runAndWait(commandLine, false, timeoutMs < 0 ? -1 : int(timeoutMs));
        switch (result.outcome) {
        case platform::Processes::WaitResult::Ended: return 0;
        case platform::Processes::WaitResult::TimedOut: return 258;
        case platform::Processes::WaitResult::NotStarted: return startFailure(result.startError);
        }
        return -1;
    } catch (...) {
        return startFailureOfCurrentError();
    }
}

long ShellWaitFinished(const QString& commandLine, int /*windowStyle*/)
{
    return runAndWaitForExitCode(commandLine);
}

long ShellGetHwnd(const QString& commandLine, int /*windowStyle*/)
{
    try {
        platform::Processes::startDetached(commandLine);
    } catch (...) {
    }
    return 0;
}

long ShellOpen(const QString& file, const QVariant& showCommand, const QString& parameters)
{
    try {
        QString folder = GetPath(file);
        if (folder.isEmpty())
            folder = platform::Paths::programFolder();
        const QFileInfo info(platform::Paths::resolveNoCase(file));
        if (!info.exists()) {
            QUrl url(file);
            if (url.scheme().size() > 1)  // a one-letter scheme is a drive
                return QDesktopServices::openUrl(url) ? kShellOpened : kShellNoAssociation;
            return kShellFileNotFound;
        }
        if (info.isFile() && info.isExecutable()) {
            QStringList command{info.absoluteFilePath()};
            // The parameters go with the program only when a show command was given.
            if (showCommand.isValid())
                command += platform::Processes::splitCommandLine(parameters);
            return platform::Processes::startDetached(command, nullptr, platform::Paths::normalized(folder))
                       ? kShellOpened
                       : kShellAccessDenied;
        }
        return QDesktopServices::openUrl(QUrl::fromLocalFile(info.absoluteFilePath())) ? kShellOpened
                                                                                       : kShellNoAssociation;
    } catch (...) {
        return 0;
    }
}

bool IsProcessRun(const QString& text)
{
    try {
        const QString wanted = text.toLower();
        for (const auto& process : platform::Processes::list())
            if (process.executableName.toLower().contains(wanted))
                return true;
    } catch (...) {
    }
    return false;
}

}  // namespace basBase
