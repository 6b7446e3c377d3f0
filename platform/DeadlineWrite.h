// Writes to a device that may stop reading (an offline USB printer, a printer
// out of paper holding its flow control, a serial line whose peer is gone):
// every write waits for the device through poll() only until a deadline, so
// a device that takes nothing fails its job instead of holding the program.
//
// A terminal (a serial port) takes bytes into the system's output queue long
// before its line sends them, and a printer that holds its flow control (out
// of paper, cover open) leaves them there; a program that ends meanwhile
// loses them. So a write to a terminal is done only once that queue has
// drained: "the printer took it" means the bytes left the machine. A queue
// that does not drain within the deadline is a refused job, and the queue is
// discarded so that the next try prints whole instead of after a torn piece.
#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

namespace platform::DeadlineWrite {

// How long a write may wait for the device to take any bytes.
constexpr int kDeadlineMs = 3000;

// Writes all bytes to a descriptor opened with O_NONBLOCK and, on a
// terminal, waits until its output queue has drained. False, with the
// reason in error, when the device refused bytes or took none of them for
// the deadline; a terminal's queue is then discarded.
bool writeAll(int fd, const QByteArray& bytes, QString* error, int deadlineMs = kDeadlineMs);

// A terminal's output queue as the writes see it: the bytes written that the
// line has not sent yet (-1: the descriptor keeps no such queue, as a plain
// file or a printer device), and the discard of those bytes. The real one
// reads TIOCOUTQ and flushes with TCOFLUSH; a pseudo-terminal's queue is
// always empty, so tests put a stand-in in place. Unset members (and
// resetOutputQueue) give back the real one.
struct OutputQueue {
    std::function<int(int fd)> pending;
    std::function<void(int fd)> discard;
};
void setOutputQueue(OutputQueue queue);
void resetOutputQueue();

}  // namespace platform::DeadlineWrite
