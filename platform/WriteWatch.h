// Which files of watched folders a process on this machine finished writing:
// the kernel reports every close of a file opened for writing (inotify's
// close-write), also for a POS terminal's write through the file share this
// machine serves. A file counts as finished when its last report was such a
// close (or its arrival under its name by a rename) and nothing wrote to it
// since. Where the kernel cannot watch a folder (a folder mounted from
// another machine, no inotify), or when its queue overflowed, nothing counts
// as finished and the caller keeps its long watch.
#pragma once

#include <QHash>
#include <QString>

namespace platform {

class WriteWatch {
public:
    WriteWatch();
    ~WriteWatch();
    WriteWatch(const WriteWatch&) = delete;
    WriteWatch& operator=(const WriteWatch&) = delete;

    // Starts watching the folder (again after it was removed); a folder
    // already watched costs nothing.
    void watch(const QString& folder);
    // Takes in what the kernel reported since the last call.
    void collect();
    // Whether the file (folder + "/" + name) was last closed after writing,
    // or renamed into its folder, with no write since.
    bool finishedWriting(const QString& path) const;
    // Forgets what was reported of the file.
    void forget(const QString& path) { finished_.remove(path); }

private:
    int fd_ = -1;
    QHash<QString, int> watches_;     // folder -> watch descriptor
    QHash<int, QString> folders_;     // watch descriptor -> folder
    QHash<QString, bool> finished_;   // path -> last report was a finished write
};

}  // namespace platform
