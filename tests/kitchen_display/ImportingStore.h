// The real ZAN_PF importing print files into the embedded store of an
// install, for the tests of what people and other programs do to the store
// meanwhile (restores, checkpoints, copies, backups put back): print files
// dropped one by one, what the store holds, and every order as an outside
// reader saw it while it was there, so that a number given twice is caught
// even when the order that had it was taken away again.
#pragma once

#include "ZanInstall.h"

#include <HeldProgram.h>

#include <Commands.h>

#include <QHash>
#include <QList>
#include <QMutex>
#include <QProcess>
#include <QString>

#include <atomic>
#include <thread>

struct sqlite3;

namespace testsupport {

// The numbers one order was given: its head row, its order key (table and
// number) and the table sequence.
struct GivenNumbers {
    qint64 row = 0;
    QString orderKey;
    qint64 tableSequence = 0;
};

// The orders the store holds, read every few milliseconds by a reader
// outside the system (as sqlite3 reads the store), so that an order a
// restore took away is seen while it was there: by its print file, each
// set of numbers it was seen with.
class OrderSightings {
public:
    explicit OrderSightings(const QString& store) : store_(store) {}
    ~OrderSightings() { stop(); }

    void start();
    void stop();
    QHash<QString, QList<GivenNumbers>> seen() const;

private:
    void watch();

    QString store_;
    std::atomic<bool> running_{false};
    std::thread reader_;
    mutable QMutex mutex_;
    QHash<QString, QList<GivenNumbers>> seen_;
};

// A client of SQLite outside the system (a sqlite3 shell, a reporting
// tool) holding the store open, as it reads it.
class OutsideReader {
public:
    explicit OutsideReader(const QString& store);
    ~OutsideReader();
    OutsideReader(const OutsideReader&) = delete;
    OutsideReader& operator=(const OutsideReader&) = delete;

    // The rows' first columns, one line each (an error's text instead).
    QString says(const char* sql) const;

private:
    sqlite3* handle_ = nullptr;
};

// Each number of each kind given to one print file's order only.
::testing::AssertionResult noNumberTwice(const QHash<QString, QList<GivenNumbers>>& seen);

class ImportingStoreTest : public ZanInstallTest {
protected:
    // The store and ZAN_PF's settings made; ZAN_PF not started yet.
    void SetUp() override;
    void TearDown() override;

    QString serviceLog() const;
    QProcess& startImporting();
    // The system's stop, as the exit button does it.
    static void stopService(QProcess& service);

    // The print file of the next order, put into POS1 whole.
    QString dropNext();
    // From now on one print file every pauseMs, on a thread of the test,
    // until stopDropping() (or the test's end).
    void dropEvery(int pauseMs);
    void stopDropping();
    // Every print file dropped so far (from the one numbered checkedFrom)
    // imported and filed in LOG.
    ::testing::AssertionResult allImported(int timeoutMs);
    // The print files ZAN_PF set aside as bad.
    QStringList setAside() const;
    QString storeSays(const QString& sql, const QString& store = QString()) const;
    CommandResult inInstall(const QString& command) const;
    qint64 highest(const QString& column) const;

    QByteArray printFile;
    int dropped = 0;  // read only while no thread drops (stopDropping)
    int checkedFrom = 1;  // a LOG folder put back holds none of those after it

private:
    std::atomic<bool> dropping_{false};
    std::thread dropper_;
};

}  // namespace testsupport
