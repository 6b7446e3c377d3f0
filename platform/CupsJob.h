// What the print scheduler (CUPS) says of a job of ours, asked by its number
// (Get-Job-Attributes: a job's state is public, its name is not) on a
// connection of its own with a deadline (CupsConnection). A job is made
// first (Create-Job) and gets its document after (Send-Document); until the
// whole document is in, the scheduler holds the job as "job-incoming", and
// once it is in, the job is pending or further on. So whether a document
// whose answer did not come in time was taken is the job's state
// (RawPrintJob).
#pragma once

#include <QString>

#include <chrono>

namespace platform::CupsJob {

enum class Fate {
    Taken,     // the scheduler has the whole document: it prints, or printed
    Incoming,  // the job waits for its document
    NotTaken,  // cancelled, aborted, or unknown to the scheduler
    Unknown,   // no answer, or the question refused
};

// What to do with a job that still waits for its document: wait (a
// document on its way), or cancel it, so that a document that arrives later
// never prints; once cancelled it is NotTaken, and Unknown when the
// scheduler neither cancelled nor took it.
enum class IfIncoming { Wait, Cancel };

// The job's fate, within the deadline; why says what the scheduler said
// when the fate is not Taken.
Fate ask(const QString& queue, int jobId, std::chrono::milliseconds deadline, IfIncoming ifIncoming,
         QString* why = nullptr);

}  // namespace platform::CupsJob
