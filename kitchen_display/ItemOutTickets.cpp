/*
 * Builds tickets as raw printer bytes from the stored order and writes them straight to a port.
 * There are two kinds: a ticket for one item row and a packing slip for a whole order. Both check
 * the port first, collect the text in one byte array and send it in a single write. True is
 * returned only after that write; a missing order, nothing to print or an exception all give
 * false, with exceptions caught here and passed to basBase::ShowError.
 */
#include "ItemOutTickets.h"

#include "ItemOutLists.h"
#include "PortTicketBytes.h"
#include "VbRuntime.h"
#include "basBase.h"
#include "fmKC03.h"

#include <AdoRecordset.h>
#include <basADODB.h>
#include <AppError.h>
#include <Clock.h>
#include <Cp950.h>
#include <Printers.h>
#include <Prompts.h>
#include <RawPrintJob.h>
#include <SettingsStore.h>

#include <QCoreApplication>
#include <QThread>
#include <cmath>

namespace ZAN {
namespace {

using namespace portTicket;

using basADODB::FieldText;

double number(platform::AdoRecordset& rows, const char* field)
{
    return vb::Val(FieldText(rows, QString::fromLatin1(field)));
}

// The item's name as the ticket shows it: set parts and modifiers marked,
// the price caption behind.
QString itemText(const QString& name, const QString& type, const QString& priceCap)
{
    // A part of type "S2" named 薯條 with caption 大 becomes " -薯條-大"; a type not named here keeps
    // its plain name.
    QString item = name;
    if (type == u"S2")
        item = QStringLiteral(" -") + name;
    else if (type == u"A1" || type == u"T1")
        item = QStringLiteral(" (") + name + QStringLiteral(") ");
    if (!priceCap.isEmpty())
        item += u'-' + priceCap;
    return item;
}

// Throws on a failed write, so the ticket stops there and the catch of the public method reports
// it.
void send(const QString& port, const QByteArray& bytes)
{
    QString error;
    if (!platform::RawPrintJob::writeToPath(port, bytes, &error))
        throw platform::AppError(57, error);  // the device's I/O error
}

}  // namespace

ItemOutTickets::ItemOutTickets(platform::AdoConnection connection) : connection_(std::move(connection)) {}

// The log is written before the box opens, so the entry exists even while the box waits for an
// answer.
void ItemOutTickets::tellMissing(const QString& message, int style)
{
    basBase::WriteLog(message);
    platform::MsgBox(message, style);
}

// Tells the user itself when the port fails, so callers just return false without a second
// message.
bool ItemOutTickets::portUsable(const QString& port)
{
    if (basBase::ChkPortOpen(port))
        return true;
    tellMissing(QStringLiteral("連接埠無法使用:") + port, platform::vbOKOnly);
    return false;
}

// An empty result with printable false means the row is gone or its net quantity is 0. A net below
// 0 does print, as a return.
QByteArray ItemOutTickets::itemTicket(long rno, bool& printable)
{
    platform::AdoRecordset row =
        connection_.execute(QStringLiteral("SELECT * FROM ORDERI WHERE RNo = ?"), {qlonglong(rno)});
    printable = false;
    if (row.eof())
        return {};
    const double net = number(row, "Qty") - number(row, "DelMark");
    if (net == 0)
        return {};
    printable = true;
    const QString orderKey = FieldText(row, QStringLiteral("OrderPID"));
    platform::AdoRecordset head = connection_.execute(
        QStringLiteral("SELECT Remark FROM ORDERH WHERE OrderPID = ? AND OrderDate = ?"),
        {orderKey, row.value(QStringLiteral("OrderDate"))});
    // A missing head is no error: the ticket is printed without an order remark.
    const QString orderRemark = head.eof() ? QString() : vb::CStr(head.value(0));

    QByteArray bytes = kLarge;
    QString orderLine = QStringLiteral("    ") + orderKey;
    if (!orderRemark.isEmpty())
        orderLine += QStringLiteral("\r\n  [") + orderRemark + u']';
    bytes += line(orderLine) + kLineEnd;
    bytes += kNormal + spacing(70);
    bytes += line(QStringLiteral(" 點單時間:") + FieldText(row, QStringLiteral("OrderTime")).left(5) + QStringLiteral("   印單時間:") +
                  vb::Format(platform::Clock::now(), QStringLiteral("hh:mm:ss")));
    bytes += line(rule(32)) + kLarge;

    const QString item = itemText(FieldText(row, QStringLiteral("ItemName")), FieldText(row, QStringLiteral("ItemType")), FieldText(row, QStringLiteral("PriceCap")));
    const QString quantity = ItemOutLists::NumberText(net);
    // A net of 2 ends the line in " x2"; a net of -1 gives "[退] " before the name and " -1份!"
    // after it.
    const QString itemLine = net < 0 ? QStringLiteral("[退] ") + item + u' ' + quantity + QStringLiteral("份!")
                                     : item + QStringLiteral(" x") + quantity;
    // The split counts characters, not bytes: a line of 26 gives one of 20 and one of 6.
    bytes += line(itemLine.left(20));
    if (itemLine.size() > 20)
        bytes += line(itemLine.mid(20, 20));  // a longer line loses its end

    const QString remark = FieldText(row, QStringLiteral("Remark"));
    QString tags = remark.isEmpty() ? QString() : QStringLiteral(" <") + remark + u'>';
    // A row with Price 50 and Amt 0 is marked as on the house; a row whose price is 0 anyway is
    // not.
    if (number(row, "Price") != 0 && number(row, "Amt") == 0)
        tags += QStringLiteral("[招待]");
    if (!tags.isEmpty())
        bytes += line(tags);

    bytes += kNormal + line(rule(32)) + line(QStringLiteral("  <") + gOPDate + u'>') + feed(4) + kCut;
    return bytes;
}

// The checks run before the row is read. A missing printer is only logged, an unusable port also
// shows a box, and a row with nothing to print returns false silently.
bool ItemOutTickets::LPTKPortItem(long rno, const QString& port)
{
    try {
        if (!platform::Printers::isInstalled(TicketPrinter())) {
            // A pass without that printer prints no item tickets at all: a box
            // at every serve would only hold the cook up.
            basBase::WriteLog(QStringLiteral("出菜單未列印:未安裝印表機") + TicketPrinter());
            return false;
        }
        if (!portUsable(port))
            return false;
        bool printable = false;
        const QByteArray bytes = itemTicket(rno, printable);
        if (!printable)
            return false;
        // Pending window events run here, after the bytes are complete, so nothing they change can
        // alter this ticket.
        QCoreApplication::processEvents();
        send(port, bytes);
        return true;
    } catch (...) {
        basBase::ShowError(QStringLiteral("fmItemOut_LPTKPortItem"));
        return false;
    }
}

// The order must still be open, meaning its head has no OPDate; otherwise a box says so and
// nothing is sent to the port.
bool ItemOutTickets::TM_LPTpack(const QString& orderKey, const QString& port)
{
    try {
        if (!portUsable(port))
            return false;
        platform::AdoRecordset head = connection_.execute(
            QStringLiteral("SELECT * FROM ORDERH WHERE OrderPID = ? AND OPDate IS NULL"), {orderKey});
        if (head.eof()) {
            tellMissing(QStringLiteral("無法讀取點單資料"), platform::vbCritical);
            return false;
        }
        // The reset goes out in a write of its own, followed by a pause, so the printer can finish
        // it before more bytes arrive. This happens before the rows are read, so an order with
        // nothing to pack still resets the printer.
        send(port, kInitialise);
        QThread::msleep(initialiseWaitMs);
        QCoreApplication::processEvents();
        send(port, kLeftAlign);

        // A dine-in table packs only what leaves the house.
        const bool dineIn = number(head, "AreaNo") < 90 && number(head, "TblNo") != 0;
        // With AreaNo 5 and TblNo 3 only rows of the three listed service types are read; with
        // AreaNo 90, or TblNo 0, the whole order is.
        platform::AdoRecordset rows = connection_.execute(
            QStringLiteral("SELECT * FROM ORDERI WHERE OrderPID = ? AND OPDate IS NULL") +
                (dineIn ? QStringLiteral(" AND ServType IN ('外帶', '外賣', '外送')") : QString()) +
                QStringLiteral(" ORDER BY ListNo, RNo"),
            {orderKey});
        if (rows.eof()) {
            tellMissing(QStringLiteral("打包單未列印:無外帶品項 ") + orderKey, platform::vbOKOnly);
            return false;
        }

        QByteArray bytes = kLarge + line(QStringLiteral(" ")) + kLineEnd + line(QStringLiteral("  <打包單>   ")) +
                           kLineEnd + line(FieldText(head, QStringLiteral("TblName")) + QStringLiteral(" - ") + FieldText(head, QStringLiteral("TblSeq")));
        bytes += kNormal + kLineEnd + spacing(85) + spacing(20);
        bytes += line(QStringLiteral("             品   名                數量 ")) + line(rule(42));
        bytes += spacing(85) + kWide;

        // Lines and portions are counted apart. An "S1" head of 1, an "S2" part of 2 and a "T1"
        // row of 1 give 3 lines but 2 portions.
        long count = 0;
        double quantityTotal = 0, amountTotal = 0;
        for (; !rows.eof(); rows.moveNext()) {
            ++count;
            const QString type = FieldText(rows, QStringLiteral("ItemType"));
            QString name = FieldText(rows, QStringLiteral("ItemName"));
            if (type == u"S2")
                name = QStringLiteral(" -") + name;
            else if (type == u"A1" || type == u"T1")
                name = QStringLiteral(" (") + name + u')';
            // Set heads and "T1" rows are listed but not counted as portions.
            if (type != u"S1" && type != u"T1")
                quantityTotal += number(rows, "Qty");
            const QString priceCap = FieldText(rows, QStringLiteral("PriceCap"));
            const QString item = priceCap.isEmpty() ? name : name + u'-' + priceCap;
            // In code page 950 a Chinese character takes two bytes, so eight of them fill the
            // 16-wide name column and the quantity lines up behind.
            bytes += line(basBase::PadRightB(item.left(8), 16) +
                          basBase::PadLeftB(ItemOutLists::NumberText(FieldText(rows, QStringLiteral("Qty"))), 4));
            // The rest of a long name follows below the quantity, so the columns stay aligned.
            if (item.size() > 8)
                bytes += line(item.mid(8));
            const QString remark = FieldText(rows, QStringLiteral("Remark"));
            if (!remark.isEmpty())
                bytes += line(QStringLiteral(" >") + remark);
            amountTotal += number(rows, "Amt");
        }

        bytes += kNormal + spacing(20) + line(rule(42)) + spacing(70);
        // The subtotal is printed only when the setting reads exactly "Y"; any other value leaves
        // it out.
        if (platform::SettingsStore::read(QStringLiteral("QM3"), QStringLiteral("KP"),
                                          QStringLiteral("chkPrintOrderTotal")) == u"Y") {
            const QString pattern = basBase::gAmtFmt.isEmpty() ? QStringLiteral("#,##0") : basBase::gAmtFmt;
            // Fractions are cut before formatting, so 1234.6 shows as 1,234 with the default
            // pattern and is not rounded up.
            const QString total = vb::Format(std::floor(amountTotal), pattern);
            bytes += kLarge + line(basBase::PadLeftB(QStringLiteral("小計:") + total + QStringLiteral("元"), 19)) + kNormal;
        }
        bytes += line(QStringLiteral("  共計") + QString::number(count) + QStringLiteral("項, ") +
                      ItemOutLists::NumberText(quantityTotal) + QStringLiteral("份"));
        bytes += feed(4) + kCut;
        // The slip goes out only now, so an error while reading the rows leaves no half-printed
        // slip.
        send(port, bytes);
        return true;
    } catch (...) {
        // The original only logged here; the pass must learn that the
        // order left without its slip.
        basBase::ShowError(QStringLiteral("fmItemOut_TM_LPTpack"));
        return false;
    }
}

}  // namespace ZAN
