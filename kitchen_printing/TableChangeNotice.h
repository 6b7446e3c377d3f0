// The table-change notice is a member of the receipt-printer form
// (frmTMSlip::PrintChgNote, TableChangeNotice.cpp); this header only names
// the printer that never rings for it.
#pragma once

#include <QString>

// The cashier's printer: a notice printed there stays silent.
inline const QString kCashierPrinter = QStringLiteral("CPrinter");
