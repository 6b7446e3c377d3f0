/*
 * Turns what a kitchen run recorded, the rows left in its store and the export it wrote into one
 * KitchenVerdict of counters, flags and problem texts. checkKitchen runs the checks that need only
 * the recorded figures, then opens the store once for those that query it. The helpers share just
 * the verdict they are handed, raising its counters and appending texts for the report. Whether
 * the store is a file or a server decides which restore, store-fault and lost-COMMIT checks apply.
 * checkScreens adds the clock, silence and box figures in a separate call, and passed() needs both
 * calls to have been made.
 */
#include "KitchenVerdict.h"

#include <Cp950.h>

#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QVariant>

#include <algorithm>

namespace fault_injection {
namespace {

// compareExport wants the first line of the export to equal this text exactly, inner spaces
// included. Counted from zero, the two columns it compares are 1 (點單代號) and 3 (品  名).
const QString kHeading = QStringLiteral("桌號,點單代號,項 次,品  名,點單時間,備餐OK時間,出餐劃單時間,POS機號");

// "2024/05/01 12:00:00" or "2024-05-01 12:00:00[.fff]" as the engines give it.
QDateTime storedStamp(const QString& text)
{
    // Nineteen characters hold a date and a time to the second, so a fraction falls away:
    // 2024-05-01 12:00:00.123 becomes 2024/05/01 12:00:00. Text of another shape gives an invalid
    // QDateTime, which checkStamps counts as off the clock.
    QString plain = text.trimmed().left(19);
    plain.replace(u'-', u'/').replace(u'T', u' ');
    return QDateTime::fromString(plain, QStringLiteral("yyyy/MM/dd hh:mm:ss"));
}

void checkOrders(KitchenVerdict& verdict, const KitchenFigures& figures, const QList<DropFile>& files)
{
    for (const DropFile& file : files) {
        // Sightings are looked up by the upper-case file name, because a dropped file's own name
        // may be in lower case. A negative firstSeenMs stands for an order that was not seen.
        const OrderSighting sighting = figures.sightings.value(file.upperName());
        if (sighting.firstSeenMs >= 0) {
            ++verdict.seen;
            continue;
        }
        ++verdict.neverShown;
        verdict.problems.append(QStringLiteral("never shown: %1").arg(file.upperName()));
    }
    // Two kinds of double showing go into one count: those seen in two places at once, and one for
    // each order that came back after leaving. With 1 of the first and 2 of the second, shownTwice
    // is 3.
    verdict.shownTwice = figures.shownTwiceAtOnce;
    for (const OrderSighting& sighting : figures.sightings)
        verdict.shownTwice += sighting.reappeared ? 1 : 0;
    for (const QString& line : figures.doubledSightings)
        verdict.problems.append(QStringLiteral("shown twice: ") + line);
}

void checkDayEnds(KitchenVerdict& verdict, const KitchenFigures& figures)
{
    // The folder's state decides what is expected of an attempt. A writable folder must yield an
    // export and does not count as a failed day-end; a full or read-only one must fail, and is
    // then judged on how it failed.
    for (const DayEndAttempt& attempt : figures.dayEnds) {
        if (attempt.folderState == u"writable") {
            if (!attempt.exportWritten)
                verdict.problems.append(QStringLiteral("day-end failed: the day-end into a writable folder wrote no export"));
            continue;
        }
        if (attempt.folderState != u"full" && attempt.folderState != u"read-only")
            continue;  // the lost COMMIT answer is checked on its own
        ++verdict.failedDayEnds;
        // Failing is expected here, so what counts is the manner: one missing part leaves
        // failedDayEndsClean behind failedDayEnds, and passed() wants the two equal.
        const bool clean = attempt.reachedConfirm && attempt.reasonShown && attempt.failureLogged &&
                           attempt.dayLeftOpen && attempt.noExportLeft;
        verdict.failedDayEndsClean += clean ? 1 : 0;
        // A part that held adds an empty string, so the text names just the parts that did not. An
        // attempt into a full folder lacking only its box reads "day-end into a full folder: no
        // box said why".
        if (!clean)
            verdict.problems.append(
                QStringLiteral("day-end into a %1 folder:%2%3%4%5%6")
                    .arg(attempt.folderState)
                    .arg(attempt.reachedConfirm ? "" : " never reached its confirm box")
                    .arg(attempt.reasonShown ? "" : " no box said why")
                    .arg(attempt.failureLogged ? "" : " no \"日結轉失敗:\" in ZAN.LOG")
                    .arg(attempt.dayLeftOpen ? "" : " rows were closed")
                    .arg(attempt.noExportLeft ? "" : " an export file was left"));
    }
}

// The closed day's export against the rows closed with its date.
void checkExport(KitchenVerdict& verdict, QSqlDatabase& db, const KitchenFigures& figures, const QString& folder)
{
    QSqlQuery dates(db);
    QStringList closedDays;
    // The added midnight gives storedStamp a time to parse when the engine returns a bare date;
    // where a time is already there, the cut to 19 characters drops the addition. If the query
    // fails the list stays empty, daysClosed is 0 and the check at the end reports it.
    if (dates.exec(QStringLiteral("SELECT DISTINCT CAST(OPDate AS VARCHAR(30)) FROM ORDERI WHERE OPDate IS NOT NULL")))
        while (dates.next())
            closedDays << storedStamp(dates.value(0).toString() + QStringLiteral(" 00:00:00")).date().toString(
                QStringLiteral("yyyy/MM/dd"));
    // DISTINCT compares the stored text, so a day stored with two different times comes back
    // twice. Both become the same yyyy/MM/dd and have to be merged, or one day would count as two.
    closedDays.removeDuplicates();
    verdict.daysClosed = int(closedDays.size());
    for (const QString& day : closedDays) {
        if (day != figures.closedDay)
            verdict.problems.append(QStringLiteral("rows closed with %1, not with the program's day %2").arg(day, figures.closedDay));
        const QString name = exportName(QDate::fromString(day, QStringLiteral("yyyy/MM/dd")));
        // compareExport reads the closed rows without regard to their date, so its counts describe
        // this day as long as it is the only one closed, which is what daysClosed == 1 demands.
        const ExportComparison comparison = compareExport(db, QDir(folder).filePath(name));
        if (!comparison.opened) {
            verdict.problems.append(QStringLiteral("export missing: ") + name);
            continue;
        }
        verdict.closedRows += comparison.closedRows;
        verdict.exportLines += comparison.lines;
        if (comparison.matches) {
            ++verdict.exportsComplete;
            continue;
        }
        // The figures help to tell mismatches apart: a whole export with equal counts differs in
        // an order or item text, while unequal counts mean lines are missing or extra.
        verdict.problems.append(QStringLiteral("export %1: %2, %3 lines for %4 closed rows")
                                    .arg(name)
                                    .arg(comparison.whole ? "whole" : "not whole")
                                    .arg(comparison.lines)
                                    .arg(comparison.closedRows));
    }
    // An empty list of day-ends is reported even when one day is closed, since no attempt of the
    // run would then account for it.
    if (figures.dayEnds.isEmpty() || verdict.daysClosed != 1)
        verdict.problems.append(QStringLiteral("days closed: %1 (one day-end succeeded)").arg(verdict.daysClosed));
}

// The import stamps FileDate with the program's clock: in the run's time,
// whatever the server's time zone.
void checkStamps(KitchenVerdict& verdict, QSqlDatabase& db, const QDateTime& startedAt, const QDateTime& endedAt)
{
    QSqlQuery stamps(db);
    if (!stamps.exec(QStringLiteral("SELECT Remark, CAST(FileDate AS VARCHAR(30)) FROM ORDERH"))) {
        verdict.problems.append(QStringLiteral("stamps: the store cannot be read"));
        return;
    }
    while (stamps.next()) {
        const QDateTime stamp = storedStamp(stamps.value(1).toString());
        // A minute of slack on either side allows for rounding to seconds and small delays: a run
        // from 12:00:00 to 12:10:00 accepts stamps from 11:59:00 to 12:11:00. An empty or
        // unreadable FileDate fails isValid() and is counted too.
        if (stamp.isValid() && stamp >= startedAt.addSecs(-60) && stamp <= endedAt.addSecs(60))
            continue;
        ++verdict.stampsOffClock;
        verdict.problems.append(QStringLiteral("stamp off the program's clock: %1 FileDate %2 (run %3 to %4)")
                                    .arg(stamps.value(0).toString(), stamps.value(1).toString(),
                                         startedAt.toString(QStringLiteral("hh:mm:ss")),
                                         endedAt.toString(QStringLiteral("hh:mm:ss"))));
    }
}

// A backup copied over the file: noticed by all three programs and never
// written into, then put in by the command.
void checkCopyOver(KitchenVerdict& verdict, const CopyOverFigures& copy, const QString& which)
{
    // Each row pairs a condition that must hold with the text reported when it does not. Times in
    // milliseconds are negative when the event did not happen, hence the >= 0 tests. A new
    // expectation needs just another row, in plain ASCII because the text is read as Latin-1.
    const struct {
        bool held;
        const char* what;
    } checks[] = {
        {copy.copiedOver, "the backup was not copied over the store file"},
        {copy.noticedMs >= 0, "the order screen's header never named restore-store.sh"},
        {copy.controlNoticed, "the control screen never named restore-store.sh"},
        {copy.serviceNoticed, "ZAN_PF never logged the store file copied over"},
        {copy.untouched, "the file copied over, or its old log, was written into"},
        {copy.restored, "restore-store.sh after the copy failed"},
        {copy.showsBackup, "after the copy and restore-store.sh the store did not hold the backup's rows"},
        {copy.backAfterMs >= 0, "a screen still named restore-store.sh after the restore"},
    };
    for (const auto& check : checks) {
        if (check.held)
            continue;
        // Each row that fails counts on its own, so a single copy can add several faults; a copy
        // that never landed may fail the later rows as well.
        ++verdict.restoreFaults;
        verdict.problems.append(QStringLiteral("restore (%1): %2").arg(which, QString::fromLatin1(check.what)));
    }
}

// The backups put back on a file store: restore-store.sh an ordinary change
// with the backup's rows after it; each copy over the file checked as
// above, the second after another program's import had copied the log into
// the file; the orders that came after shown.
void checkRestores(KitchenVerdict& verdict, const RestoreFigures& restore)
{
    // These rows cover the ordinary restore and the conditions that make the second and third
    // copies worth judging. Without the import, or the station killed inside its checkpoint, those
    // copies would repeat the first case and prove nothing new.
    const struct {
        bool held;
        const char* what;
    } checks[] = {
        {restore.restored, "restore-store.sh on the store in use failed"},
        {restore.showsBackup, "after restore-store.sh the store did not hold the backup's rows"},
        {restore.lostAtRestore == 0, "a program called the store lost at restore-store.sh"},
        {restore.imported, "no import with its checkpoint before the second copy"},
        {restore.killedInCheckpoint, "no station killed inside its checkpoint before the third copy"},
        {restore.markAtCopy, "the third copy did not land on the killed checkpoint's mark"},
        {!restore.droppedAfter.isEmpty(), "no print file came after the last restore"},
    };
    for (const auto& check : checks) {
        if (check.held)
            continue;
        ++verdict.restoreFaults;
        verdict.problems.append(QStringLiteral("restore: ") + QString::fromLatin1(check.what));
    }
    // The three copies go through the same table and add to the same counter; the label alone
    // tells them apart in the report.
    checkCopyOver(verdict, restore.copy, QStringLiteral("copied over"));
    checkCopyOver(verdict, restore.copyAfterImport, QStringLiteral("copied over after an import"));
    checkCopyOver(verdict, restore.copyAfterKilledCheckpoint,
                  QStringLiteral("copied over after a station killed inside its checkpoint"));
}

// The faults to the store's file the programs must outlive: all ten came,
// each showed what it must, and none lost an order, sent a number back or
// had the store refused or called lost for nothing.
void checkStoreFaults(KitchenVerdict& verdict, const QList<StoreFaultFigures>& faults)
{
    // The number of faults the run is expected to deliver. It has to change together with the run,
    // since a missing fault and an extra one are both reported below.
    constexpr int kStoreFaults = 10;
    // A wrong number adds one miss however many are absent, so 7 of 10 gives 1 here. The faults
    // that did come are still examined below.
    if (faults.size() != kStoreFaults) {
        ++verdict.storeFaultsMissed;
        verdict.problems.append(QStringLiteral("store faults: %1 of %2 came").arg(faults.size()).arg(kStoreFaults));
    }
    for (const StoreFaultFigures& fault : faults) {
        // Each check is a phrase with its result, and the message puts "not" before the phrase, so
        // a phrase has to read well after that word.
        for (const auto& [what, held] : fault.checks) {
            if (held)
                continue;
            ++verdict.storeFaultsMissed;
            verdict.problems.append(QStringLiteral("store fault (%1): not %2").arg(fault.name, what));
        }
        verdict.storeFaultsLost += fault.lost;
        verdict.storeFaultsDoubled += fault.doubled;
        verdict.refusedForNothing += fault.refusedForNothing;
        // The three totals are raised for each fault, but a text is written only if one of its
        // figures is above zero, which keeps quiet faults out of the report.
        if (fault.lost + fault.doubled + fault.refusedForNothing > 0)
            verdict.problems.append(QStringLiteral("store fault (%1): %2 orders lost, %3 numbers gone back, %4 refusals "
                                                   "for nothing")
                                        .arg(fault.name)
                                        .arg(fault.lost)
                                        .arg(fault.doubled)
                                        .arg(fault.refusedForNothing));
    }
}

// No number given before a backup went in was given again: no row holds one
// between the backup's highest and the store's highest then, and xxNO's
// next numbers never went back.
void checkNumbers(KitchenVerdict& verdict, QSqlDatabase& db, const RestoreFigures& restore)
{
    for (const NumbersGiven& numbers : restore.numbersGiven) {
        // A placeholder can stand for a value but not for a table name, so the name goes into the
        // statement's text and the two limits are bound.
        QSqlQuery again(db);
        // The table's name is the run's own.
        again.prepare(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE RNo > ? AND RNo <= ?").arg(numbers.table));
        again.addBindValue(numbers.inBackup);
        again.addBindValue(numbers.given);
        if (!again.exec() || !again.next()) {
            verdict.problems.append(QStringLiteral("numbers: %1 cannot be read").arg(numbers.table));
            continue;
        }
        // The lower limit is open and the upper one closed. If the backup's highest number was 120
        // and the store had given up to 125, rows numbered 121 to 125 are counted: the restore
        // took the old ones away, so a row found there was numbered anew.
        const int rows = again.value(0).toInt();
        verdict.numbersGivenTwice += rows;
        if (rows > 0)
            verdict.problems.append(QStringLiteral("numbers given twice: %1 rows of %2 numbered %3 to %4")
                                        .arg(rows)
                                        .arg(numbers.table)
                                        .arg(numbers.inBackup + 1)
                                        .arg(numbers.given));
    }
    QSqlQuery next(db);
    // The three joined columns form the key under which restore.nextNumbers is searched, so both
    // sides have to build it in the same order and with the same slashes.
    if (!next.exec(QStringLiteral("SELECT NoType || '/' || NoCode || '/' || NoBy, NoNext FROM xxNO"))) {
        verdict.problems.append(QStringLiteral("numbers: xxNO cannot be read"));
        return;
    }
    QHash<QString, qint64> now;
    while (next.next())
        now.insert(next.value(0).toString(), next.value(1).toLongLong());
    for (auto before = restore.nextNumbers.cbegin(); before != restore.nextNumbers.cend(); ++before) {
        // Staying equal is allowed, since no number need have been given since: 58 before and 58
        // now passes, 57 now is a fault. A key gone from xxNO reads as 0 and so is reported when
        // its earlier number was above zero.
        if (now.value(before.key()) >= before.value())
            continue;
        ++verdict.numbersGivenTwice;
        verdict.problems.append(QStringLiteral("numbers given twice: xxNO %1 next %2, %3 before a restore")
                                    .arg(before.key())
                                    .arg(now.value(before.key()))
                                    .arg(before.value()));
    }
}

// The successful day-end's upload to a trickling head office: a failure in
// the log and a box within the upload's bound, the export kept whole; and
// on a server store the day-end whose COMMIT answer was lost: the rows
// closed, the export kept under its temporary name and placed, line for
// line those rows, once the screen had the store again.
void checkDayEndFaults(KitchenVerdict& verdict, const KitchenFigures& figures, bool serverStore)
{
    const TrickleUploadFigures& upload = figures.upload;
    const LostCommitFigures& lost = figures.lostCommit;
    // The upload rows apply to both kinds of store. The rows on the lost COMMIT answer begin with
    // !serverStore, which makes them hold on a file store, where that day-end is not expected.
    const struct {
        bool held;
        const char* what;
    } checks[] = {
        {upload.tried, "the day-end's upload to the trickling head office was not tried"},
        {upload.endedAfterMs >= 0, "the upload to the trickling head office never ended with a box"},
        {upload.endedAfterMs <= upload.boundMs + kUploadBoxSlackMs, "the upload outlasted its bound"},
        {upload.box.contains(QStringLiteral("FTP傳送失敗")), "the upload's box did not say it failed"},
        {upload.failureLogged, "the upload's failure is not in ZAN.LOG"},
        {upload.exportKept, "after the failed upload the export was not there whole, line for line its closed rows"},
        {!serverStore || lost.tried, "the day-end with the COMMIT's answer lost was not tried"},
        {!serverStore || lost.rowsClosed, "the lost COMMIT answer: the server closed no row"},
        {!serverStore || lost.outcomeUnknownShown, "the lost COMMIT answer: no box said the closing is unknown"},
        {!serverStore || lost.keptAtFailure, "the lost COMMIT answer: no export waited under its temporary name"},
        {!serverStore || lost.placedAfterMs >= 0, "the lost COMMIT answer: the export never took its name"},
        {!serverStore || lost.placedWhole, "the lost COMMIT answer: the placed export is not line for line the closed rows"},
    };
    // An upload that never ended has a negative endedAfterMs, which meets the upper bound as well;
    // only the row about the missing end reports it, not the one about the bound.
    for (const auto& check : checks) {
        if (check.held)
            continue;
        ++verdict.dayEndFaults;
        verdict.problems.append(QStringLiteral("day-end fault: ") + QString::fromLatin1(check.what));
    }
}

}  // namespace

// Builds the name by which checkExport looks for a day's file: 2024-05-01 gives
// ZANLOG240501_S001.txt. An export written under another name counts as missing.
QString exportName(const QDate& businessDate)
{
    return QStringLiteral("ZANLOG") + businessDate.toString(QStringLiteral("yyMMdd")) + QStringLiteral("_S001.txt");
}

// Reduces both the export and the closed rows to "order|item" texts, sorts them and compares the
// lists. Line order therefore does not matter but repetition does: an item closed twice in one
// order needs two lines.
ExportComparison compareExport(QSqlDatabase& db, const QString& path)
{
    ExportComparison comparison;
    QFile file(path);
    // The default result has opened false, which checkExport uses to tell a missing export from
    // one with wrong contents.
    if (!file.open(QIODevice::ReadOnly))
        return comparison;
    comparison.opened = true;
    const QByteArray bytes = file.readAll();
    QStringList lines = platform::Cp950::decode(bytes).split(QStringLiteral("\r\n"));
    comparison.whole = bytes.endsWith("\r\n") && !lines.isEmpty() && lines.first() == kHeading;
    // Splitting text that ends in CR LF leaves an empty last element, removed here so that it is
    // not counted as a line. If the last line end is missing, the unfinished line is dropped
    // instead, and whole is already false by then. An empty file still splits into one element, so
    // there is one to remove.
    lines.removeLast();  // after the last line end
    QStringList exported;
    // Starts at 1 to pass over the heading. A line such as "A,A-1,2,紅茶,..." becomes "A-1|紅茶";
    // trimming on both sides keeps padding in the file or the column from counting as a
    // difference.
    for (qsizetype n = 1; n < lines.size(); ++n)
        exported << lines[n].section(u',', 1, 1).trimmed() + u'|' + lines[n].section(u',', 3, 3).trimmed();
    QSqlQuery rows(db);
    QStringList closed;
    if (rows.exec(QStringLiteral("SELECT OrderPID, ItemName FROM ORDERI WHERE OPDate IS NOT NULL")))
        while (rows.next())
            closed << rows.value(0).toString().trimmed() + u'|' + rows.value(1).toString().trimmed();
    // The file and the query may give their rows in different orders, and the list comparison
    // below goes position by position, so both are sorted the same way first.
    std::sort(exported.begin(), exported.end());
    std::sort(closed.begin(), closed.end());
    comparison.lines = int(exported.size());
    comparison.closedRows = int(closed.size());
    comparison.matches = comparison.whole && exported == closed;
    return comparison;
}

// Judges by counters, times and flags, and does not consult problems, which is text for the
// report. A new check therefore needs a counter or flag tested here before it can fail the run.
bool KitchenVerdict::passed() const
{
    // A gap of zero fails because it is also the value before checkScreens has run, so a screen
    // whose clock was not measured cannot pass. The silence figures have an upper limit alone.
    // Exactly two failed day-ends and one closed day are required, so a run that skipped them
    // fails too.
    return import.passed() && neverShown == 0 && shownTwice == 0 && orderClockGapMs <= kLongestClockGapMs &&
           controlClockGapMs <= kLongestClockGapMs && orderClockGapMs > 0 && controlClockGapMs > 0 &&
           orderSilenceMs <= kLongestSilenceMs && controlSilenceMs <= kLongestSilenceMs &&
           unattendedBoxes == 0 && failedDayEnds == 2 && failedDayEndsClean == failedDayEnds && daysClosed == 1 &&
           exportsComplete == daysClosed && stampsOffClock == 0 && restoreFaults == 0 && numbersGivenTwice == 0 &&
           storeFaultsMissed == 0 && storeFaultsLost == 0 && storeFaultsDoubled == 0 && refusedForNothing == 0 &&
           dayEndFaults == 0 &&
           clockBackReconnected;
}

// Fills in what checkKitchen leaves at zero. The gaps and silences are overwritten, while the box
// count is added to, so it should be called once for each verdict.
void checkScreens(KitchenVerdict& verdict, const KitchenFigures& figures, const ScreenWatch& orderScreen,
                  const ScreenWatch& controlScreen, qint64 endMs)
{
    for (const ScreenWatch* screen : {&orderScreen, &controlScreen}) {
        qint64 endedAt = 0;
        // A screen that lost its store may show why in place of its clock.
        const QList<QPair<qint64, qint64>> outages = QList<QPair<qint64, qint64>>{
            {figures.silentFromMs, figures.silentToMs},
            {figures.clockBack.awayFromMs, figures.clockBack.awayToMs},
            {figures.lostCommit.awayFromMs, figures.lostCommit.awayToMs}} +
                                                   figures.programsStopped + figures.storeRefused;
        // Store outages are forgiven for the clock only. The silence below excuses nothing but the
        // times when the programs were stopped, because a window thread should go on writing its
        // texts even while the store is away.
        const qint64 gap = screen->longestClockGapMs(endMs, outages, &endedAt);
        const qint64 silence = screen->longestSilenceMs(endMs, figures.programsStopped);
        (screen == &orderScreen ? verdict.orderClockGapMs : verdict.controlClockGapMs) = gap;
        (screen == &orderScreen ? verdict.orderSilenceMs : verdict.controlSilenceMs) = silence;
        // A gap of 0 is reported along with one that is too long, as passed() refuses both.
        // endedAt is turned into seconds with one decimal: 23400 reads as 23.4.
        if (gap > kLongestClockGapMs || gap == 0)
            verdict.problems.append(QStringLiteral("clock stood still: %1 screen, %2 ms up to %3 s")
                                        .arg(screen->name())
                                        .arg(gap)
                                        .arg(double(endedAt) / 1000.0, 0, 'f', 1));
        if (silence > kLongestSilenceMs)
            verdict.problems.append(
                QStringLiteral("window thread stood still: %1 screen, %2 ms").arg(screen->name()).arg(silence));
        verdict.unattendedBoxes += int(screen->unattendedBoxes().size());
        for (const QString& box : screen->unattendedBoxes())
            verdict.problems.append(QStringLiteral("box nobody attends: %1 screen at ").arg(screen->name()) + box);
    }
}

// Gathers the verdict from the recorded figures, the service folder and the store. If the store
// cannot be opened, daysClosed keeps its 0 and passed() fails, whatever the earlier checks found.
KitchenVerdict checkKitchen(Store& store, const KitchenFigures& figures, const QList<DropFile>& files,
                            const KitchenFolders& folders, const QDateTime& startedAt, const QDateTime& endedAt)
{
    KitchenVerdict verdict;
    verdict.import = checkOutcome(store, folders.service, files);
    checkOrders(verdict, figures, files);
    checkDayEnds(verdict, figures);
    // An empty store.file() means a server store. Backups, store-file faults and the numbering
    // after a restore concern a file store, while the lost COMMIT answer belongs to a server
    // store.
    if (!store.file().isEmpty()) {
        checkRestores(verdict, figures.restore);
        checkStoreFaults(verdict, figures.storeFaults);
    }
    checkDayEndFaults(verdict, figures, store.file().isEmpty());
    // All three steps must have happened: the clock set back, the clock put right, and a
    // reconnection, whose time is negative if it did not come.
    verdict.clockBackReconnected = figures.clockBack.setBack && figures.clockBack.putRight &&
                                   figures.clockBack.reconnectedAfterMs >= 0;
    if (!verdict.clockBackReconnected)
        verdict.problems.append(QStringLiteral("clock set back: the screens were not connected again within their "
                                               "longest pause of the store's return"));
    // A figure for the report, which passed() does not test. The names are looked up as they
    // stand, so they need the upper-case form that checkOrders uses for its keys.
    for (const QString& name : figures.restore.droppedAfter)
        verdict.shownAfterRestore += figures.sightings.value(name).firstSeenMs >= 0 ? 1 : 0;
    QString error;
    {
        QSqlDatabase db = store.open(error);
        if (db.isOpen()) {
            if (!store.file().isEmpty())
                checkNumbers(verdict, db, figures.restore);
            checkExport(verdict, db, figures, folders.orderScreen);
            checkStamps(verdict, db, startedAt, endedAt);
        } else {
            verdict.problems.append(QStringLiteral("the store cannot be read: ") + error);
        }
        db.close();
    }
    // Qt wants no QSqlDatabase or query still using a connection when it is removed. The block
    // above ends the life of db first, and the helpers' queries ended with their calls.
    QSqlDatabase::removeDatabase(QStringLiteral("check"));
    return verdict;
}

}  // namespace fault_injection
