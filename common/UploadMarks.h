// The uploads that were begun and whose files are not yet filed away (or
// deleted), so that a file whose last run ended inside its upload or after
// it (a kill, the system's stop, a power cut, a lost answer to the final
// rename, a backup folder that could not take it) is not sent a second
// time: Tolvix's upload folders and ZAN's day-end exports. Each upload is
// marked before it begins: its local folder, name and remote folder (as a
// digest), the file's identity as it goes (device, inode, size,
// modification time) and the size the server gave for the name before the
// upload first began (-1: none; unknown when the server could not be
// asked). A later try of the same file keeps that first known size: a cycle
// that could not reach the server does not wipe the proof. The server's
// answer that delivered the file (the rename's 250, or the 226 under the
// file's own name) is recorded in the mark at once. The mark goes once the
// file is filed away.
//
// A later cycle takes a marked file as delivered when it is still the very
// file that was marked and its delivery was recorded (whatever the server
// holds now: head office may have taken it away), or when the server now
// holds the name at the file's size and held it at another size (or not at
// all) before the upload began: a size that matched before proves nothing
// (an earlier day's file of the same name and size), and a name the
// service never began to send has no mark at all.
//
// The marks are the file ".<program>.sending" in the program folder (the
// service's own, 0600, replaced whole, read never through a link), one line
// each.
#pragma once

#include <QByteArray>
#include <QMap>
#include <QSet>
#include <QString>

#include <sys/stat.h>

class UploadMarks {
public:
    static constexpr qint64 kSizeUnknown = -2;

    // The marks as the last run left them (none when there is no file).
    void load();
    static QString filePath();
    static QByteArray keyOf(const QString& source, const QString& name, const QString& target);

    // The server's size of the name before the marked upload began, when the
    // mark names this very file as it is now; false when there is no such
    // mark.
    bool sizeBefore(const QByteArray& key, const struct stat& file, qint64& size) const;
    // Whether the file's delivery was recorded (its mark names this very
    // file): it is filed away without asking the server anything.
    bool recordedDelivered(const QByteArray& key, const struct stat& file) const;
    // Whether the file's last upload, begun and never filed away (its mark
    // names this very file), went up whole though its delivery was never
    // recorded (the run ended with the rename's answer owed): the server
    // now holds the name at the file's size (serverSizeNow) and held it at
    // another size, or not at all, before that upload began.
    bool deliveredBefore(const QByteArray& key, const struct stat& file, qint64 serverSizeNow) const;
    // Marks an upload before it begins (a mark of this very file keeps the
    // size it knew before), records its delivery the moment the server
    // answered it, and forgets it once its file is filed away; false when
    // the mark could not be written.
    bool begin(const QByteArray& key, const struct stat& file, qint64 serverSizeBefore);
    bool delivered(const QByteArray& key);
    void end(const QByteArray& key);
    // Forgets the marks of files that are no upload any more.
    void keepOnly(const QSet<QByteArray>& keys);

private:
    struct Mark {
        dev_t device = 0;
        ino_t inode = 0;
        qint64 size = 0;
        qint64 modifiedNs = 0;
        qint64 serverSizeBefore = kSizeUnknown;
        bool delivered = false;
    };
    static Mark markOf(const struct stat& file);
    const Mark* markOfThisFile(const QByteArray& key, const struct stat& file) const;
    bool save() const;

    QMap<QByteArray, Mark> marks_;
};
