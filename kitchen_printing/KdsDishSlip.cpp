// The KDS dish slip: one dish of one kitchen display port, summed over the
// open rows that reached the port and are on no slip yet, printed under a
// running number of the port and business day, and the rows it counted
// stamped with that number so that the next refresh does not count them again.
//
// The rows are read once, one by one, and grouped here: each line of the
// slip is one group (type, price, price caption, service type, remark) and
// loses the voided portions of its own rows only. The slip's rows are
// claimed under its number before it prints and no transaction is open
// while it prints (KdsSlipStore.h): a row that arrives meanwhile waits for
// the next slip, a row another control screen put on its slip is on no
// second one, and the store is never held for a printer. A slip without a
// number, or one the printer did not take, stamps nothing and answers False.
//
// What holds: no slip is lost, and a slip prints twice only when its
// program ends (or is cut off from the store for two minutes while another
// screen reaches it) in the instant between the printer taking it and its
// record; then that slip alone prints once more,
// with its own number and rows (finishKdsSlips). A screen that runs on
// writes its record once the store answers, however long it was away.
#include "KdsSlipStore.h"
#include "KitchenPort.h"
#include "OrderTicket.h"
#include "StationClaims.h"
#include "frmTMSlip.h"

#include <Clock.h>
#include <PrintDocument.h>
#include <SettingsStore.h>
#include <VbRuntime.h>
#include <basBase.h>
#include <fdQM3_kitchen.h>

#include <QCoreApplication>

