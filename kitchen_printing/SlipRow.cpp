// Reading the printed columns of an ORDERI row, shared by every kitchen slip.
#include "SlipRow.h"

#include <AdoRecordset.h>
#include <VbRuntime.h>
#include <basADODB.h>
#include <basBase.h>

// Copies the columns of the current row into a SlipRow without moving the cursor, each under its
// own guard so that one failure does not stop the others. dropRepeatedPriceCap then works on that
// copy alone, and has to run before the dish text is built from it.
SlipRow readSlipRow(platform::AdoRecordset& rows, const QString& procName)
{
    SlipRow row;
    auto guarded = [&](const auto& work) {
        try {
            work();
        } catch (...) {
            basBase::LogError(procName);
        }
    };
    auto text = [&](const QString& name, QString& into) { guarded([&] { into = basADODB::FieldText(rows, name); }); };
    auto number = [&](const QString& name, double& into) { guarded([&] { into = vb::Val(basADODB::FieldText(rows, name)); }); };
    text(QStringLiteral("OrderPID"), row.OrderPID);
    text(QStringLiteral("TblName"), row.TblName);
    text(QStringLiteral("OrderTime"), row.OrderTime);
    text(QStringLiteral("ItemName"), row.ItemName);
    text(QStringLiteral("ItemType"), row.ItemType);
    number(QStringLiteral("Qty"), row.Qty);
    text(QStringLiteral("PriceCap"), row.PriceCap);
    text(QStringLiteral("Remark"), row.Remark);
    number(QStringLiteral("Amt"), row.Amt);
    // Kept as the raw variant, not text, and bound as it is when the menu is searched by TypeNo.
    guarded([&] { row.TypeNo = rows.value(QStringLiteral("TypeNo")); });
    text(QStringLiteral("DelMark"), row.DelMark);
    number(QStringLiteral("Price"), row.Price);
    text(QStringLiteral("RefKPType"), row.RefKPType);
    text(QStringLiteral("OrderUserID"), row.OrderUserID);
    guarded([&] { row.RNo = static_cast<qint64>(vb::Val(basADODB::FieldText(rows, QStringLiteral("RNo")))); });
    return row;
}

void dropRepeatedPriceCap(SlipRow& row)
{
    // The name must end in a half-width ")" and the category must be exactly one of these two; a
    // category "大" stays.
    if (row.ItemName.endsWith(u')') && (row.PriceCap == u"例" || row.PriceCap == u"小"))
        row.PriceCap.clear();
}
