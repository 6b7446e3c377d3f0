// The order screen's connection and poll: the automatic connect and "連線",
// the one-second poll with its refresh, the pause after a touch, a lost
// store and how faults are shown, and the alert of new orders. It fills the
// panels through fmKC03_panels.cpp; the touches (fmKC03_touch.cpp) and the
// actions' host (fmKC03_host.cpp) call it, never the other way round.
#include "fmKC03.h"

#include "DayEndFile.h"
#include "OrderAlert.h"
#include "basMMC.h"
#include "bmMain.h"

#include <AppError.h>
#include <Clock.h>
#include <SqliteFileWatch.h>
#include <ElasticPanel.h>
#include <VbColor.h>
#include <VbRuntime.h>
#include <basADODB.h>
#include <basBase.h>
#include <basVS.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTimer>

#include <algorithm>

using namespace kitchen_display;

QString fmKC03::storeConnectionText() const
{
    return basADODB::StoreConnectionTextOfIni();
}

// The connect, by Timer1 30 s after loading, by "連線", and again by Timer1
// while the store does not answer. It never shows a box: it runs on a
// timer's path, and a person who pressed "連線" reads the red header while
// the tries go on.
void fmKC03::cmdStart_Click()
{
    Step step(*this);
    Timer1->stop();
    const QString text = storeConnectionText();
    try {
        if (basADODB::gCnn.isOpen())
            basADODB::gCnn.close();
        elaHead->setBackColor(elaMode->BackColor());
        QString reason;
        if (!store_.open(text, reason)) {
            connectFailed(text, reason);
            return;
        }
        store_.connected();
        connected_ = true;
        basVS::DispElaMsg(elaHead, QStringLiteral("連線成功"));
        readConnectionDefaults();
        placeLeftoverExports();
    } catch (...) {
        if (!connected_) {
            connectFailed(text, platform::currentError().description);
            return;
        }
        elaHead->setCaption(faults_.report(QStringLiteral("fmKC03_cmdStart_Click")));
    }
    shownPanels_.clear();  // the store's colours may differ: every panel is drawn again
    fillOnTimerPath();
    for (QPushButton* shown : {cmdDayEnd, cmdTblID, cmdQryItemDel, cmdQryPreOrder})
        shown->show();
    cmdStart->hide();
    Timer2->start(kPollMs);
}

// The header says why, in red; the activity log once per outage; Timer1
// tries again after the growing pause.
void fmKC03::connectFailed(const QString& text, const QString& reason)
{
    Timer2->stop();
    const QString message = StoreHealth::connectErrorText(text, reason);
    if (store_.connectFailed(reason, message))
        ZAN::bmMain::EchoWithoutDisplay(message);
    elaHead->setBackColor(platform::VbColor::toColor(0x000000FF));
    elaHead->setCaption(message);
    Timer1->start();
}

bool fmKC03::storeConnected()
{
    if (connected_ && !store_.lost())
        return true;
    // A store lost after the connect: the red header says why and the poll
    // connects again by itself. After a failed connect the red header
    // already says why.
    if (connected_)
        showStoreLost();
    else if (!store_.lost())
        elaHead->setCaption(QStringLiteral("資料庫尚未連線"));
    return false;
}

// The business date and the colours the store sets.
void fmKC03::readConnectionDefaults()
{
    QString businessDate;
    basADODB::getParamValue(QStringLiteral("OPDATE"), businessDate);
    QDate day = vb::IsDate(businessDate) ? vb::CDate(businessDate).date() : platform::Clock::today();
    ZAN::gOPDate = vb::Format(day, QStringLiteral("YYYY/MM/DD"));

    const struct {
        const char* code;
        QColor* target;
    } codes[] = {{"ColorMark", &ColorMark}, {"ColorBack", &ColorBack}};
    for (const auto& code : codes) {
        QString description;
        if (!basADODB::getCodeDscp(QStringLiteral("KDSCOLOR"), QString::fromLatin1(code.code), description) ||
            !description.startsWith(QStringLiteral("&H"), Qt::CaseInsensitive))
            continue;
        bool ok = false;
        qint64 value = description.mid(2).trimmed().toLongLong(&ok, 16);
        if (ok)
            *code.target = platform::VbColor::toColor(value);
    }
}

// ---------------------------------------------------------------------------
// Timers
// ---------------------------------------------------------------------------

// Counts to the automatic connect; after a connect that found no store,
// tries again whenever the pause has passed.
void fmKC03::Timer1_Timer()
{
    // A connect that meets another program's lock on the store tries again
    // at the next tick: the window never waits for it.
    const platform::SqliteFileWatch::NoWaiting noWaiting;
    try {
        if (stepRunning())
            return;
        if (!connected_ && store_.lost()) {
            if (store_.tryDue())
                cmdStart_Click();
            return;
        }
        if (++ConnectTick >= 30) {
            Timer1->stop();
            cmdStart_Click();
        }
    } catch (...) {
        elaHead->setCaption(faults_.report(QStringLiteral("fmKC03_Timer1_Timer")));
    }
}

