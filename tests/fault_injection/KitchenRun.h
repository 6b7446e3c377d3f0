// The kitchen run: the real ZAN order screen, the real kitchen control
// screen (ZAN /KC01) and the real ZAN_PF, each in an install folder of its
// own, on one store, while print files arrive. Touches come before the
// store is connected, the store comes up 45 seconds after the screens, bad
// rows sit among the open kitchen rows, the store goes silent for a minute
// (PostgreSQL, behind a relay) or (SQLite) a backup is put back with
// restore-store.sh and three others copied over its file, the second after
// another program's import whose commit copied the log into it, the third
// after another program was killed inside its checkpoint; before the third
// the store is edited with sqlite3 and its folder moved to another disk and
// back while the programs are stopped, looked at with sqlite3 after they
// were all killed, moved aside while ZAN_PF imports, another program
// is killed inside its checkpoint, and its disk is full for half a minute,
// none of which the programs may refuse; ZAN_PF's install folder is moved
// with mv together with the store the README's way, and must import from
// its POS folders at once; and one disk holding the store, ZAN_PF's folder
// and the settings store fills, which both screens must say within 20 s. A second install folder of ZAN_PF
// is started on the same POS folders and must refuse them, also while the
// run's own ZAN_PF is killed and started again; then (SQLite) the run's
// ZAN_PF is started with its DataSource misspelt and must make no store.
// The day-end runs into a full and a read-only program folder before one
// that succeeds and uploads its export to a head office that trickles its
// answers; on PostgreSQL a later day-end loses its COMMIT's answer. The run
// marks the orders it saw as served, as another station would, so that one
// page holds every open order.
#pragma once

#include "PrintFiles.h"
#include "Processes.h"
#include "ScreenWatch.h"
#include "StoreComplaints.h"
#include "StoreSnapshot.h"
#include "Stores.h"

#include <QHash>
#include <QSet>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <functional>
#include <limits>
#include <memory>
#include <random>

namespace testsupport {
class FtpServer;
class SmallDisk;
class TcpRelay;
}  // namespace testsupport

