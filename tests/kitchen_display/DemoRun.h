// The demo as a newcomer makes it: run.sh run from the repository on the
// programs already built, the demo folder in the test's own folder, the
// stations' screens started as the README starts them, what they show read
// through the shown-texts file and touched through the touch file, and the
// sample print files dropped into POS1. Whatever of the demo's programs
// still runs ends with the test.
#pragma once

#include <Commands.h>

#include <QByteArray>
#include <QMap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace demorun {

QByteArray readBytes(const QString& file);
// The process exists (it may be ending).
bool running(qint64 pid);

}  // namespace demorun

class DemoRunScript : public ::testing::Test {
protected:
    void TearDown() override;
    // Ends the stations' screens, ZAN and the ZAN_PF that ZAN started, as
    // their lock files name them.
    void stopDemoPrograms();

    // The demo folder: demo/ in the test's folder unless a test names another.
    QString demo() const { return demoFolder.isEmpty() ? folder.filePath(QStringLiteral("demo")) : demoFolder; }
    QString zanLog() const;

    // run.sh's environment: the programs already built, the demo in the
    // test's folder, the service starting soon.
    QProcessEnvironment scriptEnvironment() const;
    // The same as a desktop's terminal has it: the display named, no Qt
    // platform chosen.
    QProcessEnvironment desktopEnvironment(const QString& display) const;

    // Runs run.sh to its end, ZAN started in the background and offscreen;
    // its output in `output`.
    int runScript(QString& output, const QMap<QString, QString>& extra = {});
    // Runs run.sh to its end in that environment.
    int runScriptIn(const QProcessEnvironment& environment, QString& output);
    // Runs run.sh as a terminal window runs its command, ZAN started in the
    // background and offscreen: on a pseudo-terminal of its own whose
    // session it leads, so that its end hangs up the terminal's processes;
    // the terminal then closes. Its output in `output`.
    int runScriptOnATerminal(QString& output);
    // What the README's check of whether ZAN_PF runs prints, run from the
    // folder that holds demo/ as the README runs its commands.
    QString readmeServiceCheck() const;
    // Runs the README's command that stops ZAN_PF ("How to stop
    // everything"), from the folder that holds demo/.
    testsupport::CommandResult runReadmeServiceStop() const;
    // Runs the README's command of "How to stop everything" that stops the
    // program holding the lock file (".ZAN.lock", "KC01/.ZAN.lock" ...), from
    // the folder that holds demo/, with the environment's extra values.
    testsupport::CommandResult runReadmeStop(const QString& lock, const QMap<QString, QString>& extra = {}) const;
    // Runs the command that follows lead on its line of what run.sh said
    // (a stop, start, try or read line's command, to the line's end), as
    // the README's are run.
    testsupport::CommandResult runPrintedLine(const QString& said, const QString& lead,
                                           const QMap<QString, QString>& extra = {}) const;
    // Starts run.sh in the foreground, as typed in a terminal with that
    // environment; what ZAN shows, and the touches, through the test files.
    // The terminal is a file: it stays open for the ZAN_PF that ZAN starts
    // after the script ends.
    void startInTheForeground(QProcessEnvironment environment);
    QString terminalFile() const { return folder.filePath(QStringLiteral("terminal.txt")); }
    QString terminal() const;

    // Starts a station's screen as the README says, from the folder that
    // holds demo/, on a machine without a display (or on the X display
    // named); its texts and touches through the test files.
    void startStation(const QString& stationFolder, const QStringList& arguments, const QString& display = QString());
    QString shownFile() const { return folder.filePath(QStringLiteral("shown.txt")); }
    QString shown() const;
    // Waits for the text among the shown texts.
    ::testing::AssertionResult shows(const QString& text, int timeoutMs = 30000);
    void touch(const QStringList& lines);
    // Today's sample print files dropped into POS1, and their import awaited.
    ::testing::AssertionResult dropSamples(const QStringList& kinds);
    QByteArray printed() const;

    QTemporaryDir folder;
    QString demoFolder;
    QProcess station;
    QProcess foreground;  // run.sh in the foreground
};
