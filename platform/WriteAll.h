// Writing every byte of a buffer to an open descriptor: the one loop under
// the whole-file writes, the staged files, the checked copies of update
// programs and the writes to ports and printer devices. A write that a
// signal interrupts is tried again, and a short write goes on from where it
// stopped.
//
// A plain file takes its bytes or fails. A device opened non-blocking (a
// port, a printer) may take nothing for a while: with a deadline, the write
// waits for it through poll() and fails only when it took no byte for that
// long, so a slow line that keeps taking bytes is no stall.
#pragma once

#include <QByteArrayView>

namespace platform::WriteAll {

// No deadline: a descriptor that would block fails at once (EAGAIN).
constexpr int kNoDeadline = -1;

enum class Outcome {
    Written,  // every byte
    Failed,   // a write or the wait failed; error says why
    Stalled,  // the descriptor took no byte for the deadline
    HungUp,   // the device hung up or reported an error while waited for
};

struct Result {
    Outcome outcome = Outcome::Written;
    qsizetype written = 0;  // the bytes the descriptor took
    int error = 0;          // errno of a failed write or wait (EIO: it took none without saying why)

    bool ok() const { return outcome == Outcome::Written; }
};

// Writes bytes to fd from its current position. On failure errno is left as
// Result::error for callers that report errno.
Result write(int fd, QByteArrayView bytes, int deadlineMs = kNoDeadline);

}  // namespace platform::WriteAll
