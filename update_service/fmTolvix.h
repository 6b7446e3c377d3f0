// fmTolvix: the one window of the update service ("系統自動更新服務"). It
// shows the service's log, holds the settings of Tolvix.INI and the transfer
// rules, starts the service by itself 30 seconds after it opens, and from
// then on counts one tick a second and runs a transfer cycle every
// MinCheckTime seconds until the service is stopped or the program ends. It
// may live as an icon in the notification area (the design it shares with
// ZAN_PF's window is ServiceForm).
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

#include <ServiceForm.h>


class QCheckBox;
class QLineEdit;
class QPushButton;

namespace platform {
class FlexGrid;
}  // namespace platform

class fmTolvix : public ServiceForm {
    Q_OBJECT
public:
    fmTolvix();
    ~fmTolvix() override;

    void InitForm() override;
    void InitParam();
    void SetInitMode();
    void SetOffLineMode();
    void WriteFGLog(const QString& logType, const QString& logText, bool red = false);
    void TimerStart_Timer() override;
    void Timer1_Timer() override;
    void ServiceWorking();
    void cmdStart_Click() override;
    void cmdStop_Click() override;
    void cmdExit_Click() override;
    void cmdSeconds_Click();
    void chkHideInTray_Click();
    void chkPassiveMode_Click();
    void chkExecDaily_Click();
    void cmdFTPSetting_Click();
    void cmdBackupDir_Click();
    void cmdFileSetting_Click();
    void cmdDelSetting_Click();

    // The rules in the rule grid, in grid order.
    QList<update_service::TransferRule> rules() const;

    update_service::TransferCycle cycle;

    // Controls.
    QLineEdit* txtCheckMinutes = nullptr;
    QCheckBox* chkExecDaily = nullptr;
    platform::FlexGrid* fgFileSetting = nullptr;
    QPushButton* cmdFileSetting = nullptr;
    QPushButton* cmdDelSetting = nullptr;
    QPushButton* cmdBackupDir = nullptr;
    QLineEdit* txtBackupDir = nullptr;
    platform::FlexGrid* fgFileList = nullptr;

    // Window state.
    bool running = false;       // the service is started (Timer1 belongs to it)
    qint64 tickCount = 0;       // seconds towards the next cycle; kept over stop and start
    update_service::UpdateKey updateKey;  // head office's key (UpdatePublicKey), read at start
    qint64 receiveLimitBytes = 0;  // ReceiveLimitMB, read at start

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
};
