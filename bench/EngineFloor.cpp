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
    wire_ = std::make_unique<WireCounter>(server.host.toStdString(), server.port.toInt());
    options.engine = FloorOptions::Engine::PostgreSQL;
    options.store = database_->connInfo(QStringLiteral("127.0.0.1:%1").arg(wire_->port()));
    plainRun_ = startRun(options, plain);
    exchangesAtStart_ = wire_->exchanges();
}

EngineFloor::~EngineFloor() = default;

void EngineFloor::oneFile()
{
    step(plainRun_, plain, [this](FloorRun& run) { plain.perFileMs.push_back(run.oneFile()); });
    step(syncedRun_, synced, [this](FloorRun& run) { synced.perFileMs.push_back(run.oneFile()); });
}

void EngineFloor::burst(int files)
{
    step(plainRun_, plain, [&](FloorRun& run) { plain.burstSeconds = run.burst(files, plain.burstFiles); });
    step(syncedRun_, synced, [&](FloorRun& run) { synced.burstSeconds = run.burst(files, synced.burstFiles); });
}

double EngineFloor::exchangesPerFile() const
{
    if (!wire_)
        return 0;
    const int files = int(plain.perFileMs.size()) + plain.burstFiles;
    return double(wire_->exchanges() - exchangesAtStart_) / std::max(1, files);
}

}  // namespace bench
