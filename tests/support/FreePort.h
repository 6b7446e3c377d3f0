// A port of 127.0.0.1 that nothing listens on at the moment of asking, for a
// server of a test that must be told its port before it starts (cupsd, a
// PostgreSQL cluster). Plain POSIX: the fault-injection runs compile it too.
#pragma once

#include <QtGlobal>

namespace testsupport {

// A port below the kernel's range for outgoing connections, so that no
// client of another test takes it while a server of ours is stopped and
// started again on it (a store restarted in the middle of a run). 0 when no
// port could be had.
quint16 freeLocalPort();

}  // namespace testsupport
