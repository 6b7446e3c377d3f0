// The ESC/POS kitchen ticket of one order batch: the order head, the ticket
// number, the list ticket as raw records, then one ESC/POS dish slip per row.
// Every step is guarded (logged under "ESCKPort", the ticket goes on); the
// answer is False only for a ticket that is lost: no printer, no order head,
// no number to print it under, or a document the printer did not take.
#include "EscPosText.h"
#include "KitchenPort.h"
#include "ListTicket.h"
#include "PerDishSlip.h"
#include "frmTMSlip.h"

#include <AdoRecordset.h>
#include <Clock.h>
#include <Paths.h>
#include <PrintDocument.h>
#include <SettingsStore.h>
#include <VbRuntime.h>
#include <basADODB.h>
#include <basBase.h>
#include <fdQM3_kitchen.h>

#include <QCoreApplication>

namespace {

const QString kProcName = QStringLiteral("ESCKPort");

bool step(const std::function<void()>& work)
{
    return escPosText::step(kProcName, work);
}

bool atEnd(platform::AdoRecordset& rows)
{
    return escPosText::atEnd(rows, kProcName);
}

QString fieldText(platform::AdoRecordset& rows, const QString& name)
{
    return escPosText::fieldText(rows, name, kProcName);
}

// The batch's rows: the open ORDERI rows of one order, order time and port,
// "^" rows never among them. prefix is the table alias with its dot, or "".
QString batchCondition(const QString& prefix)
{
    // The three placeholders are filled by position, so the bound values must come as order, order
    // time, port. arg replaces each %1 with the same prefix. A row whose ItemName is NULL drops
    // out too, since the comparison with '^' is then NULL and not true.
    return QStringLiteral(" WHERE %1OrderPID = ?   AND %1OPDate Is Null   AND %1OrderTime = ?   AND %1KPort = ?"
                          "   AND substr(%1ItemName, 1, 1) <> '^' ")
        .arg(prefix);
}

// The list's own row order by the store's sort mode; "" keeps ListNo order.
QString sortedListSql(const QString& sortMode)
{
    // Each mode builds on the same batch condition with the alias "i.", so the three values bound
    // for the plain batch query fit here unchanged. The modes "Y" and "G" merge equal rows, while
    // "S" and "T" only reorder them.
    const QString where = batchCondition(QStringLiteral("i."));
    const QString columns = QStringLiteral("i.StoreID, i.TypeNo, mi.ItemNo, i.ItemName , i.ItemType , i.Price , "
                                           "i.PriceCap, i.ServType, i.RefKPType , i.Remark");
    const QString nameColumns =
        QStringLiteral("i.StoreID, i.ItemName , i.ItemType , i.Price , i.PriceCap, i.ServType, i.RefKPType , i.Remark");
    // A left join, so a row without a matching menu item stays on the list with an empty ItemNo.
    const QString menuJoin =
        QStringLiteral(" From ORDERI i Left Join MenuItem mi    On i.TypeNo = mi.TypeNo and i.Itemname = mi.ItemName ");
    // Rows alike in all the grouped columns become one with summed Qty and Amt: quantities 2 and 1
    // of the same dish print as one line "x3". A different Remark or Price keeps them apart, so
    // special wishes are not lost in the merge.
    if (sortMode == u"Y")
        return QStringLiteral("Select ") + columns + QStringLiteral(" , Sum(Qty) as Qty , sum(Amt) as Amt ") + menuJoin +
               where + QStringLiteral(" Group by ") + columns + QStringLiteral(" Order By ") + columns;
    // Grouping leaves out TypeNo and the menu item number, so rows that differ only in those merge
    // here but stay apart under "Y". The order is by store and then by name.
    if (sortMode == u"G")
        return QStringLiteral("Select ") + nameColumns + QStringLiteral(" , Sum(Qty) as Qty , sum(Amt) as Amt ") +
               QStringLiteral(" From ORDERI i ") + where + QStringLiteral(" Group by ") + nameColumns +
               QStringLiteral(" Order By ") + nameColumns;
    // The same order as "Y" but without grouping, so two rows of one dish remain two lines.
    if (sortMode == u"S")
        return QStringLiteral("Select ") + columns + QStringLiteral(" , Qty , Amt ") + menuJoin + where +
               QStringLiteral(" Order By ") + columns;
    if (sortMode == u"T")
        return QStringLiteral("Select i.*  From ORDERI i  ") + where + QStringLiteral(" Order By i.TypeNo, i.ListNo");
    return QString();
}


}  // namespace

