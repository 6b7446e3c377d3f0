// The per-dish slips of the kitchen control screen (see KitchenControlSlips.h).
#include "KitchenControlSlips.h"

#include "PortTicketBytes.h"

#include <AdoRecordset.h>
#include <AppError.h>
#include <Clock.h>
#include <Cp950.h>
#include <PortDevice.h>
#include <PrintDocument.h>
#include <Prompts.h>
#include <VbRuntime.h>
#include <basADODB.h>
#include <basBase.h>
#include <fdQM3.h>
#include <frmTMSlip.h>

#include <QCoreApplication>

namespace ZAN {
namespace {

using namespace portTicket;

// Joins the line's remark in angle brackets and the mark for a dish given free. That mark needs a
// price other than 0, so a dish that costs nothing anyway does not get it.
QString slipRemark(const TextSlipContent& slip)
{
    QString text;
    if (!slip.remark.isEmpty())
        text = QStringLiteral(" <") + slip.remark + u'>';
    if (slip.amount == 0 && slip.price != 0)
        text += QStringLiteral("[招待]");
    return text;
}

QString headRemarkOf(const platform::AdoRecordset& line)
{
    // Reads through the shared connection gCnn, not one handed in. The date is brought into its
    // stored text form so that it compares equal to the column.
    platform::AdoRecordset head = basADODB::gCnn.execute(
        QStringLiteral("SELECT Remark FROM ORDERH WHERE OrderPID = ? AND OrderDate = ?"),
        {vb::Trim(vb::CStr(line.value(QStringLiteral("OrderPID")))),
         basBase::StoredDateText(line.value(QStringLiteral("OrderDate")))});
    return head.eof() ? QString() : vb::CStr(head.value(QStringLiteral("Remark")));
}

}  // namespace

// The type sets the dress of the name, then the price caption follows after a dash: an S2 item X
// with caption Y and quantity 2 gives " -X-Y x2". A negative quantity keeps its minus sign, as in
// "[退] X -1份!".
QString textSlipDishText(const TextSlipContent& slip)
{
    QString name = slip.itemName;
    if (slip.itemType == QStringLiteral("S2"))
        name = QStringLiteral(" -") + name;
    else if (slip.itemType == QStringLiteral("A1") || slip.itemType == QStringLiteral("T1"))
        name = QStringLiteral(" (") + name + QStringLiteral(") ");
    if (!slip.priceCap.isEmpty())
        name += u'-' + slip.priceCap;
    if (slip.quantity < 0)
        return QStringLiteral("[退] ") + name + u' ' + vb::CStr(slip.quantity) + QStringLiteral("份!");
    return name + QStringLiteral(" x") + vb::CStr(slip.quantity);
}

// Builds the whole slip in memory, so LPTKPortItem sends it with a single write. Large and normal
// type are switched by the order of the pieces: each setting holds for the lines after it.
QByteArray textSlipBytes(const TextSlipContent& slip, const QTime& printTime)
{
    QByteArray bytes = kLarge;
    QString key = QStringLiteral("    ") + slip.orderKey;
    if (!slip.headRemark.isEmpty())
        key += QStringLiteral("\r\n  [") + slip.headRemark + u']';
    bytes += line(key);
    bytes += kNormal + spacing(70) + kLineEnd;
    // left(5) cuts the order time to hours and minutes, 12:34:56 to 12:34; the print time keeps
    // its seconds.
    bytes += line(QStringLiteral("點單時間:") + slip.orderTime.left(5) + QStringLiteral("   ") +
                  QStringLiteral("印單時間:") + printTime.toString(QStringLiteral("hh:mm:ss")));
    bytes += line(rule(32));
    bytes += kLarge;
    const QString dish = textSlipDishText(slip);
    // The dish takes at most two rows, 18 characters after the leading blank and then 20 more, so
    // 38 are printed at most. A text of exactly 18 adds no second row.
    bytes += line(u' ' + dish.left(18));
    if (dish.size() > 18)
        bytes += line(dish.mid(18, 20));
    const QString remark = slipRemark(slip);
    if (!remark.isEmpty())
        bytes += line(remark);
    bytes += kNormal;
    bytes += line(rule(32));
    // The paper is fed before the cut so that the last lines are past the cutter.
    bytes += feed(5) + kCut;
    return bytes;
}

// Checks run in the order printer, port, quantity, so an unusable port is told even for a fully
// voided line, though only a line with a quantity is logged. Exceptions raised on the way are
// shown and end as false.
bool LPTKPortItem(platform::AdoRecordset& line, const QString& portName)
{
    try {
        if (!frmTMSlip::instance().IsPrinterInstalled(kTextSlipPrinter))
            return false;
        auto field = [&line](const char* name) { return line.value(QString::fromLatin1(name)); };
        TextSlipContent slip;
        slip.quantity = vb::Val(field("Qty")) - vb::Val(field("DelMark"));
        slip.orderKey = vb::CStr(field("OrderPID"));
        slip.orderTime = vb::CStr(field("OrderTime"));
        slip.itemType = vb::CStr(field("ItemType"));
        slip.itemName = vb::CStr(field("ItemName"));
        slip.priceCap = vb::CStr(field("PriceCap"));
        slip.remark = vb::CStr(field("Remark"));
        slip.price = vb::Val(field("Price"));
        slip.amount = vb::Val(field("Amt"));
        platform::PortDevice port;
        if (!port.open(portName)) {
            // The box goes when it is answered; the log keeps which slip the
            // kitchen never got.
            const QString message = QStringLiteral("連接埠無法使用:") + portName;
            if (slip.quantity != 0)
                basBase::WriteLog(message + QStringLiteral(", 菜條未列印:") + slip.orderKey + u' ' +
                                  textSlipDishText(slip).trimmed());
            platform::MsgBox(message);
            return false;
        }
        // Only an exact 0 stops here; a negative quantity goes on and prints as a return.
        if (slip.quantity == 0)
            return false;
        // Waiting events are handled here with the port already open, so other handlers of the
        // program can run in the middle of this call.
        QCoreApplication::processEvents();
        slip.headRemark = headRemarkOf(line);
        if (!port.write(textSlipBytes(slip, platform::Clock::now().time())))
            throw platform::AppError(57, port.errorString());  // a device I/O error
        return true;
    } catch (...) {
        basBase::ShowError(QStringLiteral("fmKC02_LPTKPortItem"));
        return false;
    }
}

// An empty controlPrinter selects the port slip, any other name the form's short slip on that
// printer. The caller gets no result either way.
void printServedDishSlip(platform::AdoConnection& connection, qint64 rowNumber, const QString& controlPrinter)
{
    // Looks the row up by RNo alone: a served line has UpdDate set, so the open-line condition
    // would not find it.
    platform::AdoRecordset line =
        connection.execute(QStringLiteral("SELECT * FROM ORDERI WHERE RNo = ?"), {rowNumber});
    if (line.eof())
        return;
    if (controlPrinter.isEmpty()) {
        LPTKPortItem(line, kTextSlipPort);
        return;
    }
    frmTMSlip& form = frmTMSlip::instance();
    if (!form.IsPrinterInstalled(controlPrinter))
        return;
    long number = 0;
    QString numberText;
    // A slip without a drawn number is still printed, as "0000"; number 12 prints as "0012".
    if (!basADODB::getXXNo(QStringLiteral("KC01"), fdQM3::gOPDateKey, number, numberText))
        number = 0;
    form.vsp->setDevice(controlPrinter);
    form.PrintKPortShortSize(line, vb::Format(double(number), QStringLiteral("0000")), 0, 0, QStringLiteral("菜口"));
}

}  // namespace ZAN