namespace fault_injection {

// What the programs log and show of a store they lost.
inline const QString kStoreLostText = QStringLiteral("資料庫連線中斷");
// A program tries a lost store again after at most this long.
constexpr qint64 kLongestReconnectPauseMs = 30000;
// The longest a program may take to say in its log what became of its
// store, by its own bounds: a statement that waits for the store's write
// lock (ZAN_PF's 15 s), the wait for another's checkpoint record (10 s) and
// the longest pause before its next try (10 s), with a busy machine's time.
constexpr qint64 kLoggedWithinMs = 45000;
// How often a program's log (code page 950) holds the text.
int countInLog(const QString& file, const QString& text);
// A program's log from a byte offset on, its lines joined by " / ".
QString logTextFrom(const QString& file, qint64 offset);
// The files in a folder (none when it is not there).
int filesIn(const QString& folder);

// Head office reads an upload at this many bytes a second, far below the
// slowest line the upload allows for: it must end as a failure within its
// bound while the screens go on.
constexpr int kHeadOfficeBytesPerSecond = 64;

// Where the run's programs live: the order screen's folder is a small disk
// of its own (its logs are links to files outside it), the others are plain
// folders; the screens' shown texts and touches lie in watchFolder. The
// three programs share one settings store in the settings folder, as the
// programs of a store PC do.
struct KitchenFolders {
    QString orderScreen, controlScreen, service, watch, settings;
};

// One imported order as the order screen showed it.
struct OrderSighting {
    qint64 firstSeenMs = -1;
    qint64 servedAtMs = -1;
    bool goneAfterServe = false;
    bool reappeared = false;  // shown again after it had left the screen served
};

// One day-end asked for at the order screen.
struct DayEndAttempt {
    QString folderState;  // "full", "read-only", "writable"
    QStringList boxes;    // the boxes it showed, answered by touch
    bool reachedConfirm = false;
    bool failureLogged = false;   // "日結轉失敗:" in ZAN.LOG
    bool reasonShown = false;     // a box named why
    bool dayLeftOpen = false;     // no row closed by it
    bool noExportLeft = false;    // no export and no temporary file in the folder
    bool exportWritten = false;   // the successful one: its file is there
    qint64 confirmedAtMs = -1;    // its confirm box answered
};

// A backup copied over the store file while the programs run, then put in
// with restore-store.sh (KitchenStoreRestore.cpp).
struct CopyOverFigures {
    bool copiedOver = false;
    qint64 noticedMs = -1;  // until the order screen's header named the restore command
    bool controlNoticed = false;
    bool serviceNoticed = false;
    bool untouched = false;  // the file and the old log as the copy left them, until the restore
    bool restored = false;
    bool showsBackup = false;
    qint64 backAfterMs = -1;  // from the restore until both screens' headers are plain
};

// A fault to the SQLite store's file that the programs must outlive without
// a refusal (KitchenStoreFaults.cpp and the scenarios beside it): what it
// must show, each held or not, what else it measured, and what it cost.
struct StoreFaultFigures {
    QString name;
    QList<QPair<QString, bool>> checks = {};  // what it must show, and whether it did
    QStringList notes = {};  // what else it measured
    int lost = 0;               // orders the store held before it and not after
    int doubled = 0;            // running numbers lower after it: they would be given twice
    int refusedForNothing = 0;  // refusals and store-lost lines logged, and screens that showed them, where none was due
};

// The numbers of one table given before a backup went in: the backup holds
// rows up to inBackup, the store had given numbers up to given; no row may
// ever take a number in between.
struct NumbersGiven {
    QString table;
    qint64 inBackup = 0;
    qint64 given = 0;
};

// The SQLite store's backups put back while the programs run
// (KitchenStoreRestore.cpp).
struct RestoreFigures {
    int ordersInBackup = -1;
    qint64 commandMs = 0;     // restore-store.sh's longest time
    qint64 restoredAtMs = -1;  // the last restore
    // restore-store.sh on the store in use
    bool restored = false;
    bool showsBackup = false;  // the backup's rows, not the one written after it
    int lostAtRestore = 0;     // store-lost lines the programs logged for it
    // the backup copied over the file in place
    CopyOverFigures copy;
    // the same after another program's import whose commit copied the log
    // into the file
    bool imported = false;
    CopyOverFigures copyAfterImport;
    // the same right after another program of the system was killed inside
    // its checkpoint, the copy landing on the mark it left (the programs
    // held meanwhile, so that none finishes the checkpoint first)
    bool killedInCheckpoint = false;
    bool markAtCopy = false;  // the mark still there just before the copy
    CopyOverFigures copyAfterKilledCheckpoint;
    QList<NumbersGiven> numbersGiven;
    QHash<QString, qint64> nextNumbers;  // xxNO's NoNext before the restores, by type, code and partition
    QStringList droppedAfter;  // print files dropped after the last restore
};

// The PC's clock set back an hour while the store was away
// (KitchenClockBack.cpp).
struct ClockBackFigures {
    bool setBack = false;
    bool putRight = false;
    qint64 reconnectedAfterMs = -1;  // from the store's return until both screens are connected
    qint64 awayFromMs = 0, awayToMs = 0;  // the store away until the screens were back (or gave up on)
};

// The successful day-end's upload to a head office that trickles its
// answers (KitchenDayEndFaults.cpp).
struct TrickleUploadFigures {
    bool tried = false;
    qint64 exportBytes = 0;
    qint64 boundMs = 0;        // the upload's own bound for a file of that size
    qint64 endedAfterMs = -1;  // from the day-end's confirm until the upload's box
    QString box;               // what that box said
    bool failureLogged = false;
    bool exportKept = false;  // after the failure: whole, line for line the closed rows
};

// A day-end whose COMMIT reached the server and whose answer was lost
// (PostgreSQL, KitchenDayEndFaults.cpp).
struct LostCommitFigures {
    bool tried = false;
    bool outcomeUnknownShown = false;  // a box said the closing is unknown and the export kept
    bool rowsClosed = false;           // the server made the commit
    bool keptAtFailure = false;        // the export waited under its temporary name
    qint64 awayFromMs = 0, awayToMs = 0;  // the lost answer until the export was placed (or given up on)
    qint64 placedAfterMs = -1;  // from the store's return until the temporary name was gone
    bool placedWhole = false;   // the export then line for line the rows closed with its date
};

// A second install folder of ZAN_PF, with a store of its own, started on the
// same POS folders while print files arrive; then the run's ZAN_PF killed
// and started again while the second one runs on (KitchenSecondInstall.cpp).
struct SecondInstallFigures {
    bool installed = false;
    bool started = false;
    bool refusedAll = false;    // its log refused each of the four POS folders
    qint64 refusedAfterMs = -1;
    bool holderNamed = false;   // each refusal named the run's store and ZAN_PF's folder
    bool saidOnce = false;      // once a folder, however many scans
    bool droppedShown = false;  // the files dropped meanwhile on the order screen
    // the run's ZAN_PF killed: the second one never takes a folder over ...
    bool neverTookOver = false;
    // ... and the run's own, started again, has them at once: the files
    // dropped while it was down are shown, with no refusal in its log
    bool ownBackAtOnce = false;
    bool endedBySigterm = false;
    int ordersInSecondStore = -1;

