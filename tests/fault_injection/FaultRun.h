// The run itself: drops the print files over the four POS folders on a
// seeded schedule while the service is killed and restarted, the store goes
// away and comes back and another client holds a write lock; then lets the
// service drain the folders (bounded) and ends it with SIGTERM.
#pragma once

#include "PrintFiles.h"
#include "Processes.h"
#include "Stores.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <random>

namespace fault_injection {

struct RunFigures {
    int kills = 0;
    int outages = 0;
    int lockHolds = 0;
    int unexpectedExits = 0;  // ZAN_PF ended without being killed
    int failedStarts = 0;
    bool drained = false;          // the POS folders emptied within the wait
    bool endedBySigterm = false;
    QStringList notes;             // what happened when, for the output
};

struct RunPlan {
    qint64 dropMs = 40000;   // files are dropped over this time
    qint64 drainMs = 45000;  // longest wait for the folders to empty afterwards
    int outages = 2;
    int lockHolds = 2;
};

class FaultRun {
public:
    FaultRun(Store& store, const QString& installFolder, std::mt19937& random)
        : store_(store), folder_(installFolder), random_(random), service_(installFolder)
    {
    }

    RunFigures run(const QList<DropFile>& files, const RunPlan& plan);

    // Set from a signal handler: the run stops at the next step and cleans up.
    static volatile bool stopRequested;

private:
    QString posFolder(int pos) const;
    bool posFoldersEmpty() const;
    void note(qint64 atMs, const QString& text);

    Store& store_;
    QString folder_;
    std::mt19937& random_;
    ServiceProcess service_;
    RunFigures figures_;
};

}  // namespace fault_injection
