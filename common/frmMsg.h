// frmMsg: the library's timed message box: a dark blue window with the
// installation's name, the program's description, a logo and the message,
// which closes by itself after a number of seconds (3 unless given); a key
// press or a touch closes it earlier. ShowMsg waits until it has closed;
// ShowGo puts it on top of every window and returns at once, and the box
// takes no keys or touches until its first second has passed.
//
// Every way of closing unloads the box, so each call loads it afresh.
#pragma once

#include <Form.h>

#include <QVariant>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTimer;
namespace platform {
class ElasticPanel;
}

class frmMsg : public platform::Form {
    Q_OBJECT

public:
    frmMsg();
    static frmMsg& instance() { return defaultInstance<frmMsg>(); }

    void ShowMsg(const QVariant& pvMsg, const QVariant& pvSeconds = QVariant());
    void ShowGo(const QVariant& pvMsg, const QVariant& pvSeconds = QVariant());

    platform::ElasticPanel* Frame1 = nullptr;
    QLabel* lblCustName = nullptr;
    QLabel* lblMsg = nullptr;
    QLabel* imgLogo = nullptr;
    QPlainTextEdit* txtMsg = nullptr;
    QPushButton* cmdExit = nullptr;
    QTimer* Timer1 = nullptr;  // one tick a second while the box is up

    void Timer1_Timer();
    void Frame1_Click();
    void txtMsg_Click();
    void cmdExit_Click();

protected:
    void Form_KeyPress(int& keyAscii) override;
    void Form_QueryUnload() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Form_Load();
    void startCount(const QVariant& pvMsg, const QVariant& pvSeconds);
    void closeBox();

    int seconds_ = 3;
    int ticks_ = 0;
};
