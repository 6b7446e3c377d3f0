// The marked-item ticket: the order's marked rows, read with bound values,
// laid out one ticket per main item on the print form's document.
#include "MarkedItemTicketPrinter.h"

#include <AdoCommand.h>
#include <AppError.h>
#include <Clock.h>
#include <PrintDocument.h>
#include <VbRuntime.h>
#include <basADODB.h>
#include <basBase.h>
#include <fmZANPrint.h>

#include <algorithm>

namespace import_service {
namespace {

const QString kTrapName = QStringLiteral("fmZANPrint_PrintMarkItem");
const QString kFace = QStringLiteral("Arial");
constexpr double kRuleEnd = 3650;
const QString kIndent = QStringLiteral("    ");

QList<MarkedItemTicketPrinter::Row> markedRows(const QString& orderPID, const QString& orderTime)
{
    platform::AdoCommand command;
    command.setActiveConnection(basADODB::gCnn);
    command.setCommandText(QStringLiteral(" SELECT * From ORDERI WHERE OrderPID = ? AND OPDate Is Null"
                                          " AND OrderTime = ? AND KPort = 'P*' ORDER BY RNo "));
    command.appendParameter({QString(), platform::adVarWChar, platform::adParamInput, 50, orderPID});
    command.appendParameter({QString(), platform::adVarWChar, platform::adParamInput, 50, orderTime});
    platform::AdoRecordset rows = command.execute();
    QList<MarkedItemTicketPrinter::Row> result;
    for (; !rows.eof(); rows.moveNext())
        result.append({vb::CStr(rows.value(QStringLiteral("ItemName"))), vb::CStr(rows.value(QStringLiteral("ItemType"))).trimmed(),
                       vb::CStr(rows.value(QStringLiteral("RefCheckNo"))), vb::Val(rows.value(QStringLiteral("Qty")))});
    return result;
}

bool isMainItem(const QString& type)
{
    return type == u"S1" || type == u"-" || type.isEmpty();
}

// The order's rows as its tickets: each main item starts a ticket; rows
// before the first main item make one of their own.
QList<QList<MarkedItemTicketPrinter::Row>> ticketsOf(const QList<MarkedItemTicketPrinter::Row>& rows)
{
    QList<QList<MarkedItemTicketPrinter::Row>> tickets;
    for (const MarkedItemTicketPrinter::Row& row : rows) {
        if (tickets.isEmpty() || isMainItem(row.itemType))
            tickets.append(QList<MarkedItemTicketPrinter::Row>());
        tickets.last().append(row);
    }
    return tickets;
}

// The two cells of an item row: set parts and modifiers are indented, and a
// modifier has no quantity of its own.
QString itemRow(const MarkedItemTicketPrinter::Row& row)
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

void startTicket(platform::PrintDocument& vsp, const QString& orderPID, const QString& orderTime,
                 const MarkedItemTicketPrinter::Row& row)
{
    vsp.StartDoc();
    vsp.setLineSpacing(110);
    vsp.setFontName(kFace);
    vsp.setFontSize(12);
    vsp.setFontBold(true);
    vsp.setCurrentY(vsp.CurrentY() + 50);
    vsp.Paragraph(QStringLiteral("桌次:") + orderPID + QStringLiteral("\r\n"));
    vsp.setFontBold(false);
    vsp.Paragraph(QStringLiteral("點單:") + orderTime + u' ' + row.refCheckNo);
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
void printTicket(platform::PrintDocument& vsp, const QString& orderPID, const QString& orderTime,
                 const QList<MarkedItemTicketPrinter::Row>& rows, bool last)
{
    startTicket(vsp, orderPID, orderTime, rows.first());
    for (const MarkedItemTicketPrinter::Row& row : rows)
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

bool MarkedItemTicketPrinter::PrintMarkItem(const QString& printer, const QString& orderPID, const QString& orderTime,
                                            int ticketsTaken, const TicketTaken& taken)
{
    failure_.clear();
    fmZANPrint& form = fmZANPrint::instance();
    platform::PrintDocument& vsp = *form.vsp;
    vsp.setPreview(false);
    if (!form.IsPrinterInstalled(printer)) {
        failure_ = QStringLiteral("印表機未安裝");
        return false;
    }
    QList<Row> rows;
    try {
        vsp.setDevice(printer);
        rows = markedRows(orderPID, orderTime);
    } catch (...) {
        basBase::LogError(kTrapName);
        failure_ = QStringLiteral("無法讀取點單明細檔:") + reasonOfCurrentError();
        return false;
    }
    if (rows.isEmpty()) {
        basBase::WriteLog(QStringLiteral("無法讀取點單明細檔:") + orderPID + u'/' + orderTime);
        return false;
    }
    vsp.setDocName(orderPID + u'-' + orderTime);
    const QList<QList<Row>> tickets = ticketsOf(rows);
    // Once a ticket failed, the order's later tickets are not tried: they
    // wait with it for the next try, and a printer that stopped taking jobs
    // costs the scan one wait, not one per ticket.
    for (qsizetype n = std::max(0, ticketsTaken); n < tickets.size(); ++n) {
        const bool last = n == tickets.size() - 1;
        try {
            printTicket(vsp, orderPID, orderTime, tickets[n], last);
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
