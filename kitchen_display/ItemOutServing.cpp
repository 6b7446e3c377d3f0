/*
 * Marks order rows served through one guarded UPDATE, used for a single row and for a whole order
 * alike. The affected-row count is the only sign whether a row was served now or had been before.
 */
#include "ItemOutServing.h"

#include <AdoRecordset.h>
#include <AdoTransaction.h>
#include <Clock.h>

namespace ZAN {
namespace {

// The CASE reads the row as it was before the statement, on both engines.
const QString kServeStatement = QStringLiteral(
    "UPDATE ORDERI SET UpdDate = ?"
    ", KSMark = CASE WHEN KPMark = '' THEN '0000' ELSE KSMark END"
    ", KPMark = CASE WHEN KPMark = '' THEN '0000' ELSE KPMark END"
    " WHERE RNo = ? AND UpdDate IS NULL");

}  // namespace

ItemOutServing::ItemOutServing(platform::AdoConnection connection) : connection_(std::move(connection)) {}

bool ItemOutServing::serveRow(long rno)
{
    long affected = 0;
    connection_.execute(kServeStatement, {platform::Clock::now(), qlonglong(rno)}, &affected);
    return affected > 0;
}

long ItemOutServing::serveRows(const std::vector<long>& rnos)
{
    long served = 0;
    const QDateTime now = platform::Clock::now();
    platform::inOneTransaction(connection_, [&] {
        // Reset inside the block, so a repeated run would not count rows twice. Rows another
        // screen served first add 0.
        served = 0;
        for (long rno : rnos) {
            long affected = 0;
            connection_.execute(kServeStatement, {now, qlonglong(rno)}, &affected);
            served += affected;
        }
    });
    return served;
}

}  // namespace ZAN
