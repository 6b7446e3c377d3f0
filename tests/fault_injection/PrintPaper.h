// What the run's printers received, read back: the marked-item tickets per
// order and main item, and the KDS slips with their numbers and counts. The
// tickets and slips are ESC/POS text in code page 950.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

namespace fault_injection {

// The key of one marked-item ticket: the order's OrderPID and OrderTime and
// the ticket's main item line ("<qty> <item>"), each trimmed, white space in
// the line folded to one blank. An order with two alike main items owes two
// tickets under one key.
QString ticketKey(const QString& orderPID, const QString& orderTime, const QString& mainLine);
// The start all the keys of one order share.
QString orderTicketPrefix(const QString& orderPID, const QString& orderTime);

// The whole marked-item tickets on the paper, counted per ticketKey: a
// ticket starts "桌次:<OrderPID>", names "點單:<OrderTime> <check>", has its
// main item on the line after the rule and ends with "列印時間:"; a piece cut
// off before its end is not counted.
QHash<QString, int> ticketsOnPaper(const QByteArray& paper);

struct KdsSlip {
    QString port;    // "K1"
    QString number;  // "0001"
    int total = -1;  // "共<n>項": the portions on the slip

    QString key() const { return port + u' ' + number; }
};

// The KDS slips on the paper in the order printed: the header "<port>  <number>"
// and the closing "共<n>項".
QList<KdsSlip> slipsOnPaper(const QByteArray& paper);

}  // namespace fault_injection
