// StoreFilePages: pages of an SQLite store file as they lie on the disk, read
// through the session's own descriptor of the file, or (readAsItLies) through
// one of ours on a file that no connection of this program's SQLite holds
// locked: closing a descriptor of ours on a file SQLite holds would drop
// every lock SQLite holds on it for the process (POSIX locks belong to the
// process and the file, not to the descriptor).
//
// A page is known by a short digest of its bytes (those of it that lie in
// the file: a page past the file's end has none), the same that
// restore-store.sh writes with `dd | sha256sum`.
#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <functional>

struct sqlite3;
struct sqlite3_file;

namespace platform {

struct StoreFileIdentity;

class StoreFilePages {
public:
    // The session's main file.
    explicit StoreFilePages(sqlite3* session);

    // The file's page size from its header; 0 for a file too short to have one.
    int pageSize() const { return pageSize_; }
    qint64 fileSize() const { return fileSize_; }
    // The pages the file holds, the last one perhaps in part.
    quint32 pageCount() const;
    QByteArray digestOf(quint32 page) const;
    // The bytes of `count` pages from `first` on, as far as the file holds
    // them; a null array where they could not be read.
    QByteArray pagesAt(quint32 first, quint32 count) const;

    // The first 16 hexadecimal digits of the bytes' SHA-256.
    static QByteArray digestOf(const QByteArray& bytes);
    // The file at the path as it lies, given to judge where it is the
    // regular file `file` names (its device and inode, as its stat judged
    // it). The path is opened once, without following a link and as a place
    // only (a pipe or a device put there is never opened, so nothing waits
    // for a writer), and the pages are read through that very file. No: no
    // such regular file there, or judge says so. NotRead: a connection of
    // this program's SQLite holds the file locked, and it is not opened here
    // (see the top).
    enum class Judged { Yes, No, NotRead };
    static Judged readAsItLies(const QString& path, const StoreFileIdentity& file,
                               const std::function<bool(const StoreFilePages&)>& judge);

private:
    // A file opened for reading by readAsItLies.
    explicit StoreFilePages(int descriptor);
    QByteArray readAt(qint64 offset, int length) const;
    void readPageSize();

    sqlite3_file* file_ = nullptr;
    int descriptor_ = -1;
    qint64 fileSize_ = 0;
    int pageSize_ = 0;
};

}  // namespace platform