    bool held() const
    {
        return installed && started && refusedAll && holderNamed && saidOnce && droppedShown && neverTookOver &&
               ownBackAtOnce && endedBySigterm && ordersInSecondStore == 0;
    }
};

// The run's ZAN_PF started with its DataSource misspelt (another name beside
// the store) and then put right (SQLite, KitchenSecondInstall.cpp).
struct MisspeltStoreFigures {
    bool tried = false;
    bool saidBoth = false;     // its log named the missing path and the store used last
    bool nothingMade = false;  // no file at the misspelt path, nor its side files
    bool filesWaited = false;  // the files dropped meanwhile stayed in their POS folders
    bool shownAfterFix = false;

    bool held() const { return !tried || (saidBoth && nothingMade && filesWaited && shownAfterFix); }
};

struct KitchenFigures {
    int unexpectedExits = 0;
    bool endedBySigterm = false;
    bool touchesBeforeConnectAnswered = false;  // the header said the store is not connected yet
    bool controlListedBesideBadRows = false;
    bool controlShowedNullError = false;
    RestoreFigures restore;
    QList<StoreFaultFigures> storeFaults;
    // The programs stopped on purpose (from, to): the screens' clocks and
    // windows stand still meanwhile.
    QList<QPair<qint64, qint64>> programsStopped;
    // The store's file away or refused on purpose, until the screens have
    // it again: they show why in place of their clocks.
    QList<QPair<qint64, qint64>> storeRefused;
    ClockBackFigures clockBack;
    TrickleUploadFigures upload;
    LostCommitFigures lostCommit;
    SecondInstallFigures secondInstall;
    MisspeltStoreFigures misspeltStore;
    bool silentMinute = false;
    qint64 storeUpAtMs = 0;
    // Print files dropped before the store was there: shown this long after
    // it came up (-1: never).
    int droppedBeforeStore = 0;
    qint64 shownAfterStoreMs = -1;
    qint64 silentFromMs = 0, silentToMs = 0;  // the relay's silent minute
    qint64 orderScreenConnectedAtMs = -1;
    QHash<QString, OrderSighting> sightings;  // by ORDERH.Remark (the print file's name)
    int shownTwiceAtOnce = 0;                 // samples with a row in two places
    QStringList doubledSightings;
    QList<DayEndAttempt> dayEnds;
    QString closedDay;  // the business date of the day-end that succeeded
    // 已出查詢 (served within the hour) on the order screen: the orders the
    // run had served (with the programs' clock, the server's is another
    // zone) and how many of them the list showed.
    int servedBeforeList = 0;
    int servedListed = 0;
};

// A file held back (its dropAtMs) for the scenarios that drop files late in
// the run: a slow machine reaches them after the drops' window has closed.
// The run lets what they leave go after them.
constexpr qint64 kHeldBackMs = std::numeric_limits<qint64>::max() / 4;
// One for each of the six store faults the import is asked to run on, three
// more for the kill after a look, two for the store moved aside, three for
// the restore beside a checkpoint and the index copied over, three for the
// store's full disk, two for the one full disk, one for each of the three
// backups copied over, five for the second install and two for the misspelt
// store: 29, and one to spare.
constexpr int kHeldBackFiles = 30;

struct KitchenPlan {
    qint64 storeLateMs = 45000;      // the store answers this long after the screens start
    qint64 firstTouchMs = 3000;      // touches before the connection
    qint64 dropFromMs = 48000;       // print files are dropped from here ...
    qint64 dropUntilMs = 330000;     // ... to here
    qint64 badRowsAtMs = 55000;
    qint64 faultAtMs = 90000;        // the silent minute, or the backups put back
    qint64 silentMs = 60000;
    qint64 clockBackAtMs = 150000;   // the clock set back during a lost store
    qint64 fullDayEndAtMs = 215000;  // then the read-only one, then the one that succeeds
    qint64 drainMs = 60000;
};

class KitchenRun {
public:
    KitchenRun(Store& store, const KitchenFolders& folders, testsupport::SmallDisk& orderDisk,
               testsupport::TcpRelay* relay, std::mt19937& random);
    ~KitchenRun();

