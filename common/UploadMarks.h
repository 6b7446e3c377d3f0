// The uploads that were begun and whose files are not yet filed away (or
// deleted), so that a file whose last run ended inside its upload or after
// it (a kill, the system's stop, a power cut, a lost answer to the final
// rename, a backup folder that could not take it) is not sent a second
// time: Tolvix's upload folders and ZAN's day-end exports. Each upload is
// marked before it begins: its local folder and name (and, as a digest with
// its remote folder, its key), the file's identity as it goes (device,
// inode, size, modification time) and the size the server gave for the
// name before the upload first began (-1: none; unknown when the server
// could not be asked). A later try of the same file keeps that first known
// size: a cycle that could not reach the server does not wipe the proof.
// What was asked of the server is recorded in the mark as it is asked:
// the rename of the whole file from its temporary name, the moment before
// it goes, and the server's answer that delivered the file (the rename's
// 250, or the 226 under the file's own name) at once. The mark goes once
// the file is filed away, or once its file is gone from a folder that is
// there (a person filed or deleted it); a folder that is away (a share not
// mounted), a rule not run or a restart leaves every mark as it was.
//
// A later cycle takes a marked file as delivered when it is still the very
// file that was marked and its delivery was recorded (whatever the server
// holds now: head office may have taken it away), or when the server now
// holds the name at the file's size and held it at another size (or not at
// all) before the upload began: a size that matched before proves nothing
// (an earlier day's file of the same name and size), and a name the
// service never began to send has no mark at all. A rename asked and never
// answered is asked about before anything is sent again
// (FtpClient::finishEarlierRename).
//
// The marks are the file ".<program>.sending" in the program folder (the
// service's own, 0600, replaced whole, read never through a link), one line
// each.
#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>

#include <functional>
#include <sys/stat.h>

class UploadMarks {
public:
    static constexpr qint64 kSizeUnknown = -2;

    // One upload: the local folder as the caller names it, the file's name
    // there and the remote folder.
    struct Upload {
        QString folder;
        QString name;
        QString target;
        QByteArray key() const;
    };

    // The marks as the last run left them (none when there is no file).
    void load();
    static QString filePath();

    // The server's size of the name before the marked upload began, when the
    // mark names this very file as it is now; false when there is no such
    // mark.
    bool sizeBefore(const Upload& upload, const struct stat& file, qint64& size) const;
    // Whether the file's delivery was recorded (its mark names this very
    // file): it is filed away without asking the server anything.
    bool recordedDelivered(const Upload& upload, const struct stat& file) const;
    // Whether the file's last upload, begun and never filed away (its mark
    // names this very file), went up whole though its delivery was never
    // recorded (the run ended with the rename's answer owed): the server
    // now holds the name at the file's size (serverSizeNow) and held it at
    // another size, or not at all, before that upload began.
    bool deliveredBefore(const Upload& upload, const struct stat& file, qint64 serverSizeNow) const;
    // The temporary name whose rename to the file's name an earlier try of
    // this very file asked of the server, its answer never heard ("": none).
    QByteArray renameAsked(const Upload& upload, const struct stat& file) const;
    // Marks an upload before it begins (a mark of this very file keeps the
    // size it knew before, and a rename asked and not yet answered); records
    // the rename asked the moment before it goes ("": none is asked, an
    // earlier one was found not done and the file goes again) and the
    // delivery the moment the server answered it; forgets it once its file
    // is filed away. False when the mark could not be written.
    bool begin(const Upload& upload, const struct stat& file, qint64 serverSizeBefore);
    bool askedRename(const Upload& upload, const QByteArray& temporaryName);
    bool delivered(const Upload& upload);
    void end(const Upload& upload);
    // Forgets the marks of files gone from the folder, which is there, on
    // the device, and was looked at: isGone says of a name that the folder
    // holds no entry of it. A mark of a file on another device stays: the
    // folder there is not the one the file was in (a share not mounted yet
    // leaves its empty mount point at the path). A mark of an earlier
    // version, which does not name its place, stays until its file is
    // filed away or sent again.
    void forgetGoneFrom(const QString& folder, dev_t device, const std::function<bool(const QString& name)>& isGone);

private:
    struct Mark {
        dev_t device = 0;
        ino_t inode = 0;
        qint64 size = 0;
        qint64 modifiedNs = 0;
        qint64 serverSizeBefore = kSizeUnknown;
        bool delivered = false;
        QByteArray renameAsked;  // the temporary name whose rename was asked, unanswered
        QString folder;          // "" in a mark of an earlier version
        QString name;
    };
    static Mark markOf(const struct stat& file);
    const Mark* markOfThisFile(const Upload& upload, const struct stat& file) const;
    bool save() const;

    QMap<QByteArray, Mark> marks_;
};
