// The uploads that were begun and whose files are not yet filed away (or
// deleted), so that a file whose last run ended inside its upload or after
// it (a kill, the system's stop, a power cut, a lost answer to the final
// rename, a backup folder that could not take it) is not sent a second
// time: Tolvix's upload folders and ZAN's day-end exports. Each upload is
// marked before it begins (one whose mark cannot be written is not begun):
// its local folder and name (and, as a digest with its remote folder, its
// key) and the file as it goes (the folder's place on its file system,
// size, modification time; device and inode too). What was asked of the
// server is recorded in the mark as it is asked: the temporary name a copy
// of the file is about to be stored under (each upload's own), the moment
// before its store begins; the rename of the whole copy, the moment before
// it goes, with whether the folder's listing showed the copy after its
// store; the server's taking the rename up (its 350 to RNFR), the moment
// before the new name goes (RNTO); the file's store under its own name
// (a server that takes no rename of its copy), the moment before it
// begins; each cycle that met a refusal of RNFR of the whole copy, with
// its run and that run's steady time (so that a refusal lasting some
// minutes, or outliving a restart, is known for the account's lack of the
// right to rename); and the server's answer that delivered the file (the
// rename's 250, or under the file's own name its 226 and the name's size
// then, where it tells one) at once. The mark goes once the file is filed
// away, or once its file is gone from a folder that is there (a person
// filed or deleted it); a folder that is away (a share not mounted), a
// rule not run or a restart leaves every mark as it was.
//
// A copy of an upload's that no step names any more and that the server
// would not remove (its scanner held it as the file went under its own
// name) is kept apart, by its server folder, and asked to go at each later
// upload into that folder, until it is gone; one the server has refused to
// remove at that many uploads is given up with a line in the log.
//
// A file is known by what survives a remount: its folder's place beneath
// its mount (MountPlace), its name, size and modification time. A share or
// a disk mounted again under another device number holds the same file
// still; the empty mount point at its path while it is not mounted lies at
// another place, and is not the folder the file left.
//
// A later cycle takes a marked file as delivered when it is still the very
// file that was marked and its delivery was recorded (whatever the server
// holds now: head office may have taken it away), or when what an earlier
// try left under its temporary name shows the rename done (FtpClient::put:
// the copy gone after the server took its rename up). What the server
// holds under the file's name alone proves nothing: another store's file
// of the same name, of whatever size, may lie there. What an earlier try
// left is taken up before anything is sent again: a copy whose store was
// under way is removed, a whole copy whose rename was asked is renamed, or
// asked about with what the server had taken up, and a store under the
// file's own name is sent again at once (or found whole there); so no copy
// of this service's is left on the server for good, and none of another
// sender's is touched.
//
// The marks are the file ".<program>.sending" in the program folder (the
// service's own, 0600, replaced whole, read never through a link), one line
// each. The marks held in memory are the truth of the run: a mark that
// could not be written (a full disk) stays in memory and is written with
// the next change or the next load, and a load never throws away what
// memory holds unwritten. Each change replaces the file whole through a
// file of its own beside it; what a kill left of one is removed at the
// next start (removeLeftovers).
#pragma once

#include <FtpClient.h>
#include <basFTP.h>

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>

#include <functional>
#include <sys/stat.h>

class UploadMarks {
public:
    // One upload: the local folder as the caller names it, the file's name
    // there and the remote folder; and where that folder lies on its file
    // system (MountPlace; "" when it cannot be told), which is no part of
    // the key.
    struct Upload {
        QString folder;
        QString name;
        QString target;
        QString place;
        QByteArray key() const;
    };

    // What an earlier try of a file left on the server: a copy being
    // stored, or whole with its rename asked (and taken up), the answer
    // never heard; or its store under its own name, under way.
    using EarlierCopy = platform::FtpClient::EarlierCopy;

    // What a log line, a row and a box say of an upload whose mark cannot
    // be written (a full disk): it is not sent, and waits for the next try.
    static QString notWrittenText();

    // The marks as the last run left them (none when there is no file); but
    // while memory holds marks that could not be written, those are written
    // first, and where they still cannot be, memory stays as it is.
    void load();
    static QString filePath();

