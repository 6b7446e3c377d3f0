// restore-store.sh's words on the orders after a restore (see RestoreReport.h).
#include "RestoreReport.h"

#include <DayEndClosings.h>
#include <PrintFileOrders.h>

#include <QFile>
#include <QFileInfo>

#include <cstdio>

namespace RestoreReport {
namespace {

QString dateText(const QDate& date)
{
    return date.toString(QStringLiteral("yyyy/MM/dd"));
}

}  // namespace

void say(const QString& line)
{
    // The text goes in as an argument, not as the format, so a percent sign in a path is printed
    // as it is.
    std::fprintf(stderr, "restore-store.sh: %s\n", line.toUtf8().constData());
}

// Called before sayPrintFiles, since its words on unreadable records point to the files named
// below. With both lists empty it says nothing.
void sayClosedAgain(const ClosedAgain::Done& done)
{
    // closeAgain lists a date when it closed rows in either table, so one of the two counts can be
    // 0.
    for (const ClosedAgain::DayEnd& dayEnd : done.dayEnds)
        say(QStringLiteral("the day-end of %1 had closed %2 orders (%3 item rows) that the backup holds open: they are "
                           "closed again as it closed them (OPDate %1), so no screen shows them and no later day-end's "
                           "export holds them again")
                .arg(dateText(dayEnd.businessDate))
                .arg(dayEnd.heads)
                .arg(dayEnd.items));
    for (const QString& record : done.unreadableIn)
        say(QStringLiteral("lines of %1, which says what each day-end closed, could not be read (cut short): what those "
                           "day-ends closed may be open again or among the files named below; compare with the day-end "
                           "exports (ZANLOG*.txt) before you put any file into a POS folder")
                .arg(record));
}

// Called once for each LOG folder. The order of the parts matters: the words on files filed before
// the record say that none is named below, so they must come ahead of the list of lacking files.
void sayPrintFiles(const QString& logFolder, const PrintFilesToDropAgain::Judged& judged)
{
    // Whether head office has the day is the upload's to say, not the
    // restore's: no FTP host set, an upload that failed or has not run yet
    // leave the export in the program folder; a sent one is deleted, but so
    // may a manager delete one that never went.
    const QString install = QFileInfo(logFolder).absolutePath();
    // The count fills %1, then one call fills %2 to %6 together, so a percent sign in a folder's
    // name is not taken for a marker. The date goes in twice: 5 March 2024 gives 2024/03/05 for %3
    // and 240305 for %5, which makes the export's name ZANLOG240305_*.txt.
    for (auto closed = judged.closedByDayEnds.cbegin(); closed != judged.closedByDayEnds.cend(); ++closed)
        say(QStringLiteral("the orders of %1 print files in %2 were made after the backup and closed by the day-end of "
                           "%3 (%4): that day-end's export (ZANLOG%5_*.txt) holds them, and head office has them only "
                           "where ZAN sent that export (ZAN.LOG says how its upload went; an export not sent stays in "
                           "%6), so these files are not named; do not put them into a POS folder again")
                .arg(closed.value())
                .arg(logFolder, dateText(closed.key()), DayEndClosings::pathIn(logFolder),
                     closed.key().toString(QStringLiteral("yyMMdd")), install));
    // judge leaves this at 0 unless numbers lie between the backup's last order and the first
    // recorded one: with 100 and 101 nothing is said, with 100 and 105 the orders 101 to 104 may
    // be among these files.
    if (judged.filedBeforeTheRecord > 0)
        say(QStringLiteral("%1 print files in %2 were filed before %3 was kept, which says which order each "
                           "became: of those imported after the backup was made, none is named below; compare "
                           "them with the store's orders (ORDERH.Remark) before you put any into a POS folder")
                .arg(judged.filedBeforeTheRecord)
                .arg(logFolder, PrintFileOrders::pathIn(logFolder)));
    if (!judged.lacking.isEmpty()) {
        say(QStringLiteral("the store lacks the orders of %1 print files in %2 (imported after the backup was made); "
                           "put these into a POS folder again, and each becomes an order once:")
                .arg(judged.lacking.size())
                .arg(logFolder));
        // Bare paths without say's prefix, in the file system's encoding, so that a line can be
        // used as a path; the oldest order comes first, as judge sorted them.
        for (const QString& file : judged.lacking)
            std::fprintf(stderr, "%s\n", QFile::encodeName(file).constData());
        // judge enters a path here only after adding it to lacking, so each of these was listed
        // just above.
        for (auto taken = judged.keyTaken.cbegin(); taken != judged.keyTaken.cend(); ++taken)
            say(QStringLiteral("the kitchen's tickets of %1 print %2, the key of an open order of the store now: dropped "
                               "again, its order takes a new key, which ZAN_PF's log names beside %2")
                    .arg(taken.key(), taken.value()));
    }
    if (judged.notJudged.isEmpty())
        return;
    // Besides files without a whole line, the count takes in those judge set apart because their
    // bytes equal such a file's.
    say(QStringLiteral("%1 print files in %2 cannot be judged: %3 has no whole line saying which order each became (a "
                       "line cut short by a full disk or a power cut, or spoilt by a hand edit), so the store may hold "
                       "their orders or not; look each up among the store's orders (ORDERH.Remark is the name the POS "
                       "gave the print file, which its line gives, ORDERH.OrderDate the date on it) and put into a POS "
                       "folder only one whose order the store lacks:")
            .arg(judged.notJudged.size())
            .arg(logFolder, PrintFileOrders::pathIn(logFolder)));
    // A copy filed beside a file of its name is the order of the name the
    // POS gave it, not of its name in LOG.
    for (const QString& file : judged.notJudged)
        say(QStringLiteral("not judged (ORDERH.Remark %1): %2")
                .arg(PrintFileOrders::droppedName(QFileInfo(file).fileName()), file));
}

}  // namespace RestoreReport
