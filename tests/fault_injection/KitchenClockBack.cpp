// The kitchen run's clock set back during a lost store: the store goes away,
// the PC's clock (every program's, through ZAN_CLOCK_OFFSET_FILE) is set back
// an hour while the programs wait to try it again, and the store comes back.
// A pause timed on the wall clock would hold the screens off the store for
// that hour; they must be back within their longest pause. The import is
// held meanwhile (its stamps would be an hour off), and the clock is put
// right once the screens are back.
#include "KitchenRun.h"

#include <TcpRelay.h>

#include <QDir>
#include <QFile>

namespace fault_injection {
namespace {

constexpr qint64 kSetBackSeconds = 3600;

}  // namespace

QString KitchenRun::clockOffsetFile(const KitchenFolders& folders)
{
    return QDir(folders.watch).filePath(QStringLiteral("clock-offset.txt"));
}

bool KitchenRun::setProgramClocksOff(qint64 seconds)
{
    QFile file(clockOffsetFile(folders_));
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(QByteArray::number(seconds)) > 0;
}

bool KitchenRun::screensShowStoreLost() const
{
    return orderWatch_.shows(QStringLiteral("elaHead\t") + kStoreLostText) && controlWatch_.shows(kStoreLostText);
}

void KitchenRun::clockSetBackDuringLostStore()
{
    ClockBackFigures& clock = figures_.clockBack;
    holdStore();
    const bool away = relay_ ? (relay_->setMode(testsupport::TcpRelay::Mode::Closed), true) : store_.beginOutage(1);
    if (!away) {
        note(QStringLiteral("clock set back: the store could not be taken away"));
        releaseStore();
        return;
    }
    clock.awayFromMs = now();
    const bool lost = pumpUntil([&] { return screensShowStoreLost(); }, 20000);
    clock.setBack = setProgramClocksOff(-kSetBackSeconds);
    // The screens' next tries fall due while the clock stands an hour back.
    pumpUntil(now() + 5000);
    if (relay_)
        relay_->setMode(testsupport::TcpRelay::Mode::Forward);
    else
        store_.endOutage();
    const qint64 backAt = now();
    if (pumpUntil([&] { return !orderWatch_.shows(kStoreLostText) && !controlWatch_.shows(kStoreLostText); },
                  kLongestReconnectPauseMs + 15000))
        clock.reconnectedAfterMs = now() - backAt;
    clock.awayToMs = now();
    note(QStringLiteral("the store away (the screens said so: %1), every program's clock set back an hour (%2); the "
                        "store back, the screens connected again after %3 ms")
             .arg(lost ? "yes" : "no")
             .arg(clock.setBack ? "done" : "failed")
             .arg(clock.reconnectedAfterMs));
    clock.putRight = setProgramClocksOff(0);
    // The programs read the clock again within a quarter second.
    pumpUntil(now() + 1000);
    releaseStore();
}

}  // namespace fault_injection
