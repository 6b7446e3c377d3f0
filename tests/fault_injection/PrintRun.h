// The printing faults of the fault-injection run, with the real programs
// and pseudo-terminals as their printers and ports: ZAN_PF's marked-item
// ticket printer and the order screen's bell stop reading while orders keep
// arriving; ZAN_PF is killed right after an order's commit, and in the
// instant after the ticket printer took a ticket and before its record; an
// order of three tickets meets a printer that stops after the first; the
// print scheduler in front of the ticket printer falls silent for a minute
// while orders arrive, then answers each document 12 s late for a minute
// (LateScheduler.cpp); an order is moved to another table and given
// another time while its tickets are owed; two kitchen control screens
// print KDS slips for one store, which is lost right after a slip printed
// and before its record, once for seconds and once for three minutes.
// What each device received is read back and counted per ticket and per
// row.
#pragma once

#include "PrintFiles.h"
#include "Processes.h"
#include "ScreenWatch.h"
#include "StoreLock.h"
#include "Stores.h"

#include <PrivateCups.h>
#include <PseudoTerminal.h>
#include <TcpRelay.h>

#include <QElapsedTimer>
#include <QHash>
#include <QSet>
#include <QSqlDatabase>
#include <QStringList>
#include <functional>
#include <memory>
#include <random>

namespace fault_injection {

struct PrintFolders {
    QString service;      // ZAN_PF with its POS folders
    QString orderScreen;  // ZAN, the order screen with the bell on COM1
    QString controlA;     // ZAN /KC01, the first dish-out point
    QString controlB;     // ZAN /KC01, the second
    QString watch;        // the screens' shown texts, touches and settings
};

// Tickets (or KDS rows) owed, printed, printed again and never printed, of
// one scenario. A fault in the instant between the paper and its record may
// print the one ticket (or slip) then in flight again, once: those copies
// are extraInFlight; a copy of any other is printedTwice.
struct PaperTally {
    int due = 0;
    int printed = 0;
    int extraInFlight = 0;
    int printedTwice = 0;
    int lost = 0;
    // Copies seen of what was owed; inFlight: it was on its way to paper
    // when a fault came.
    void add(int owed, int seen, bool inFlight = false);
    PaperTally& operator+=(const PaperTally& other);
};

// The marked-item tickets one order owes, in print order (ticketKey), and
// the start their keys share.
struct OrderTickets {
    QString prefix;
    QStringList keys;
};

// How soon the orders dropped during a scenario were imported.
struct ImportDelays {
    int dropped = 0;
    int inTime = 0;  // within kImportLimitMs of the drop
    qint64 slowestMs = 0;
};

struct PrintFigures {
    // The stalled printer and bell while orders arrive.
    ImportDelays stalledImports;
    int undeliveredReported = 0;      // "出單錯誤:" lines in ZAN_PF's log
    qint64 orderClockGapMs = -1;      // the order screen's longest clock stop while the bell stalled
    qint64 orderSilenceMs = -1;       // its longest window-thread stop
    int bellRingsReceived = 0;
    PaperTally stalled;
    // The kills right after an order's commit.
    int kills = 0;
    int killsWithTicketOwed = 0;      // the order's ticket was still due when ZAN_PF died
    PaperTally killed;
    // ZAN_PF killed after the ticket printer took a ticket, before its record.
    bool killedInRecordWindow = false;  // the ticket on paper, its order's row still due
    PaperTally recordWindow;
    // An order of three tickets whose printer stops after the first.
    int ticketsTakenAtStop = -1;        // the order's tickets recorded when the printer stopped
    bool stopReported = false;          // "出單錯誤:" for the order
    PaperTally stoppedMidOrder;
    // The print scheduler silent while orders arrive.
    qint64 schedulerSilentMs = 0;
    ImportDelays silentImports;
    int schedulerSilenceLogged = 0;     // ZAN_PF's log lines of the silent spell
    int ticketsOwedWhileSilent = -1;    // due when the scheduler answered again
    PaperTally silentScheduler;
    // The print scheduler answering each document late while orders arrive.
    qint64 schedulerLateMs = 0;
    ImportDelays lateImports;
    int ticketsOwedWhenLateEnded = -1;  // due when it answered in time again
    int takenLateLogged = 0;            // ZAN_PF's log lines of a ticket taken without an answer
    PaperTally lateScheduler;
    // The two kitchen control screens and the lost store.
    int kdsRowsAdded = 0;
    int slipsPrinted = 0;
    int slipsPerScreen[2] = {0, 0};
    int slipNumbersTwice = 0;         // one slip number on paper twice
    int slipsNotMatchingStore = 0;    // a slip whose count differs from the rows stamped with its number
    bool storeLostAfterSlip = false;  // right after a slip printed and before its record
    PaperTally kds;
    qint64 controlClockGapMs[2] = {-1, -1};
    // The store away for three minutes after a slip printed, before its
    // record: that slip's copies on paper.
    bool storeAwayLong = false;
    int longOutageSlipCopies = -1;
    // An order moved to another table and given another time while its
    // tickets were owed.
    PaperTally movedOrder;
    int unexpectedExits = 0;
    QStringList problems;
};

class PrintRun {
public:
    // Each order must be in the store this soon after its drop, whatever its
    // printers and their scheduler do.
    static constexpr qint64 kImportLimitMs = 10000;

