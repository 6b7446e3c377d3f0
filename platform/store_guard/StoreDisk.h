// StoreDisk: the file system a store file lies on, as the mount table names
// it (where it is mounted), and the one the programs last took the store up
// on, kept in the account's StoreStateFolder by the store's real path. The
// store's scripts, which any account may run (root's cron), judge the disk
// by the record of the account the store belongs to, or not at all: a store
// whose record cannot be read is never taken to be on its disk.
//
// A store often lies on a disk of its own, mounted at the store's folder
// over the folder as it was on the system disk. When that disk comes loose
// (pulled, unmounted), the store's path leads to whatever lies under the
// mount: an older copy of the folder, another store, or nothing. None of it
// is the store: taken up, the kitchen would work on in an older store, and
// every order imported meanwhile would vanish when the disk is back. So a
// store whose path no longer lies under the mount it was taken up on is
// away: the programs wait for it and take up nothing there, and
// restore-store.sh writes nothing there, until the store's mount is back or
// the store is started afresh in that place from a backup.
//
// What counts is the mount point, not the device number: a disk plugged in
// again, or an image mounted again, may come back under another device (a
// new loop device, sdc for sdb) and is still the store's disk. Each open
// asks, and each try of a store that is away: where the store never left
// and the path still lies on the very mount recorded (its number and
// device, one statx), nothing moved and the mount table is not read. Else
// the mount the path lies on is read from the table at one moment
// (MountTable::readAtOneMoment), with the place the path leads to held open
// meanwhile. A take-up records the mount only where the path leads to the
// program's very file at that moment: one that ends as the disk leaves
// records nothing. What is on it is then judged by the store's own guard
// (SqliteFileWatch) as for any store the programs open.
//
// A store moved on purpose stays as it was: an install moved with mv or
// copied with cp -a lies at another path (a place of its own, recorded when
// it is first taken up there); a folder backup put back lies on the same
// mount. So does a store put onto a disk of its own while no program had it
// open: a disk mounted over the store's folder (the folder copied onto it)
// is taken up there and recorded; and one moved off its disk again while no
// program had it open (the disk unmounted, the folder copied back with its
// times): the very file the programs last recorded, size and time as a copy
// keeps them, with its log beside it or not, is no older copy (copied without its
// times, it cannot be told from one: the words name the restore that takes
// it up where it lies). Only while the
// programs have the store open, or once they let it go because its disk
// left, is any other mount over the store's folder a store that is away.
// Once the store's disk left under the running programs, the disk at the
// store's mount point is the store's where a session of the system has the
// store there open (it took the disk up, or never let it go as the very
// disk was mounted back at once under it), or where its store holds what
// the programs last read (see theDiskItLeft): every page as they read it
// with the frames
// of the log they read, whether those frames still lie in the log or a
// client of SQLite copied them into the file (sqlite3, the last to close the
// store on another folder, does, and removes the log). It is taken up with
// no hand step. A disk mounted over it, or one in its place that lacks what
// they read (last night's backup disk, a mix-up of labels, a clone taken
// while orders were only in the log), is away, and nothing is imported into
// it, whatever mount number and device the kernel gives it (see Verdict for
// what each of those verdicts rests on). So is the
// store's own disk written to while it was mounted on another folder: its
// pages cannot tell it from such a clone, and only a person who knows it is
// the own disk takes it up where it lies (restore-store.sh --new-disk with
// the store twice), which its words name beside the own disk mounted in
// place of a copy.
//
// Where the programs went on with the store at another place after its disk
// left (the disk mounted on another folder, reached through a link at the
// store's folder), the record of the place it left names the place they took
// it up at next, as it left: the disk back at its own folder is the store's
// where it holds what they last read there. Every program tells what it
// last read as it lets the disk go, and the newest any of them read stays:
// a screen that had not read the last orders never stands for them.
#pragma once

#include "MountTable.h"
#include "StoreFileIdentity.h"

#include <QString>

#include <functional>

namespace platform {

class StoreDisk {
public:
    // A file system where it is mounted (MountTable).
    using Mount = MountTable::Mount;
    // The mount that holds the path now: the path's own, or that of the
    // nearest folder above it that is there; told at one moment (the kernel
    // names it and the table lists it with no mount or unmount between),
    // empty where none came or nothing could be told.
    static Mount holding(const QString& path);

