// A serial or parallel port, or a plain file standing in for one, opened for
// raw byte access as the original opened "COM1" or "LPT1" as a file: the
// kitchen bell, label printers and customer displays are written through it.
// The line settings are those of the system's port set-up command
// ("9600,n,8,1": baud rate, parity, data bits, stop bits), applied with
// termios, with the line raw (no translation of line ends or control bytes).
#pragma once

#include "DeadlineWrite.h"

#include <QByteArray>
#include <QString>

namespace platform {

class PortDevice {
public:
    PortDevice() = default;
    ~PortDevice();
    PortDevice(const PortDevice&) = delete;
    PortDevice& operator=(const PortDevice&) = delete;

    // Opens a port name (PortNames) or a file path for reading and writing,
    // under the rule of what may stand in for a port (PortTarget): a device
    // anywhere, or a plain file inside the folder Harbex\Ports\OutputFolder,
    // reached with no link on the way; anything else is refused. A port's
    // device must exist; a plain file is created when missing (only inside
    // that folder). A plain file is written at its end: a port mapped to one
    // collects every job in order, and a file named by its path is emptied
    // first when truncateFile is set. A device is written as it is.
    bool open(const QString& name, bool truncateFile = false);
    bool isOpen() const { return fd_ >= 0; }
    // False when the system reports the close failed (a file's last bytes
    // may not have reached the disk).
    bool close();

    // Sets the line of an open serial device; false on a device that is no
    // terminal or a setting the device refuses.
    bool applyLineSettings(const QString& settings);

    // Makes an open serial device's line raw (no line-end translation on
    // output), keeping its speed; a plain file or printer device is left
    // alone. Raw printer streams depend on every byte arriving as written.
    bool makeRawIfTerminal();

    // Writes all bytes and, on a serial line, waits until the line has sent
    // them; false when the device refused any of them or took none for a few
    // seconds (DeadlineWrite), so a stalled device fails its job instead of
    // holding the program, and nothing of the failed job is left queued. A
    // signal of the moment (a bell) passes a shorter deadline: late, it
    // means nothing.
    bool write(const QByteArray& bytes, int deadlineMs = DeadlineWrite::kDeadlineMs);

    QString devicePath() const { return path_; }
    QString errorString() const { return error_; }

private:
    bool fail(const QString& what);

    int fd_ = -1;
    QString path_;
    QString error_;
};

}  // namespace platform
