// The output queue of a pseudo-terminal standing in for a serial printer, as
// a printer that holds its flow control (out of paper, cover open) leaves
// it. A pseudo-terminal's own queue is always empty, so while this lives the
// writes read the count of that one line's queue from a script (its last
// count repeats) and record its discards; other descriptors keep none.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace testsupport {

class ScriptedOutputQueue {
public:
    ScriptedOutputQueue(const QString& devicePath, QList<int> counts);
    ~ScriptedOutputQueue();
    ScriptedOutputQueue(const ScriptedOutputQueue&) = delete;
    ScriptedOutputQueue& operator=(const ScriptedOutputQueue&) = delete;

    // A queue that never drains: the printer stopped reading.
    static QList<int> held() { return {64}; }

    // Whether the writes read the script to its last count.
    bool finished() const { return counts_.size() <= 1; }
    // The device path of each discard of the queue.
    QStringList discarded;

private:
    int next();
    QList<int> counts_;
};

}  // namespace testsupport
