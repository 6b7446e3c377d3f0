// StoreFilePages: pages of an SQLite store file as they lie on the disk, read
// through the session's own descriptor of the file. Never through one of
// ours: closing a descriptor of ours on the file would drop every lock
// SQLite holds on it for the process (POSIX locks belong to the process and
// the file, not to the descriptor).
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
    // The file at the path as it lies, given to judge: read through a
    // connection of SQLite's own (read-only, immutable: nothing is made,
    // locked or recovered, and SQLite keeps the process's locks on the file
    // when it closes). False where it cannot be opened or judge says so.
    static bool readAsItLies(const QString& path, const std::function<bool(const StoreFilePages&)>& judge);

private:
    QByteArray readAt(qint64 offset, int length) const;

    sqlite3_file* file_ = nullptr;
    qint64 fileSize_ = 0;
    int pageSize_ = 0;
};

}  // namespace platform
