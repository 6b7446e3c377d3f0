/*
 * Reads a store's record and log from outside the programs that use it; the record is read only
 * under its lock, and a lock not obtained answers false or 0.
 */
#include "GuardedStore.h"

#include <SqliteCheckpointRecord.h>

#include <QFileInfo>

namespace testsupport {

bool markedPutOver(const QString& store)
{
    platform::SqliteCheckpointRecord record(store);
    platform::StoreFileIdentity had;
    return record.lock(false, 10000) && record.putOver(had);
}

quint64 recordGeneration(const QString& store)
{
    platform::SqliteCheckpointRecord record(store);
    return record.lock(false, 10000) ? record.generation() : 0;
}

qint64 framesInLog(const QString& store)
{
    constexpr qint64 kHeaderBytes = 32, kFrameBytes = 24 + 4096;
    // A log of 8272 bytes gives (8272 - 32) / 4120 = 2 frames; a missing log gives 0.
    return qMax<qint64>(0, (QFileInfo(store + QStringLiteral("-wal")).size() - kHeaderBytes) / kFrameBytes);
}

}  // namespace testsupport