// Runs from order head to batch rows, title, list ticket and dish slips. It leaves OrderRemark,
// NoBell, KPortSlipNo and TicketTitle set on the form, and printEscDishSlip reads TicketTitle from
// there. True is also the answer when there was nothing to print: a suppressed take-out order or
// an empty batch. The last parameter is ignored.
bool frmTMSlip::ESCKPort(const QVariant& pvOrderPID, const QVariant& pvOrderTime, const QVariant& pvKPort,
                         const QVariant& pvPrinter, const QVariant& pvPrintList, const QVariant& pvPrintItem,
                         const QVariant&)
{
    using namespace escPosText;
    const QString orderPID = vb::CStr(pvOrderPID), orderTime = vb::CStr(pvOrderTime), kPort = vb::CStr(pvKPort);
    const QString printer = vb::CStr(pvPrinter);
    const bool printList = vb::CStr(pvPrintList) == u"Y", printItem = vb::CStr(pvPrintItem) == u"Y";

    return runGuardedJob(QStringLiteral("ESCKPort"), orderPID, [&]() -> bool {
        // Cleared first, so that an early exit does not leave the previous order's remark behind.
        OrderRemark.clear();
        if (!kitchenPort::printerReady(*this, printer))
            return false;
        // The device is chosen before a document is started; the dish slips further down rely on
        // it and do not choose one themselves.
        step([&] { vsp->setDevice(printer); });
        QCoreApplication::processEvents();
        // NoBell becomes true when the stored setting is exactly "Y" or the printer is "CPrinter".
        // If reading the setting throws, the assignment does not happen and the flag keeps its
        // former value.
        step([&] {
            NoBell = platform::SettingsStore::read(QStringLiteral("QM3"), QStringLiteral("KP"), QStringLiteral("chkNoBell")) ==
                         u"Y" ||
                     printer == u"CPrinter";
        });

        // The order head.
        double areaNo = 0;
        QString headOrderPID, tblName, servID, fileDate, updDate, custTotal;
        bool headFound = false;
        step([&] {
            platform::AdoRecordset head = basADODB::gCnn.execute(
                QStringLiteral(" SELECT * From ORDERH Where OPDate Is Null   AND OrderPID = ?"), {orderPID});
            // This return leaves only the guarded step. headFound stays false, and so it does when
            // the query throws; the test after the step then ends the ticket in both cases.
            if (head.eof())
                return;
            // Set before the fields are read, so an unreadable field prints as "" and does not
            // count as a missing order head.
            headFound = true;
            areaNo = vb::Val(fieldText(head, QStringLiteral("AreaNo")));
            custTotal = fieldText(head, QStringLiteral("CustTotal"));
            headOrderPID = fieldText(head, QStringLiteral("OrderPID"));
            tblName = fieldText(head, QStringLiteral("TblName"));
            servID = fieldText(head, QStringLiteral("ServID"));
            fileDate = fieldText(head, QStringLiteral("FileDate"));
            updDate = fieldText(head, QStringLiteral("UpdDate"));
            OrderRemark = fieldText(head, QStringLiteral("Remark"));
        });
        if (!headFound) {
            basBase::WriteLog(QStringLiteral("無法讀取點單主檔:") + orderPID);
            return false;
        }
        // Tables joined to this one carry "主:<table>" as their remark.
        if (OrderRemark.left(3) == u"桌數:") {
            // Appends the joined tables to the remark: "桌數:3" with tables A2 and A3 becomes
            // "桌數:3/A2/A3". If reading fails midway, the names appended so far stay.
            step([&] {
                platform::AdoRecordset joined = basADODB::gCnn.execute(
                    QStringLiteral("SELECT TblName, OrderPID, OrderAmt , 'V'  From OrderH  WHERE OPDate is NULL "
                                   "  AND length(CheckNo) <= 6    AND Remark = ?  order by areano , tblno "),
                    {QStringLiteral("主:") + tblName});
                for (; !joined.eof(); joined.moveNext())
                    OrderRemark += u'/' + fieldText(joined, QStringLiteral("TblName"));
            });
        }
        // Worked out once and used twice: KPNoTakeOut suppresses the whole ticket, whereas
        // TakeOutNoSlip further down suppresses only the dish slips.
        const bool takeOut = listticket::isTakeAway(areaNo, orderPID);
        // Leaves before drawTicketNumber is called, so a suppressed ticket uses up no number.
        if (settings.KPNoTakeOut == u"Y" && takeOut)
            return true;

        // The batch, in ListNo order; rows that cannot be read print nothing.
        const QString itemSql = QStringLiteral(" SELECT * From ORDERI") + batchCondition(QString()) +
                                QStringLiteral("   ORDER BY ListNO");
        const QVariantList batchValues{orderPID, orderTime, kPort};
        platform::AdoRecordset items;
        // The step is tested first, so eof is asked only of rows that were really fetched.
        if (!step([&] { items = basADODB::gCnn.execute(itemSql, batchValues); }) || items.eof())
            return true;

        // The type and the mark are taken from the first row, in ListNo order, and stand for the
        // whole batch.
        const QString refKPType = fieldText(items, QStringLiteral("RefKPType"));
        const QString kpMark = fieldText(items, QStringLiteral("KPMark"));
        QString deptName;
        // A type without a description in KPTYPE appears under its own code.
        if (!basADODB::getCodeDscp(QStringLiteral("KPTYPE"), refKPType, deptName))
            deptName = refKPType;

        QString title;
        // An empty mark means a new ticket, which draws the next number. A batch that already
        // carries a mark prints under that mark and leaves the counter alone.
        if (kpMark.isEmpty()) {
            // The ticket counter of the port and business day; a long port code
            // keeps its last four characters under a day key of its own.
            long number = 0;
            if (!kitchenPort::drawTicketNumber(kPort, kPort, QStringLiteral("KP"), number)) {
                // A ticket without its number cannot be told from the next one.
                KPortSlipNo = QStringLiteral("0");
                return false;
            }
            KPortSlipNo = QString::number(number);
            // At least four digits: 7 shows as "0007", while a number above 9999 keeps all of its
            // digits. KPortSlipNo holds the unpadded form.
            const QString numberShown = vb::Format(qlonglong(number), QStringLiteral("0000"));
            if (fdQM3::gHideTimeMark == u"Y" || fdQM3::gHideTimeMark == u"P")
                title = deptName + QStringLiteral("出菜單");
            else if (updDate != fileDate)
                title = deptName + QStringLiteral("加點單-") + numberShown;
            else
                title = deptName + QStringLiteral("出菜單-") + numberShown;
        } else {
            // Only the leading number of the mark is kept here, so "0012" gives "12"; the titles
            // below show the mark as it was stored.
            KPortSlipNo = QString::number(long(vb::Val(kpMark)));
            if (refKPType == u"AK" || refKPType == u"KA")
                title = deptName + QStringLiteral("出菜單-") + kpMark;
            else
                title = deptName + QStringLiteral("補印單-") + kpMark;
            // Replaces the title just chosen, whatever the type. With "P" and mark "0123" it ends
            // in "-C23"; with "Y" no number shows at all.
            if (fdQM3::gHideTimeMark == u"Y")
                title = deptName + QStringLiteral("出菜單");
            else if (fdQM3::gHideTimeMark == u"P")
                title = deptName + QStringLiteral("出菜單-C") + kpMark.right(2);
        }
        // Must be set before the slips are printed: each slip prints this member, and the loop
        // below also passes it as the slip number for the document name.
        TicketTitle = title;
        bool allTaken = true;

        if (printList) {
            const bool started = step([&] {
                vsp->setDocName(QStringLiteral("[出單機_") + printer + QStringLiteral("][部門_") + deptName +
                                QStringLiteral("][桌次_") + headOrderPID + QStringLiteral("] 總單號:") +
                                vb::Format(vb::Val(KPortSlipNo), QStringLiteral("0000")));
                vsp->StartDoc();
            });
            if (started && vsp->IsDocOpen()) {
                QCoreApplication::processEvents();
                EscText(initialise());
                QCoreApplication::processEvents();
                EscText(alignLeft());
                EscText(singleByteSize(32));
                EscText(doubleByteSize(4));
                EscText(lineSpacing(70));
                EscTextLF(QStringLiteral(" <<") + title + QStringLiteral(">>"));
                EscText(singleByteSize(48));
                EscText(doubleByteSize(12));
                // The guest count comes from the order head and prints only when the setting asks
                // for it; otherwise the line ends after the table key.
                const QString guests = settings.chkPrintKPortCust == u"Y" ? custTotal + QStringLiteral("位") : QString();
                EscTextLF(QStringLiteral("桌次: [") + orderPID + QStringLiteral("]  ") + guests);
                EscText(singleByteSize(0));
                EscText(doubleByteSize(0));
                EscText(lineSpacing(70));
                EscTextLF(QStringLiteral(" "));
                EscTextLF(QStringLiteral("點單人員: ") + servID);
                EscTextLF(QStringLiteral("點單時間: ") + orderTime.left(5) + QStringLiteral("     印單:") +
                          vb::Format(platform::Clock::now(), QStringLiteral("hh:mm")));
                EscText(lineSpacing(20));
                EscTextLF(QString(15, u' ') + QStringLiteral("品名 x數量 "));
                EscTextLF(rule());
                EscText(lineSpacing(80));
                EscText(singleByteSize(32));
                EscText(doubleByteSize(4));

                // The list's rows: the sort mode's own statement, or the batch as
                // read. A sort statement that fails lists the batch as read.
                platform::AdoRecordset listRows = items;
                const QString sortSql = sortedListSql(settings.KPSortByType);
                if (!sortSql.isEmpty()) {
                    step([&] { listRows = basADODB::gCnn.execute(sortSql, batchValues); });
                }
                int itemCount = 0;
                step([&] { listRows.moveFirst(); });
                while (!atEnd(listRows)) {
                    step([&] {
                        QString line = escPosText::itemName(fieldText(listRows, QStringLiteral("ItemName")),
                                                            fieldText(listRows, QStringLiteral("ItemType")),
                                                            fieldText(listRows, QStringLiteral("PriceCap"))) +
                                       QStringLiteral(" x") +
                                       slipText::number(vb::Val(fieldText(listRows, QStringLiteral("Qty"))));
                        const QString remark = fieldText(listRows, QStringLiteral("Remark"));
                        if (!remark.isEmpty())
                            line += QStringLiteral("  ->") + remark;
                        EscTextLF(line);
                    });
                    // Counts list lines, not portions: two rows with quantities 2 and 3 count as
                    // 2. In the merging sort modes a merged row counts once, and a row whose line
                    // failed is counted as well.
                    ++itemCount;
                    // Without this break, a failing moveNext would leave the cursor on the same
                    // row and the loop would print it for ever.
                    if (!step([&] { listRows.moveNext(); }))
                        break;
                }
                EscText(singleByteSize(0));
                EscText(doubleByteSize(0));
                EscTextLF(rule());
                EscText(lineSpacing(20));
                // Sent without a line feed, so the item count and the business date that follows
                // share one printed line.
                EscText(QStringLiteral("  <本次點單共") + QString::number(itemCount) + QStringLiteral("項>"));
                EscText(lineSpacing(70));
                EscTextLF(QStringLiteral("  <") + fdQM3::gOPDATE + u'>');
                EscText(feedOneLine());
                if (settings.KPESC_CUT == u"Y")
                    EscText(partialCut());
                NoBell = true;  // the raw ticket has no buzzer of its own
                // EndDoc alone decides whether the list was taken. From here on the flag can only
                // go from true to false, so one lost slip is enough to make the answer False.
                allTaken = step([&] { vsp->EndDoc(); });
            } else {
                // A list that could not be started does not stop the dish slips; they are still
                // tried, and the answer is already False.
                allTaken = false;
            }
            step([&] { vsp->setDocName(platform::Paths::programName()); });
        }

        // The list and the slips are switched separately, so a call may print either, both or
        // neither. A ticket number has been drawn or taken over by this point in each case.
        if (!printItem)
            return allTaken;
        if (printer == u"CPrinter")
            NoBell = true;
        if (settings.TakeOutNoSlip == u"Y" && takeOut)
            return allTaken;
        // The slips follow ListNo whatever order the list used.
        step([&] { items.moveFirst(); });
        // A slip that fails lowers the answer but does not end the loop, so the remaining dishes
        // still reach the kitchen.
        while (!atEnd(items)) {
            if (!printEscDishSlip(items, TicketTitle, deptName))
                allTaken = false;
            // Stops for the same reason as the list loop: without a step forward the same dish
            // would be printed again and again.
            if (!step([&] { items.moveNext(); }))
                break;
        }
        return allTaken;
    });
}
