// ServiceForm: what the service windows of ZAN_PF and Tolvix share. Each
// is the program's only window: a header of three labels (name, title,
// today), a log grid, start and stop buttons, a message panel, a start that
// comes by itself some seconds after the window opens, an optional icon in
// the notification area, and a stop that asks while a transfer runs. Each
// program's window adds its own pages, its service and its log rows.
#pragma once

#include <QString>
#include <QStringList>
#include <QSystemTrayIcon>
#include <QVector>
#include <QWidget>

class QBoxLayout;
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

class ServiceForm : public QWidget {
    Q_OBJECT
public:
    // errorPrefix names the window in the error log ("fmMain_" gives
    // "fmMain_Form_Load"; Tolvix's window logs the bare routine names);
    // endLine is the activity log's last line of the program.
    ServiceForm(const QString& errorPrefix, const QString& endLine);
    ~ServiceForm() override;

    // The header and status bar from the program file, then the window's own
    // set-up (InitForm); the window ends minimised.
    void Form_Load();
    virtual void InitForm() = 0;
    virtual void TimerStart_Timer() = 0;
    virtual void Timer1_Timer() = 0;
    virtual void cmdStart_Click() = 0;
    virtual void cmdStop_Click() = 0;
    virtual void cmdExit_Click() = 0;
    void cmdClear_Click();
    void elaMsg_Click();
    // With the window in the notification area, a minimised window hides.
    void Form_Resize();
    // The notification-area icon was clicked (the left button released).
    void Frame1_MouseDown();
    // The system asks the program to end (SIGTERM, SIGINT): it ends as the
    // window's exit does, without asking.
    void EndOnSignal(int signal);

    // "V." and the program's version.
    static QString versionText();

    // Controls both windows have, named as their code names them.
    QVector<QLabel*> lblHead;
    platform::IndexTab* tabPage = nullptr;
    platform::ElasticPanel* elaMsg = nullptr;
    QLabel* lblStatus = nullptr;
    QLabel* lblMode = nullptr;
    QPushButton* cmdExit = nullptr;
    QPushButton* cmdStart = nullptr;
    QPushButton* cmdStop = nullptr;
    QPushButton* cmdClear = nullptr;
    platform::FlexGrid* fgSysLog = nullptr;
    QFrame* Frame1 = nullptr;
    // The last transfer's times, the check interval's button, the tray and
    // FTP settings: each window stores them in its own way.
    QLineEdit* txtCheckTime = nullptr;
    QLineEdit* txtLastCheckTime = nullptr;
    QPushButton* cmdSeconds = nullptr;
    QCheckBox* chkHideInTray = nullptr;
    QLineEdit* txtFTPHost = nullptr;
    QLineEdit* txtFTPUser = nullptr;
    QLineEdit* txtFTPPwd = nullptr;
    QCheckBox* chkPassiveMode = nullptr;
    QPushButton* cmdFTPSetting = nullptr;
    QTimer* TimerStart = nullptr;
    QTimer* Timer1 = nullptr;
    QSystemTrayIcon* trayIcon = nullptr;

    // Window state.
    bool hideInTray = false;  // HideForm was "Y" at set-up
    // A transfer runs: the stop asks before it stops. Tolvix's cycle sets
    // it; ZAN_PF's only setter is its spare transfer cycle, which the
    // running service never calls, so ZAN_PF's stop acts at once.
    bool busy = false;
    int logRowLimit = 1000;

protected:
    // The three header labels (program name, title, today's date) into head,
    // with `between` (a state that takes the room left) or else an empty
    // stretch between the title and the date.
    void addHeadLabels(QWidget* parent, QBoxLayout* head, const QString& name, const QString& title,
                       QWidget* between = nullptr);
    // The start, stop and clear buttons (buttonHeight high) into row; the
    // stop button shows once the service runs.
    void addServiceButtons(QWidget* parent, QBoxLayout* row, int buttonHeight);
    // The message panel of the status bar.
    platform::ElasticPanel* addMessagePanel(QWidget* parent);
    // The buttons, panel and timers the window has in common wired to
    // their handlers; called once the controls exist.
    void connectCommonControls();
    // A grid with one fixed row of headings and fixedCols fixed columns.
    static void setHeadings(platform::FlexGrid* grid, const QString& heads, int fixedCols);
    // The automatic start in defaultMs, or in the seconds of the environment
    // variable delayVariable where it is set (tests and installers start
    // sooner), said on the message panel as it will come ("本作業50秒後自動啟動").
    void armStartTimer(const char* delayVariable, int defaultMs);
    // While a transfer runs, asks whether to wait for it; "取消" gives up
    // the wait, and the stop goes on.
    void askWhileBusy();
    void addTrayIcon();
    void removeTrayIcon();
    // The program's end, once: no timer starts another step, the window
    // stops its own (beforeIconLeaves), the icon leaves the notification
    // area, the log's last line, and every event loop ends.
    void endProgram();
    virtual void beforeIconLeaves() {}
    // Closing the window asks as the exit button does; only the exit ends
    // the program.
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    QString errorName(const char* routine) const;

    bool ending_ = false;

private:
    QString errorPrefix_;
    QString endLine_;
};