    // Whether the file's delivery was recorded (its mark names this very
    // file): it is filed away without asking the server anything.
    bool recordedDelivered(const Upload& upload, const struct stat& file) const;
    // What an earlier try of this very file left on the server; or, where
    // the file changed since, a copy an earlier version's try left, as a
    // copy whose store was under way (it goes), or its store under its own
    // name (what it left there proves nothing of this version).
    EarlierCopy earlierCopy(const Upload& upload, const struct stat& file) const;
    // Marks an upload before it begins (a mark of this very file keeps what
    // an earlier try left on the server; one of an earlier version of the
    // file keeps the copy its try left, to go); records the copy's record
    // at each step (FtpClient::UploadSteps::record) and each cycle's
    // refusal of its rename, the delivery the moment the server answered it; forgets it once its file is filed
    // away. False when the mark could not be written: the step is not to be
    // taken (the delivery's record, and a refusal's count, stay in memory
    // all the same).
    bool begin(const Upload& upload, const struct stat& file);
    bool recordCopy(const Upload& upload, const EarlierCopy& copy);
    void recordRefusal(const Upload& upload, const EarlierCopy& copy);
    bool delivered(const Upload& upload);
    void end(const Upload& upload);
    // The hooks of an upload that record its steps in its mark, and the
    // copies left in its server folder (the caller gives the earlier copy
    // and takes the delivery).
    void recordSteps(const Upload& upload, basFTP::UploadHooks& hooks);
    // The copies uploads left in a server folder, unremoved; one named
    // before its removal is asked (false: not written, and it is not
    // asked), one gone, and one the server refused to remove again
    // (forgotten, and false, once it has refused it kLeftoverTries times).
    static constexpr int kLeftoverTries = 20;
    QList<QByteArray> leftoversIn(const QString& target) const;
    bool copyLeft(const QString& target, const QByteArray& copy);
    void copyGone(const QString& target, const QByteArray& copy);
    bool copyStays(const QString& target, const QByteArray& copy);
    // Whether a store under a file's own name was under way when the last
    // run ended (its mark says so): the next cycle need not wait.
    bool underOwnNameUnderWay() const;
    // Removes what a run killed while it rewrote the marks left beside
    // them; at a moment when nothing of this program changes the marks (the
    // update service's cycle start, ZAN's start round under its upload
    // lock).
    static void removeLeftovers();
    // Forgets the marks of files gone from the folder, which is there at
    // its place (or, for a mark that names no place, on its device) and was
    // looked at: isGone says of a name that the folder holds no entry of
    // it. A mark of a file at another place stays: the folder there is not
    // the one the file was in (a share not mounted yet leaves its empty
    // mount point at the path). A mark of an earlier version, which does not
    // name its folder, stays until its file is filed away or sent again.
    void forgetGoneFrom(const QString& folder, const QString& place, dev_t device,
                        const std::function<bool(const QString& name)>& isGone);

private:
    struct Mark {
        dev_t device = 0;
        ino_t inode = 0;
        qint64 size = 0;
        qint64 modifiedNs = 0;
        bool delivered = false;
        EarlierCopy copy;      // what the last try left on the server ("": nothing)
        QString folder;        // "" in a mark of an earlier version
        QString name;
        QString place;         // "" in a mark of an earlier version, or where it could not be told
    };
    // A copy left in a server folder: the folder, and how often its removal
    // was refused since.
    struct Leftover {
        QString target;
        QByteArray copy;
        int refused = 0;
        bool is(const QString& inTarget, const QByteArray& named) const { return target == inTarget && copy == named; }
    };
    static Mark markOf(const struct stat& file);
    const Mark* markOfThisFile(const Upload& upload, const struct stat& file) const;
    EarlierCopy leftOverCopy(const Upload& upload) const;
    bool recordBefore(const QByteArray& key, const Mark& mark);
    // A change of the marks written at once, or undone where it cannot be.
    bool changeBefore(const std::function<void()>& change);
    bool save();

    QMap<QByteArray, Mark> marks_;
    QList<Leftover> leftovers_;
    bool unwritten_ = false;  // memory holds marks the file does not
};
