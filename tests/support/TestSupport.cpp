/*
 * Gives tests a program folder with a fixed clock and scripted answers to prompts, and helpers for
 * child processes, waiting and screenshots. The fixture's settings are process-wide, so SetUp()
 * installs them and TearDown() resets them for the next test. A child routine runs in a second
 * copy of the test program: runChild() or startChild() passes its name on the command line, and
 * runAsChildProcess() there looks it up and runs it.
 */
#include "TestSupport.h"

#include <QApplication>

#include <basBase.h>
#include <Clock.h>
#include <Cp950.h>
#include <Paths.h>
#include <Prompts.h>
#include <SettingsStore.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QWidget>

#include <csignal>

namespace testsupport {

void ProgramFolderTest::SetUp()
{
    ASSERT_TRUE(folder.isValid());
    previousCurrentFolder = QDir::currentPath();
    platform::Paths::setProgramFolder(folder.path());
    platform::Paths::setProgramName(QStringLiteral("ZAN"));
    basBase::gErrFile = path(QStringLiteral("ZAN.ERR"));
    basBase::gLogFile = path(QStringLiteral("ZAN.LOG"));
    basBase::gBuild = basBase::ProgramBuild();
    platform::Clock::setFixed(QDateTime(QDate(2024, 3, 5), QTime(14, 5, 9)));
    setPortOutputFolder(folder.path());
    // Answers are used up in order, and vbOK stands in once none is left: with one answer queued,
    // the first message gets it and the second gets vbOK.
    platform::setMessageHandler([this](const platform::MessageRequest& request) {
        shownMessages.append(request.prompt);
        if (messageAnswers.empty())
            return int(platform::vbOK);
        int answer = messageAnswers.front();
        messageAnswers.pop_front();
        return answer;
    });
    platform::setModalHandler([this](QWidget* window) {
        shownWindows.append(window->objectName());
        if (windowActions.empty())
            return;
        auto action = windowActions.front();
        // Taken off the queue before it runs, so an action that opens another modal window hands
        // that one the next action.
        windowActions.pop_front();
        action(window);
    });
    platform::setUnansweredHandler([](QWidget* window) {
        ADD_FAILURE() << "modal window left unanswered: " << window->objectName().toStdString();
    });
}

void ProgramFolderTest::TearDown()
{
    QDir::setCurrent(previousCurrentFolder);
    platform::clearPromptHandlers();
    platform::Clock::useSystemTime();
    setPortOutputFolder(QString());
    platform::Paths::setProgramFolder(QString());
    platform::Paths::setProgramName(QString());
    basBase::gErrFile.clear();
    basBase::gLogFile.clear();
    basBase::gBuild = basBase::ProgramBuild();
}

void setPortOutputFolder(const QString& folder)
{
    const QString group = QStringLiteral("Harbex"), section = QStringLiteral("Ports"), key = QStringLiteral("OutputFolder");
    if (folder.isEmpty())
        platform::SettingsStore::remove(group, section, key);
    else
        platform::SettingsStore::save(group, section, key, folder);
}

QString ProgramFolderTest::path(const QString& name) const
{
    return folder.filePath(name);
}

QByteArray ProgramFolderTest::readBytes(const QString& name) const
{
    QFile file(path(name));
    // A file that cannot be opened gives the same empty result as an empty one.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString ProgramFolderTest::readText(const QString& name) const
{
    return platform::Cp950::decode(readBytes(name));
}

void ProgramFolderTest::writeBytes(const QString& name, const QByteArray& bytes) const
{
    QFile file(path(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

namespace {
const char* kChildSwitch = "--child-routine";

QMap<QString, ChildRoutine>& childRoutines()
{
    // Built on first use, so a routine registered while another source file's static variables are
    // being initialised finds the map ready.
    static QMap<QString, ChildRoutine> routines;
    return routines;
}
}  // namespace

bool registerChildRoutine(const QString& name, ChildRoutine routine)
{
    childRoutines().insert(name, std::move(routine));
    // The constant result lets a registration initialise a static variable and so run before main.
    return true;
}

int runChild(const QString& routine, const QStringList& arguments, int timeoutMs)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(QCoreApplication::applicationFilePath(), QStringList{QString::fromLatin1(kChildSwitch), routine} + arguments);
    // Also false when the child could not be started, so -1 covers a failed start, a timeout and,
    // below, a crash.
    if (!child.waitForFinished(timeoutMs)) {
        child.kill();
        return -1;
    }
    return child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -1;
}

void startChild(QProcess& child, const QString& routine, const QStringList& arguments)
{
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(QCoreApplication::applicationFilePath(), QStringList{QString::fromLatin1(kChildSwitch), routine} + arguments);
}

bool runAsChildProcess(int argc, char** argv, int& exitCode)
{
    // The program, the switch and the routine's name make three; what follows them goes to the
    // routine as its arguments.
    if (argc < 3 || qstrcmp(argv[1], kChildSwitch) != 0)
        return false;
    // A full application, on the offscreen platform: a child may load forms.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QStringList arguments = QCoreApplication::arguments().mid(3);
    auto found = childRoutines().find(QString::fromLocal8Bit(argv[2]));
    // An unregistered name gives 127, as a shell does for a command it cannot find.
    exitCode = found == childRoutines().end() ? 127 : (*found)(arguments);
    return true;
}

bool waitFor(const std::function<bool()>& condition, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return condition();
        QThread::msleep(20);
    }
    return true;
}

bool runEventsUntil(const std::function<bool()>& condition, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return condition();
        // Unlike waitFor(), this keeps the thread's event loop turning, so conditions that depend
        // on its timers, signals or windows can come true.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}

void startWithDefaultSignals(QProcess& process)
{
    // Runs in the child between fork and exec. An ignored signal stays ignored across exec, so
    // without this the program would inherit that from the test.
    process.setChildProcessModifier([] {
        ::signal(SIGIO, SIG_DFL);
        ::signal(SIGHUP, SIG_DFL);
    });
}

qint64 lockHolder(const QString& lockFile)
{
    QFile in(lockFile);
    if (!in.open(QIODevice::ReadOnly))
        return 0;
    // The first line is read as a process number; text that is not a number gives 0, as a file
    // that cannot be opened does.
    return QString::fromLatin1(in.readLine()).trimmed().toLongLong();
}

void saveScreenshot(QWidget* window, const QString& name)
{
    QString dir = qEnvironmentVariable("SCREENSHOT_DIR");
    // Does nothing unless SCREENSHOT_DIR is set, so tests can call it unconditionally.
    if (dir.isEmpty() || !window)
        return;
    QDir().mkpath(dir);
    window->grab().save(QDir(dir).filePath(name + QStringLiteral(".png")));
}

}  // namespace testsupport

