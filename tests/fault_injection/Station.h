// The run's own station on the store through the data layer the programs
// use (AdoConnection on the shared store), so that it counts as another
// program of the system: its checkpoints are marked, checked and recorded
// as theirs are. It writes rows enough into the activity log (xxAPLOG,
// under a ProgID of the run's own) that its commit leaves more than 1,000
// frames in the write-ahead log and it checkpoints, as a large import does.
#pragma once

#include <QString>
#include <QStringList>

namespace fault_injection {

// The rows one import writes, each of 600 bytes.
constexpr int kStationRows = 8000;

// The import, its session closed after it; false with the reason.
bool importThroughDataLayer(const QString& storeFile, const QString& progID, QString& error);

// The same import in a child process of the run, killed (SIGKILL) inside
// its checkpoint: after the log was copied into the file, before the file
// was checked and recorded.
struct KilledStation {
    bool killedInside = false;  // it reached the checkpoint and died there
    bool markLeft = false;      // the record still held the checkpoint's mark when the run looked
    QString output;
};
KilledStation killStationInCheckpoint(const QString& storeFile, const QString& progID);
// Whether the store's checkpoint record holds the mark of a checkpoint
// whose program ended.
bool checkpointMarkLeft(const QString& storeFile);

// The child's side: the run's main calls it when started with this first
// argument (then the store file and the ProgID); it ends only by the kill,
// or with 1 when no checkpoint came.
inline const QString kStationKilledInCheckpoint = QStringLiteral("station-killed-in-checkpoint");
int runStationKilledInCheckpoint(const QStringList& arguments);

}  // namespace fault_injection
