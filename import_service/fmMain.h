// fmMain: ZAN_PF's only window ("DEDUDazod"). It shows the service's log
// grid, starts the service by itself 50 seconds after it opens, and from then
// on runs the scan of the POS folders every 500 ms until the service is
// stopped or the program ends. It may live as an icon in the notification
// area (the design it shares with Tolvix's window is ServiceForm). The
// service's steps are the plain class ImportService; the window
// wires its buttons, timers, grids and panels to them.
//
// Definitions: fmMain_controls.cpp (the controls and their layout),
// fmMain.cpp (set-up, the service's start and stop, the exit, the icon and the
// grids), fmMain_settings.cpp (the settings pages' buttons and check boxes,
// and the barcode edits of the order grid),
// fmMain_spare.cpp (procedures the running service does not call).
#pragma once

#include "ImportService.h"
#include "MarkedItemTicketPrinter.h"

#include <ServiceForm.h>

#include <QString>
#include <QVector>
#include <functional>

class QCheckBox;
class QFrame;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTimer;

namespace platform {
class ElasticPanel;
class FlexGrid;
}  // namespace platform

class fmMain : public ServiceForm {
    Q_OBJECT
public:
    fmMain();
    ~fmMain() override;

    // Events and routines of the window, named as its code names them.
    void InitForm() override;
    void TimerStart_Timer() override;
    void Timer1_Timer() override;
    // The next try of a start that could not reach the store database.
    void TimerRetry_Timer();
    void cmdStart_Click() override;
    void cmdStop_Click() override;
    void cmdExit_Click() override;
    void SetInitMode();
    void SetOffLineMode();
    void WriteFGLog(const QString& logType, const QString& logText);

    // The settings pages: each button asks for one value with a touch
    // dialog and stores it at once; each check box stores its state. A
    // cancelled dialog (or an empty answer where one is needed) stores nothing.
    void cmdSeconds_Click();
    void chkHideInTray_Click();
    void cmdWorkMode_Click();
    void cmdDataSource_Click();
    void cmdFTPSetting_Click();
    void chkPassiveMode_Click();
    void cmdStoreNo_Click();
    void cmdItemNo_Click();
    void chkNotSendFile_Click();
    void chkUseStoreVIP_Click();
    void chkAddPOSID_ORVIK_Click();
    void cmdCashPayType_Click();
    void cmdPOSID_Click();
    void cmdFloorID_Click();
    void cmdCompNo_Click();
    void cmdOPDate_Click();
    void cmdLogDate_Click();
    // The grid of the last print file's lines (page 轉入點單): only the
    // quantity column takes an edit, read as a barcode whose menu item
    // (a Remark ending in "#" and the code) fills the next two columns.
    void fgOrder_BeforeEdit(int row, int col, bool& cancel);
    void fgOrder_ValidateEdit(int row, int col, bool& cancel);
    // The file the FTP keys live in: Tolvix.ini in the program folder,
    // where Tolvix and the kitchen display's day-end read them.
    static QString ftpSettingsFile();

    // Procedures the running service does not call (a transfer cycle with
    // its business-day check, the settings and backup checks, text helpers).
    void ServiceWorking();
    bool BillClose();
    bool CheckParam(int& pvShow);
    bool CheckBackupFile();
    bool SaveOrder();
    bool CopyBackFile(long& pvNumber);
    void WriteUTF8(const QString& pvText, const QString& pvFile);
    QByteArray EncodeToBytes(const QString& pvText);
    QString workMode;  // nothing assigns it; the pick list writes only the ini key
    // BillClose's wait for a day-end the back office started (180 s).
    std::function<void()> dayEndWait;

    import_service::ImportService service;
    import_service::MarkedItemTicketPrinter markedItemTicket;  // the service's ticket (OFPrinter)

