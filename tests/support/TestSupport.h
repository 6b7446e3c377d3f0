// What the tests of every folder share: a temporary program folder with the
// library's globals pointed into it, scripted answers for message boxes and
// modal windows, reading files as CP950, and child processes.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <deque>
#include <functional>
#include <gtest/gtest.h>
#include <ostream>

class QProcess;
class QWidget;

// Readable texts and lists of texts in failure messages. They are declared
// here, where every test sees them, so that each test file prints them the
// same way (the printer gtest makes for a type is one for the whole program).
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}
inline void PrintTo(const QStringList& texts, std::ostream* out)
{
    *out << "\n  " << texts.join(QStringLiteral("\n  ")).toStdString();
}

namespace testsupport {

// A fresh program folder for one test: the program folder and name point at
// it, the error and activity logs live in it, it is the port output folder
// (so printers and ports mapped to its files may write them), the clock is
// fixed, and every message box is answered from a script. All is undone at
// the end.
class ProgramFolderTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    QString path(const QString& name) const;              // a file in the folder
    QByteArray readBytes(const QString& name) const;
    QString readText(const QString& name) const;          // decoded as CP950
    void writeBytes(const QString& name, const QByteArray& bytes) const;

    // Message boxes shown so far, and the answers the next ones get (OK when
    // the script is empty).
    QStringList shownMessages;
    std::deque<int> messageAnswers;
    // Modal windows shown so far, and what works each next one.
    QStringList shownWindows;
    std::deque<std::function<void(QWidget*)>> windowActions;

    QTemporaryDir folder;

private:
    QString previousCurrentFolder;
};

// Points the port output folder (Harbex\Ports\OutputFolder) at the folder,
// so that printers and ports mapped to files in it may write them; an empty
// folder removes the setting.
void setPortOutputFolder(const QString& folder);

// Starts this test program again as a child process running the named child
// routine with its arguments; returns the child's exit code.
int runChild(const QString& routine, const QStringList& arguments, int timeoutMs = 60000);

// The same without waiting: the child runs until it ends or is ended.
void startChild(QProcess& child, const QString& routine, const QStringList& arguments);

// Registers a routine that runChild can start (call from a static initializer
// in the test file that needs it).
using ChildRoutine = std::function<int(const QStringList& arguments)>;
bool registerChildRoutine(const QString& name, ChildRoutine routine);

// Used by main: runs a child routine when the program was started as one.
bool runAsChildProcess(int argc, char** argv, int& exitCode);

// Waits for the condition, looking every 20 ms, until the deadline; the
// condition's last answer.
bool waitFor(const std::function<bool()>& condition, int timeoutMs);
// The same while the event loop runs (timers fire, queued calls arrive),
// as a program's window waits.
bool runEventsUntil(const std::function<bool()>& condition, int timeoutMs);
// The process id on a lock file's first line (0 when there is none).
qint64 lockHolder(const QString& lockFile);

// A real program started by a test starts as the system starts it, with no
// signal ignored: the test program ignores SIGIO (and a test run under
// nohup ignores SIGHUP), and an ignored signal would stay ignored in the
// program it starts.
void startWithDefaultSignals(QProcess& process);

// When SCREENSHOT_DIR is set, saves a PNG of the window there under the name.
void saveScreenshot(QWidget* window, const QString& name);

}  // namespace testsupport
