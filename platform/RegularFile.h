// Reading a file that another program put in a shared folder, without
// trusting its name: the file is opened without following a link, must be a
// regular file, is read from that one descriptor (a file swapped in after the
// check is never the one read), and is read only up to a limit. Where the
// file system offers leases, a file that another process on this machine
// still holds open is reported as in use instead of being read half written.
#pragma once

#include <QByteArray>
#include <QString>

namespace platform::RegularFile {

enum class Outcome {
    Read,        // bytes holds the whole file
    Missing,     // nothing at the path
    NotRegular,  // a link, a folder, a device or a pipe
    TooLarge,    // larger than the limit; nothing read
    InUse,       // another process on this machine has it open
    Failed,      // any other error (error says which)
};

struct ReadResult {
    Outcome outcome = Outcome::Failed;
    QByteArray bytes;
    QString error;
};

// Whether a file another process holds open is read (a program file that
// runs, a settings file others read) or reported as InUse (a file a writer
// may still be filling).
enum class OpenElsewhere { InUse, Read };
ReadResult read(const QString& path, qint64 maxBytes, OpenElsewhere openElsewhere = OpenElsewhere::InUse);

// Whether a process on this machine holds the file open for writing: a read
// lease is granted only while nobody does; where leases cannot be had (a
// file not ours, a network file system) the descriptors in /proc tell, when
// every process's can be read.
enum class Writers { None, Some, Unknown };
Writers writersOf(const QString& path);
// Whether a process on this machine holds the file open in any way, or runs
// it: the same lease, for reading and writing alike; else the descriptors
// and programs in /proc. Unknown also when the path is no regular file.
Writers usersOf(const QString& path);

// The leases above are let go at once, but a process that opens the file in
// that moment makes the kernel signal the lease holder with SIGIO (no other
// signal is chosen with F_SETSIG), which ends a process by default. Each
// program ignores SIGIO from its start, before any lease is taken; nothing
// of the programs uses SIGIO otherwise.
void ignoreLeaseBreaks();

}  // namespace platform::RegularFile
