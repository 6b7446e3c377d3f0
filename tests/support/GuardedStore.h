// What lies beside a store the store's guard keeps, as a test reads it from
// outside: the put-over mark in its record, the record's generation and the
// frames of its log.
#pragma once

#include <QString>
#include <QtGlobal>

namespace testsupport {

// Whether the record beside the store marks a file put over the one the
// programs had (which keeps the store refused until a restore).
bool markedPutOver(const QString& store);
// The record's generation, which every rewrite of it counts up (a program
// that takes a change of the file up records the file it found).
quint64 recordGeneration(const QString& store);
// The frames the store's write-ahead log holds (of 4 KB pages).
qint64 framesInLog(const QString& store);

}  // namespace testsupport
