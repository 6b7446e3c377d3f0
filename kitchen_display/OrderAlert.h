// The new-order alert of the kitchen order screen: the bell on a serial port
// rings once for each byte 0x17 it receives (9600 baud, 8 data bits, no
// parity, 1 stop bit, set when the screen loads), about 0.1 s apart.
#pragma once

#include <QString>
#include <functional>

namespace kitchen_display {

// BellCount as the ini holds it: its number, to the nearest whole number;
// below 1 (empty, 0, negative, no number) no ring.
int bellRings(const QString& bellCount);

// Opens the port, sends one 0x17 per ring with the pause between them, and
// closes the port again in every case, so another program may open it
// between alerts. A port that is missing or refuses rings nothing and says
// nothing. pause is called after each byte.
void ringBell(const QString& portName, int rings, const std::function<void()>& pause);

}  // namespace kitchen_display
