// A pseudo-terminal standing in for a serial port: the program under test
// opens the device side (a real terminal device with termios line settings),
// the test reads what arrived on the other side and looks at the settings.
// The test keeps the device side open too, so the line keeps its settings
// between the program's opens.
#pragma once

#include <QByteArray>
#include <QString>

#include <termios.h>

namespace testsupport {

class PseudoTerminal {
public:
    PseudoTerminal();
    ~PseudoTerminal();
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    bool isOpen() const { return master_ >= 0 && device_ >= 0; }
    QString devicePath() const { return path_; }

    // Stops the line as flow control does when the far end stops reading (a
    // printer out of paper, an offline device): writes to the device side
    // take no bytes until resumeReading().
    void stopReading() const;
    void resumeReading() const;

    // The line settings of the device now.
    termios lineSettings() const;
    // What arrived from the device side: reads until count bytes came or the
    // time-out passed.
    QByteArray read(int count, int timeoutMs = 5000) const;

private:
    int master_ = -1;
    int device_ = -1;
    QString path_;
};

}  // namespace testsupport
