// fdVT_OShift: the day backups of the VT edition, kin of the daily
// transaction backup with fewer sections. Both refuse a day without a cash
// count (M_CHECK): the file is then written empty and the result is False.
#pragma once

#include <QString>
#include <QVariant>

namespace fdVT_OShift {

// Bills, orders, invoices, stock and production sheets, cash slips, points,
// card logs and shift totals of the day: up to 15 sections.
bool QMVT_DailyDDbackup(const QVariant& day, const QString& path);
// The day's cash counts, the two card logs and the shift totals.
bool QMVT_DailyVTbackup(const QVariant& day, const QString& path);

}  // namespace fdVT_OShift
