// fdQM3: what the kitchen printing asks of the orders: which addition to an
// open order a ticket prints, and the tickets held back for later printing.
#include "SqlValues.h"
#include "TableWriter.h"
#include "fdQM3_kitchen.h"

#include <AdoRecordset.h>
#include <VbRuntime.h>
#include <basADODB.h>
#include <basBase.h>

namespace fdQM3 {

// Numbers the later additions to an open order for its kitchen tickets, and queues held-back
// tickets in KPDelayLog. The two jobs share no state: getOrderAddNo reads the open lines through
// basADODB::gCnn, while ADD_KPDelayLog writes through the connection its caller passes. A failed
// look-up is shown and yields the same empty text as a first order time.
QString getOrderAddNo(const QVariant& orderPID, const QVariant& orderTime)
{
    QString result;
    try {
        platform::AdoRecordset rows = basADODB::gCnn.execute(
            QStringLiteral("select distinct ordertime From ORDERI Where OPDate Is Null and orderpid = ? order by ordertime"),
            {back_office::textValue(orderPID)});
        const QString wanted = vb::CStr(orderTime);
        // The times come in ascending order, so the position gives the number: with 1200, 1230 and
        // 1300, asking for 1300 matches at counter 3 and yields "2". Position 1 is skipped so that
        // the original order stays empty.
        for (int counter = 1; !rows.eof(); rows.moveNext(), ++counter)
            if (counter > 1 && vb::CStr(rows.value(0)) == wanted)
                result = QString::number(counter - 1);
    } catch (...) {
        basBase::ShowError(QStringLiteral("fdQM3_getOrderAddNo"));
    }
    return result;
}

namespace {

using back_office::ColumnKind;

// Pairs each stored column with its record member. RNo, FileDate and UpdDate are not listed, so
// what a caller puts in them does not reach the insert through this table.
const std::vector<back_office::FieldColumn<KPDelayLogRec>> kKPDelayLogColumns{
    {"OPDate", ColumnKind::Date, &KPDelayLogRec::OPDate},
    {"DoTime", ColumnKind::Text, &KPDelayLogRec::DoTime},
    {"DoFlag", ColumnKind::Text, &KPDelayLogRec::DoFlag},
    {"OrderPID", ColumnKind::Text, &KPDelayLogRec::OrderPID},
    {"OrderTime", ColumnKind::Text, &KPDelayLogRec::OrderTime},
    {"KPort", ColumnKind::Text, &KPDelayLogRec::KPort},
    {"KPortType", ColumnKind::Text, &KPDelayLogRec::KPortType},
    {"KPortPrinter", ColumnKind::Text, &KPDelayLogRec::KPortPrinter},
    {"PrintList", ColumnKind::Text, &KPDelayLogRec::PrintList},
    {"PrintItem", ColumnKind::Text, &KPDelayLogRec::PrintItem},
    {"Remark", ColumnKind::Text, &KPDelayLogRec::Remark},
};

}  // namespace

bool ADD_KPDelayLog(KPDelayLogRec& record, platform::AdoConnection& connection)
{
    // A failed insert leaves its statement in the activity log, then the box.
    return back_office::insertRecord(connection, {QStringLiteral("KPDelayLog")},
                                     back_office::recordColumns(kKPDelayLogColumns, record),
                                     {QStringLiteral("ADD_KPDelayLog"), back_office::WriterReport::Handler::Box,
                                      back_office::WriterReport::Statement::LogFirst},
                                     &record.RNo);
}

}  // namespace fdQM3
