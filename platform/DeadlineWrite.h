// Writes to a device that may stop reading (an offline USB printer, a printer
// out of paper holding its flow control, a serial line whose peer is gone):
// every write waits for the device through poll() only until a deadline, so
// a device that takes nothing fails its job instead of holding the program.
#pragma once

#include <QByteArray>
#include <QString>

namespace platform::DeadlineWrite {

// How long a write may wait for the device to take any bytes.
constexpr int kDeadlineMs = 3000;

// Writes all bytes to a descriptor opened with O_NONBLOCK. False, with the
// reason in error, when the device refused bytes or took none of them for
// the deadline.
bool writeAll(int fd, const QByteArray& bytes, QString* error, int deadlineMs = kDeadlineMs);

}  // namespace platform::DeadlineWrite
