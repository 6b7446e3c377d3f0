// The one source of "now" for the whole system, so that a test can fix the
// time instead of waiting for it or racing midnight.
#pragma once

#include <QDate>
#include <QDateTime>

#include <chrono>

namespace platform::Clock {

// Local time. A program run with ZAN_CLOCK_OFFSET_FILE set is a PC whose
// clock was set off: the file holds the seconds (negative: set back) added to
// the system's time, read again within a quarter second of a change. The
// fault-injection runs move a running program's clock that way; the steady
// clock below is never moved by it, as a PC's clock set back does not move
// its steady clock.
QDateTime now();
QDate today();
double secondsSinceMidnight();  // the original's Timer
// Now as the file system stamps its times: nanoseconds since the epoch.
qint64 fileTimeNow();

// The time that only runs forward, for pauses and waits ("is it time to try
// again"): the system's steady clock, moved on by advance() so that a test
// can let a pause pass without sleeping through it.
std::chrono::steady_clock::time_point steadyNow();

// At a program's start: the system's time zone is read once for the run.
// Without it every local-time conversion asks the C library to look at
// /etc/localtime again (a file check per date), which a busy import makes
// thousands of times a minute. A TZ already set is kept.
void readLocalZoneOnce();

// Tests: fix the clock at a moment, move it on (the steady time as well, fixed
// or not), or give it back to the system.
void setFixed(const QDateTime& moment);
void advance(qint64 milliseconds);
void useSystemTime();

}  // namespace platform::Clock
