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

bool MarkedItemTicketPrinter::PrintMarkItem(const QString& printer, const QString& orderPID, const QString& orderTime)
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
    // Once a ticket failed, the order's later tickets are not tried: the
    // order stays due and prints whole at the next try, and a printer that
    // stopped taking jobs costs the scan one wait, not one per ticket.
    auto attempt = [&](const auto& step) {
        if (!failure_.isEmpty())
            return;
        try {
            step();
        } catch (...) {
            basBase::LogError(kTrapName);
            if (failure_.isEmpty())
                failure_ = reasonOfCurrentError();
            dropOpenTicket(vsp);
        }
    };
    for (const Row& row : rows) {
        attempt([&] {
            if (vsp.IsDocOpen() && isMainItem(row.itemType))
                endTicket(vsp, false);
        });
        attempt([&] {
            if (!vsp.IsDocOpen())  // a main item, or rows before the first main item
                startTicket(vsp, orderPID, orderTime, row);
            vsp.AddTable(QStringLiteral("^650|<3000;"), QString(), itemRow(row));
        });
    }
    attempt([&] { endTicket(vsp, true); });
    return failure_.isEmpty();
}

}  // namespace import_service
