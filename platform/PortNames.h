// The names of the serial and parallel ports as the system writes them
// ("COM1", "LPT2", "com3:") and the devices they stand for. By default COMn
// is /dev/ttyS<n-1> and LPTn is /dev/usb/lp<n-1>; the settings store entry
// Harbex\Ports\<name> (for example Harbex\Ports\COM1 = /dev/ttyUSB0) points a
// name at another device. A name that is no port is a plain file path.
#pragma once

#include <QString>

namespace platform::PortNames {

// True for COMn and LPTn (n from 1, any case, an optional ":" behind).
bool isPortName(const QString& name);

// The device of a port name, or the name itself as a path when it is none.
QString devicePath(const QString& name);

// The folder in which raw printer output may land as plain files: the
// settings store entry Harbex\Ports\OutputFolder ("" when not set). What may
// be written there is PortTarget's rule.
QString outputFolder();

}  // namespace platform::PortNames
