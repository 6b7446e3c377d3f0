// The print-file import service without its window: the service start (the
// store connection from ZAN.INI, the back-office start-up parameters, the
// folder and printer checks), the stop, the half-second tick that reloads the
// beverage list and scans the four POS folders, and the beverage list
// itself. The service window (fmMain) wires its buttons, timers, grids and
// panels to these steps; the tests drive them directly.
#pragma once

#include "BeverageList.h"
#include "FolderScan.h"
#include "MarkedItemTicket.h"
#include "PrintFileImport.h"
#include "ServiceLog.h"

#include <StoreReconnect.h>

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

namespace import_service {

class ImportService {
public:
    ImportService();

    enum class StartOutcome {
        Offline,     // the store database could not be reached
        NoSettings,  // no ZAN.INI, or no print-file folder set in it: no store opened, no scan
        Running,     // connected; the scan may start
    };

    // The start of the service (fmMain.cmdStart_Click without the buttons).
    // Settings it cannot work with are said (missingSettings) before any
    // store is opened: an empty DataSource names the embedded store in the
    // program folder, which a start in the wrong folder would make there.
    StartOutcome StartService();
    // Why the service cannot work with ZAN.INI as it stands: the file is
    // missing ("找不到系統設定檔:" and its path) or sets no POS folder
    // ("未設定POS出單檔資料夾, 系統無法作業"); empty when it can.
    static QString missingSettings();
    // The stop's log line (fmMain.cmdStop_Click without the buttons).
    void StopService();
    // One tick of Timer1 (fmMain.Timer1_Timer): the clock, the beverage list
    // once a minute when its file changed, and the scan of the four folders.
    // A tick that comes while an earlier one still scans (the event pump
    // runs inside a scan) is skipped: false.
    bool Tick();
    // The beverage list at window set-up: its file time first, then the load.
    void LoadBeverageListAtSetUp();

    PrintFileImport::Settings importSettings() const;
    const QList<QStringList>& beverageRows() const { return beverageRows_; }
    bool scanning() const { return scanning_; }
    QString connectionText() const { return connectionText_; }
    // Why the last connect found no store (the store's own reason: a server
    // that does not answer, a store file the guard refuses ...).
    QString lastConnectFailure() const { return lastConnectFailure_; }
    // What the window's header says of the store while the service runs:
    // while the store is lost, the line the log wrote of its loss (what
    // keeps it away, and that it is tried again), else "連線成功".
    QString storeState() const;

    ServiceLog log;
    // The window's parts of the tick: the clock label (lblMode), asked at
    // every tick (a window that is not seen need not read the clock, which
    // costs an idle tick more than its four folders), and the grid of the
    // beverage list (fgItemB) after a reload.
    std::function<void()> showClock;
    std::function<void()> beverageListLoaded;
    // The second the tick waits before reading a changed beverage list (a
    // blocking sleep by default), so that its writer has finished.
    std::function<void()> beverageListWait;
    // Whether the printer is installed (the ticket printer check at start).
    std::function<bool(const QString& printer)> printerInstalled;
    MarkedItemTicket* ticket = nullptr;

    PrintFileImport import;
    FolderScan scan;
    // The store going away is no reason to stop importing for good, nor to
    // set print files aside: the loss is said once, the store tried again
    // with a growing pause, and the scan waits with its files claimed until
    // the store answers again.
    StoreReconnect store;

private:
    bool connect(bool quiet = false);
    // Before an import: the store is open and, for an SQLite store, still
    // the file at its path (else a new store there would never see the
    // orders written into the old one).
    bool storeReady();
    // After a statement on the store failed with the errors: true when the
    // store is at fault (gone, replaced, locked by another program, out of
    // space) rather than what was written.
    bool storeAtFault(const QList<platform::AdoError>& errors);
    void checkFolders();
    void checkTicketPrinter();
    void reloadChangedBeverageList();

    QString connectionText_;
    QString lastConnectFailure_;
    QString lastStoreLine_;  // the last line the store's loss or return wrote
    QString storeNo_;
    QString storeKey_;  // the store's own key
    QStringList folderSettings_;
    QString ticketPrinter_;
    QList<QStringList> beverageRows_;
    QStringList beverageNames_;
    QString beverageListTime_;
    bool scanning_ = false;
    bool busySaid_ = false;  // the store's lock is said once while it lasts
};

}  // namespace import_service
