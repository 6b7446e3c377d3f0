// Every core of the machine kept busy by another load (stress-ng), as a
// kitchen PC that also runs the POS back office is: what the programs must
// do "at any load" is tested beside it.
#pragma once

#include <QProcess>

namespace testsupport {

class BusyMachine {
public:
    // One busy worker a core, until destroyed.
    BusyMachine();
    ~BusyMachine();
    BusyMachine(const BusyMachine&) = delete;
    BusyMachine& operator=(const BusyMachine&) = delete;

    bool busy() const { return load_.state() == QProcess::Running; }

private:
    QProcess load_;
};

}  // namespace testsupport
