// The scan of one POS terminal's print-file folder (fmMain.DoTheJob). A print
// file is untrusted input from another program, so the scan is careful about
// what it takes and every file ends in a known place with a log line:
//
//   POS folder   POSxxx.PRT       written by the POS terminal
//                POSxxx.tmp       claimed by the scan (renamed, never replaced)
//                POSxxx.tmp.<n>   its order written, head RNo n, commit under way
//   program      POSXXX.PRT       the work copy that the import reads
//   LOG/         POSXXX.PRT       imported
//   ERROR/       POSXXX_<time>.PRT  never to be imported (empty, not text, too
//                                 large, a link, or failing scan after scan),
//                                 kept under a name of its own
//
// A file is claimed only when it looked the same (size, time, identity) at
// two scans. A file that the kernel saw closed after its last write (the
// share that the POS terminals write through is served by this machine) and
// that nobody holds open for writing is taken at the second scan that finds
// it; any other one (it changed between scans, it is still held, or no
// close was seen) only once it looked the same for the settle time: a POS
// terminal writing over a network share can pause longer than one scan.
// Where the file system tells, a file that another process still holds open
// waits too.
//
// Each file is handled on its own: a file that fails does not hold up the
// others, and one that fails several scans in a row is set aside. A store
// that is away, and a full disk (the store's or the program folder's), are
// no fault of the file: the file stays claimed, the scan stops, and the
// file is imported once the store answers again or the disk has room.
//
// A folder is scanned only while this service holds its lock (one import
// service per POS folder, PosFolderLocks); a folder that is missing is said
// in the log when first found so and when it is back.
//
// Claimed files that a crash or a failed commit left behind are taken up by
// later scans: ".tmp" files are imported, and a ".tmp.<n>" file is imported
// only when the head row n with its name is not in the database (else its
// order was committed and the file is only put away), so no order is lost or
// written twice. A ".tmp.<n>" file is never set aside while the store cannot
// say whether its order is there, nor once it has said so.
//
// A file whose order went in but that LOG cannot take (its disk full, or
// read-only) stays as its ".tmp.<n>" file, which the log names once, and a
// later scan puts it away once LOG takes files again; those scans wait for
// LOG's pause (logFolderDisk), while the other files are imported.
#pragma once

#include "FullDisk.h"
#include "PosFolderLocks.h"
#include "PrintFileImport.h"
#include "ServiceLog.h"

#include <WriteWatch.h>

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <chrono>
#include <functional>
#include <optional>

namespace import_service {

// What a listing saw of a directory entry.
struct EntryState {
    enum Type { Regular, Folder, Other };  // Other: a link, a device, a pipe
    Type type = Other;
    qint64 size = -1;
    qint64 modifiedNs = 0;
    quint64 inode = 0;

    bool operator==(const EntryState&) const = default;
};

// One row of the work list (the grid fgPRT).
struct PrintFileWork {
    enum Kind { New, Claimed, Committing };
    Kind kind = New;
    QString upperName;   // POSXXX.PRT
    QString stem;        // the name without ".PRT", as the terminal wrote it
    QString path;        // where the file is now
    QString claimPath;   // its claimed name
    long headRowNumber = 0;  // Committing: the head that was being committed
    EntryState state;
};

class FolderScan {
public:
    FolderScan(const ServiceLog& log, PrintFileImport& import)
        : fullDisk(log), logFolderDisk(log), log_(log), import_(import), folderLocks_(log)
    {
        fullDisk.shareKitchenLineWith(logFolderDisk);
        logFolderDisk.shareKitchenLineWith(fullDisk);
    }
    FolderScan(const FolderScan&) = delete;
    FolderScan& operator=(const FolderScan&) = delete;

    // Scans the folder of the POS id ("POS1" .. "POS4"): lists its print
    // files, and claims, copies into the program folder and imports each one
    // that has settled. Returns the number of files that ended in LOG or
    // ERROR.
    int DoTheJob(const QString& folderSetting, const QString& posID, const PrintFileImport::Settings& settings);

    // Shows the work list (fgPRT).
    std::function<void(const QList<PrintFileWork>&)> showWorkList;
    // Asked before each import: whether the store can take it.
    std::function<bool()> storeReady;
    // Asked after a statement on the store failed: whether the store, not
    // the file, is at fault (the scan then stops and the file waits).
    std::function<bool()> storeAtFault;

    // How long a file must stay unchanged before it is claimed unless it was
    // seen finished (see above); an empty file gets longer, since a terminal
    // creates its file and writes it a moment later.
    std::chrono::milliseconds settleTime{1500};
    std::chrono::milliseconds emptySettleTime{5000};
    // A file failing this many scans in a row is set aside.
    int mostFailedScans = 3;
    // The store's or the program folder's disk found full: no file is
    // tried until its pause has passed.
    FullDisk fullDisk;
    // LOG found full or refusing files whose orders went in: those files are
    // not tried again until its pause has passed.
    FullDisk logFolderDisk;

