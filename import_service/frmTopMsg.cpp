// frmTopMsg: the window, its one-second timer and its ways to close.
#include "frmTopMsg.h"

#include <Prompts.h>
#include <basBase.h>
#include <clsFormSet.h>

#include <QApplication>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTimer>
#include <QVBoxLayout>

// Builds a modal message window that closes on a countdown, a click or a key press. The
// constructor creates the widgets and the timer and then has Form_Load fill them. ShowMsg resets
// the shared tick count, starts the timer and blocks until the window closes, while Timer1_Timer
// counts up to the limit. The event filter and keyPressEvent end the wait early, stopping the
// timer before they close.
frmTopMsg::frmTopMsg() : QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("frmTopMsg"));
    setWindowTitle(QString());
    // The selectors go by object name, so the names given to the window and to Frame1 must stay in
    // step with this text.
    setStyleSheet(QStringLiteral("#frmTopMsg, #Frame1 { background-color: #000080; } QLabel { color: white; }"));
    auto* layout = new QVBoxLayout(this);
    Frame1 = new QFrame(this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    auto* inner = new QVBoxLayout(Frame1);
    lblCustName = new QLabel(Frame1);
    lblCustName->setObjectName(QStringLiteral("lblCustName"));
    lblMsg = new QLabel(Frame1);
    lblMsg->setObjectName(QStringLiteral("lblMsg"));
    imgLogo = new QLabel(Frame1);
    imgLogo->setObjectName(QStringLiteral("imgLogo"));
    txtMsg = new QPlainTextEdit(Frame1);
    txtMsg->setObjectName(QStringLiteral("txtMsg"));
    txtMsg->setReadOnly(true);
    QFont font = txtMsg->font();
    font.setPointSizeF(15.75);
    font.setBold(true);
    txtMsg->setFont(font);
    txtMsg->setStyleSheet(QStringLiteral("color: #800000; background-color: #FFFFC0;"));
    for (QWidget* part : {static_cast<QWidget*>(lblCustName), static_cast<QWidget*>(lblMsg),
                          static_cast<QWidget*>(imgLogo), static_cast<QWidget*>(txtMsg)})
        inner->addWidget(part);
    layout->addWidget(Frame1);
    resize(420, 240);
    // A click on the message or its panel closes the window.
    txtMsg->viewport()->installEventFilter(this);
    txtMsg->installEventFilter(this);  // the window sees key presses first
    Frame1->installEventFilter(this);
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    connect(Timer1, &QTimer::timeout, this, &frmTopMsg::Timer1_Timer);
    // Comes last because it writes into labels and a text box that must exist by then.
    Form_Load();
}

frmTopMsg::~frmTopMsg() = default;

void frmTopMsg::Form_Load()
{
    try {
        formSet_ = std::make_unique<clsFormSet>();
        formSet_->setParentForm(this);
        formSet_->setAlwaysOnTop(true);
        lblCustName->setText(basBase::gCustName);
        lblMsg->setText(QApplication::applicationDisplayName());  // the program's description
        txtMsg->clear();
    } catch (...) {
        basBase::ShowError(QStringLiteral("frmTopMsg_Form_Load"));
    }
}

void frmTopMsg::ShowMsg(const QString& pvMsg, int pvSeconds)
{
    try {
        seconds = pvSeconds;
        ticks = 0;
        Timer1->setInterval(1000);
        // Started before the modal call, which returns only once the window has closed; the ticks
        // arrive while it waits.
        Timer1->start();
        txtMsg->setPlainText(pvMsg);
        platform::ShowModal(this);
        // Covers a window that was closed in some way that left the timer running.
        Timer1->stop();
    } catch (...) {
        basBase::ShowError(QStringLiteral("frmTopMsg_ShowMsg"));
    }
}

void frmTopMsg::Timer1_Timer()
{
    try {
        ++ticks;
        // With seconds at 3, ticks 1 and 2 beep and tick 3 closes the window. A limit of 1 or less
        // closes it at the first tick without a beep.
        if (ticks < seconds) {
            platform::Beep();
            return;
        }
        Timer1->stop();
        close();
    } catch (...) {
        basBase::ShowError(QStringLiteral("frmTopMsg_Timer1_Timer"));
    }
}

void frmTopMsg::keyPressEvent(QKeyEvent* event)
{
    // The key is taken here whatever it is and does not go on to QDialog's own handling.
    event->accept();
    Timer1->stop();
    close();
}

bool frmTopMsg::eventFilter(QObject* watched, QEvent* event)
{
    // Returning true consumes the event, so the text box neither moves its cursor nor scrolls, and
    // a key does not go on to keyPressEvent to close the window a second time.
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::KeyPress) {
        Timer1->stop();
        close();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}
