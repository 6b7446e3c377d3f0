// The working values of the guest check (frmTMSlip::PrintCheck,
// GuestCheck.cpp), which prints the bill of one check number on the receipt
// printer or only in the form's preview. The values of the last check stay
// on the form, where the check's header reads them, until the next check.
#pragma once

#include <QString>

struct GuestCheckValues {
    QString checkNo;
    QString billTime;  // empty while the bill is unpaid
    QString orderKey;  // the order whose lines print now; its text before "-" is the room
    double custTotal = 0;
    double checkAmt = 0;
    QString servID, userID;
    QString payText;  // "(現收)", "(收)", "(name)" or "(name+現收cash)"
};
