// frmTopMsg: a small message window above all others that shows a message
// for a few seconds, beeping once a second, and closes by itself or at a
// click or key press. A ready part of the service's window set; nothing of
// the service calls it yet.
#pragma once

#include <QDialog>
#include <memory>

class QFrame;
class QLabel;
class QPlainTextEdit;
class QTimer;
class clsFormSet;

class frmTopMsg : public QDialog {
    Q_OBJECT
public:
    frmTopMsg();
    ~frmTopMsg() override;

    // Shows the message for pvSeconds seconds (3 when not given), modally;
    // returns when the window has closed.
    void ShowMsg(const QString& pvMsg, int pvSeconds = 3);
    void Timer1_Timer();

    QLabel* lblCustName = nullptr;
    QLabel* lblMsg = nullptr;
    QLabel* imgLogo = nullptr;
    QPlainTextEdit* txtMsg = nullptr;
    QFrame* Frame1 = nullptr;
    QTimer* Timer1 = nullptr;
    int seconds = 3;
    int ticks = 0;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Form_Load();
    std::unique_ptr<clsFormSet> formSet_;
};