namespace {

const QString kProcName = QStringLiteral("PrintKDSitem");
const QString kCrLf = QStringLiteral("\r\n");

// One line of the slip: the rows of one dish that share every grouping column.
struct DishLine {
    QVariantList key;  // ItemType, RefKPType, Price, PriceCap, ServType, Remark
    QString priceCap, servType, remark;
    double price = 0, qty = 0, voided = 0;
};

QString text(const QVariant& value)
{
    return value.isNull() ? QString() : vb::CStr(value);
}

// A step of the slip: an error is logged and the slip goes on.
template <class Work>
bool step(const Work& work)
{
    return guardedStep(kProcName, work);
}

// Two grouping values are one when both are NULL or both hold the same text
// (numbers by value: the engines write 680 and 680.00 alike).
bool sameKeyValue(const QVariant& a, const QVariant& b, bool numeric)
{
    if (a.isNull() || b.isNull())
        return a.isNull() && b.isNull();
    return numeric ? vb::Val(a) == vb::Val(b) : text(a) == text(b);
}

bool sameKey(const QVariantList& a, const QVariantList& b)
{
    for (qsizetype i = 0; i < a.size(); ++i)
        if (!sameKeyValue(a[i], b[i], i == 2))
            return false;
    return true;
}

// The rows, in the slip's order, as the slip's lines.
QList<DishLine> dishLines(const QList<KdsDishRow>& rows)
{
    QList<DishLine> lines;
    for (const KdsDishRow& row : rows) {
        if (lines.isEmpty() || !sameKey(lines.last().key, row.key)) {
            DishLine line;
            line.key = row.key;
            line.price = vb::Val(row.key[2]);
            line.priceCap = text(row.key[3]);
            line.servType = text(row.key[4]);
            line.remark = text(row.key[5]);
            lines.append(line);
        }
        lines.last().qty += row.qty;
        lines.last().voided += row.voided;
    }
    return lines;
}

void selectPrinter(frmTMSlip& form, const QString& printer)
{
    step([&] {
        form.vsp->setDevice(printer);
        QCoreApplication::processEvents();
    });
}

// Draws the slip and sends it; false when the printer did not take it. The
// slip itself never rings: NoBell is left as it was.
bool printSlip(frmTMSlip& form, const KdsSlipRecord& slip, const QList<KdsDishRow>& rows)
{
    platform::PrintDocument& vsp = *form.vsp;
    const QString& kportForm = form.KPortFORM;
    step([&] {
        form.startDocument(QStringLiteral(".KDS菜條號: ") + slip.slipNo);
        vsp.setSpaceAfter(50);
        vsp.setLineSpacing(110);
    });
    if (!vsp.IsDocOpen())
        return false;
    step([&] {
        vsp.setTextAlign(platform::PrintDocument::taLeftTop);
        vsp.setFontBold(true);
        vsp.setFontSize(16);
        vsp.setCurrentX(300);
        vsp.Text(slip.kport + QStringLiteral("  ") + slip.slipNo + kCrLf);
    });
    step([&] {
        vsp.setFontBold(false);
        vsp.setFontSize(10);
        vsp.setTextAlign(platform::PrintDocument::taLeftBaseline);
        vsp.Text(QStringLiteral(" 印單時間:") + slip.printTime + kCrLf);
    });
    auto rule = [&] { vsp.DrawLine(vsp.MarginLeft(), vsp.CurrentY(), frmTMSlip::RuleRightX, vsp.CurrentY()); };
    step([&] {
        vsp.setCurrentY(vsp.CurrentY() + 50);
        rule();
    });
    QString columns;
    step([&] {
        vsp.setTableBorder(0);
        QString caption;
        if (kportForm == u"ORDER") {
            vsp.setFontSize(11);
            columns = QStringLiteral("<2150|^650|>850");
            caption = QStringLiteral("      品名|數量|金額;");
        } else if (kportForm == u"KPAlertQty") {
            vsp.setFontSize(8);
            columns = QStringLiteral("<650|<3000");
            caption = QStringLiteral("數量|        品名;");
        } else {
            vsp.setFontSize(8);
            columns = QStringLiteral("<3000|<650");
            caption = QStringLiteral("        品名|數量;");
        }
        vsp.AddTable(columns, QString(), caption);
    });
    step([&] {
        rule();
        vsp.setCurrentY(vsp.CurrentY() + 50);
    });
    step([&] {
        vsp.setTextAlign(platform::PrintDocument::taLeftBaseline);
        vsp.setFontBold(false);
        vsp.setTableBorder(0);
        if (kportForm == u"ORDER") {
            vsp.setFontSize(13);
            columns = QStringLiteral("2170|^570|^910");
        } else {
            vsp.setFontSize(fdQM3::gKPFontSize);
        }
    });
    double total = 0;
    for (const DishLine& line : dishLines(rows)) {
        total += line.qty;  // the total counts the portions ordered
        step([&] {
            QString name = slip.itemName;
            if (!line.priceCap.isEmpty())
                name += u'-' + line.priceCap;
            if (line.priceCap == u"時價")
                name += u'(' + vb::CStr(line.price) + u')';
            if (!line.remark.isEmpty())
                name += QStringLiteral(" [") + line.remark + u']';
            if (!line.servType.isEmpty())
                name = u'[' + line.servType + u']' + name;
            const QString qty = vb::CStr(line.qty - line.voided);
            QString body;
            if (kportForm == u"ORDER")
                body = name + u'|' + qty + QStringLiteral("|;");
            else if (kportForm == u"KPAlertQty")
                body = qty + (line.priceCap == u"SET" ? QStringLiteral(" *") : QString()) + u'|' + name + u';';
            else
                body = name + u'|' + qty + u';';
            vsp.AddTable(columns, QString(), body);
        });
    }
    step([&] {
        rule();
        vsp.setCurrentY(vsp.CurrentY() + 50);
        vsp.Text(QStringLiteral("  <") + slip.businessDay + QStringLiteral("> 共") + vb::CStr(total) +
                 QStringLiteral("項"));
        if (vsp.CurrentY() <= form.settings.KPSlipMinLen)
            vsp.setCurrentY(form.settings.KPSlipMinLen);
    });
    const bool bellBefore = form.NoBell;
    form.NoBell = true;
    const bool accepted = form.finishDocument(false, kProcName);
    form.NoBell = bellBefore;
    return accepted;
}

// The one statement after the printer took the slip; kept and retried by
// the next refreshes when the store does not take it.
void recordPrinted(frmTMSlip& form, const KdsSlipRecord& slip)
{
    const qint64 slipRNo = slip.rNo;
    form.printRecords.write(
        QStringLiteral("KdsSlip:") + QString::number(slipRNo), kProcName,
        QStringLiteral("KDS菜條已印, 資料庫未能記錄, 稍後再記: ") + slip.kport + u' ' + slip.itemName + u' ' + slip.slipNo,
        [slipRNo] { kdsSlipStore::removePrinted(slipRNo); });
}

}  // namespace

