// The marked-item ticket: the order's marked rows (MarkedRows), laid out
// one ticket per main item on the print form's document.
#include "MarkedItemTicketPrinter.h"

#include <AppError.h>
#include <Clock.h>
#include <PrintDocument.h>
#include <VbRuntime.h>
#include <basBase.h>
#include <fmZANPrint.h>

#include <algorithm>

namespace import_service {
namespace {

const QString kTrapName = QStringLiteral("fmZANPrint_PrintMarkItem");
const QString kFace = QStringLiteral("Arial");
constexpr double kRuleEnd = 3650;
const QString kIndent = QStringLiteral("    ");

bool isMainItem(const QString& type)
{
    return type == u"S1" || type == u"-" || type.isEmpty();
}

// The order's rows as its tickets: each main item starts a ticket; rows
// before the first main item make one of their own.
QList<QList<MarkedRow>> ticketsOf(const QList<MarkedRow>& rows)
{
    QList<QList<MarkedRow>> tickets;
    for (const MarkedRow& row : rows) {
        if (tickets.isEmpty() || isMainItem(row.itemType))
            tickets.append(QList<MarkedRow>());
        tickets.last().append(row);
    }
    return tickets;
}

// The two cells of an item row: set parts and modifiers are indented, and a
// modifier has no quantity of its own.
QString itemRow(const MarkedRow& row)
{
    const QString qty = vb::CStr(row.qty);
    if (row.itemType == u"S2")
        return qty + u'|' + kIndent + row.itemName + u';';
    if (row.itemType == u"A1")
        return u'|' + kIndent + row.itemName + u';';
    return qty + u'|' + row.itemName + u';';
}

QString reasonOfCurrentError()
{
    try {
        throw;
    } catch (const platform::AppError& error) {
        return error.description();
    } catch (const std::exception& error) {
        return QString::fromLocal8Bit(error.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

void rule(platform::PrintDocument& vsp)
{
    vsp.DrawLine(vsp.MarginLeft(), vsp.CurrentY(), kRuleEnd, vsp.CurrentY());
}

// The ticket's head: the order key and time its first row carries now.
void startTicket(platform::PrintDocument& vsp, const MarkedRow& row)
{
    vsp.StartDoc();
    vsp.setLineSpacing(110);
    vsp.setFontName(kFace);
    vsp.setFontSize(12);
    vsp.setFontBold(true);
    vsp.setCurrentY(vsp.CurrentY() + 50);
    vsp.Paragraph(QStringLiteral("桌次:") + row.orderPID + QStringLiteral("\r\n"));
    vsp.setFontBold(false);
    vsp.Paragraph(QStringLiteral("點單:") + row.orderTime + u' ' + row.refCheckNo);
    vsp.setCurrentY(vsp.CurrentY() + 50);
    rule(vsp);
    vsp.setLineSpacing(140);
    vsp.setFontSize(14);
}

// The rule, the time line and, on the last ticket, the buzzer; then the
// ticket goes to its printer (EndDoc raises when it cannot be sent).
void endTicket(platform::PrintDocument& vsp, bool last)
{
    rule(vsp);
    vsp.setFontName(kFace);
    vsp.setFontSize(12);
    vsp.setFontBold(false);
    vsp.setCurrentY(vsp.CurrentY() + 50);
    vsp.Paragraph(QStringLiteral("列印時間: ") + vb::Format(platform::Clock::now(), QStringLiteral("hh:mm:ss")));
    if (last) {
        vsp.setFontName(QStringLiteral("control"));
        vsp.Paragraph(QStringLiteral("C"));
        vsp.setFontName(kFace);
    }
    vsp.EndDoc();
}

// One ticket, a print job of its own; raises when the printer does not take it.
void printTicket(platform::PrintDocument& vsp, const QList<MarkedRow>& rows, bool last)
{
    startTicket(vsp, rows.first());
    for (const MarkedRow& row : rows)
        vsp.AddTable(QStringLiteral("^650|<3000;"), QString(), itemRow(row));
    endTicket(vsp, last);
}

// A ticket left open by a failed step is dropped, not sent half laid out.
void dropOpenTicket(platform::PrintDocument& vsp)
{
    if (!vsp.IsDocOpen())
        return;
    try {
        vsp.setPreview(true);
        vsp.EndDoc();
    } catch (...) {
    }
    vsp.setPreview(false);
}

}  // namespace

bool MarkedItemTicketPrinter::PrintMarkItem(const QString& printer, const QList<qint64>& itemRows, int ticketsTaken,
                                            const TicketTaken& taken)
{
    QList<MarkedRow> rows;
    if (!readyToPrint(printer, [&] { return markedRows::byNumber(itemRows); }, rows))
        return false;
    if (rows.isEmpty()) {
        failure_ = QStringLiteral("點單明細已不在資料庫");
        return false;
    }
    return printRows(rows, ticketsTaken, taken);
}

bool MarkedItemTicketPrinter::PrintMarkItem(const QString& printer, const QString& orderPID, const QString& orderTime)
{
    QList<MarkedRow> rows;
    if (!readyToPrint(printer, [&] { return markedRows::ofOpenOrder(orderPID, orderTime); }, rows))
        return false;
    if (rows.isEmpty()) {
        basBase::WriteLog(QStringLiteral("無法讀取點單明細檔:") + orderPID + u'/' + orderTime);
        return false;
    }
    return printRows(rows, 0, {});
}

bool MarkedItemTicketPrinter::readyToPrint(const QString& printer, const std::function<QList<MarkedRow>()>& read,
                                           QList<MarkedRow>& rows)
{
    failure_.clear();
    fmZANPrint& form = fmZANPrint::instance();
    platform::PrintDocument& vsp = *form.vsp;
    vsp.setPreview(false);
    if (!form.IsPrinterInstalled(printer)) {
        failure_ = QStringLiteral("印表機未安裝");
        return false;
    }
    try {
        vsp.setDevice(printer);
        rows = read();
    } catch (...) {
        basBase::LogError(kTrapName);
        failure_ = QStringLiteral("無法讀取點單明細檔:") + reasonOfCurrentError();
        return false;
    }
    return true;
}

bool MarkedItemTicketPrinter::printRows(const QList<MarkedRow>& rows, int ticketsTaken, const TicketTaken& taken)
{
    platform::PrintDocument& vsp = *fmZANPrint::instance().vsp;
    vsp.setDocName(rows.first().orderPID + u'-' + rows.first().orderTime);
    const QList<QList<MarkedRow>> tickets = ticketsOf(rows);
    // Once a ticket failed, the order's later tickets are not tried: they
    // wait with it for the next try, and a printer that stopped taking jobs
    // costs the scan one wait, not one per ticket.
    for (qsizetype n = std::max(0, ticketsTaken); n < tickets.size(); ++n) {
        const bool last = n == tickets.size() - 1;
        try {
            printTicket(vsp, tickets[n], last);
        } catch (...) {
            basBase::LogError(kTrapName);
            failure_ = reasonOfCurrentError();
            dropOpenTicket(vsp);
            return false;
        }
        if (taken)
            taken(int(n + 1), last);
    }
    return true;
}

}  // namespace import_service
