// The KDS dish slip: one dish of one kitchen display port, summed over the
// open rows that reached the port and are on no slip yet, printed under a
// running number of the port and business day, and the rows it counted
// stamped with that number so that the next refresh does not count them again.
//
// The rows are read once, one by one, claimed and grouped here: each line of
// the slip is one group (type, price, price caption, service type, remark)
// and loses the voided portions of its own rows only. Only the rows that were
// read and claimed are on the slip, by their RNo, so a row that arrives while
// the slip prints waits for the next slip instead of being marked unseen, and
// a row another control screen put on its slip is on no second one. A slip
// without a number, or one the printer did not take, stamps nothing and
// answers False.
#include "KitchenPort.h"
#include "frmTMSlip.h"

#include <AdoRecordset.h>
#include <Clock.h>
#include <PrintDocument.h>
#include <SettingsStore.h>
#include <VbRuntime.h>
#include <basADODB.h>
#include <basBase.h>
#include <fdQM3_kitchen.h>

#include <QCoreApplication>

namespace {

const QString kProcName = QStringLiteral("PrintKDSitem");
const QString kCrLf = QStringLiteral("\r\n");

// One line of the slip: the rows of one dish that share every grouping column.
struct DishLine {
    QVariantList key;  // ItemType, RefKPType, Price, PriceCap, ServType, Remark
    QString itemType, priceCap, servType, remark;
    double price = 0, qty = 0, voided = 0;
};

QString text(const QVariant& value)
{
    return value.isNull() ? QString() : vb::CStr(value);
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

// The open, unprinted, unserved rows of the dish on the port within the RNo
// range; void rows (negative quantities) never count. UpdDate is compared as
// text too: an embedded store may hold an empty text where a server keeps NULL.
const QString kRowCondition = QStringLiteral(
    " WHERE OPDate IS NULL"
    "   AND RNo >= ? AND RNo <= ?"
    "   AND ItemName = ? AND KPort = ?"
    "   AND substr(ItemName, 1, 1) <> '^'"
    "   AND (KSMark = '' OR KSMark IS NULL)"
    "   AND (UpdDate IS NULL OR CAST(UpdDate AS varchar) = '')"
    "   AND Qty > 0");


// The slip's claim on its rows: a transaction on gCnn that is undone unless
// committed, so that every way out of the slip but a printed one gives the
// rows back.
class KdsClaim {
public:
    KdsClaim() = default;
    KdsClaim(const KdsClaim&) = delete;
    KdsClaim& operator=(const KdsClaim&) = delete;
    ~KdsClaim()
    {
        if (!open_)
            return;
        try {
            basADODB::gCnn.rollbackTrans();
        } catch (...) {
            basBase::LogError(kProcName);
        }
    }
    void begin()
    {
        basADODB::gCnn.beginTrans();
        open_ = true;
    }
    void commit()
    {
        basADODB::gCnn.commitTrans();
        open_ = false;
    }

private:
    bool open_ = false;
};

}  // namespace

QVariant frmTMSlip::PrintKDSitem(const QVariant& pvItemName, const QVariant& pvBeginRNo, const QVariant& pvEndRNo,
                                 const QVariant& pvKPort, const QVariant& pvPrinter, const QVariant&,
                                 const QVariant&, QVariant& pvKSMark)
{
    auto step = [](const auto& work) {
        try {
            work();
            return true;
        } catch (...) {
            basBase::LogError(kProcName);
            return false;
        }
    };
    OrderRemark.clear();
    const QString printer = text(pvPrinter);
    if (!kitchenPort::printerReady(*this, printer))
        return false;
    const QString itemName = vb::Trim(text(pvItemName));
    const QString kport = vb::Trim(text(pvKPort));
    return runGuardedJob(kProcName, kport + u' ' + itemName, [&]() -> bool {

        platform::PrintDocument& vsp = *this->vsp;
        step([&] {
            vsp.setDevice(printer);
            QCoreApplication::processEvents();
        });
        NoBell = platform::SettingsStore::read(QStringLiteral("QM3"), QStringLiteral("KP"), QStringLiteral("chkNoBell")) ==
                 u"Y";

        // The dish's rows in the query's order; grouped into the slip's lines
        // once the slip holds them.
        struct DishRow {
            QVariantList key;
            double qty = 0, voided = 0;
            qint64 rNo = 0;
        };
        QList<DishRow> found;
        const bool read = step([&] {
            platform::AdoRecordset rows = basADODB::gCnn.execute(
                QStringLiteral("SELECT RNo, ItemType, RefKPType, Price, PriceCap, ServType, Remark, Qty, DelMark"
                               " FROM ORDERI") +
                    kRowCondition +
                    QStringLiteral(" ORDER BY ItemName, ItemType, RefKPType, Price, PriceCap, ServType, Remark, RNo"),
                {vb::Val(pvBeginRNo), vb::Val(pvEndRNo), itemName, kport});
            for (; !rows.eof(); rows.moveNext())
                found.append({{rows.value(QStringLiteral("ItemType")), rows.value(QStringLiteral("RefKPType")),
                               rows.value(QStringLiteral("Price")), rows.value(QStringLiteral("PriceCap")),
                               rows.value(QStringLiteral("ServType")), rows.value(QStringLiteral("Remark"))},
                              vb::Val(rows.value(QStringLiteral("Qty"))),
                              vb::Val(text(rows.value(QStringLiteral("DelMark")))),
                              static_cast<qint64>(vb::Val(rows.value(QStringLiteral("RNo"))))});
        });
        if (!read || found.isEmpty())
            return true;  // nothing waits (or the rows cannot be read now): the next refresh looks again

        // A slip without its number would be stamped "0000" and could never be
        // told from another: it waits for the next refresh instead.
        // A port's slips count under "K" and the port code without its first character.
        long number = 0;
        if (!kitchenPort::portCounter(kport, QStringLiteral("K") + kport.mid(1), QStringLiteral("KD")).draw(number)) {
            basBase::WriteLog(QStringLiteral("KDS菜條號取號失敗, 本次不印: ") + kport + u' ' + itemName);
            return false;
        }
        const QString slipNo = vb::Format(static_cast<double>(number), QStringLiteral("0000"));

        // The rows are claimed under the slip's number, each only while it is
        // on no slip, in a transaction that ends only once the printer took
        // the slip: another control screen on the store waits for it and then
        // finds the rows taken, a refused slip gives the rows back, and a
        // slip that printed has its rows stamped already.
        KdsClaim claim;
        if (!step([&] { claim.begin(); }))
            return false;
        QList<DishLine> lines;
        const bool claimed = step([&] {
            for (const DishRow& row : std::as_const(found)) {
                long taken = 0;
                basADODB::gCnn.execute(
                    QStringLiteral("UPDATE ORDERI SET KSMark = ? WHERE RNo = ? AND COALESCE(KSMark, '') = ''"),
                    {slipNo, row.rNo}, &taken);
                if (taken != 1)
                    continue;  // on another screen's slip meanwhile
                if (lines.isEmpty() || !sameKey(lines.last().key, row.key)) {
                    DishLine line;
                    line.key = row.key;
                    line.itemType = text(row.key[0]);
                    line.price = vb::Val(row.key[2]);
                    line.priceCap = text(row.key[3]);
                    line.servType = text(row.key[4]);
                    line.remark = text(row.key[5]);
                    lines.append(line);
                }
                lines.last().qty += row.qty;
                lines.last().voided += row.voided;
            }
        });
        if (!claimed)
            return false;  // the claim is given back
        if (lines.isEmpty())
            return true;  // every row is on another slip

        step([&] {
            startDocument(QStringLiteral(".KDS菜條號: ") + slipNo);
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
            vsp.Text(kport + QStringLiteral("  ") + slipNo + kCrLf);
        });
        step([&] {
            vsp.setFontBold(false);
            vsp.setFontSize(10);
            vsp.setTextAlign(platform::PrintDocument::taLeftBaseline);
            vsp.Text(QStringLiteral(" 印單時間:") + vb::Format(platform::Clock::now(), QStringLiteral("hh:mm:ss")) + kCrLf);
        });
        auto rule = [&] { vsp.DrawLine(vsp.MarginLeft(), vsp.CurrentY(), RuleRightX, vsp.CurrentY()); };
        step([&] {
            vsp.setCurrentY(vsp.CurrentY() + 50);
            rule();
        });
        QString columns;
        step([&] {
            vsp.setTableBorder(0);
            QString caption;
            if (KPortFORM == u"ORDER") {
                vsp.setFontSize(11);
                columns = QStringLiteral("<2150|^650|>850");
                caption = QStringLiteral("      品名|數量|金額;");
            } else if (KPortFORM == u"KPAlertQty") {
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
            if (KPortFORM == u"ORDER") {
                vsp.setFontSize(13);
                columns = QStringLiteral("2170|^570|^910");
            } else {
                vsp.setFontSize(fdQM3::gKPFontSize);
            }
        });
        double total = 0;
        for (const DishLine& line : lines) {
            total += line.qty;  // the total counts the portions ordered
            step([&] {
                QString name = itemName;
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
                if (KPortFORM == u"ORDER")
                    body = name + u'|' + qty + QStringLiteral("|;");
                else if (KPortFORM == u"KPAlertQty")
                    body = qty + (line.priceCap == u"SET" ? QStringLiteral(" *") : QString()) + u'|' + name + u';';
                else
                    body = name + u'|' + qty + u';';
                vsp.AddTable(columns, QString(), body);
            });
        }
        step([&] {
            rule();
            vsp.setCurrentY(vsp.CurrentY() + 50);
            vsp.Text(QStringLiteral("  <") + fdQM3::gOPDATE + QStringLiteral("> 共") + vb::CStr(total) +
                     QStringLiteral("項"));
            if (vsp.CurrentY() <= settings.KPSlipMinLen)
                vsp.setCurrentY(settings.KPSlipMinLen);
        });

        // The slip itself never rings: the flag it read is for the slips after it.
        const bool bellBefore = NoBell;
        NoBell = true;
        const bool accepted = finishDocument(false, kProcName);
        NoBell = bellBefore;
        if (!accepted)
            return false;  // not on paper: the claim is given back, the rows wait for the next slip
        if (!step([&] { claim.commit(); })) {
            basBase::WriteLog(QStringLiteral("KDS菜條已印, 資料庫未能記錄: ") + kport + u' ' + itemName + u' ' + slipNo);
            return false;
        }
        pvKSMark = slipNo;
        return true;
    });
}