QVariant frmTMSlip::PrintKDSitem(const QVariant& pvItemName, const QVariant& pvBeginRNo, const QVariant& pvEndRNo,
                                 const QVariant& pvKPort, const QVariant& pvPrinter, const QVariant&,
                                 const QVariant&, QVariant& pvKSMark)
{
    OrderRemark.clear();
    const QString printer = text(pvPrinter);
    if (!kitchenPort::printerReady(*this, printer))
        return false;
    const QString itemName = vb::Trim(text(pvItemName));
    const QString kport = vb::Trim(text(pvKPort));
    return runGuardedJob(kProcName, kport + u' ' + itemName, [&]() -> bool {
        selectPrinter(*this, printer);
        NoBell = platform::SettingsStore::read(QStringLiteral("QM3"), QStringLiteral("KP"), QStringLiteral("chkNoBell")) ==
                 u"Y";
        QList<KdsDishRow> found;
        if (!step([&] { found = kdsSlipStore::openDishRows(itemName, kport, pvBeginRNo, pvEndRNo); }) || found.isEmpty())
            return true;  // nothing waits (or the rows cannot be read now): the next refresh looks again

        // A slip without its number would be stamped "0000" and could never be
        // told from another: it waits for the next refresh instead.
        // A port's slips count under "K" and the port code without its first character.
        long number = 0;
        if (!kitchenPort::portCounter(kport, QStringLiteral("K") + kport.mid(1), QStringLiteral("KD")).draw(number)) {
            basBase::WriteLog(QStringLiteral("KDS菜條號取號失敗, 本次不印: ") + kport + u' ' + itemName);
            return false;
        }
        KdsSlipRecord slip{0,
                           kport,
                           vb::Format(static_cast<double>(number), QStringLiteral("0000")),
                           itemName,
                           printer,
                           vb::Format(platform::Clock::now(), QStringLiteral("hh:mm:ss")),
                           fdQM3::gOPDATE};
        QList<KdsDishRow> claimed;
        if (!step([&] { claimed = kdsSlipStore::claim(slip, found); }))
            return false;  // nothing claimed: the next refresh asks again
        if (claimed.isEmpty())
            return true;  // every row is on another slip
        if (!printSlip(*this, slip, claimed)) {
            // Not on paper: the rows wait for the next slip. When they cannot
            // be given back now, the slip stays claimed and prints once its
            // claim expired.
            step([&] { kdsSlipStore::giveBack(slip); });
            return false;
        }
        recordPrinted(*this, slip);
        pvKSMark = slip.slipNo;
        return true;
    });
}

int frmTMSlip::finishKdsSlips()
{
    printRecords.retry();
    QList<KdsSlipRecord> slips;
    if (!step([&] { slips = kdsSlipStore::slipsToTakeOver(); })) {
        stationClaims::storeFailed();
        return 0;
    }
    stationClaims::storeAnswered();
    int printed = 0;
    for (const KdsSlipRecord& slip : std::as_const(slips)) {
        // A slip this program printed waits for its record, not for paper;
        // one for a printer this station lacks is left to a station that has it.
        if (printRecords.holds(QStringLiteral("KdsSlip:") + QString::number(slip.rNo)) ||
            !IsPrinterInstalled(slip.printer))
            continue;
        runGuardedJob(kProcName, slip.kport + u' ' + slip.itemName, [&]() -> bool {
            bool taken = false;
            QList<KdsDishRow> rows;
            if (!step([&] {
                    taken = kdsSlipStore::takeOver(slip.rNo);
                    if (taken)
                        rows = kdsSlipStore::slipRows(slip.rNo);
                }) ||
                !taken) {
                if (taken)
                    step([&] { kdsSlipStore::letGo(slip.rNo); });
                return false;
            }
            selectPrinter(*this, slip.printer);
            if (!printSlip(*this, slip, rows)) {
                step([&] { kdsSlipStore::letGo(slip.rNo); });
                return false;
            }
            basBase::WriteLog(QStringLiteral("KDS菜條補印: ") + slip.kport + u' ' + slip.itemName + u' ' + slip.slipNo);
            recordPrinted(*this, slip);
            ++printed;
            return true;
        });
    }
    return printed;
}
