// Closings of day-ends put into a backup's copy again (see ClosedAgain.h).
#include "ClosedAgain.h"

#include <DayEndClosings.h>
#include <StoreNumbersMark.h>
#include <basBase.h>

#include <QMap>

#include <sqlite3.h>

namespace ClosedAgain {
namespace {

// The open rows of the runs closed with the date; how many.
bool closeRuns(sqlite3* copy, const char* table, const DayEndClosings::RowNumbers& rows, const QDate& date,
               qint64& closed)
{
    // A table name cannot be a bound parameter, so it is joined into the text; closeAgain passes
    // only the literals ORDERH and ORDERI. OPDate IS NULL leaves a row that has a date as it is,
    // so a closing read a second time changes and counts nothing.
    const QByteArray sql = QByteArray("UPDATE ") + table + " SET OPDate = ? WHERE OPDate IS NULL AND RNo BETWEEN ? AND ?";
    // The day-end bound its business date as the store keeps a date.
    const QByteArray stamp = basBase::StoredDateText(date).toUtf8();
    sqlite3_stmt* statement = nullptr;
    bool ok = sqlite3_prepare_v2(copy, sql.constData(), -1, &statement, nullptr) == SQLITE_OK;
    for (const auto& [first, last] : rows.runs()) {
        // The reset belongs to the chain, as SQLite refuses to bind to a statement that was
        // stepped and not reset. After a failed prepare ok is false, and no call is made on the
        // null statement.
        ok = ok && sqlite3_bind_text(statement, 1, stamp.constData(), int(stamp.size()), SQLITE_TRANSIENT) == SQLITE_OK &&
             sqlite3_bind_int64(statement, 2, first) == SQLITE_OK && sqlite3_bind_int64(statement, 3, last) == SQLITE_OK &&
             sqlite3_step(statement) == SQLITE_DONE && sqlite3_reset(statement) == SQLITE_OK;
        if (!ok)
            break;
        // BETWEEN takes in both ends: a run from 5 to 8 whose row 6 is already closed adds 3.
        closed += sqlite3_changes(copy);
    }
    sqlite3_finalize(statement);
    return ok;
}

}  // namespace

bool closeAgain(sqlite3* copy, const QStringList& logFolders, Done& done, QString& failure)
{
    const QString key = platform::StoreNumbersMark::keyOf(copy);
    QMap<QDate, DayEnd> byDate;
    bool ok = sqlite3_exec(copy, "SAVEPOINT closed_again", nullptr, nullptr, nullptr) == SQLITE_OK;
    for (const QString& log : logFolders) {
        const DayEndClosings::Record record = DayEndClosings::read(log);
        if (record.unreadableLines > 0)
            done.unreadableIn << DayEndClosings::pathIn(log);
        for (const DayEndClosings::Closing& closing : record.closings) {
            // After a failure the loops go on only to gather the records with unreadable lines.
            if (!ok || closing.storeKey != key)
                continue;
            // Closings of one date share an entry, from whichever folder they come; a new entry
            // starts with both counts at 0.
            DayEnd& dayEnd = byDate[closing.businessDate];
            dayEnd.businessDate = closing.businessDate;
            ok = closeRuns(copy, "ORDERH", closing.heads, closing.businessDate, dayEnd.heads) &&
                 closeRuns(copy, "ORDERI", closing.items, closing.businessDate, dayEnd.items);
        }
    }
    if (!ok || sqlite3_exec(copy, "RELEASE closed_again", nullptr, nullptr, nullptr) != SQLITE_OK) {
        // The message is taken before the rollback, whose own result would replace it.
        failure = QStringLiteral("the orders day-ends closed could not be closed again in the backup's copy (%1); "
                                 "nothing was changed")
                      .arg(QString::fromUtf8(sqlite3_errmsg(copy)));
        // ROLLBACK TO undoes the updates but leaves the savepoint open; RELEASE ends it.
        sqlite3_exec(copy, "ROLLBACK TO closed_again; RELEASE closed_again", nullptr, nullptr, nullptr);
        return false;
    }
    for (const DayEnd& dayEnd : std::as_const(byDate))
        if (dayEnd.heads > 0 || dayEnd.items > 0)
            done.dayEnds << dayEnd;
    return true;
}

}  // namespace ClosedAgain
