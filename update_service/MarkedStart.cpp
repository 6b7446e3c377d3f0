// The marked start on POSIX: fork, a new session, a second fork whose parent
// ends at once, and in the new process the mark, the working folder and
// exec. Between fork and exec only async-signal-safe calls run (the service
// has threads), on texts made before the fork. The new process reports a
// failure as its errno over a pipe that exec closes, so the service knows
// whether the program started before it goes on.
#include "MarkedStart.h"

#include <QByteArray>
#include <QFile>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace update_service::MarkedStart {
namespace {

[[noreturn]] void reportAndEnd(int pipe, int number)
{
    [[maybe_unused]] const ssize_t written = ::write(pipe, &number, sizeof number);
    ::_exit(127);
}

// What a program started from a desktop has: every signal at its default
// (the service ignores some and catches others) and none blocked.
void defaultSignals()
{
    struct sigaction byDefault {};
    byDefault.sa_handler = SIG_DFL;
    sigemptyset(&byDefault.sa_mask);
    for (int number = 1; number < NSIG; ++number) {
        if (number != SIGKILL && number != SIGSTOP)
            ::sigaction(number, &byDefault, nullptr);
    }
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
}

bool noInput()
{
    const int fd = ::open("/dev/null", O_RDONLY);
    if (fd < 0)
        return false;
    if (fd == STDIN_FILENO)
        return true;
    const bool moved = ::dup2(fd, STDIN_FILENO) == STDIN_FILENO;
    ::close(fd);
    return moved;
}

// The mark as a new file, synced with its folder, so that it outlives a
// power cut once the program runs.
int makeMark(const char* mark, const char* folder)
{
    const int fd = ::open(mark, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return errno;
    const bool synced = ::fsync(fd) == 0;
    const int number = errno;
    ::close(fd);
    if (!synced) {
        ::unlink(mark);
        return number;
    }
    const int folderFd = ::open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd >= 0) {
        ::fsync(folderFd);
        ::close(folderFd);
    }
    return 0;
}

}  // namespace

bool start(const QStringList& programAndArguments, const QString& workingFolder,
           const platform::FolderHandle& markFolder, const QString& markName, QString* error)
{
    auto failed = [error](int number) {
        if (error)
            *error = QString::fromLocal8Bit(std::strerror(number));
        return false;
    };
    if (programAndArguments.isEmpty() || !markFolder.isOpen())
        return failed(ENOENT);
    std::vector<QByteArray> texts;
    for (const QString& part : programAndArguments)
        texts.push_back(QFile::encodeName(part));
    std::vector<char*> arguments;
    for (QByteArray& text : texts)
        arguments.push_back(text.data());
    arguments.push_back(nullptr);
    const QByteArray folder = QFile::encodeName(workingFolder);
    const QByteArray mark = QFile::encodeName(markFolder.entryPath(markName));
    const QByteArray markFolderPath = QFile::encodeName(markFolder.entryPath());

    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0)
        return failed(errno);
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(report[0]);
        ::setsid();
        const pid_t program = ::fork();
        if (program < 0)
            reportAndEnd(report[1], errno);
        if (program > 0)
            ::_exit(0);
        defaultSignals();
        if (!noInput())
            reportAndEnd(report[1], errno);
        if (!folder.isEmpty() && ::chdir(folder.constData()) != 0)
            reportAndEnd(report[1], errno);
        if (const int number = makeMark(mark.constData(), markFolderPath.constData()); number != 0)
            reportAndEnd(report[1], number);
        ::execv(arguments[0], arguments.data());
        const int number = errno;
        ::unlink(mark.constData());
        reportAndEnd(report[1], number);
    }
    const int forkError = errno;
    ::close(report[1]);
    if (child < 0) {
        ::close(report[0]);
        return failed(forkError);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // Nothing comes once the program runs: exec closed the pipe.
    int number = 0;
    ssize_t got = 0;
    do
        got = ::read(report[0], &number, sizeof number);
    while (got < 0 && errno == EINTR);
    ::close(report[0]);
    if (got == ssize_t(sizeof number))
        return failed(number);
    // A first child that did not end well never made the program's process.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return failed(ECHILD);
    return true;
}

}  // namespace update_service::MarkedStart
