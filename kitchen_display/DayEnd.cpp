#include "DayEnd.h"

#include "DayEndClosingRecord.h"
#include "DayEndFile.h"
#include "DayEndLines.h"
#include "KdsSlipStore.h"
#include "KitchenTicketDelay.h"
#include "StoreHealth.h"
#include "VbRuntime.h"
#include "basADODB.h"
#include "basBase.h"

#include <AdoRecordset.h>
#include <AdoTransaction.h>
#include <AppError.h>
#include <Clock.h>
#include <DiskRoom.h>
#include <Paths.h>
#include <StagedFile.h>
#include <StoreSchema.h>

#include <cmath>

namespace ZAN {
namespace {

QString programID()
{
    return platform::Paths::programName();
}

// After a failed COMMIT: whether the store went away with it (the session
// lost, the store file gone), so that the commit may have been made; a store
// that still answers refused it.
bool commitOutcomeUnknown(platform::AdoConnection& connection)
{
    return StoreHealth::faultAfterFailure(connection, StoreHealth::StoreFile()) == StoreHealth::Fault::Gone;
}

// The store's disk is full: the day stays open, as the file's own full
// disk leaves it, and the day-end goes through once there is room.
platform::AppError storeDiskFull(const platform::ErrorInfo& storeError)
{
    return platform::AppError(storeError.number, QStringLiteral("資料庫磁碟已滿(") + storeError.description +
                                                     QStringLiteral("), 日結轉未完成, 點單未結"));
}

}  // namespace

DayEnd::DayEnd(platform::AdoConnection connection) : connection_(std::move(connection)) {}

QString DayEnd::DateText(const QDate& date)
{
    return vb::Format(date, QStringLiteral("yyyy/mm/dd"));
}

std::optional<QDate> DayEnd::earliestOpenOrderDate()
{
    platform::AdoRecordset first = connection_.execute(
        QStringLiteral("SELECT MIN(OrderDate) AS FirstDate FROM ORDERI WHERE OPDate IS NULL AND OrderDate IS NOT NULL"));
    if (first.eof() || vb::IsNull(first.value(0)) || vb::IsEmpty(first.value(0)))
        return std::nullopt;
    return vb::CDate(first.value(0)).date();
}

QString DayEnd::close(const QDate& businessDate, const QString& storeNo)
{
    basADODB::WriteAPLog(programID(), QStringLiteral("日結轉"), QStringLiteral("營業日:") + DateText(businessDate));
    // An export an earlier stop left under its temporary name is settled
    // (placed when its closing committed, else removed) before this one is
    // written under the same temporary name.
    DayEndFile::PlaceLeftovers(connection_);
    const QString path =
        platform::Paths::join(platform::Paths::programFolder(), DayEndFile::FileName(businessDate, storeNo));
    platform::StagedFile file(path, DayEndFile::TemporaryPath(path));
    const QDate dayAfter = businessDate.addDays(1);
    const QString storeKey = StoreSchema::storeKey(connection_);
    DayEndClosings::Closing closing;
    bool committing = false;
    try {
        platform::inOneTransaction(connection_, [&] {
            // SQLite's transaction already holds the write lock; PostgreSQL's
            // rows are locked here so the import cannot commit half an order
            // between the two statements.
            if (connection_.engine() == platform::AdoConnection::Engine::PostgreSQL)
                connection_.execute(QStringLiteral("LOCK TABLE ORDERH, ORDERI IN EXCLUSIVE MODE"));
            closing = DayEndClosingRecord::toClose(connection_, storeKey, businessDate);
            for (const char* table : {"ORDERI", "ORDERH"})
                connection_.execute(QStringLiteral("UPDATE %1 SET OPDate = ? WHERE OPDate IS NULL "
                                                   "AND (OrderDate IS NULL OR OrderDate < ?)")
                                        .arg(QLatin1String(table)),
                                    {businessDate, dayAfter});
            DayEndFile::WriteTemporary(file, DayEndLines::Text(DayEndFile::Heading(), connection_, businessDate));
            committing = true;
        });
    } catch (...) {
        // A commit the store refused (or a step before it) rolled the stamp
        // back: the temporary file goes with it. So did one that met a full
        // disk: the store answers, and nothing of the stamp was written. A
        // commit whose answer was lost with the store may have closed the
        // day: only the store can tell, once it answers again, so the file
        // stays for PlaceLeftovers.
        if (platform::DiskRoom::storeErrorsSayFull(connection_.errors()))
            throw storeDiskFull(platform::currentError());
        if (committing && commitOutcomeUnknown(connection_))
            throw DayEndFile::CommitUnanswered(file, platform::currentError());
        throw;
    }
    // The proof of what it closed, before the export takes its name: a stop
    // in between leaves the export for PlaceLeftovers, which writes it.
    DayEndClosingRecord::keep(closing);
    DayEndFile::Publish(file);
    return path;
}

int DayEnd::DaysToKeep(double setting)
{
    const double days = std::trunc(setting);
    if (days > 365)
        return 31;
    if (days <= 1)
        return 1;
    return int(days);
}

QDate DayEnd::clearOldRows(int daysToKeep)
{
    const QDate cutOff = platform::Clock::today().addDays(-daysToKeep);
    const QDate owedCutOff = platform::Clock::today().addDays(-kOwedTicketDays);
    long ticketsDropped = 0;
    platform::inOneTransaction(connection_, [&] {
        // An owed ticket waits for its printer a month at most: its order is
        // history by then, and a printer that never comes back would keep
        // every order's rows for ever.
        connection_.execute(
            QStringLiteral("DELETE FROM TicketDueRow WHERE HeadRNo IN (SELECT HeadRNo FROM TicketDue WHERE FileDate < ?)"),
            {owedCutOff});
        connection_.execute(QStringLiteral("DELETE FROM TicketDue WHERE FileDate < ?"), {owedCutOff}, &ticketsDropped);
        connection_.execute(QStringLiteral("DELETE FROM ORDERH WHERE OPDate < ?"), {cutOff});
        // A row whose marked-item ticket is still owed stays until it printed.
        connection_.execute(
            QStringLiteral("DELETE FROM ORDERI WHERE OPDate < ? AND RNo NOT IN (SELECT ItemRNo FROM TicketDueRow)"),
            {cutOff});
        kdsSlipStore::removeFinished(connection_);
        removeFinishedDelayClaims(connection_);
    });
    if (ticketsDropped > 0)
        basBase::WriteLog(QStringLiteral("菜條待印超過%1天, 不再列印, 點單數:%2").arg(kOwedTicketDays).arg(ticketsDropped));
    basADODB::WriteAPLog(programID(), QStringLiteral("ClearOrderDOM"),
                         QStringLiteral("清檔作業完成, 清除資料日期:") + DateText(cutOff) + QStringLiteral("(之前)"));
    return cutOff;
}

}  // namespace ZAN
