/*
 * Writes a batch of rows into the store through the data layer, either in the run's own process or
 * in a child that dies inside its checkpoint. The child is this same executable started with a
 * marker argument; a hook in its checkpoint prints one line and raises SIGKILL. The parent judges
 * the death by that line and the exit status, and only then looks for the mark left in the
 * checkpoint record.
 */
#include "Station.h"

#include "Processes.h"
#include "RunStart.h"

#include <AdoConnection.h>
#include <AppError.h>
#include <SqliteCheckpointRecord.h>
#include <SqliteFileWatch.h>
#include <basADODB.h>

#include <QCoreApplication>

#include <csignal>
#include <cstdio>

namespace fault_injection {
namespace {

const QByteArray kInsideCheckpoint = "inside the checkpoint";

}  // namespace

bool importThroughDataLayer(const QString& storeFile, const QString& progID, QString& error)
{
    try {
        platform::AdoConnection session = platform::AdoConnection::create();
        session.setConnectionString(basADODB::StoreConnectionText(storeFile, {}, {}, {}));
        session.setSharedStore(true);
        session.open();
        // hex() turns 300 random bytes into 600 characters, so the 8,000 rows carry about 4.8 MB
        // in a single statement.
        session.execute(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                                       "INSERT INTO xxAPLOG (ProgID, LogMsg) SELECT '%2', hex(randomblob(300)) FROM n")
                            .arg(kStationRows)
                            .arg(progID));
        session.close();
        return true;
    } catch (const platform::AppError& failure) {
        error = failure.description();
        return false;
    }
}

bool checkpointMarkLeft(const QString& storeFile)
{
    platform::SqliteCheckpointRecord record(platform::SqliteFileWatch::realPath(storeFile));
    platform::StoreFileIdentity marked;
    return record.lock(false, 10000) && record.read(marked) == platform::SqliteCheckpointRecord::Contents::Interrupted;
}

KilledStation killStationInCheckpoint(const QString& storeFile, const QString& progID)
{
    KilledStation station;
    QProcess child;
    child.setProcessChannelMode(QProcess::MergedChannels);
    endWithParent(child);
    child.start(QCoreApplication::applicationFilePath(), {kStationKilledInCheckpoint, storeFile, progID});
    if (!child.waitForFinished(120000)) {
        child.kill();
        child.waitForFinished(5000);
    }
    station.output = QString::fromLocal8Bit(child.readAll()).trimmed();
    // Both signs are needed: a child killed above for taking over 120 s also ends as CrashExit,
    // but without the line from the hook.
    station.killedInside = child.exitStatus() == QProcess::CrashExit && station.output.contains(QString::fromLatin1(kInsideCheckpoint));
    station.markLeft = station.killedInside && checkpointMarkLeft(storeFile);
    return station;
}

int runStationKilledInCheckpoint(const QStringList& arguments)
{
    platform::SqliteFileWatch::setInsideCheckpointForTests([] {
        std::printf("%s\n", kInsideCheckpoint.constData());
        // SIGKILL flushes no buffers, and stdout into a pipe is buffered: without this the parent
        // would never read the line.
        std::fflush(stdout);
        ::raise(SIGKILL);
    });
    QString error;
    importThroughDataLayer(arguments.value(2), arguments.value(3), error);
    out(QStringLiteral("the station ended without a checkpoint: ") + error);
    return 1;
}

}  // namespace fault_injection
