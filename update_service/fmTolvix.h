// fmTolvix: the one window of the update service ("系統自動更新服務"). It
// shows the service's log, holds the settings of Tolvix.INI and the transfer
// rules, starts the service by itself 30 seconds after it opens, and from
// then on counts one tick a second and runs a transfer cycle every
// MinCheckTime seconds until the service is stopped or the program ends. It
// may live as an icon in the notification area.
//
// The cycle's work is the plain class update_service::TransferCycle; the
// window hands it the values of its controls and shows its reports.
//
// Definitions: fmTolvix_controls.cpp (controls and layout), fmTolvix.cpp
// (set-up, the service's start, tick, stop and exit, the settings handlers),
// fmTolvix_cycle.cpp (the cycle's wiring and the rule buttons).
#pragma once

#include "ServiceSettings.h"
#include "TransferCycle.h"

#include <QSystemTrayIcon>
#include <QVector>
#include <QWidget>

class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

namespace platform {
class ElasticPanel;
class FlexGrid;
class IndexTab;
}  // namespace platform

class fmTolvix : public QWidget {
    Q_OBJECT
public:
    fmTolvix();
    ~fmTolvix() override;

    void Form_Load();
    void InitForm();
    void InitParam();
    void SetInitMode();
    void SetOffLineMode();
    void WriteFGLog(const QString& logType, const QString& logText, bool red = false);
    void TimerStart_Timer();
    void Timer1_Timer();
    void ServiceWorking();
    void cmdStart_Click();
    void cmdStop_Click();
    void cmdClear_Click();
    void cmdExit_Click();
    void elaMsg_Click();
    void Form_Resize();
    void Frame1_MouseDown();
    void cmdSeconds_Click();
    void chkHideInTray_Click();
    void chkPassiveMode_Click();
    void chkExecDaily_Click();
    void cmdFTPSetting_Click();
    void cmdBackupDir_Click();
    void cmdFileSetting_Click();
    void cmdDelSetting_Click();
    // The system asks the program to end (SIGTERM, SIGINT): it ends as the
    // exit button does.
    void EndOnSignal(int signal);

    // The rules in the rule grid, in grid order.
    QList<update_service::TransferRule> rules() const;

    update_service::TransferCycle cycle;

    // Controls.
    QVector<QLabel*> lblHead;
    platform::IndexTab* tabPage = nullptr;
    QLineEdit* txtCheckTime = nullptr;
    QLineEdit* txtLastCheckTime = nullptr;
    QPushButton* cmdStart = nullptr;
    QPushButton* cmdStop = nullptr;
    QPushButton* cmdClear = nullptr;
    platform::FlexGrid* fgSysLog = nullptr;
    QFrame* Frame1 = nullptr;
    QPushButton* cmdSeconds = nullptr;
    QLineEdit* txtCheckMinutes = nullptr;
    QCheckBox* chkHideInTray = nullptr;
    QCheckBox* chkExecDaily = nullptr;
    QLineEdit* txtFTPHost = nullptr;
    QLineEdit* txtFTPUser = nullptr;
    QLineEdit* txtFTPPwd = nullptr;
    QCheckBox* chkPassiveMode = nullptr;
    QPushButton* cmdFTPSetting = nullptr;
    platform::FlexGrid* fgFileSetting = nullptr;
    QPushButton* cmdFileSetting = nullptr;
    QPushButton* cmdDelSetting = nullptr;
    QPushButton* cmdBackupDir = nullptr;
    QLineEdit* txtBackupDir = nullptr;
    platform::FlexGrid* fgFileList = nullptr;
    platform::ElasticPanel* elaMsg = nullptr;
    QLabel* lblMode = nullptr;
    QLabel* lblStatus = nullptr;
    QPushButton* cmdExit = nullptr;
    QTimer* TimerStart = nullptr;
    QTimer* Timer1 = nullptr;
    QSystemTrayIcon* trayIcon = nullptr;

    // Window state.
    bool busy = false;          // a transfer cycle runs
    bool running = false;       // the service is started (Timer1 belongs to it)
    bool hideInTray = false;    // HideForm was "Y" at start
    int logRowLimit = 1000;
    qint64 tickCount = 0;       // seconds towards the next cycle; kept over stop and start
    QString updatePublicKey;    // UpdatePublicKey, read at start

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void buildControls();
    QWidget* buildStatusPage();
    QWidget* buildSettingsPage();
    QWidget* buildFilesPage();
    void setUpGrids();
    void wireCycle();
    void showFileList(const QList<update_service::FileListRow>& rows);
    void saveRules();
    bool missingServer(bool onlyFirst);
    QString iniFile() const;
    void addTrayIcon();
    void removeTrayIcon();
    void endProgram();

    bool ending_ = false;
};
