// StoreNumbersMark: a second mark of the running numbers a store gave, kept
// outside the store's folder: beside the programs' settings store
// (SettingsStore), which every install on the PC that uses the store shares
// (the demo's ZAN and ZAN_PF folder and its KC01/ and ITEMOUT/ stations
// alike), so the numbers never go back whichever program opens first.
//
// The checkpoint record beside the store keeps the numbers given too, but a
// backup of the store's folder (the store file with its side files) put back
// brings an older record with it, and the numbers given since would be given
// again. The programs raise the store's numbers above the higher of the two
// marks, and log it when this one was higher.
//
// One file a store, named by a digest of the store's real path, in the
// folder "store-numbers" beside the settings store: its first line names
// the store, then the numbers as CSV lines, as the record keeps them (see
// SqliteRunningNumbers). Each commit adds the numbers it moved (what it
// costs does not grow with the store's age); each checkpoint writes the
// mark afresh, one line a number. Readable by its owner only, as the
// settings store.
#pragma once

#include <QByteArray>
#include <QString>

namespace platform {

class StoreNumbersMark {
public:
    // For the store file at storePath (its real path).
    explicit StoreNumbersMark(const QString& storePath);

    // The numbers marked (a number may have several lines: the highest
    // counts); empty when there is no mark of the store.
    QByteArray numbers() const;
    // Adds the lines of numbers a commit moved; false when the mark could
    // not be had in waitMs or written.
    bool add(const QByteArray& lines, int waitMs) const;
    // Writes the mark afresh with the higher of each number of its own and
    // of the lines.
    bool merge(const QByteArray& lines, int waitMs) const;

    static QString pathFor(const QString& storePath);

private:
    // The mark's file locked (flock) with the operation; -1 when it cannot
    // be had. create: made (with its folder) when missing.
    int open(int operation, int waitMs, bool create) const;
    QByteArray firstLine() const;

    QString storePath_;
    QString path_;
};

}  // namespace platform
