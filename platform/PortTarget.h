// What a port name or path may open for raw printer output: the one rule for
// every port, label stream and printer on a device or file path.
//
// A device (a character device: /dev/usb/lp0, a serial line, a link under
// /dev/serial/by-id that leads to one) opens wherever it is. A plain file
// stands in for a port only inside the folder Harbex\Ports\OutputFolder,
// and only as written beneath it: the folder is opened without following a
// link, the file is resolved beneath that open folder with no link anywhere
// on the way (openat2 with RESOLVE_BENEATH and RESOLVE_NO_SYMLINKS, or one
// folder at a time where the kernel has no openat2), so a swap of a folder
// for a link while a job opens creates nothing outside; and a plain file
// with more than one hard link (a name for a file elsewhere) is refused.
// Anything else (a plain file outside, a pipe, a folder, a link inside the
// folder, any plain file while no output folder is set) is refused. A new
// file is made only inside the folder and never for a port name, whose
// device must be there already.
#pragma once

#include <QString>

namespace platform::PortTarget {

// Opens what the name leads to for raw output (non-blocking, close-on-exec),
// for reading too where the device allows. A device is written as it is. A
// plain file is written at its end, so that one standing in for a port (LPT1
// mapped to a file) collects every job of every writer in order, as the
// printer would print them; a file named by its own path is emptied first
// when emptyFile is set (a job that replaces it), a port's file never. The
// descriptor, or -1 with the reason in error.
int open(const QString& name, bool emptyFile, QString* error);

// Whether open would take the name. Creates and opens nothing for writing.
bool isPermitted(const QString& name);

// Tests: resolves beneath the output folder one folder at a time, as where
// the kernel has no openat2.
void setStepwiseResolveForTests(bool stepwise);

}  // namespace platform::PortTarget