// The poll. A tick that comes while another step of the screen runs (a box
// of its own, or the event pump of a fill) is skipped. A store that stops
// answering, or an SQLite store whose file was replaced, turns the header red
// with the reason and is tried again with a growing pause; polling goes on by
// itself once it answers. Any other fault is shown in the header and logged
// once; the poll goes on.
void fmKC03::Timer2_Timer()
{
    if (stepRunning())
        return;
    Step step(*this);
    // A poll that meets another program's lock on the store (its
    // checkpoint, a restore under way) tries again at the next tick: the
    // clock goes on.
    const platform::SqliteFileWatch::NoWaiting noWaiting;
    QElapsedTimer sinceTick;
    sinceTick.start();
    Timer2->stop();
    try {
        elaMode->setCaption(vb::Format(platform::Clock::now(), QStringLiteral("hh:mm:ss")));
        RefreshTick += 1;
        if (store_.fileReplaced())
            showStoreLost();
        if (!store_.lost() || reconnectIfDue()) {
            headerMessage_->setCaption(importNotice_);
            poll();
            faults_.clear();
        } else if (elaHead->Caption() != store_.lostText()) {
            showStoreLost();  // what keeps it away changed
        }
    } catch (...) {
        timerStepFailed(QStringLiteral("fmKC03_Timer2_Timer"));
    }
    if (!pollHeld_)
        restartPoll(sinceTick);
}

void fmKC03::restartPoll(const QElapsedTimer& sinceTick)
{
    Timer2->start(int(std::max<qint64>(0, kPollMs - sinceTick.elapsed())));
}

void fmKC03::poll()
{
    if (RefreshTick >= ZAN::bmMain::RefershTime) {
        RefreshTick = 0;
        fillPanels(false, true);
        if (MarkOnly == u"Y" && newRowsArrived())
            raiseAlert();
    } else if (newRowsArrived()) {
        fillPanels(false);
        if (MarkOnly == u"Y")
            raiseAlert();
    }
}

// The fill that a timer's step asks for (the connect's): its faults go to
// the header, never into a box.
void fmKC03::fillOnTimerPath()
{
    try {
        fillPanels(false);
        faults_.clear();
    } catch (...) {
        timerStepFailed(QStringLiteral("fmKC03_ScanOrderI"));
    }
}

// Inside the catch of a timer's step: a store gone is a lost store; a lock
// another program holds is met again at the next tick; anything else is
// this step's fault, logged once and shown in the header.
void fmKC03::timerStepFailed(const QString& procName)
{
    switch (store_.faultAfterFailure()) {
    case StoreHealth::Fault::Gone:
        showStoreLost();
        break;
    case StoreHealth::Fault::Busy:
        break;
    case StoreHealth::Fault::Full:
    case StoreHealth::Fault::None:
        elaHead->setCaption(faults_.report(procName));
        break;
    }
}

// A touch's failure: a store gone turns the header red; a write its full
// disk refused is said as such (the store still answers); any other keeps
// its own error box.
void fmKC03::touchFailed(const QString& procName)
{
    if (store_.lost()) {
        showStoreLost();
        return;
    }
    switch (store_.faultAfterFailure()) {
    case StoreHealth::Fault::Gone:
        showStoreLost();
        break;
    case StoreHealth::Fault::Full:
        showHeaderMessage(StoreHealth::fullDiskText(store_.failure()));
        break;
    case StoreHealth::Fault::Busy:
    case StoreHealth::Fault::None:
        basBase::ShowError(procName);
        break;
    }
}

// A store file the guard no longer trusts leaves nothing of it on the
// screen: its orders may be gone from the file the screen gets back.
void fmKC03::showStoreLost()
{
    if (store_.fileRefused())
        clearPanels();
    setEnabled(true);
    elaHead->setBackColor(platform::VbColor::toColor(0x000000FF));
    elaHead->setCaption(store_.lostText());
}

bool fmKC03::reconnectIfDue()
{
    if (!store_.reconnectIfDue())
        return false;
    elaHead->setBackColor(elaMode->BackColor());
    RefreshTick = ZAN::bmMain::RefershTime;  // fill at once
    placeLeftoverExports();
    return true;
}

// A day-end export left under its temporary name by a stop, or by a store
// lost while the closing committed: the store now tells whether its closing
// committed.
void fmKC03::placeLeftoverExports()
{
    ZAN::DayEndFile::PlaceLeftovers(basADODB::gCnn);
}

void fmKC03::Timer3_Timer()
{
    if (!pollHeld_)
        Timer2->start(kPollMs);
    Timer3->stop();
}

void fmKC03::RingBell()
{
    ringBell(QStringLiteral("COM1"), bellRings(BellCount), [] { basBase::Wait(0.1f); });
    QApplication::processEvents();
}

void fmKC03::raiseAlert()
{
    basMMC::PlaySound(QStringLiteral("alert.wav"));
    RingBell();
}
