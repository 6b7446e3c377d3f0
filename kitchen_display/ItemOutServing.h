// ItemOutServing: how the dish-out screen marks order item rows served.
// Serving a row gives it the program's clock as its serving time (UpdDate),
// the clock the served list compares with (a store server in another time
// zone changes nothing), and,
// where the kitchen printer has not marked it (KPMark ''), the marks "0000"
// in KPMark and KSMark.
//
// A row is served once: each serve is one statement guarded by "no serving
// time yet", so a row served meanwhile by another screen keeps its time and
// its marks, and the caller learns that nothing changed and says so. A whole
// take-away order is served in one transaction, all its rows at one moment.
#pragma once

#include <AdoConnection.h>

#include <vector>

namespace ZAN {

class ItemOutServing {
public:
    explicit ItemOutServing(platform::AdoConnection connection);

    // True when the row was served now; False when it had been served
    // already (or is gone), nothing written.
    bool serveRow(long rno);
    // The rows of the order not yet served are served; the number served.
    long serveRows(const std::vector<long>& rnos);

private:
    platform::AdoConnection connection_;
};

}  // namespace ZAN
