// fdQM3.ClearTxnData: one business day of the store's transaction tables is
// deleted before a day file is loaded in its place. Every table the day file
// holds is cleared, so a reload adds no second copy of a row.
//
// Only this store's rows go: on a table whose StoreID names the store a row
// belongs to, rows of another store stay (a row without a store id counts as
// this store's, as the POS writes them). OCHECK is cleared by date alone:
// while a bill is void its StoreID holds the bill's former remark.
#include "SqlValues.h"
#include "fdQM3.h"

#include <AppError.h>
#include <VbRuntime.h>
#include <basADODB.h>
#include <basBase.h>

namespace fdQM3 {
namespace {

struct DayTable {
    const char* table;
    const char* dateColumn;
    bool byStore;  // StoreID names the row's store
};

// Cleared in this order; a failure ends the clean-up.
const DayTable kMainTables[] = {
    {"M_CHECK", "OPDate", true},   {"ORDERI", "OPDate", true},    {"ORDERH", "OPDate", true},
    {"INVOICE", "OPDate", true},   {"OCHECK", "OPDate", false},   {"M_SLIP", "SlipDate", true},
    {"MATRPT", "SCDate", true},    {"MATORDER", "OrderDate", true}, {"MATIO", "OPDate", true},
    {"PRODRPT", "ProdDate", true}, {"PRODH", "OPDate", true},     {"PRODI", "OPDate", true},
    {"VCardLog", "TxnDate", false}, {"VIPPointI", "TransDate", false},
};

const QString kThisStore = QStringLiteral(" AND (StoreID = ? OR StoreID IS NULL OR StoreID = '')");

// A deletion with bound values and the text the activity log shows of it.
struct Deletion {
    QString sql;
    QVariantList values;
    QString logged;

    long run() const
    {
        long affected = 0;
        basADODB::gCnn.execute(sql, values, &affected);
        return affected;
    }
};

Deletion dayDeletion(const DayTable& table, const QVariant& day)
{
    const QString head = QStringLiteral("DELETE FROM ") + QString::fromLatin1(table.table) + QStringLiteral(" WHERE ") +
                         QString::fromLatin1(table.dateColumn) + QStringLiteral(" = ");
    Deletion deletion{head + u'?', {back_office::dateValue(day)}, head + basBase::QuotDate(day)};
    if (table.byStore) {
        deletion.sql += kThisStore;
        deletion.values.append(back_office::textValue(gStoreID));
        deletion.logged += QString(kThisStore).replace(u'?', basBase::QuotStr(gStoreID));
    }
    return deletion;
}

Deletion ticketHeadDeletion(const QVariant& day)
{
    return {QStringLiteral("DELETE FROM VESNO_H WHERE TKDateS = ? and StoreID = ?"),
            {back_office::dateValue(day), back_office::textValue(gStoreID)},
            QStringLiteral("DELETE FROM VESNO_H WHERE TKDateS = ") + basBase::QuotDate(day) +
                QStringLiteral("   and StoreID = ") + basBase::QuotStr(gStoreID)};
}

Deletion ticketDeletion(const QVariant& day)
{
    const QVariant date = back_office::dateValue(day), store = back_office::textValue(gStoreID);
    return {QStringLiteral("DELETE FROM VESNO_I WHERE ( TKDateS = ? and StoreID = ?) or ( TKDateU = ? and UStoreID = ?)"),
            {date, store, date, store},
            QStringLiteral("DELETE FROM VESNO_I WHERE ( TKDateS = ") + basBase::QuotDate(day) +
                QStringLiteral("   and StoreID = ") + basBase::QuotStr(gStoreID) + QStringLiteral(")  or ( TKDateU = ") +
                basBase::QuotDate(day) + QStringLiteral("   and UStoreID = ") + basBase::QuotStr(gStoreID) + u')'};
}

// The deletion's affected rows, or -1 when it failed.
long runIgnoringErrors(const Deletion& deletion)
{
    try {
        return deletion.run();
    } catch (...) {
        return -1;
    }
}

void clearOptionalTable(const DayTable& table, const QVariant& day)
{
    if (DBTableExists(basADODB::gCnn, QString::fromLatin1(table.table)))
        runIgnoringErrors(dayDeletion(table, day));
}

}  // namespace

bool ClearTxnData(const QVariant& day)
{
    if (!vb::IsDate(day))
        return false;
    try {
        for (const DayTable& table : kMainTables)
            dayDeletion(table, day).run();
    } catch (...) {
        basBase::ShowError(QStringLiteral("fdQM3_ClearTxnData"));
        return false;
    }

    const Deletion heads = ticketHeadDeletion(day);
    const long headsDeleted = runIgnoringErrors(heads);
    basBase::WriteLog(headsDeleted > 0 ? QStringLiteral("VESNO_H del:") + QString::number(headsDeleted)
                                       : QStringLiteral("VESNO_H SQL:") + heads.logged);
    const Deletion tickets = ticketDeletion(day);
    const long ticketsDeleted = runIgnoringErrors(tickets);
    if (ticketsDeleted <= 0) {
        basBase::WriteLog(QStringLiteral("VESNO_I SQL:") + tickets.logged);
        basBase::WriteLog(QStringLiteral("VESNO_I del:") + (ticketsDeleted < 0 ? QString() : QString::number(ticketsDeleted)));
    }
    runIgnoringErrors(dayDeletion({"UCardLog", "OPDate", true}, day));
    clearOptionalTable({"UCardLog2", "OPDate", true}, day);
    // The shift rows and e-invoice lines are in the day file as well; InvE
    // keeps the business date as its text "YYYY/MM/DD".
    clearOptionalTable({"OSHIFT", "OPDate", true}, day);
    if (DBTableExists(basADODB::gCnn, QStringLiteral("InvE")))
        runIgnoringErrors({QStringLiteral("DELETE FROM InvE WHERE OPDate = ?") + kThisStore,
                           {vb::Format(vb::CDate(day), QStringLiteral("YYYY/MM/DD")), back_office::textValue(gStoreID)},
                           {}});
    return true;
}

}  // namespace fdQM3
