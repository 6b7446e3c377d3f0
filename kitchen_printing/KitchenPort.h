// What every ticket and slip of one kitchen port checks and counts: the
// printer it goes to and the port's running numbers for the business day.
#pragma once

#include <QString>

class frmTMSlip;

namespace kitchenPort {

// The printer checks of a kitchen ticket: an empty name or a printer that is
// not installed is logged in the activity log and answers false.
bool printerReady(frmTMSlip& form, const QString& printer);

// One running number of the business day (xxNO's code and group).
struct Counter {
    QString code;
    QString noBy;
    // The next number; false when it cannot be drawn.
    bool draw(long& number) const;
};

// A port's counter: a port code of up to four characters (characters, not
// bytes) counts under shortCode and the whole day key (YYYYMMDD); a longer
// one under its last four characters and YYMMDD followed by longSuffix, so
// two long ports that end alike stay apart from the short ones.
Counter portCounter(const QString& port, const QString& shortCode, const QString& longSuffix);

// The next ticket number of a port's counter. A number that cannot be drawn
// (a failing draw counts so too) is logged "編號程序錯誤-KPort:<port>/NoBy:
// <day key>" and answers false.
bool drawTicketNumber(const QString& port, const QString& shortCode, const QString& longSuffix, long& number);

}  // namespace kitchenPort
