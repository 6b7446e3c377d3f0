// The KDS pass of the kitchen control screen (see KitchenControlKds.h).
#include "KitchenControlKds.h"

#include <AdoRecordset.h>
#include <VbRuntime.h>

namespace ZAN {

int KdsPort::capacity() const
{
    const double places = vb::Val(remark);
    // The fraction is cut: 2.7 gives 2, while 0.5 fails the test and gives 1.
    return places >= 1 ? int(places) : 1;
}

std::vector<KdsPort> kdsPorts(platform::AdoConnection& connection)
{
    std::vector<KdsPort> ports;
    platform::AdoRecordset set = connection.execute(
        QStringLiteral("SELECT KPort, KPortName, PrintList, PrintItem, Remark FROM KPORT WHERE KPortType = 'KDS'"));
    for (; !set.eof(); set.moveNext())
        ports.push_back({vb::CStr(set.value(QStringLiteral("KPort"))), vb::CStr(set.value(QStringLiteral("KPortName"))),
                         vb::CStr(set.value(QStringLiteral("PrintList"))),
                         vb::CStr(set.value(QStringLiteral("PrintItem"))),
                         vb::CStr(set.value(QStringLiteral("Remark")))});
    return ports;
}

// With 2 places and the lines A (numbered), B, B, C of one port, A takes the first place, B takes
// the second and is printed, the other B is marked with it, and C waits for a later pass.
void runKdsPass(std::vector<KdsListLine>& lines, const std::vector<KdsPort>& ports,
                const std::function<void(const QString& dish, const KdsPort& port)>& print)
{
    for (const KdsPort& port : ports) {
        int places = port.capacity();
        for (size_t i = 0; i < lines.size() && places > 0; ++i) {
            KdsListLine& line = lines[i];
            if (line.port != port.port || line.slipMark == kdsHandledMark)
                continue;
            // The place is taken before the slip test, so a numbered line counts against the port
            // although nothing is printed for it.
            --places;
            if (!line.slipMark.isEmpty())
                continue;
            print(line.dish, port);
            // Starting at i marks the printed line itself too.
            for (size_t j = i; j < lines.size(); ++j) {
                KdsListLine& same = lines[j];
                if (same.dish == line.dish && same.port == port.port && same.slipMark.isEmpty())
                    same.slipMark = kdsHandledMark;
            }
        }
    }
}

}  // namespace ZAN
