/*
 * Gives platform::DeadlineWrite two hooks that capture this object, one for queue counts and one
 * for discards, so the destructor has to take them back.
 */
#include "ScriptedOutputQueue.h"

#include <DeadlineWrite.h>

#include <unistd.h>

namespace testsupport {
namespace {

QString lineOf(int fd)
{
    const char* name = ::ttyname(fd);
    return name ? QString::fromLocal8Bit(name) : QString();
}

}  // namespace

ScriptedOutputQueue::ScriptedOutputQueue(const QString& devicePath, QList<int> counts) : counts_(std::move(counts))
{
    platform::DeadlineWrite::setOutputQueue(
        {[this, devicePath](int fd) { return lineOf(fd) == devicePath ? next() : -1; },
         [this](int fd) { discarded.append(lineOf(fd)); }});
}

ScriptedOutputQueue::~ScriptedOutputQueue()
{
    platform::DeadlineWrite::resetOutputQueue();
}

int ScriptedOutputQueue::next()
{
    // The script {64, 10, 0} gives 64, 10, then 0 on every later call; it needs at least one
    // count.
    return counts_.size() > 1 ? counts_.takeFirst() : counts_.first();
}

}  // namespace testsupport
