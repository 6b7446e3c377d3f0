// What the run's printers received, read back: the marked-item tickets per
// order and the KDS slips with their numbers and counts. The tickets and
// slips are ESC/POS text in code page 950.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

namespace fault_injection {

// The key of an order's tickets: its OrderPID and OrderTime, trimmed.
QString ticketKey(const QString& orderPID, const QString& orderTime);

// The marked-item tickets on the paper, counted per ticketKey: a ticket
// starts "桌次:<OrderPID>" and names "點單:<OrderTime> <check>".
QHash<QString, int> ticketsOnPaper(const QByteArray& paper);

struct KdsSlip {
    QString port;    // "K1"
    QString number;  // "0001"
    int total = -1;  // "共<n>項": the portions on the slip
};

// The KDS slips on the paper in the order printed: the header "<port>  <number>"
// and the closing "共<n>項".
QList<KdsSlip> slipsOnPaper(const QByteArray& paper);

}  // namespace fault_injection