    // Controls.
    platform::ElasticPanel* elaHead = nullptr;
    platform::ElasticPanel* elaSBar = nullptr;
    platform::ElasticPanel* vsElastic1 = nullptr;
    platform::ElasticPanel* vsElastic4 = nullptr;
    platform::ElasticPanel* vsElastic5 = nullptr;
    QLineEdit* txtOPDate = nullptr;
    QPushButton* cmdOPDate = nullptr;
    QLineEdit* txtSendTable = nullptr;
    QLineEdit* txtSendRecCnt = nullptr;
    QFrame* shpGo = nullptr;
    QFrame* shpWait = nullptr;
    QFrame* shpError = nullptr;
    platform::ElasticPanel* vsElastic2 = nullptr;
    QLineEdit* txtCheckSec = nullptr;
    QLineEdit* txtDataSource = nullptr;
    QLineEdit* txtStoreNo = nullptr;
    QLineEdit* txtFTPSendDir = nullptr;
    QPushButton* cmdStoreNo = nullptr;
    QPushButton* cmdItemNo = nullptr;
    QLineEdit* txtItemNo = nullptr;
    QLineEdit* txtWorkMode = nullptr;
    QCheckBox* chkNotSendFile = nullptr;
    QCheckBox* chkUseStoreVIP = nullptr;
    QCheckBox* chkAddPOSID_ORVIK = nullptr;
    QPushButton* cmdCashPayType = nullptr;
    QLineEdit* txtCashPayType = nullptr;
    QPushButton* cmdPOSID = nullptr;
    QPushButton* cmdFloorID = nullptr;
    QLineEdit* txtFloorID = nullptr;
    QPushButton* cmdCompNo = nullptr;
    QLineEdit* txtCompNo = nullptr;
    QPushButton* cmdFixOrderI = nullptr;
    QPushButton* cmdLogDate = nullptr;
    QLineEdit* txtLogDate = nullptr;
    QPlainTextEdit* txtLog = nullptr;
    QPushButton* cmdDataSource = nullptr;
    QPushButton* cmdWorkMode = nullptr;
    platform::ElasticPanel* vsElastic3 = nullptr;
    QLineEdit* txtPOSID = nullptr;
    platform::FlexGrid* fgPRT = nullptr;
    platform::ElasticPanel* vsElastic7 = nullptr;
    platform::FlexGrid* fgOrderH = nullptr;
    platform::FlexGrid* fgOrder = nullptr;
    platform::ElasticPanel* vsElastic8 = nullptr;
    platform::FlexGrid* fgItemB = nullptr;
    platform::ElasticPanel* vsElastic9 = nullptr;
    QTimer* TimerRetry = nullptr;  // single shot; the start's back-off

    // Window state.
    QString defaultTable;      // DefTblName
    int checkSeconds = 300;    // MinCheckTime, shown only
    // A start runs (its steps let timers fire): no second start inside it.
    bool starting = false;
    // The wait before the next try of a start that found the store database
    // unreachable: 5 s, then 10 s, back to 5 s after a good start or a stop.
    // A store server that starts after the store's PCs is found within
    // seconds, and the orders that waited reach the kitchen then.
    static constexpr int kFirstRetryMs = 5000;
    static constexpr int kLastRetryMs = 10000;
    int retryDelayMs = kFirstRetryMs;

private:
    void buildControls();
    void connectSettings();
    void askAndStore(QLineEdit* box, const QString& key, const QString& caption, const QString& trapName);
    QWidget* buildServicePage();
    QWidget* buildSettingsPage();
    QWidget* buildFilesPage();
    QWidget* buildOrderPage();
    QWidget* buildBeveragePage();
    QWidget* buildLogViewPage();
    void connectService();
    void setUpGrids();
    void sizeLogColumns();
    void showOrder(const import_service::PrintFile& file);
    void showWorkList(const QList<import_service::PrintFileWork>& work);
    void showBeverageList();
    void serviceLogRow(const QString& type, const QString& text);
    void releaseStartRows(bool failed);
    void startFailed();
    // The header (elaHead) says the text unless it says it already.
    void showStoreState(const QString& text);
    void stopRetrying();
    void beforeIconLeaves() override;

    // The rows a start writes to the log grid are held until its outcome is
    // known: a failed start that writes just what the last failed start wrote
    // adds nothing, so the retries of an unreachable store do not fill the log.
    bool holdingStartRows_ = false;
    QList<QStringList> startRows_;
    QList<QStringList> lastFailedStartRows_;
};
