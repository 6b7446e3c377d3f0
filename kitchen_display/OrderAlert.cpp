// The bell of the new-order alert (see OrderAlert.h).
#include "OrderAlert.h"

#include <PortDevice.h>
#include <VbRuntime.h>

#include <cmath>

namespace kitchen_display {
namespace {

// A ring the line cannot take at once is dropped with the rest of the alert:
// the window rings the bell and must not wait on a line that stopped.
constexpr int kRingDeadlineMs = 200;

}  // namespace

int bellRings(const QString& bellCount)
{
    double count = vb::Val(bellCount);
    if (count < 1)
        return 0;
    return int(std::min(vb::RoundHalfEven(count), 1000.0));
}

void ringBell(const QString& portName, int rings, const std::function<void()>& pause)
{
    platform::PortDevice port;
    if (!port.open(portName))
        return;
    for (int ring = 0; ring < rings; ++ring) {
        if (!port.write(QByteArray(1, '\x17'), kRingDeadlineMs))
            break;
        if (pause)
            pause();
    }
    port.close();
}

}  // namespace kitchen_display