    KitchenFigures run(const QList<DropFile>& files, const KitchenPlan& plan);

    qint64 elapsedMs() const { return now(); }
    ScreenWatch& orderScreen() { return orderWatch_; }
    ScreenWatch& controlScreen() { return controlWatch_; }

    static volatile bool stopRequested;
    // The file every program of the run reads its clock's offset from
    // (ZAN_CLOCK_OFFSET_FILE).
    static QString clockOffsetFile(const KitchenFolders& folders);

private:
    // Runs everything that goes on by itself (samples, drops, serving,
    // watching the processes) until the time given or the condition holds.
    void pumpUntil(qint64 atMs);
    bool pumpUntil(const std::function<bool()>& condition, qint64 timeoutMs);
    void step();
    // The two screens' shown texts read: their clocks, boxes and orders.
    void watchScreens();
    void dropDueFiles();
    void watchProcesses();
    bool openStore();
    void readOrderRows();
    void watchOrders();
    void serveSeenOrders();
    void addBadRows();
    // KitchenStoreRestore.cpp
    enum class BeforeCopy { Nothing, ImportWithCheckpoint, StationKilledInCheckpoint };
    void restoreBackup();
    void copyBackupOver(CopyOverFigures& copy, BeforeCopy before);
    bool copyAfter(CopyOverFigures& copy, BeforeCopy before, QByteArray& file, QByteArray& log);
    void holdStore();
    void leaveStore();
    void releaseStore();
    bool backUpAndWriteAfter();
    bool importWithItsCheckpoint();
    bool stationKilledInCheckpoint();
    void rememberNumbersGiven();
    bool storeShowsTheBackup();
    bool runRestoreCommand();
    QStringList programLogs() const;
    int lostLinesLogged() const;
    // KitchenStoreFaults.cpp
    void storeFaults();
    QList<DropFile> dropNextNow(int count);
    void releaseHeldBackFiles();
    bool allShown(const QList<DropFile>& files) const;
    bool stopPrograms(bool kill);
    bool startPrograms();
    void pausePrograms(bool paused);
    void startAgain(StoreFaultFigures& fault, qint64 stoppedAtMs);
    void runsOn(StoreFaultFigures& fault, StoreComplaints& complaints);
    bool logHasFrames() const;
    int takeUpLinesLogged() const;
    void judgeStoreFault(StoreFaultFigures& fault, const StoreSnapshot& before, int refusedForNothing);
    // KitchenStoppedStore.cpp
    void stoppedCleanly(StoreFaultFigures& fault, StoreComplaints& complaints, const std::function<void()>& meanwhile);
    void editedWhileStopped();
    void movedWhileStopped();
    void lookedAtAfterKill();
    // KitchenStoreAside.cpp
    void movedAsideWhileImporting();
    bool waitingInFolder(const DropFile& file) const;
    // KitchenCheckpointKill.cpp
    void killedInCheckpointAlone();
    // KitchenStoreDiskFull.cpp
    void storeDiskFull();
    // KitchenOneDiskFull.cpp
    void oneDiskFull();
    // KitchenMovedInstall.cpp
    void installMoved();
    // KitchenSecondInstall.cpp
    void secondInstallOnTheSamePosFolders();
    void misspeltStoreSetting();
    // KitchenStoreBeside.cpp
    void restoreBesideACheckpoint();
    void indexCopiedOver();
    bool writeLockFree() const;
    bool nothingSetAside() const;
    int linesLogged(const QString& text) const;
    // Each program's log: how many lines hold one of the texts.
    QList<int> linesInEachLog(const QStringList& texts) const;
    bool everyProgramSaidSince(const QStringList& texts, const QList<int>& before) const;
    // KitchenClockBack.cpp
    void clockSetBackDuringLostStore();
    bool setProgramClocksOff(qint64 seconds);
    bool screensShowStoreLost() const;
    void silentMinute(const KitchenPlan& plan);
    // atConfirm runs just before the confirm box is answered, atBox before
    // each box after it is answered.
    DayEndAttempt dayEnd(const QString& folderState, const std::function<void()>& atConfirm = {},
                         const std::function<void()>& atBox = {});
    bool allDroppedSeen() const;
    // KitchenDayEndFaults.cpp
    void startHeadOffice();
    void awaitTrickledUpload(const DayEndAttempt& dayEnd);
    void dayEndWithCommitAnswerLost();
    QString exportPath() const;
    void servedList();
    int closedRows();
    QStringList exportsInFolder() const;
    void note(const QString& text);
    qint64 now() const { return clock_.elapsed(); }

