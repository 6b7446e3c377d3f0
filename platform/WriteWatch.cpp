/*
 * Keeps a table of file paths fed by inotify reports. watch() stores each folder under its name
 * and its kernel descriptor, collect() drains the queue and turns reports into path entries, and
 * finishedWriting() only looks a path up, so its answer is as old as the last collect().
 */
#include "WriteWatch.h"

#include <QFile>

#include <cerrno>
#include <climits>
#include <sys/inotify.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr uint32_t kEvents = IN_CLOSE_WRITE | IN_MODIFY | IN_CREATE | IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE |
                             IN_ONLYDIR;

}  // namespace

WriteWatch::WriteWatch() : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {}

WriteWatch::~WriteWatch()
{
    if (fd_ >= 0)
        ::close(fd_);
}

void WriteWatch::watch(const QString& folder)
{
    if (fd_ < 0 || watches_.contains(folder))
        return;
    const int wd = ::inotify_add_watch(fd_, QFile::encodeName(folder).constData(), kEvents);
    // A failed add stores nothing, so a later call tries the folder again.
    if (wd < 0)
        return;
    watches_.insert(folder, wd);
    folders_.insert(wd, folder);
}

void WriteWatch::collect()
{
    if (fd_ < 0)
        return;
    // Room for at least 16 reports with the longest names, aligned for the cast below.
    alignas(inotify_event) char buffer[16 * (sizeof(inotify_event) + NAME_MAX + 1)];
    for (;;) {
        const ssize_t length = ::read(fd_, buffer, sizeof buffer);
        if (length < 0 && errno == EINTR)
            continue;
        // The descriptor is non-blocking: an emptied queue gives -1 (EAGAIN) and ends the loop.
        if (length <= 0)
            return;
        for (ssize_t at = 0; at < length;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            at += ssize_t(sizeof(inotify_event) + event->len);
            if (event->mask & IN_Q_OVERFLOW) {
                // Reports were lost: no file can be told finished.
                finished_.clear();
                continue;
            }
            if (event->mask & IN_IGNORED) {  // the folder went away
                // Clearing both tables lets watch() add the folder again.
                watches_.remove(folders_.take(event->wd));
                continue;
            }
            const auto folder = folders_.constFind(event->wd);
            if (folder == folders_.constEnd() || event->len == 0)
                continue;
            const QString path = *folder + u'/' + QFile::decodeName(event->name);
            // The last report wins: create and modify store false, the close true, a further
            // modify false again.
            if (event->mask & (IN_DELETE | IN_MOVED_FROM))
                finished_.remove(path);
            else
                finished_.insert(path, (event->mask & (IN_CLOSE_WRITE | IN_MOVED_TO)) != 0);
        }
    }
}

bool WriteWatch::finishedWriting(const QString& path) const
{
    return finished_.value(path, false);
}

}  // namespace platform