    // Forget which POSMSG values were written and which folders were said
    // missing, so that each is written and said again (at every service
    // start).
    void resetFolderStates()
    {
        linkStates_.clear();
        missingFolders_.clear();
    }
    // Whether the POS id's folder is there: a folder first found missing
    // ("POS1出單檔資料夾不存在" and the setting) and one that is back are
    // said in the log grid (under logType) and the activity log, once each
    // time; ZAN.INI keeps the folders as full paths, so an install folder
    // moved elsewhere shows here.
    void notePresence(const QString& posID, const QString& folderSetting, bool present, const QString& logType);
    // The service stopped: the POS folders' locks go (another copy may take
    // them).
    void releaseFolders();
    // The store the service imports into, by its name and its key: a POS
    // folder that serves another one is never imported from
    // (PosFolderLocks).
    void serveStore(const QString& name, const QString& key)
    {
        folderLocks_.serveStore(name, key);
        storeKey_ = key;
    }

    static QString errorFolder();

private:
    // Ended: in LOG or ERROR. GoOn: the step is done, the next may run.
    enum class Result { Ended, GoOn, Waiting, Failed, StoreAway };
    struct Sighting {
        EntryState state;
        std::chrono::steady_clock::time_point since;
        int scans = 0;
        bool changed = false;  // it looked different at an earlier scan
    };
    struct Failures {
        int scans = 0;
        QString reason;
    };
    // How a POS folder looked when its last listing found it empty.
    struct EmptyLook {
        quint64 device = 0, inode = 0;
        qint64 modifiedNs = 0, changedNs = 0;
        qint64 listedAtNs = 0;  // wall clock, as the file system's times
        std::chrono::steady_clock::time_point listed;
    };

    // A POS folder as the scan names it, and that name as the system's
    // calls take it.
    struct ScanFolder {
        QString path;
        QByteArray encodedPath;
    };

    void makeLogFolder();
    const ScanFolder& scanFolder(const QString& folderSetting);
    void setLinkState(const QString& posID, const QString& value);
    QList<PrintFileWork> listFolder(const QString& folder);
    static std::optional<EmptyLook> lookOf(const QByteArray& folder);
    bool stillEmpty(const QString& folder, const EmptyLook& now) const;
    bool settled(const PrintFileWork& work);
    bool seenFinished(const PrintFileWork& work) const;
    Result process(PrintFileWork& work, const QString& posID, const PrintFileImport::Settings& settings,
                   QString& reason);
    Result claim(PrintFileWork& work, QString& reason);
    Result resolveCommitting(PrintFileWork& work);
    std::optional<PrintFileOrders::Entry> lineBeforeCommit(const PrintFileWork& work,
                                                            const QHash<QString, PrintFileOrders::Entry>& entries) const;
    Result importClaimed(PrintFileWork& work, const QString& posID, const PrintFileImport::Settings& settings,
                         QString& reason);
    Result putAwayCommitted(const PrintFileWork& work, const QHash<QString, PrintFileOrders::Entry>& entries);
    QString fileCommitted(const PrintFileWork& work, const QString& source, const PrintFileOrders::Entry& recorded);
    void failed(const PrintFileWork& work, const QString& reason);
    bool setAsideWithReason(const PrintFileWork& work, const QString& why);
    QString setAside(const QString& source, const QString& upperName, bool regularFile);
    void setAsideOddEntry(const QString& path, const QString& name, const EntryState& state);
    void reportOnce(const QString& key, const QString& text);
    void forget(const PrintFileWork& work);

    const ServiceLog& log_;
    PrintFileImport& import_;
    PosFolderLocks folderLocks_;           // the folders this service imports from
    QSet<QString> missingFolders_;         // folder settings last found missing
    QHash<QString, QString> linkStates_;   // POS id -> ZAN\POSMSG value last written
    QSet<QString> reported_;               // what was already logged, by file
    QHash<QString, Sighting> sightings_;   // path -> how it looked and since when
    QHash<QString, Failures> failures_;    // claimed name -> failed scans in a row
    // ".tmp.<n>" path of a file whose order went in and that LOG refused ->
    // its order's line, as the import gave it (its ticket, date and time)
    QHash<QString, PrintFileOrders::Entry> waitingForLog_;
    QHash<QString, EmptyLook> emptyLooks_;  // folder -> its look when last listed empty
    QHash<QString, ScanFolder> scanFolders_;  // folder setting -> the folder it names
    QString storeKey_;                        // the key of the store served, for LOG/.orders
    QString logFolderOf_;                     // the program folder of logFolderPath_
    QByteArray logFolderPath_;
    platform::WriteWatch writeWatch_;
};

}  // namespace import_service