    PrintRun(Store& store, const PrintFolders& folders, std::mt19937& random);
    ~PrintRun();

    // Makes the devices and writes the programs' port and printer settings.
    bool prepare(QString& error);
    QString ticketPrinterDevice() const { return ticketPrinter_.devicePath(); }
    QString bellDevice() const { return bell_.devicePath(); }

    PrintFigures run();

    static volatile bool stopRequested;

private:
    // Ticket scenarios (ZAN_PF and the order screen).
    void stalledDevices();
    void killsAfterCommit();
    void killInRecordWindow();
    void printerStopsAfterFirstTicket();
    void orderMovedWhilePrinterAway();
    QString moveAndRetime(const QString& order);
    void silentScheduler();
    void lateScheduler();
    bool useQueueForTickets();
    bool configureTicketPrinter(const QString& device);
    bool ticketInRecordWindow(const DropFile& file, StoreLock& lock, OrderTickets& owed);
    bool awaitCommit(const DropFile& file, qint64 timeoutMs);
    QStringList dropMarkedOrdersOver(int count, qint64 overMs);
    OrderTickets ticketsOwedBy(const QString& order);
    int ticketsTakenOf(const QString& order);
    void countTickets(const QStringList& orders, const QByteArray& paper, PaperTally& tally,
                      const QSet<QString>& inFlight = {});
    ImportDelays importDelays(const QStringList& dropped, const QString& scenario);
    // Slip scenarios (two control screens).
    void twoControlScreens();
    QString loseStoreAfterSlip(qint64 outageMs, bool& lost);
    void storeAwayThreeMinutes();
    bool slipInRecordWindow(StoreLock& lock, QString& slip);
    QString unprintedSlip();
    int kdsRowsOnNoSlip();
    void countSlips();
    bool addKdsOrder(int rows = 0);
    void kdsPrintersReading(bool reading) const;

    void pump(qint64 forMs);
    bool pumpUntil(const std::function<bool()>& condition, qint64 timeoutMs);
    void step();
    void drainDevices();
    void keepPaper() const;
    QByteArray queuePaper() const;
    void watchProcesses();
    bool dropFile(const DropFile& file);
    bool openStore();
    int scalar(const QString& sql, const QVariantList& values = {});
    void readImports();
    int ticketsOwed();
    int countInServiceLogs(const QString& text) const;
    QString serviceSettingsFile() const;
    DropFile nextMarkedFile();
    void note(const QString& text);
    void problem(const QString& text) { figures_.problems.append(text); }
    qint64 now() const { return clock_.elapsed(); }

    Store& store_;
    PrintFolders folders_;
    std::mt19937& random_;
    testsupport::PseudoTerminal ticketPrinter_, bell_;
    testsupport::PseudoTerminal kds_[2][2];  // per control screen, per KDS port
    testsupport::PrivateCups cups_;  // the ticket printer's queue in the silent-scheduler scenario
    std::unique_ptr<testsupport::TcpRelay> cupsRelay_;  // ZAN_PF's way to that scheduler
    QByteArray ticketPaper_, bellLine_;
    QByteArray kdsPaper_[2][2];
    ScreenWatch orderWatch_, controlWatchA_, controlWatchB_;
    std::unique_ptr<ServiceProcess> service_, orderScreen_, controlA_, controlB_;
    QElapsedTimer clock_;
    PrintFigures figures_;

    QSqlDatabase db_;
    bool dbOpen_ = false;
    int fileIndex_ = 0;
    qint64 importsReadMs_ = -1000;
    qint64 outageFromMs_ = 0, outageToMs_ = 0;  // the store lost after a slip, the last time
    int kdsOrders_ = 0;
    QHash<QString, qint64> droppedAtMs_;   // upper-case file name -> when dropped
    QHash<QString, qint64> importedAtMs_;  // upper-case file name -> when first seen in ORDERH
    QSet<QString> slipsInFlight_;          // "K1 0001": on paper when the store was lost
};

}  // namespace fault_injection
