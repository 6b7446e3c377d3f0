// What the print scheduler (CUPS) says about its queues: their names, each
// queue's paper and the scheduler's default queue, asked in one look-up
// (CUPS-Get-Printers, CUPS-Get-Default) on a connection of its own with a
// deadline (CupsConnection). Nothing asks through Qt's print support or
// libcups's shared connection: both wait without end for a scheduler that
// accepts connections and never answers.
//
// How long a question can wait:
// - a look-up waits at most kLookupDeadline (3 s), connect and answers
//   together;
// - an answer serves every question for kAnswerKept (5 s), so one print (the
//   printer check, the paper, the job's own check) asks the scheduler once;
// - a scheduler that does not answer (silent, unreachable, or refusing the
//   look-up) has no queues: its printers count as not installed, and their
//   callers leave their rows for the next try. The spell goes to the log
//   once, and for kSilenceKept (30 s) nobody asks again; the next question
//   after that asks once more.
// So while the scheduler is silent, ZAN's window and ZAN_PF's scan wait at
// most 3 s once in every 30 s, and not at all in between. A scheduler that
// falls silent just after it answered can cost one job's wait first
// (RawPrintJob: 10 s, and 3 s more to ask about a document without an
// answer): a job that gets no answer starts the spell too. One that answers
// questions and is late with its answers to documents is no silent one: it
// costs each job about a second (RawPrintJob::kAnswerLook).
// What is remembered belongs to one scheduler address: another one (a
// changed cupsSetServer) is asked afresh.
#pragma once

#include <QSizeF>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>

namespace platform::PrintScheduler {

constexpr std::chrono::milliseconds kLookupDeadline{3000};
constexpr std::chrono::milliseconds kAnswerKept{5000};
constexpr std::chrono::milliseconds kSilenceKept{30000};

// The queues in the scheduler's order; none while it does not answer.
QStringList queues();
// The scheduler's default queue; "" without one or without an answer.
QString defaultQueue();
// A queue's default paper, portrait, in millimetres; empty when the
// scheduler does not say.
QSizeF queuePaper(const QString& queue);

// A job that got no answer: the scheduler counts as silent from now on, as
// if a look-up had found it so.
void noteNoAnswer(const QString& reason);

// A line about the scheduler for the program's activity log.
void log(const QString& line);

// Where the line of a silent spell, and every other line about the
// scheduler, goes (the program's activity log); unset, it goes to Qt's
// warning messages.
using Log = std::function<void(const QString& line)>;
void setLog(Log log);

}  // namespace platform::PrintScheduler
