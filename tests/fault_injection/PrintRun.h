// The printing faults of the fault-injection run, with the real programs
// and pseudo-terminals as their printers and ports: ZAN_PF's marked-item
// ticket printer and the order screen's bell stop reading while orders keep
// arriving; ZAN_PF is killed right after an order's commit; two kitchen
// control screens print KDS slips for one store, which is lost for a while
// right after a slip printed. What each device received is read back and
// counted per order and per row.
#pragma once

#include "PrintFiles.h"
#include "Processes.h"
#include "ScreenWatch.h"
#include "Stores.h"

#include <PseudoTerminal.h>

#include <QElapsedTimer>
#include <QHash>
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

// Tickets (or KDS rows) owed, printed once, printed more than once and
// never printed, of one scenario.
struct PaperTally {
    int due = 0;
    int printed = 0;
    int printedTwice = 0;
    int lost = 0;
    void add(int owed, int seen);
    PaperTally& operator+=(const PaperTally& other);
};

struct PrintFigures {
    // The stalled printer and bell while orders arrive.
    int stalledDrops = 0;
    int importedInTime = 0;           // within kImportLimitMs of the drop
    qint64 slowestImportMs = 0;
    int undeliveredReported = 0;      // "出單錯誤:" lines in ZAN_PF's log
    qint64 orderClockGapMs = -1;      // the order screen's longest clock stop while the bell stalled
    qint64 orderSilenceMs = -1;       // its longest window-thread stop
    int bellRingsReceived = 0;
    PaperTally stalled;
    // The kills right after an order's commit.
    int kills = 0;
    int killsWithTicketOwed = 0;      // the order's ticket was still due when ZAN_PF died
    PaperTally killed;
    // The two kitchen control screens and the lost store.
    int kdsRowsAdded = 0;
    int slipsPrinted = 0;
    int slipsPerScreen[2] = {0, 0};
    int slipNumbersTwice = 0;         // one slip number on paper twice
    int slipsNotMatchingStore = 0;    // a slip whose count differs from the rows stamped with its number
    bool storeLostAfterSlip = false;
    PaperTally kds;
    qint64 controlClockGapMs[2] = {-1, -1};
    int unexpectedExits = 0;
    QStringList problems;
    QStringList notes;
};

class PrintRun {
public:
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
    void countTickets(const QStringList& orders, PaperTally& tally);
    // Slip scenarios (two control screens).
    void twoControlScreens();
    void countSlips();
    bool addKdsOrder();
    int slipsSoFar() const;

    void pump(qint64 forMs);
    bool pumpUntil(const std::function<bool()>& condition, qint64 timeoutMs);
    void step();
    void drainDevices();
    void keepPaper() const;
    void watchProcesses();
    bool dropFile(const DropFile& file);
    bool openStore();
    int scalar(const QString& sql, const QVariantList& values = {});
    void readImports();
    int ticketsOwed();
    int countInServiceLogs(const QString& text) const;
    DropFile nextMarkedFile();
    void note(const QString& text);
    void problem(const QString& text) { figures_.problems.append(text); }
    qint64 now() const { return clock_.elapsed(); }

    Store& store_;
    PrintFolders folders_;
    std::mt19937& random_;
    testsupport::PseudoTerminal ticketPrinter_, bell_;
    testsupport::PseudoTerminal kds_[2][2];  // per control screen, per KDS port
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
    qint64 outageFromMs_ = 0, outageToMs_ = 0;  // the store lost after a slip
    int kdsOrders_ = 0;
    QHash<QString, qint64> droppedAtMs_;   // upper-case file name -> when dropped
    QHash<QString, qint64> importedAtMs_;  // upper-case file name -> when first seen in ORDERH
};

}  // namespace fault_injection
