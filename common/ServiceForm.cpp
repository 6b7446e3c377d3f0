// ServiceForm: the header, the log grid's helpers, the automatic start,
// the stop's question, the notification-area icon and the window's events.
#include "ServiceForm.h"
#include "basBase.h"
#include "basVS.h"
#include "frmSure.h"

#include <Clock.h>
#include <ElasticPanel.h>
#include <FlexGrid.h>
#include <ProgramEnd.h>
#include <ServiceTrayIcon.h>
#include <TermSignals.h>

#include <QBoxLayout>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

// The constructor only keeps the two texts. Every control pointer starts null, and the methods
// below use the controls unchecked, so the derived window must create them first.
ServiceForm::ServiceForm(const QString& errorPrefix, const QString& endLine)
    : QWidget(nullptr), errorPrefix_(errorPrefix), endLine_(endLine)
{
}

ServiceForm::~ServiceForm()
{
    // Covers a window destroyed without endProgram having run. The icon's click handler holds this
    // window's pointer, so the icon must not outlive it.
    removeTrayIcon();
}

QString ServiceForm::errorName(const char* routine) const
{
    return errorPrefix_ + QString::fromLatin1(routine);
}

QString ServiceForm::versionText()
{
    const QString version = QCoreApplication::applicationVersion();
    return QStringLiteral("V.") + (version.isEmpty() ? QStringLiteral("1.0.0") : version);
}

// Needs the three header labels, lblStatus, elaMsg and lblMode to exist already; InitForm runs too
// late to create them. An exception in any step is logged and goes no further, but the steps after
// it are skipped, the minimising included.
void ServiceForm::Form_Load()
{
    try {
        if (const QString date = basBase::ProgramFileDate(); !date.isEmpty())
            lblHead[0]->setToolTip(QStringLiteral("檔案日期:") + date);
        lblHead[1]->setToolTip(versionText());
        lblHead[2]->setText(basBase::DBDateDisp(platform::Clock::today()));
        lblStatus->setText(basBase::GetWinUserName().left(20));
        elaMsg->setCaption(versionText());
        lblMode->clear();
        // Pending events run here before InitForm, so a handler can meet a window that is not
        // fully set up.
        QCoreApplication::processEvents();
        InitForm();
        setWindowState(windowState() | Qt::WindowMinimized);
    } catch (...) {
        basBase::LogError(errorName("Form_Load"));
    }
}

// Labels are appended, so Form_Load's indexes 0 to 2 hold only if this runs once per window.
void ServiceForm::addHeadLabels(QWidget* parent, QBoxLayout* head, const QString& name, const QString& title,
                                QWidget* between)
{
    const QStringList headTexts = {name, title, QString()};
    for (int i = 0; i < headTexts.size(); ++i) {
        auto* label = new QLabel(headTexts[i], parent);
        label->setObjectName(QStringLiteral("lblHead%1").arg(i));
        QFont font = label->font();
        font.setPointSize(i == 0 ? 16 : 12);
        font.setBold(i < 2);
        label->setFont(font);
        lblHead.append(label);
        // The filler goes in before the date label and takes the spare width, which pushes the
        // date to the far end.
        if (i == 2 && between)
            head->addWidget(between, 1);
        else if (i == 2)
            head->addStretch(1);
        head->addWidget(label);
    }
}

void ServiceForm::addServiceButtons(QWidget* parent, QBoxLayout* row, int buttonHeight)
{
    auto made = [&](const char* name, const QString& caption) {
        auto* button = new QPushButton(caption, parent);
        button->setObjectName(QString::fromLatin1(name));
        button->setMinimumHeight(buttonHeight);
        row->addWidget(button);
        return button;
    };
    cmdStart = made("cmdStart", QStringLiteral("啟動服務"));
    cmdStop = made("cmdStop", QStringLiteral("暫停服務"));
    // Hidden explicitly, so that showing the parent does not show it too.
    cmdStop->setVisible(false);
    cmdClear = made("cmdClear", QStringLiteral("清除"));
}

platform::ElasticPanel* ServiceForm::addMessagePanel(QWidget* parent)
{
    elaMsg = new platform::ElasticPanel(parent);
    elaMsg->setObjectName(QStringLiteral("elaMsg"));
    elaMsg->setCaptionAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    elaMsg->setFrameShape(QFrame::Panel);
    elaMsg->setFrameShadow(QFrame::Sunken);
    return elaMsg;
}