    Store& store_;
    KitchenFolders folders_;
    testsupport::SmallDisk& orderDisk_;
    testsupport::TcpRelay* relay_;
    std::mt19937& random_;
    ScreenWatch orderWatch_, controlWatch_;
    std::unique_ptr<testsupport::FtpServer> headOffice_;  // takes uploads at a trickle
    ServiceProcess service_, orderProcess_, controlProcess_;
    QElapsedTimer clock_;
    KitchenFigures figures_;

    QList<DropFile> files_;
    int nextDrop_ = 0;
    bool dropsHeld_ = false;
    bool storeHeld_ = false;  // the run's own station keeps off the store while a backup goes in
    bool programsStopped_ = false;  // stopped on purpose: not started again when found ended
    bool serviceDown_ = false;      // the run's ZAN_PF alone, the same
    long long backupLastRow_ = 0;  // the highest ORDERH row of the last backup
    bool attended_ = false;  // the run answers the order screen's boxes (day-end)
    bool badRowsIn_ = false;

    QSqlDatabase db_;
    bool dbOpen_ = false;
    qint64 lastRowsReadMs_ = -100000;
    QHash<long, QString> rowOrder_;                      // open ORDERI row -> its order's print file
    QHash<QString, QPair<QString, QString>> orderKeys_;  // print file -> OrderPID, POSID
    QSet<QString> onScreen_;                             // the orders on the order screen's panels now
};

}  // namespace fault_injection
