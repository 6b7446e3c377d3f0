// The kitchen control screen's connection and refresh: the automatic
// connect, the refresh ticks, a lost store and how faults are shown. It
// fills the screen through the lists (fmKC01_lists.cpp) and the KDS pass
// (fmKC01_kds.cpp); the touches (fmKC01_actions.cpp) call it, never the
// other way round.
#include "fmKC01.h"

#include "bmMain.h"

#include <AppError.h>
#include <Clock.h>
#include <ConnectionText.h>
#include <ElasticPanel.h>
#include <InputBlock.h>
#include <PosLinkStatus.h>
#include <SqliteFileWatch.h>
#include <Prompts.h>
#include <StationClaims.h>
#include <VbColor.h>
#include <VbRuntime.h>
#include <basADODB.h>
#include <basBase.h>
#include <basVS.h>
#include <fdQM3.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QPushButton>
#include <QTimer>

namespace {
constexpr qint64 kLightYellow = 0x00C0FFFF;
constexpr qint64 kRed = 0x000000FF;
}  // namespace

QString fmKC01::tagOf(const QWidget* control)
{
    return control->property("tag").toString();
}

// Counts to the automatic connect; after a connect that found no store,
// tries again whenever the pause has passed.
void fmKC01::Timer1_Timer()
{
    // A connect that meets another program's lock on the store tries again
    // at the next tick: the window never waits for it.
    const platform::SqliteFileWatch::NoWaiting noWaiting;
    if (store_.lost()) {
        if (store_.tryDue())
            StartForm();
        return;
    }
    if (++ConnectTick < 2)
        return;
    Timer1->stop();
    cmdStart_Click();
    cmdSetting->show();
}

void fmKC01::cmdStart_Click()
{
    try {
        StartForm();
    } catch (...) {
        basBase::ShowError(QStringLiteral("fmKC02_cmdStart_Click"));
    }
}

// The connect, by Timer1, by "重新連線", and again by Timer1 while the store
// does not answer. No box on this path: the status says why, in red, and
// the tries go on by themselves.
void fmKC01::StartForm()
{
    Timer1->stop();
    Timer2->stop();
    bool opened = false;
    const QString text = setting(QStringLiteral("GCNT"));
    try {
        if (basADODB::gCnn.isOpen())
            basADODB::gCnn.close();
        elaMsg->setBackColor(platform::VbColor::toColor(kLightYellow));
        QString reason;
        if (!store_.open(text, reason)) {
            connectFailed(text, reason);
            return;
        }
        opened = true;
        store_.connected();
        basVS::DispElaMsg(elaMsg, QStringLiteral("連線成功"));
        fdQM3::InitQM3();
        QCoreApplication::processEvents();
        loadMenuTree();
        activateWindow();
    } catch (...) {
        if (!opened) {
            connectFailed(text, platform::currentError().description);
            return;
        }
        refreshFailed(QStringLiteral("fmKC02_StartForm"));
    }
    Timer2->start();
}

void fmKC01::connectFailed(const QString& text, const QString& reason)
{
    const QString crLf = QStringLiteral("\r\n");
    const QString logLine = QStringLiteral("連線失敗!") + crLf + platform::ConnectionText::masked(text) + crLf +
                            QStringLiteral("請檢查GCNT設定:") + QFileInfo(basBase::gIniFile).absoluteFilePath() +
                            crLf + reason;
    if (store_.connectFailed(reason, logLine))
        ZAN::bmMain::EchoWithoutDisplay(logLine);
    elaMsg->setBackColor(platform::VbColor::toColor(kRed));
    // A store file that is not there is named as missing, with the store
    // the install used last: no connection was lost.
    const bool missing = !StoreHealth::missingStoreFile(text).isEmpty();
    basVS::DispElaMsg(elaMsg, missing ? reason : QStringLiteral("與主機的連線中斷:") + reason);
    Timer1->start();
}

// The clock and the refresh's states are only shown: a status message
// (with its beeps and its fifth of a second) is for a connect that failed
// and a store that was lost.
void fmKC01::showStatus(const QString& text)
{
    statusMessage_->setCaption(text);
}

void fmKC01::Timer2_Timer()
{
    // A tick that comes while a refresh runs (its event pump) is skipped.
    if (refreshing_)
        return;
    refreshCycle();
}