// cmdExit and both timers are not made by the helpers above and must exist by now, as Qt makes no
// connection from a null sender. A second call would run each handler twice per event. The pure
// virtual handlers reach the derived window's versions.
void ServiceForm::connectCommonControls()
{
    connect(cmdStart, &QPushButton::clicked, this, &ServiceForm::cmdStart_Click);
    connect(cmdStop, &QPushButton::clicked, this, &ServiceForm::cmdStop_Click);
    connect(cmdExit, &QPushButton::clicked, this, &ServiceForm::cmdExit_Click);
    connect(cmdClear, &QPushButton::clicked, this, &ServiceForm::cmdClear_Click);
    connect(elaMsg, &platform::ElasticPanel::Click, this, &ServiceForm::elaMsg_Click);
    connect(TimerStart, &QTimer::timeout, this, &ServiceForm::TimerStart_Timer);
    connect(Timer1, &QTimer::timeout, this, &ServiceForm::Timer1_Timer);
}

void ServiceForm::setHeadings(platform::FlexGrid* grid, const QString& heads, int fixedCols)
{
    grid->setRows(1);
    grid->setFixedRows(1);
    grid->setFormatString(heads);
    grid->setFixedCols(fixedCols);
}

void ServiceForm::armStartTimer(const char* delayVariable, int defaultMs)
{
    bool delayGiven = false;
    const int delaySeconds = qEnvironmentVariableIntValue(delayVariable, &delayGiven);
    // An unset, non-numeric or negative value falls back to defaultMs. A value of 5 gives 5000 ms
    // and the message says 5; 0 fires as soon as the event loop is free. The message drops
    // fractions of a second, so a default of 1500 ms is said as 1.
    TimerStart->setInterval(delayGiven && delaySeconds >= 0 ? delaySeconds * 1000 : defaultMs);
    TimerStart->start();
    basVS::DispElaMsg(elaMsg, QStringLiteral("本作業%1秒後自動啟動").arg(TimerStart->interval() / 1000));
}

void ServiceForm::askWhileBusy()
{
    const QString crLf = QStringLiteral("\r\n");
    // busy is read again after each answer, so "繼續" ends the wait once the transfer has cleared
    // it. "取消" leaves busy as it is, so the caller may go on with it still true.
    while (busy) {
        const bool again = frmSure::instance().ShowMsg(
            QStringLiteral("正在進行資料讀寫中") + crLf + QStringLiteral("請稍候. 按[繼續]再試一次") + crLf +
                QStringLiteral("或按[取消]強制停止服務"),
            QString(), QString(), nullptr, QStringLiteral("繼續"), QStringLiteral("取消"));
        if (!again)
            break;
    }
}

void ServiceForm::cmdClear_Click()
{
    // One row stays because row 0 holds the headings.
    fgSysLog->setRows(1);
}

void ServiceForm::elaMsg_Click()
{
    elaMsg->setCaption(QString());
}

void ServiceForm::EndOnSignal(int signal)
{
    basBase::WriteLog(QStringLiteral("收到系統結束訊號:") + platform::TermSignalWatcher::signalName(signal));
    endProgram();
}

void ServiceForm::closeEvent(QCloseEvent* event)
{
    // An accepted close would hide the window while its timers ran on, so the event is refused and
    // cmdExit_Click decides.
    event->ignore();
    elaMsg->setCaption(QString());
    cmdExit_Click();
}

void ServiceForm::endProgram()
{
    // Set before the other steps, the flag turns away a second signal or a call made from within
    // beforeIconLeaves. The timers stop next, so that no new step starts while the rest is taken
    // down.
    if (ending_)
        return;
    ending_ = true;
    TimerStart->stop();
    Timer1->stop();
    beforeIconLeaves();
    removeTrayIcon();
    basBase::WriteLog(endLine_);
    platform::EndProgram(0);
}

void ServiceForm::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange)
        QTimer::singleShot(0, this, &ServiceForm::Form_Resize);
}

void ServiceForm::Form_Resize()
{
    // Without an icon the window stays merely minimised, since there would be nothing to click to
    // bring it back.
    if (hideInTray && trayIcon && isMinimized())
        hide();
}

void ServiceForm::addTrayIcon()
{
    trayIcon = platform::ServiceTrayIcon::add(this, [this] { Frame1_MouseDown(); });
}

void ServiceForm::removeTrayIcon()
{
    platform::ServiceTrayIcon::remove(trayIcon);
}

void ServiceForm::Frame1_MouseDown()
{
    if (hideInTray)
        platform::ServiceTrayIcon::restore(this);
}
