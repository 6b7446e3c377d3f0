/*
 * Plays a timed run of file drops, service kills, store outages and lock holds against a service
 * that imports files from four POS folders, and gathers the figures of the run. run() first puts
 * the planned steps into a map ordered by time, then carries them out one after another, and steps
 * may add later ones such as a restart or the end of an outage. The flags serviceDown and
 * storeAway tie the steps together, so a kill skips a service that is down and a restart waits for
 * the store. After the last step the faults are lifted, and the service must empty the folders
 * before it is told to end.
 */
#include "FaultRun.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <functional>
#include <map>
#include <thread>

namespace fault_injection {

// Both waiting loops of run() look at this flag. run() does not reset it, so once set it also cuts
// short a later run in the same process.
volatile bool FaultRun::stopRequested = false;

namespace {

// Both ends are included. The draws share one generator, so adding or moving a call changes the
// times drawn after it.
qint64 between(std::mt19937& random, qint64 from, qint64 to)
{
    return std::uniform_int_distribution<qint64>(from, to)(random);
}

// A POS terminal writing over a network share: the file appears under its
// final name, half written, and is completed more than a second later.
void writeSlowly(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return;
    // Rounded down, so 5 bytes are written as 2 and then 3.
    qint64 half = bytes.size() / 2;
    file.write(bytes.left(half));
    // Without the flush the first half could sit in QFile's buffer during the pause, and a reader
    // would find an empty file instead of a half-written one.
    file.flush();
    QThread::msleep(1200);
    file.write(bytes.mid(half));
    file.close();
}

void writeAtOnce(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(bytes);
}

}  // namespace

QString FaultRun::posFolder(int pos) const
{
    return QDir(folder_).filePath(QStringLiteral("POS%1").arg(pos));
}

// Empty of the terminals' files: the service's own mark of the store a
// folder serves stays.
bool FaultRun::posFoldersEmpty() const
{
    for (int pos = 1; pos <= 4; ++pos) {
        // Hidden and system entries count as well. QDir lists links whose target is missing only
        // with the System filter, so a dangling link still makes the folder not empty.
        QStringList names = QDir(posFolder(pos)).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        names.removeOne(QStringLiteral("ZAN_PF.STORE"));
        if (!names.isEmpty())
            return false;
    }
    return true;
}

void FaultRun::note(qint64 atMs, const QString& text)
{
    // The time is given in seconds with one decimal, so 2500 ms is noted as "2.5 s".
    figures_.notes.append(QStringLiteral("%1 s: %2").arg(double(atMs) / 1000.0, 0, 'f', 1).arg(text));
}

RunFigures FaultRun::run(const QList<DropFile>& files, const RunPlan& plan)
{
    // Keyed by milliseconds since the clock started. Steps with the same time run in the order
    // they were added.
    std::multimap<qint64, std::function<void()>> events;
    std::vector<std::thread> writers;
    QElapsedTimer clock;
    bool serviceDown = true;  // killed (or not started) and waiting for its restart
    bool storeAway = false;
    std::unique_ptr<LockHolder> lock;

    // Held by name so that it can queue itself again. The queued copies refer to run()'s local
    // variables, which outlive the event loop.
    std::function<void()> restart = [&] {
        if (storeAway) {  // a start needs its store; it comes back soon
            // Tried again after 200 ms and not counted as a failed start, because the service was
            // not started at all.
            events.emplace(clock.elapsed() + 200, restart);
            return;
        }
        if (service_.start()) {
            serviceDown = false;
        } else {
            ++figures_.failedStarts;
            events.emplace(clock.elapsed() + 500, restart);
        }
    };

    for (const DropFile& file : files) {
        events.emplace(file.dropAtMs, [this, &file, &writers] {
            QString path = QDir(posFolder(file.pos)).filePath(file.name);
            if (file.kind == DropFile::Link)
                QFile::link(QDir(folder_).filePath(QStringLiteral("elsewhere/") + file.name), path);
            else if (file.slow)
                writers.emplace_back(writeSlowly, path, file.bytes);
            else
                writeAtOnce(path, file.bytes);
        });
    }

    // Kills at random moments; the restart follows after a short pause.
    for (qint64 at = between(random_, 2000, 4000); at < plan.dropMs; at += between(random_, 4000, 8000)) {
        events.emplace(at, [&, at] {
            // A service that is already down has its restart queued; a second kill would add
            // another restart and a false count.
            if (serviceDown)
                return;
            service_.killHard();
            serviceDown = true;
            ++figures_.kills;
            note(at, QStringLiteral("SIGKILL pid %1").arg(service_.pid()));
            events.emplace(clock.elapsed() + between(random_, 200, 1500), restart);
        });
    }

    // Outages and lock holds take turns in turns over the dropping time.
    const int turns = plan.outages + plan.lockHolds;
    // Dividing by one more than the number of turns keeps them off both ends. With dropMs 60000
    // and 5 turns a slot is 10000 ms, so the turns fall near 10 to 50 seconds, each shifted by up
    // to 2.5 seconds.
    const qint64 slotMs = plan.dropMs / (turns + 1);
    for (int slot = 0; slot < turns; ++slot) {
        qint64 at = slotMs * (slot + 1) + between(random_, -slotMs / 4, slotMs / 4);
        // Even slots are outages and odd ones lock holds; slots 0, 2 and 4 thus become outages 0,
        // 1 and 2.
        if (slot % 2 == 0) {
            int n = slot / 2;
            qint64 length = between(random_, 2000, 3000);
            events.emplace(at, [&, n, at, length] {
                if (!store_.beginOutage(n)) {
                    note(at, store_.outageName(n) + QStringLiteral(": not injected"));
                    return;
                }
                ++figures_.outages;
                // Some outages leave the store running, and then restarts need not wait.
                storeAway = store_.outageStopsStore(n);
                note(at, store_.outageName(n));
                // Counted from the actual time and not from the planned one, so an outage that
                // began late still lasts its full length.
                events.emplace(clock.elapsed() + length, [&] {
                    if (!store_.endOutage())
                        note(clock.elapsed(), QStringLiteral("the store did not come back"));
                    storeAway = false;
                });
            });
        } else {
            qint64 length = between(random_, 3000, 4000);
            events.emplace(at, [&, at, length] {
                lock = store_.holdLock();
                // If the lock cannot be taken, the holder is dropped and the turn is noted but not
                // counted.
                if (!lock->take(6000)) {
                    note(at, QStringLiteral("write lock: not taken"));
                    lock.reset();
                    return;
                }
                ++figures_.lockHolds;
                note(at, QStringLiteral("write lock held"));
                events.emplace(clock.elapsed() + length, [&] { lock.reset(); });
            });
        }
    }

    clock.start();
    // Added after the file drops, so a file due at 0 ms is in its folder before the service first
    // starts.
    events.emplace(0, restart);
    while (!events.empty() && !stopRequested) {
        auto next = events.begin();
        while (clock.elapsed() < next->first && !stopRequested) {
            // Short naps let a stop request or a service that ended by itself be noticed while the
            // next step is still far off.
            QThread::msleep(std::min<qint64>(20, next->first - clock.elapsed()));
            if (!serviceDown && !service_.running()) {
                ++figures_.unexpectedExits;
                note(clock.elapsed(), QStringLiteral("ZAN_PF ended by itself"));
                serviceDown = true;
                events.emplace(clock.elapsed() + 200, restart);
                // The restart just added may be due before the step waited for, so the earliest
                // one is looked up again.
                next = events.begin();
            }
        }
        // Taken out of the map before it runs, because the step may add new events and must not be
        // found again as the first one.
        std::function<void()> step = std::move(next->second);
        events.erase(next);
        step();
    }
    // The slow files have to be complete before the drain is judged, and destroying a thread that
    // was not joined would end the program.
    for (std::thread& writer : writers)
        writer.join();
    // A stop request can leave the loop before the steps that end a lock hold or an outage have
    // run, so both are ended here.
    lock.reset();
    if (storeAway)
        store_.endOutage();

    // Drain: the folders must empty while the service runs undisturbed.
    QElapsedTimer drain;
    drain.start();
    int emptyChecks = 0;
    while (drain.elapsed() < plan.drainMs && !stopRequested) {
        if (!service_.running()) {
            ++figures_.unexpectedExits;
            note(clock.elapsed(), QStringLiteral("ZAN_PF ended by itself while draining"));
            // A failed start is only counted here; the next round finds the service still not
            // running and tries again.
            if (!service_.start())
                ++figures_.failedStarts;
        }
        // The checks must succeed in a row: a single file seen in between sets the count back to
        // 0.
        emptyChecks = posFoldersEmpty() ? emptyChecks + 1 : 0;
        if (emptyChecks >= 4) {  // two seconds without a file: the last import has ended
            figures_.drained = true;
            break;
        }
        QThread::msleep(500);
    }
    note(clock.elapsed(), QStringLiteral("drained: %1").arg(figures_.drained ? "yes" : "no (wait over)"));
    figures_.endedBySigterm = service_.terminate(10000);
    note(clock.elapsed(), QStringLiteral("SIGTERM: %1").arg(figures_.endedBySigterm ? "ended" : "still running, killed"));
    return figures_;
}

}  // namespace fault_injection
