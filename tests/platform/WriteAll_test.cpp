// The one write-every-byte loop, on real pipes: a write that a signal
// interrupts goes on, a descriptor that would block fails at once without a
// deadline (a file's writers) and waits for the deadline with one (a
// device's), and either way says how much it wrote.
#include <WriteAll.h>

#include <QByteArray>
#include <QElapsedTimer>
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <pthread.h>
#include <thread>
#include <unistd.h>

namespace {

using platform::WriteAll::Outcome;

struct Pipe {
    int reader = -1, writer = -1;
    explicit Pipe(int writerFlags = 0)
    {
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) == 0) {
            reader = ends[0];
            writer = ends[1];
            ::fcntl(writer, F_SETFL, ::fcntl(writer, F_GETFL) | writerFlags);
        }
    }
    ~Pipe()
    {
        ::close(reader);
        if (writer >= 0)
            ::close(writer);
    }
    int capacity() const { return ::fcntl(writer, F_GETPIPE_SZ); }
    qsizetype drain(qsizetype expected) const
    {
        qsizetype got = 0;
        char buffer[65536];
        while (got < expected) {
            const ssize_t n = ::read(reader, buffer, sizeof buffer);
            if (n <= 0)
                break;
            got += n;
        }
        return got;
    }
};

TEST(WriteAll, ADescriptorThatTakesNothingFailsWithWhatItTook)
{
    constexpr int kDeadlineMs = 100;
    struct Case {
        const char* what;
        int deadlineMs;
        Outcome outcome;
        int error;
        bool waited;
    } cases[] = {
        {"no deadline: a file's write fails at once", platform::WriteAll::kNoDeadline, Outcome::Failed, EAGAIN, false},
        {"a deadline: a device's write waits for it", kDeadlineMs, Outcome::Stalled, ETIMEDOUT, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Pipe pipe(O_NONBLOCK);
        ASSERT_GE(pipe.writer, 0);
        const QByteArray bytes(pipe.capacity() + 4096, 'x');
        QElapsedTimer clock;
        clock.start();
        const platform::WriteAll::Result result = platform::WriteAll::write(pipe.writer, bytes, c.deadlineMs);
        const int errorAfter = errno;
        EXPECT_EQ(result.outcome, c.outcome);
        EXPECT_EQ(result.error, c.error);
        EXPECT_EQ(errorAfter, c.error);
        EXPECT_EQ(result.written, pipe.capacity()) << "the pipe took what it holds";
        if (c.waited) {
            EXPECT_GE(clock.elapsed(), kDeadlineMs);
        }
        EXPECT_EQ(pipe.drain(result.written), result.written);
    }
}

TEST(WriteAll, AReaderThatKeepsTakingBytesIsNoStall)
{
    Pipe pipe(O_NONBLOCK);
    ASSERT_GE(pipe.writer, 0);
    const QByteArray bytes(pipe.capacity() * 8, 'y');
    qsizetype read = 0;
    std::thread reader([&] { read = pipe.drain(bytes.size()); });
    const platform::WriteAll::Result result = platform::WriteAll::write(pipe.writer, bytes, 5000);
    reader.join();
    EXPECT_TRUE(result.ok());
    EXPECT_EQ(result.written, bytes.size());
    EXPECT_EQ(read, bytes.size());
}

std::atomic<int> signalsSeen{0};
void countSignal(int)
{
    signalsSeen.fetch_add(1);
}

// Whether the thread sleeps in the kernel (its write waits for room).
bool sleeping(pid_t thread)
{
    char path[64];
    std::snprintf(path, sizeof path, "/proc/self/task/%d/stat", int(thread));
    FILE* stat = std::fopen(path, "r");
    if (!stat)
        return false;
    char line[512] = {};
    const bool read = std::fgets(line, sizeof line, stat) != nullptr;
    std::fclose(stat);
    const char* end = read ? std::strrchr(line, ')') : nullptr;
    return end && end[1] == ' ' && end[2] == 'S';
}

TEST(WriteAll, AWriteThatASignalInterruptsGoesOn)
{
    struct sigaction handler {}, previous {};
    handler.sa_handler = countSignal;  // no SA_RESTART: the blocked write returns EINTR
    ASSERT_EQ(::sigaction(SIGUSR1, &handler, &previous), 0);
    Pipe pipe;
    ASSERT_GE(pipe.writer, 0);
    // A full pipe: the write waits having written nothing, so the signal
    // ends it with EINTR rather than with a short count.
    const QByteArray filling(pipe.capacity(), 'f');
    ASSERT_EQ(::write(pipe.writer, filling.constData(), size_t(filling.size())), filling.size());
    const QByteArray bytes(pipe.capacity() * 2, 'z');
    std::atomic<pid_t> writerThread{0};
    platform::WriteAll::Result result;
    std::thread writer([&] {
        writerThread = ::gettid();
        result = platform::WriteAll::write(pipe.writer, bytes);
        ::close(pipe.writer);  // the reader sees the end of what was written
        pipe.writer = -1;
    });
    QElapsedTimer clock;
    clock.start();
    while ((writerThread == 0 || !sleeping(writerThread)) && clock.elapsed() < 5000)
        std::this_thread::yield();
    signalsSeen = 0;
    while (signalsSeen == 0 && clock.elapsed() < 5000) {
        ::pthread_kill(writer.native_handle(), SIGUSR1);
        std::this_thread::yield();
    }
    EXPECT_GT(signalsSeen.load(), 0);
    EXPECT_EQ(pipe.drain(filling.size() + bytes.size()), filling.size() + bytes.size());
    writer.join();
    ::sigaction(SIGUSR1, &previous, nullptr);
    EXPECT_TRUE(result.ok()) << "error " << result.error;
    EXPECT_EQ(result.written, bytes.size());
}

}  // namespace