    enum class Place {
        Here,       // under the mount the store was taken up on (or none recorded)
        MovedHere,  // onto a disk mounted over its folder, or off its disk, while no program had it open
        Away        // its mount is not over the path now
    };
    // Why a store is away, for its words:
    enum class Away {
        Unmounted,            // its disk is not mounted at its point: the path lies on another
        ReadCopy,             // and the file at the path holds every page as the programs last read it
        CopiedOffWithItsLog,  // and the file at the path is the store's as recorded, its log beside it
        Covered,              // another disk is mounted over the store's own, the path on it
        OtherInItsPlace       // the disk at its point does not hold the store as the programs last read it
    };
    // Where the store's path lies, judged once: its place, and for a store
    // that is away why, with the mount the path lay on. Each of Covered and
    // OtherInItsPlace rests on what one moment shows, which a disk merely
    // coming and going never gives: two disks mounted at once, the one over
    // the other; or a store at rest that no program of the system has open
    // and that does not hold what the programs read. What is not settled
    // so (a disk still coming up, a take-up under way in another program, a
    // store written as it was read, another program's record written
    // meanwhile) is a disk away (Unmounted), not settled: the program looks
    // again.
    // device: that of the store file the judgement saw at the path (or of
    // the nearest folder of the path that is there; 0 where not told): the
    // file a program opens after it must lie on it, or the disk left
    // between the two.
    struct Verdict {
        Place place = Place::Here;
        Away why = Away::Unmounted;
        Mount now;
        bool settled = true;
        quint64 device = 0;
    };

    // For the store file at the real path.
    explicit StoreDisk(const QString& storePath);

    // settleMs: how long to look again while the judgement is not settled
    // (kScriptSettleMs for the store's scripts, which a person runs once; a
    // program looks again at its next try).
    Verdict judge(int settleMs = 0) const;
    static constexpr int kScriptSettleMs = 5000;
    // Where the store was taken up last ("" when never recorded).
    QString recordedPoint() const;
    // The words of a verdict of a store that is away. Why the store at the
    // path (as the user named it) is away: the disk it was taken up on, and
    // what the path lies on now.
    QString awayWords(const Verdict& verdict, const QString& namedPath) const;
    // The first step: the store's own disk mounted at its point (in place
    // of another disk or a copy there).
    QString mountAgainWords(const Verdict& verdict) const;
    // Whether the file at the path is the store copied off its disk: every
    // page as the programs last read it once its disk left under them, or
    // else the size and the pages of the store's file as they last recorded
    // it (withItsLog: with a log with frames beside it, as a copy of the
    // store's folder made after a power cut has, and an older copy left
    // under the mount has not), perhaps without its times.
    bool copiedOff(bool withItsLog) const;
    // The way that takes the store up where it lies with every order (those
    // of its log too), for the case it may be: the store copied off its disk
    // (copiedOff), or, where the disk at its point does not hold it as the
    // programs last read it, that disk as the store's own written to on
    // another folder (which its pages cannot tell from a clone that lacks
    // orders); "" where neither may be.
    QString takeUpWhereItLiesWords(const Verdict& verdict, const QString& namedPath) const;
    // After a program took the store up at the path: the mount that holds it
    // now is recorded (written only when it changed). Where that changed, or
    // the program is the store's first (the store may have come from
    // anywhere while no program had it open), the store went on here from
    // each place whose disk left with it as it is now: contentNow, the digest
    // of every page of the store as the program reads it now with its log
    // (StorePagesAsRead::digestWithLog), asked only where such a place is.
    // file: the file the program has open (its device and inode), which
    // the path must lead to as the mount is read: a take-up that ends as
    // the disk leaves records nothing.
    void takenUp(const StoreFileIdentity& file, const std::function<QByteArray()>& contentNow,
                 bool firstSession) const;
    // A program recorded the store's file (a checkpoint, a restore): the
    // file as it then was, to know it again wherever it is copied. Where the
    // disk was marked left while the path leads to that very file (the
    // program's descriptor holds it), the disk is the store's again.
    void fileRecorded(const StoreFileIdentity& file) const;
    // A running program's store file is no longer on the file system the
    // path lies on (had: the file as the program last knew it, with the log
    // as it last read it, its salts and frames; content: the digest of every
    // page of the store as it read them with those frames,
    // StorePagesAsRead::digestWithLog, empty where it could not be read):
    // until a disk that holds the store so is over the path again, no other
    // mount is a place to take the store up from. Reading the store takes a
    // while: where by then the path leads to the very file the program still
    // has open again (stillItsFile, asked under the record's lock: the disk
    // mounted back at once), nothing is recorded and false is returned. A
    // disk another program took up meanwhile is never marked left so.
    bool leftWhileOpen(const StoreFileIdentity& had, const QByteArray& content,
                       const std::function<bool()>& stillItsFile) const;
    // The store is started afresh where its path lies now (restore-store.sh
    // --new-disk): false when that could not be recorded.
    bool recordHere() const;

