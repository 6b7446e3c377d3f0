// The test tickets are members of the receipt-printer form (frmTMSlip::
// TestPrint, TestPrintWin7, Test_L90P35, TestTickets.cpp); this header holds
// their sample values.
#pragma once

#include <QString>

namespace testTicket {

// The staff code printed on the sample kitchen tickets.
inline const QString kSampleStaff = QStringLiteral("T001");
// The quantity and test number when the caller gives none.
constexpr int kDefaultQuantity = 101;
// The table text of the label-size test pages.
inline const QString kSampleTable = QStringLiteral("測試桌-1");

}  // namespace testTicket