// A store that stops answering, or an SQLite store whose file was replaced,
// turns the status red with the reason; no box on any tick and no KDS slip
// while it is away. The ticks go on, try the store again with a growing
// pause and refresh at once when it answers. Any other fault (a row that
// cannot be read, a failed slip) is shown in the status and logged once;
// the refreshes go on.
void fmKC01::refreshCycle()
{
    // A refresh that meets another program's lock on the store tries again
    // at the next tick: the clock goes on.
    const platform::SqliteFileWatch::NoWaiting noWaiting;
    refreshing_ = true;
    Timer2->stop();
    try {
        ++TickCount;
        if (store_.fileReplaced())
            showStoreLost();
        if (store_.lost() && store_.reconnectIfDue())
            storeBack();
        else if (store_.lost() && elaMsg->Caption() != store_.lostText())
            showStoreLost();  // what keeps it away changed
        // A record the store does not take finds it lost as a refresh would,
        // also while the refresh holds.
        if (!store_.lost() && !writeKeptSlipRecords() && store_.goneAfterFailure())
            showStoreLost();
        if (!store_.lost() && refreshSteps())
            faults_.clear();
    } catch (...) {
        refreshFailed(QStringLiteral("fmKC02_Timer2_Timer"));
    }
    Timer2->start();
    setEnabled(true);
    refreshing_ = false;
}

bool fmKC01::refreshSteps()
{
    showStatus(clockLine());
    if (tagOf(cmdQMPOS01) != u"GotFocus" || TickCount < ZAN::bmMain::RefershTime)
        return false;
    showStatus(QStringLiteral("查詢點單資料..."));
    // No touch is taken while the lists are read again; the window is not
    // disabled for it, which would draw every control twice.
    platform::InputBlock noTouch(this);
    TickCount = 0;
    basBase::FlashCtrl(elaMsg);
    readKdsPorts();
    fillOrderLists();
    printKdsSlips();
    importNotice_ = PosLinkStatus::readFullDisk();
    showStatus(clockLine());
    return true;
}

// The clock, and behind it what the import service says of a full disk
// while it keeps new orders waiting: the counter learns why none come.
QString fmKC01::clockLine() const
{
    const QString clock = vb::Format(platform::Clock::now(), QStringLiteral("hh:mm:ss"));
    return importNotice_.isEmpty() ? clock : clock + u' ' + importNotice_;
}

// The store answers again (it may be another file now): what a connect
// loads is loaded again, and the lists are refreshed at once.
void fmKC01::storeBack()
{
    elaMsg->setBackColor(platform::VbColor::toColor(kLightYellow));
    TickCount = int(ZAN::bmMain::RefershTime);
    loadMenuTree();
    if (!elaItemName->Caption().isEmpty())
        listDishLines(elaItemName->Caption());
}

// Inside the catch of a step on the timer's path: a store gone is a lost
// store; a lock another program holds is met again at the next tick;
// anything else is shown in the status and logged once.
void fmKC01::refreshFailed(const QString& procName)
{
    switch (store_.faultAfterFailure()) {
    case StoreHealth::Fault::Gone:
        showStoreLost();
        break;
    case StoreHealth::Fault::Busy:
        break;
    case StoreHealth::Fault::Full:
    case StoreHealth::Fault::None:
        showStatus(faults_.report(procName));
        break;
    }
}

// A store file the guard no longer trusts leaves none of its lines on the
// screen: they may be gone from the file the screen gets back.
void fmKC01::showStoreLost()
{
    if (store_.fileRefused())
        clearLines();
    // However short the outage, a claim another screen left is taken over
    // only after two more minutes of refreshes that reached the store.
    stationClaims::storeFailed();
    elaMsg->setBackColor(platform::VbColor::toColor(kRed));
    basVS::DispElaMsg(elaMsg, store_.lostText());
}

bool fmKC01::toldStoreLost()
{
    if (store_.fileReplaced())
        showStoreLost();
    if (!store_.lost())
        return false;
    platform::MsgBox(store_.lostText(), platform::vbExclamation);
    return true;
}

// A touch's failure: a store gone is told once (and the ticks reconnect);
// a write its full disk refused is said as such in the status (the store
// still answers); any other keeps its own error box.
void fmKC01::touchFailed(const QString& procName)
{
    switch (store_.faultAfterFailure()) {
    case StoreHealth::Fault::Gone:
        showStoreLost();
        toldStoreLost();
        break;
    case StoreHealth::Fault::Full:
        statusMessage_->show(StoreHealth::fullDiskText(store_.failure()), true);
        break;
    case StoreHealth::Fault::Busy:
    case StoreHealth::Fault::None:
        basBase::ShowError(procName);
        break;
    }
}

void fmKC01::refreshNow()
{
    TickCount = int(ZAN::bmMain::RefershTime);
    refreshCycle();
}

void fmKC01::pauseRefresh()
{
    Timer2->stop();
    showStatus(QStringLiteral("畫面自動更新暫停..."));
    QCoreApplication::processEvents();
}
