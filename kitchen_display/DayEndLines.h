// DayEndLines: the text of the day-end export, one line per ORDERI row
// closed with the business date: table, order key, list number, item name,
// order time, prepared time, served time and POS number, joined by "," as
// they are, CR LF after every line. A day holds some 100,000 rows, so the
// text is written into one buffer and the rows' dates are read as the
// engine's text of them (see DayEndLines.cpp).
#pragma once

#include <QDate>
#include <QString>

namespace platform {
class AdoConnection;
}

namespace ZAN::DayEndLines {

// The heading line, then the line of every ORDERI row closed with the
// business date, in the order the rows were imported (FileDate); every line
// ends with CR LF.
QString Text(QStringView heading, platform::AdoConnection& store, const QDate& businessDate);

}  // namespace ZAN::DayEndLines
