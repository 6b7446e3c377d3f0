// What the kitchen run showed and left behind, checked: every order imported
// was on the order screen once (never lost, never in two places at once,
// never back after it had left served), no screen's clock stood still
// longer than a silent store can hold a statement, no box waited where
// nobody attends, each failed day-end said why and left the day open and no
// export, the day that was closed has its whole export (also after an
// upload to a trickling head office failed within its bound, and after a
// day-end whose COMMIT answer was lost had its export placed), every stamp the
// import wrote is from the program's clock, and on a file store each backup
// put back left the backup's rows, with the orders after it shown and no
// number given before it given again, each change of the store's file the
// programs must outlive lost no order, sent no number back and had nothing
// refused, and the screens came back to a store that returned while the
// clock stood an hour back.
#pragma once

#include "KitchenRun.h"
#include "Verdict.h"

#include <QDateTime>

namespace fault_injection {

struct KitchenVerdict {
    Verdict import;               // the import side, as the import run checks it
    int seen = 0;                 // orders the order screen showed
    int neverShown = 0;
    int shownTwice = 0;           // in two places at once, or back after it had left
    qint64 orderClockGapMs = 0;     // the silent minute not counted
    qint64 controlClockGapMs = 0;
    qint64 orderSilenceMs = 0;      // the longest the program did not write its shown texts
    qint64 controlSilenceMs = 0;
    int unattendedBoxes = 0;
    int failedDayEnds = 0;        // asked into a full or read-only folder
    int failedDayEndsClean = 0;   // said why (box and log), day open, no export
    int daysClosed = 0;
    int exportsComplete = 0;
    int closedRows = 0;
    int exportLines = 0;
    int stampsOffClock = 0;       // FileDate stamps outside the run's own time
    int restoreFaults = 0;        // what a backup put back did not do as it should
    int numbersGivenTwice = 0;    // rows numbered again after a backup went in, and xxNO numbers gone back
    int dayEndFaults = 0;         // what the trickled upload or the lost COMMIT answer did not do as it should
    bool clockBackReconnected = false;  // the screens back on the store though the clock was set back
    int shownAfterRestore = 0;    // orders dropped after the last restore and shown
    // The faults to the store's file that the programs must outlive
    // (SQLite): what they did not show as they should, the orders they
    // lost, the numbers that went back, and refusals where none was due.
    int storeFaultsMissed = 0;
    int storeFaultsLost = 0;
    int storeFaultsDoubled = 0;
    int refusedForNothing = 0;
    QStringList problems;

    bool passed() const;
};

// The longest the clock caption of a screen may stand still: a statement on
// a silent store (or one a busy disk holds up) ends within its deadline of
// 15 s, and the screen ticks again once the tick's own work is done.
constexpr qint64 kLongestClockGapMs = 20000;
// The longest the window thread may stop writing its shown texts: a
// statement on the silent store holds it until the statement's deadline.
constexpr qint64 kLongestSilenceMs = 30000;
// After the upload ended, its box waits for the screen's step and is seen
// at the next shown texts.
constexpr qint64 kUploadBoxSlackMs = 5000;

// A day-end export against the rows closed: whole (the heading first, CR LF
// after every line) and line for line those rows (order and item).
struct ExportComparison {
    bool opened = false;
    bool whole = false;
    int lines = 0;
    int closedRows = 0;
    bool matches = false;
};
ExportComparison compareExport(QSqlDatabase& db, const QString& path);
// The export's file name for a business date.
QString exportName(const QDate& businessDate);

// The store, the export and the figures of the run; the screens' clocks
// and boxes are the caller's to fill in.
KitchenVerdict checkKitchen(Store& store, const KitchenFigures& figures, const QList<DropFile>& files,
                            const KitchenFolders& folders, const QDateTime& startedAt, const QDateTime& endedAt);
// The screens' clocks and boxes.
void checkScreens(KitchenVerdict& verdict, const KitchenFigures& figures, const ScreenWatch& orderScreen,
                  const ScreenWatch& controlScreen, qint64 endMs);

}  // namespace fault_injection
