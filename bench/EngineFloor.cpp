/*
 * Collects the time per file of floor runs, to set beside the service's own figures. On SQLite
 * there is a plain and a synced run, each with its own store; on PostgreSQL there is a plain run
 * alone, connected through a counter of exchanges. A run that throws is dropped with its reason
 * kept, and later calls pass over it. FloorAlongside drives the plain run from a thread, file for
 * file with the service.
 */
#include "EngineFloor.h"

#include <QCoreApplication>
#include <QDir>

#include <algorithm>
#include <functional>
#include <stdexcept>

namespace bench {
namespace {

// Runs one step of a floor; a step that throws ends that floor, its reason
// kept in its figures.
void step(std::unique_ptr<FloorRun>& run, FloorFigures& figures, const std::function<void(FloorRun&)>& work)
{
    // Empty when the run failed earlier or, like the synced one on PostgreSQL, was never started.
    if (!run)
        return;
    try {
        work(*run);
    } catch (const std::exception& error) {
        figures.error = error.what();
        run.reset();
    }
}

std::unique_ptr<FloorRun> startRun(const FloorOptions& options, FloorFigures& figures)
{
    try {
        return std::make_unique<FloorRun>(options);
    } catch (const std::exception& error) {
        figures.error = error.what();
        return nullptr;
    }
}

}  // namespace

EngineFloor::EngineFloor(const QString& folder, bool postgres, const PgServer& server)
{
    const std::string plainFolder = folder.toStdString() + "/plain";
    QDir().mkpath(folder);
    FloorOptions options(plainFolder, 0, 0);
    if (!postgres) {
        const QString store = QString::fromStdString(plainFolder) + QStringLiteral("/STORE.db");
        QDir().mkpath(QString::fromStdString(plainFolder));
        createSqliteStore(store);
        options.store = store.toStdString();
        plainRun_ = startRun(options, plain);

        const QString syncedFolder = folder + QStringLiteral("/synced");
        QDir().mkpath(syncedFolder);
        createSqliteStore(syncedFolder + QStringLiteral("/STORE.db"));
        FloorOptions syncedOptions(syncedFolder.toStdString(), 0, 0, true);
        syncedOptions.store = (syncedFolder + QStringLiteral("/STORE.db")).toStdString();
        syncedRun_ = startRun(syncedOptions, synced);
        return;
    }
    database_ = std::make_unique<PgDatabase>(server,
                                             QStringLiteral("zan_bench_floor_%1").arg(QCoreApplication::applicationPid()));
    // Made before the run, whose connection text needs the counter's port.
    wire_ = std::make_unique<WireCounter>(server.host.toStdString(), server.port.toInt());
    options.engine = FloorOptions::Engine::PostgreSQL;
    options.store = database_->connInfo(QStringLiteral("127.0.0.1:%1").arg(wire_->port()));
    plainRun_ = startRun(options, plain);
    // Taken after the run is set up, so exchanges made while starting it are not charged to the
    // files.
    exchangesAtStart_ = wire_->exchanges();
}

EngineFloor::~EngineFloor() = default;

void EngineFloor::oneFile()
{
    step(plainRun_, plain, [this](FloorRun& run) {
        plain.perFileMs.push_back(run.oneFile());
        ++plainFiles_;
    });
    step(syncedRun_, synced, [this](FloorRun& run) { synced.perFileMs.push_back(run.oneFile()); });
}

// Puts the time into the caller's list rather than into plain's figures, but counts the file for
// exchangesPerFile. Returns false once the plain run has ended.
bool EngineFloor::fileBeside(std::vector<double>& into)
{
    step(plainRun_, plain, [&](FloorRun& run) {
        into.push_back(run.oneFile());
        ++plainFiles_;
    });
    return plainRun_ != nullptr;
}

double EngineFloor::exchangesPerFile() const
{
    if (!wire_)
        return 0;
    // 120 exchanges over 10 files give 12. The 1 avoids a division by zero before the first file.
    return double(wire_->exchanges() - exchangesAtStart_) / std::max(1, plainFiles_);
}

// The floor is used by reference and has no lock of its own, so it must outlive this object and be
// left alone while the thread runs.
FloorAlongside::FloorAlongside(EngineFloor& floor) : floor_(floor), thread_([this] { run(); }) {}

FloorAlongside::~FloorAlongside()
{
    finish();
}

// Takes the total of files so far, not an increase.
void FloorAlongside::keepUpWith(int serviceFiles)
{
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        target_ = serviceFiles;
    }
    changed_.notify_one();
}

std::vector<double> FloorAlongside::finish()
{
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        finishing_ = true;
    }
    changed_.notify_one();
    // A second call, such as the destructor's after an explicit finish, finds nothing to join.
    // After the join no one writes fileMs_, so it is read without the lock.
    if (thread_.joinable())
        thread_.join();
    return fileMs_;
}

void FloorAlongside::run()
{
    for (int taken = 0;;) {
        {
            std::unique_lock<std::mutex> lock(mutex_);
            changed_.wait(lock, [&] { return taken < target_ || finishing_; });
            // Finishing does not cut the work short: with a target of 5 and 3 taken, two more
            // files run before the thread ends.
            if (taken >= target_)
                return;
        }
        // Runs outside the lock, so keepUpWith does not wait for a file to finish.
        if (!floor_.fileBeside(fileMs_))
            return;
        ++taken;
    }
}

}  // namespace bench
