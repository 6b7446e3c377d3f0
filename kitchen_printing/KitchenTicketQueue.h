// The delayed-ticket queue's entry: an order whose head asks for a delay
// ("@" and minutes in ORDERH.StoreID) while the store has KPDelay on is not
// printed; the ticket driver puts its batch into KPDelayLog with the time it
// is due ("YYMMDD_hhmm") instead. KitchenTicketDelay releases the due ones
// through the driver, so the driver needs only this side of the queue.
#pragma once

#include "KPortTicketBatch.h"

#include <QString>

enum class DelayDecision { NotDelayed, Queued, QueueFailed };

// The due time's form in KPDelayLog.DoTime, which the release compares as text.
inline const QString kDelayDueFormat = QStringLiteral("yyMMdd_HHmm");

// The delay step of the driver for the order head's StoreID.
DelayDecision queueDelayedTicket(const KPortTicketBatch& call, const QString& storeID);
