// The kitchen run's own station, another program of the system on the data
// layer, killed inside its checkpoint while the programs run: the log was
// copied into the file, and the file was neither checked nor recorded. The
// record keeps the checkpoint's mark; the program that looks next checks
// the file against it and finishes the checkpoint. Nothing may be refused,
// and every row of the station's import stays. (The same kill followed by a
// backup copied over the file is a copy the programs must refuse:
// KitchenStoreRestore.cpp.)
#include "KitchenRun.h"
#include "RunStart.h"
#include "Station.h"

namespace fault_injection {
namespace {

const QString kProgID = QStringLiteral("FAULTCKPT");

}  // namespace

void KitchenRun::killedInCheckpointAlone()
{
    StoreFaultFigures fault{.name = QStringLiteral("station killed inside its checkpoint, no copy after")};
    StoreComplaints complaints(programLogs());
    const StoreSnapshot before = StoreSnapshot::of(store_.file());
    const KilledStation station = killStationInCheckpoint(store_.file(), kProgID);
    fault.checks.append({QStringLiteral("killed inside its checkpoint"), station.killedInside});
    runsOn(fault, complaints);
    const QString rows =
        storeSays(store_.file(), QStringLiteral("SELECT COUNT(*) FROM xxAPLOG WHERE ProgID = '%1';").arg(kProgID));
    fault.checks.append({QStringLiteral("every row of the station's import there"), rows == QString::number(kStationRows)});
    fault.notes << QStringLiteral("its mark in the record after the kill: ") + yesNo(station.markLeft)
                << QStringLiteral("the mark finished by a program after: ") + yesNo(!checkpointMarkLeft(store_.file()))
                << QStringLiteral("rows of the station: %1").arg(rows);
    judgeStoreFault(fault, before, complaints.all());
}

}  // namespace fault_injection
