// Marking order items by touch. A double touch marks an item row prepared
// (UpdDate the date 2001/01/01, which lies before every insert time, so the
// row stays on the screen; KSMark the time of marking) or takes the mark back
// (UpdDate NULL, KSMark ""). Only rows of the open business day are touched.
// A single touch on an item shows in the header how many portions of that
// item still wait over every open order and POS, dine-in and take-away.
#pragma once

#include "OrderScreenQuery.h"

#include <AdoConnection.h>

#include <QDateTime>
#include <QString>

namespace kitchen_display {

// Each throws AppError when the store refuses; a row that is no longer open
// is left alone (the next refill corrects the screen).
void markPrepared(platform::AdoConnection& connection, long rowNumber, const QDateTime& now);
void takeMarkBack(platform::AdoConnection& connection, long rowNumber);

struct ItemTotals {
    double all = 0;
    double takeAway = 0;
    double dineIn() const { return all - takeAway; }
};
ItemTotals itemTotals(platform::AdoConnection& connection, const ScreenFilter& filter, const QString& itemName,
                      const QDateTime& now);
// "<item>: 3(內用)" and, when there are take-away portions, " 2(外帶)".
QString itemTotalsText(const QString& itemName, const ItemTotals& totals);

}  // namespace kitchen_display
