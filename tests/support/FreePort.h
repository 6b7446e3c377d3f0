// A port of 127.0.0.1 that nothing listens on at the moment of asking, for a
// server of a test that must be told its port before it starts (cupsd, a
// PostgreSQL cluster). Plain POSIX: the fault-injection runs compile it too.
#pragma once

#include <QtGlobal>

namespace testsupport {

// 0 when no port could be had.
quint16 freeLocalPort();

}  // namespace testsupport
