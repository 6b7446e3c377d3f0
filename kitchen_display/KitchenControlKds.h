// The KDS dish slips of the kitchen control screen. Each refresh walks the
// open lines oldest first, port by port: a line that already carries a slip
// number (KSMark) takes up one place of its port, a line without one gets a
// KDS dish slip for its dish, and the port's capacity (KPORT.Remark) bounds
// how many lines of a port are on the kitchen display at once. A dish is
// printed once per pass: every later line of that dish and port is marked
// handled ("PRINT", never written to the store). The KDS slip itself draws
// its number, sums the dish's rows and stamps their KSMark before it prints;
// a slip that did not print gives its rows back, so the next refresh asks
// for it again. Before the pass the refresh prints the slips left unprinted
// by a screen that ended (frmTMSlip::finishKdsSlips).
#pragma once

#include <AdoConnection.h>

#include <QString>
#include <functional>
#include <vector>

namespace ZAN {

struct KdsPort {
    QString port;       // KPort: the station mark ORDERI.KPort carries
    QString printer;    // KPortName: the KDS slip's printer
    QString printList;  // handed on to the slip unchanged
    QString printItem;
    QString remark;     // the capacity, as stored
    // Dishes the port takes per refresh: Remark's number; 0, none or below
    // 0 count as 1.
    int capacity() const;
};

// The KPORT rows of type 'KDS'.
std::vector<KdsPort> kdsPorts(platform::AdoConnection& connection);

// One line of the open-items list as the pass reads and marks it.
struct KdsListLine {
    QString dish;
    QString slipMark;  // KSMark, or kdsHandledMark once handled this pass
    QString port;
};
inline const QString kdsHandledMark = QStringLiteral("PRINT");

// Asks `print` for one slip per dish and port that needs one, in the order
// above, and marks the lines. Nothing happens without ports or lines.
void runKdsPass(std::vector<KdsListLine>& lines, const std::vector<KdsPort>& ports,
                const std::function<void(const QString& dish, const KdsPort& port)>& print);

}  // namespace ZAN