    // The folder of the records in the account's StoreStateFolder.
    static QString folder();
    // For the store's scripts, which any account may run (the nightly
    // backup from root's cron): the records of the account the store
    // belongs to are read and written from now on (StoreStateFolder). False,
    // with why, where that account's record of the store's disk cannot be
    // read, or that account keeps none: nothing tells then whether the
    // store's disk is there.
    static bool useTheRecordOfTheStoresAccount(const QString& storePath, QString& why);

private:
    struct Recorded {
        Mount mount;
        bool leftWhileOpen = false;
        // The store's file as the programs had it when its disk left, with
        // the log as they last read it, and every page of the store as they
        // read it with that log ("" where not known).
        StoreFileIdentity left;
        QByteArray leftContent;
        // The store's file as last recorded: its size and time, and the
        // pages a record keeps (none in a record of an earlier version).
        StoreFileIdentity file;
        // Once its disk left: the real path the programs took the store up
        // at next, as it left here (the disk mounted on another folder and
        // reached through a link at the store's folder). What they last
        // read there is theirs when the disk comes back here.
        QString wentOnAt;
    };
    // The path still lies on the very mount recorded (the kernel's number of
    // it and its device, one statx): nothing moved, and the mount table is
    // not read. device: the device the path's file (or nearest folder) lies
    // on.
    bool onTheRecordedMount(const Recorded& recorded, quint64* device = nullptr) const;
    // The store's own file, as last recorded, lies at the path with no log
    // beside it: its size, and (timed) its time as a copy keeps it.
    bool theStoresFileLiesThere(const Recorded& recorded, bool timed) const;
    // The file at the path has the size and the pages of the file given
    // (the store's as recorded, or as it left).
    bool pagesAsIn(const StoreFileIdentity& file) const;
    // The store at the path, read as SQLite reads it with its log, holds
    // every page as the programs last read it when its disk left.
    bool holdsWhatTheProgramsRead(const Recorded& recorded) const;
    // One judgement against the record as read (see judge).
    Verdict judgeOnce() const;
    Verdict judgeAgainst(const Recorded& recorded, const Mount& now, bool covered) const;
    // The disk at the store's point once it left under the programs: the
    // store's, or another disk in its place.
    Verdict judgeTheDiskInItsPlace(const Recorded& recorded, const Mount& now) const;
    // Away from its point: why, as what lies at the path tells.
    Verdict awayFromItsPoint(const Recorded& recorded, const Mount& now, bool covered) const;
    // The disk at the path is the one the store left, whatever device it
    // came back under: its store holds what the programs last read
    // (holdsWhatTheProgramsRead); where that was not known (a record of an
    // earlier version, a disk that could not be read as it left), the file
    // at the path is the very file the programs had (its inode, size and
    // pages; its time where no page was known), and its log holds what they
    // last read of it (logAsLeft).
    bool theDiskItLeft(const Recorded& recorded) const;
    // The store at the path holds what the programs last read of it where
    // they went on with it after its disk left here (recorded.wentOnAt, and
    // on from there): every page as they read it when its disk left that
    // place too, or as their last checkpoint there left the file, with no
    // log after it.
    bool holdsWhatTheyReadWhereItWentOn(const Recorded& recorded) const;
    // After the store was taken up here: the records of the places whose
    // disk left with every page as the store here holds them now name this
    // one as where the store went on.
    void wentOnHere(const std::function<QByteArray()>& contentNow) const;
    // The mount that holds the path now recorded, and the store no longer
    // away; false where nothing changed (or it could not be written).
    bool recordTakenUp(const StoreFileIdentity& file) const;
    // The same in the record as read (under its lock, which the caller
    // holds), where the path leads to the program's file `file` at the
    // moment its mount is read; false where nothing changed.
    bool takenUpOn(Recorded& recorded, const StoreFileIdentity& file) const;
    bool logAsLeft(const StoreFileIdentity& left) const;
    // Whether a program's view of the file and log as the disk left is
    // later than another's: a later file, or the same file with more of
    // its log.
    static bool readLater(const StoreFileIdentity& view, const StoreFileIdentity& than);
    // bytes: the record as read, to tell whether another program wrote it
    // since.
    bool read(Recorded& recorded, QByteArray* bytes = nullptr) const;
    bool write(const Recorded& recorded) const;

    QString storePath_;
    QString recordPath_;
};

}  // namespace platform
