/*
 * Drives a timed fault-injection run of one kitchen service and two screen programs on one store.
 * run() walks through the phases in order, and each phase waits in pumpUntil(), whose repeated
 * step() drops print files, restarts ended programs, reads the open rows, samples the screens and
 * serves orders. Screens are watched through their shown-text files and worked through touch
 * files, while the run's own connection reads and changes the store beside them. What is seen
 * gathers in figures_, which run() returns. Times are milliseconds on clock_, so run() must start
 * that clock before anything waits.
 */
#include "KitchenRun.h"
#include "RunStart.h"

#include <Cp950.h>
#include <FtpServer.h>
#include <SmallDisk.h>
#include <TcpRelay.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QVariant>

#include <algorithm>

namespace fault_injection {

// Looked at by both pumpUntil() loops and the touch loops. Setting it does not make run() return
// early: the waits here end at once, the remaining phases are passed through, and the programs are
// still terminated at the end.
volatile bool KitchenRun::stopRequested = false;

namespace {

// Counted from an order's first sighting: one first seen at 60000 may be served from 63000 on.
// run() also uses it to size its last wait.
constexpr qint64 kServeAfterSeenMs = 3000;
constexpr qint64 kRowsReadEveryMs = 1000;
// A button touched while the order screen refills (it is disabled then, a
// fill every RefershTime seconds) is not taken: the manager touches again.
constexpr int kTouchTries = 8;
const QString kDayEndFailed = QStringLiteral("日結轉失敗:");
// At 64 bytes a second an export of 6400 bytes would need 100 seconds to be taken in.
const testsupport::FtpServer::Behaviour kTricklingHeadOffice{.uploadBytesPerSecond = kHeadOfficeBytesPerSecond};

// The environments build on each other: the clock offset file for each program, the settings file
// added for the service, and the port and watch files added for a screen.
QMap<QString, QString> clockEnvironment(const KitchenFolders& folders)
{
    return {{QStringLiteral("ZAN_CLOCK_OFFSET_FILE"), KitchenRun::clockOffsetFile(folders)}};
}

// The run's programs' one settings store.
QMap<QString, QString> serviceEnvironment(const KitchenFolders& folders)
{
    QMap<QString, QString> environment = clockEnvironment(folders);
    environment.insert(QStringLiteral("ZAN_SETTINGS_FILE"), QDir(folders.settings).filePath(QStringLiteral("settings.ini")));
    return environment;
}

// Both screens get the same settings, clock and FTP port; only the shown-texts and touch files
// come from the watch, so that each screen is read and touched apart from the other.
QMap<QString, QString> screenEnvironment(const ScreenWatch& watch, const KitchenFolders& folders, int ftpPort)
{
    QMap<QString, QString> environment = serviceEnvironment(folders);
    environment.insert(QStringLiteral("ZAN_FTP_PORT"), QString::number(ftpPort));
    environment.insert(QStringLiteral("ZAN_SHOWN_TEXTS_FILE"), watch.shownTextsFile());
    environment.insert(QStringLiteral("ZAN_TOUCH_FILE"), watch.touchFile());
    return environment;
}

QString outputFile(const ScreenWatch& watch, const QString& watchFolder)
{
    return QDir(watchFolder).filePath(watch.name() + QStringLiteral(".out"));
}

// The run's own clock, not one shifted by the programs' offset file.
QString stampNow()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy/MM/dd hh:mm:ss"));
}

// A null QVariant that still carries the type QString, so that it is bound as SQL NULL and not as
// an empty text.
QVariant nullText()
{
    return QVariant(QMetaType::fromType<QString>());
}

void writeAtOnce(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(bytes);
}

}  // namespace

// The text is encoded and looked for among the log's bytes, so the log needs no decoding. A log
// that cannot be opened counts as 0, which lets a caller take a count before the first line is
// written and compare it later.
int countInLog(const QString& file, const QString& text)
{
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return 0;
    return int(in.readAll().count(platform::Cp950::encode(text)));
}

// The offset counts bytes, and the code page has two-byte characters, so it must fall between
// characters, best at an earlier end of the log. Trimming comes before the joining: "a\nb\n" gives
// "a / b" with no separator left at the end.
QString logTextFrom(const QString& file, qint64 offset)
{
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly) || !in.seek(offset))
        return QString();
    return platform::Cp950::decode(in.readAll()).trimmed().replace(u'\n', QStringLiteral(" / "));
}

int filesIn(const QString& folder)
{
    return int(QDir(folder).entryList(QDir::Files).size());
}

// Members are initialised in the order the header declares them, not in the order written here.
// The two watches and headOffice_ must stay declared before the processes, because the process
// environments take the watch file names and the FTP port from them. The store, the disk and the
// random source are held by reference and must outlive the run; a null relay makes run() take the
// SQLite path.
KitchenRun::KitchenRun(Store& store, const KitchenFolders& folders, testsupport::SmallDisk& orderDisk,
                       testsupport::TcpRelay* relay, std::mt19937& random)
    : store_(store),
      folders_(folders),
      orderDisk_(orderDisk),
      relay_(relay),
      random_(random),
      orderWatch_(QStringLiteral("order"), folders.watch, QStringLiteral("elaMode"), QStringLiteral("elaHead")),
      controlWatch_(QStringLiteral("control"), folders.watch, QStringLiteral("elaMsg"), QStringLiteral("elaMsg")),
      headOffice_(std::make_unique<testsupport::FtpServer>(testsupport::FtpServer::BothModes, kTricklingHeadOffice)),
      service_(folders.service, QStringLiteral("ZAN_PF"), {}, serviceEnvironment(folders), {}),
      orderProcess_(folders.orderScreen, QStringLiteral("ZAN"), {}, screenEnvironment(orderWatch_, folders, headOffice_->port()),
                    outputFile(orderWatch_, folders.watch)),
      controlProcess_(folders.controlScreen, QStringLiteral("ZAN"), {QStringLiteral("/KC01")},
                      screenEnvironment(controlWatch_, folders, headOffice_->port()), outputFile(controlWatch_, folders.watch))
{
}

KitchenRun::~KitchenRun()
{
    // Qt wants no handle left on a connection when it is removed, so the member lets go of it
    // first.
    db_ = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("kitchen"));
}

// Said as it happens, so that a run stopped by its time-out shows how far it came.
void KitchenRun::note(const QString& text)
{
    out(QStringLiteral("%1 s: %2").arg(double(now()) / 1000.0, 0, 'f', 1).arg(text));
}

// Gives the run its own connection, opened when needed and kept until a failed statement clears
// dbOpen_. It answers false while storeHeld_ is set, so callers must treat the store as possibly
// absent at any step.
bool KitchenRun::openStore()
{
    if (storeHeld_)
        return false;
    if (dbOpen_)
        return true;
    QString error;
    // The old handle is released before the name is removed, and the name is removed before it is
    // used again. Queries on the old connection must be gone by then, which is why callers clear
    // dbOpen_ and return after a failure.
    db_ = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("kitchen"));
    db_ = store_.open(error, QStringLiteral("kitchen"), false);
    dbOpen_ = db_.isOpen();
    return dbOpen_;
}

// Relies on files_ being sorted by dropAtMs: the loop stops at the first file not yet due.
// nextDrop_ therefore also counts the files dropped so far, which allDroppedSeen() uses. After a
// hold, the files that fell due meanwhile all go out in one call.
void KitchenRun::dropDueFiles()
{
    while (!dropsHeld_ && nextDrop_ < files_.size() && files_[nextDrop_].dropAtMs <= now()) {
        const DropFile& file = files_[nextDrop_++];
        if (figures_.restore.restoredAtMs >= 0)
            figures_.restore.droppedAfter << file.upperName();
        writeAtOnce(QDir(folders_.service).filePath(QStringLiteral("POS%1/").arg(file.pos) + file.name), file.bytes);
    }
}

// A program found ended counts as an unexpected exit and is started again, so a scenario that
// stops one on purpose must set programsStopped_, or serviceDown_ for the service alone, before
// the next step().
void KitchenRun::watchProcesses()
{
    if (programsStopped_)
        return;
    for (auto [process, name] : {std::pair{&service_, "ZAN_PF"}, std::pair{&orderProcess_, "ZAN (order screen)"},
                                 std::pair{&controlProcess_, "ZAN /KC01"}}) {
        if (process->running() || (process == &service_ && serviceDown_))
            continue;
        ++figures_.unexpectedExits;
        note(QStringLiteral("%1 ended by itself; started again").arg(QString::fromLatin1(name)));
        process->start();
    }
}

// The open rows of the imported orders, by row number, so that the rows on
// the screen can be told apart by order.
void KitchenRun::readOrderRows()
{
    if (now() - lastRowsReadMs_ < kRowsReadEveryMs || !openStore())
        return;
    // Set only once the store is open: a failed open is tried again at the next step, while a
    // failed query waits the full second.
    lastRowsReadMs_ = now();
    QSqlQuery query(db_);
    if (!query.exec(QStringLiteral("SELECT h.Remark, i.RNo, i.OrderPID, i.POSID FROM ORDERH h JOIN ORDERI i ON "
                                   "i.OrderPID = h.OrderPID AND i.POSID = h.POSID WHERE i.OPDate IS NULL"))) {
        dbOpen_ = false;
        return;
    }
    // Cleared only after the query succeeded, so the last known rows stay usable while the store
    // is away. orderKeys_ is not cleared here, because servedList() still needs the keys of orders
    // whose rows have been closed since. Serving sets UpdDate and not OPDate, so a served order
    // stays in this map and its return to a panel can be recognised.
    rowOrder_.clear();
    while (query.next()) {
        const QString order = query.value(0).toString().trimmed();
        rowOrder_.insert(query.value(1).toLongLong(), order);
        orderKeys_.insert(order, {query.value(2).toString(), query.value(3).toString()});
    }
}

// Turns one sample of the panels into sightings. Each order moves through first seen, served, gone
// and, if it comes back, reappeared; the last is reported once per order.
void KitchenRun::watchOrders()
{
    const QHash<int, QList<long>> panels = orderWatch_.panelRows();
    QHash<long, int> panelOfRow;
    QSet<QString> shown;
    for (auto panel = panels.cbegin(); panel != panels.cend(); ++panel) {
        for (long row : panel.value()) {
            // A row number may stand in one place per sample. With row 12 in panels 0 and 3, the
            // second meeting adds one to shownTwiceAtOnce and notes both panels.
            if (panelOfRow.contains(row)) {
                ++figures_.shownTwiceAtOnce;
                figures_.doubledSightings.append(QStringLiteral("%1 s: row %2 in panels %3 and %4")
                                                     .arg(double(now()) / 1000.0, 0, 'f', 1)
                                                     .arg(row)
                                                     .arg(panelOfRow.value(row))
                                                     .arg(panel.key()));
            }
            panelOfRow.insert(row, panel.key());
            // Rows not in rowOrder_, such as those imported since the last read, are passed over
            // until a later read knows them.
            if (rowOrder_.contains(row))
                shown.insert(rowOrder_.value(row));
        }
    }
    onScreen_ = shown;
    for (const QString& order : std::as_const(shown)) {
        OrderSighting& sighting = figures_.sightings[order];
        if (sighting.firstSeenMs < 0)
            sighting.firstSeenMs = now();
        if (sighting.goneAfterServe && !sighting.reappeared) {
            sighting.reappeared = true;
            figures_.doubledSightings.append(QStringLiteral("%1 s: %2 shown again after it was served and had left")
                                                 .arg(double(now()) / 1000.0, 0, 'f', 1)
                                                 .arg(order));
        }
    }
    // Runs over all sightings, not just those shown, since leaving the screen means being absent
    // from this sample. It follows the check for reappearing, so an order must be missing in one
    // sample and present in a later one to be reported.
    for (auto it = figures_.sightings.begin(); it != figures_.sightings.end(); ++it)
        if (it->servedAtMs >= 0 && !it->goneAfterServe && !shown.contains(it.key()))
            it->goneAfterServe = true;
}

// Another station serves the orders the screen has shown for a while: at
// most a page stays open. Only an order on the screen now: one the screen
// took off its panels with a store it lost is shown again once it has the
// store, and served only then.
void KitchenRun::serveSeenOrders()
{
    for (auto it = figures_.sightings.begin(); it != figures_.sightings.end(); ++it) {
        // openStore() stands last, so that a connection is tried only when an order is really due.
        if (it->firstSeenMs < 0 || it->servedAtMs >= 0 || now() - it->firstSeenMs < kServeAfterSeenMs ||
            !onScreen_.contains(it.key()) || !orderKeys_.contains(it.key()) || !openStore())
            continue;
        QSqlQuery serve(db_);
        serve.prepare(QStringLiteral("UPDATE ORDERI SET UpdDate = ? WHERE OrderPID = ? AND POSID = ? AND OPDate IS NULL"));
        serve.addBindValue(stampNow());
        serve.addBindValue(orderKeys_.value(it.key()).first);
        serve.addBindValue(orderKeys_.value(it.key()).second);
        // After a failure servedAtMs stays -1, so the order is tried again at a later step on a
        // new connection.
        if (!serve.exec()) {
            note(QStringLiteral("serving %1 failed: %2").arg(it.key(), serve.lastError().text()));
            dbOpen_ = false;
            return;
        }
        it->servedAtMs = now();
    }
}

// One pass of the run. The rows are read before the screens are sampled, so that watchOrders() can
// name fresh rows, and serving comes after it because it depends on the onScreen_ just taken. The
// pause at the end limits the loop to about 20 passes a second.
void KitchenRun::step()
{
    dropDueFiles();
    watchProcesses();
    readOrderRows();
    watchScreens();
    if (badRowsIn_ && controlWatch_.shows(QStringLiteral("\t三杯雞")))
        figures_.controlListedBesideBadRows = true;
    if (controlWatch_.shows(QStringLiteral("Invalid use of Null")))
        figures_.controlShowedNullError = true;
    if (figures_.orderScreenConnectedAtMs < 0 && orderWatch_.clockTicked()) {
        figures_.orderScreenConnectedAtMs = now();
        note(QStringLiteral("the order screen's clock ticks"));
    }
    serveSeenOrders();
    QThread::msleep(50);
}

void KitchenRun::watchScreens()
{
    // The panels are evaluated only when the watch reports a sample; otherwise onScreen_ keeps its
    // last contents.
    if (orderWatch_.sample(now(), attended_))
        watchOrders();
    controlWatch_.sample(now(), false);
}

// A time already past returns at once. The plan's times therefore mean "not before": a phase that
// overran delays the next ones and skips none.
void KitchenRun::pumpUntil(qint64 atMs)
{
    while (now() < atMs && !stopRequested)
        step();
}

// The condition is tested before the deadline, so it is looked at once even with no time left, and
// a change during the last step still counts. False means either the time-out or a stop request.
// Conditions run on each pass and may act as well as test, as the box loop in dayEnd() does.
bool KitchenRun::pumpUntil(const std::function<bool()>& condition, qint64 timeoutMs)
{
    const qint64 until = now() + timeoutMs;
    while (!stopRequested) {
        if (condition())
            return true;
        if (now() >= until)
            return false;
        step();
    }
    return false;
}

// One order of bad rows among the open kitchen rows, beside one good row
// of the same order that the control screen must go on listing.
void KitchenRun::addBadRows()
{
    if (!openStore()) {
        note(QStringLiteral("bad rows: the store cannot be opened"));
        return;
    }
    // Date and time come from one instant ten minutes back, so they agree across midnight: at
    // 00:05 the row gets yesterday's date and 23:55.
    const QDateTime ordered = QDateTime::currentDateTime().addSecs(-600);
    const QString date = ordered.date().toString(QStringLiteral("yyyy/MM/dd"));
    const QString time = ordered.time().toString(QStringLiteral("hh:mm:ss"));
    const QString stamp = ordered.toString(QStringLiteral("yyyy/MM/dd hh:mm:ss"));
    struct Row {
        const char* item;
        QVariant orderDate, orderTime, fileDate, updDate;
        bool sqliteOnly;
    };
    // SQLite keeps a text that does not fit the column's type, so it gets all six rows; another
    // engine gets the first three.
    const bool sqlite = store_.engineName() == u"SQLite";
    const Row rows[] = {
        {"三杯雞", date, time, stamp, nullText(), false},
        {"炒高麗菜", date, time, nullText(), nullText(), false},   // a NULL FileDate
        {"滷白菜", date, nullText(), stamp, nullText(), false},    // a NULL OrderTime
        {"蛤蜊湯", date, time, QStringLiteral("昨天晚上"), nullText(), true},  // text in a date column
        {"菜脯蛋", QStringLiteral("--"), time, stamp, nullText(), true},
        {"蚵仔煎", date, time, stamp, QStringLiteral("已出"), true},
    };
    int added = 0;
    for (const Row& row : rows) {
        if (row.sqliteOnly && !sqlite)
            continue;
        // Only ORDERI rows are written. readOrderRows() joins on ORDERH, so without a header there
        // these rows are not taken for an imported order and are not served.
        QSqlQuery insert(db_);
        insert.prepare(QStringLiteral(
            "INSERT INTO ORDERI (OrderPID, OrderDate, OrderTime, TblName, TblSeq, ListNo, ItemName, Price, Qty, Amt, "
            "KPort, POSID, DelMark, KPMark, Remark, FileDate, RefKPType, ServType, KSMark, StoreID, UpdDate) VALUES "
            "('控菜-1', ?, ?, 'A9', 1, 1, ?, 100, 1, 100, 'K1', 'POS9', '0', '', '', ?, 'K', '', '', 'S001', ?)"));
        insert.addBindValue(row.orderDate);
        insert.addBindValue(row.orderTime);
        insert.addBindValue(QString::fromUtf8(row.item));
        insert.addBindValue(row.fileDate);
        insert.addBindValue(row.updDate);
        if (insert.exec())
            ++added;
        else
            note(QStringLiteral("bad row %1 not added: %2").arg(QString::fromUtf8(row.item), insert.lastError().text()));
    }
    badRowsIn_ = added > 0;
    note(QStringLiteral("%1 rows of order 控菜-1 added, all but one with a value the screens cannot read").arg(added));
}

// Needs a relay; run() calls it only when there is one. The usual steps go on during the silence,
// so drops, samples and the run's own queries meet it too.
void KitchenRun::silentMinute(const KitchenPlan& plan)
{
    relay_->setMode(testsupport::TcpRelay::Mode::Silent);
    figures_.silentFromMs = now();
    note(QStringLiteral("the relay to the store goes silent"));
    pumpUntil(now() + plan.silentMs);
    relay_->setMode(testsupport::TcpRelay::Mode::Forward);
    figures_.silentToMs = now();
    figures_.silentMinute = true;
    note(QStringLiteral("the relay forwards again"));
}

// Returns -1 when the store cannot be read, which dayEnd() must tell apart from 0 closed rows.
int KitchenRun::closedRows()
{
    if (!openStore())
        return -1;
    QSqlQuery query(db_);
    if (!query.exec(QStringLiteral("SELECT COUNT(*) FROM ORDERI WHERE OPDate IS NOT NULL")) || !query.next()) {
        dbOpen_ = false;
        return -1;
    }
    return query.value(0).toInt();
}

// Sorted by name, so that dayEnd() can compare the lists before and after with a plain equality.
QStringList KitchenRun::exportsInFolder() const
{
    return QDir(folders_.orderScreen).entryList({QStringLiteral("ZANLOG*")}, QDir::Files | QDir::Hidden, QDir::Name);
}

// The day-end at the order screen, as the manager asks for it: the button,
// the password on the touch pad, the confirm box; every box after it is
// read and answered.
DayEndAttempt KitchenRun::dayEnd(const QString& folderState, const std::function<void()>& atConfirm,
                                 const std::function<void()>& atBox)
{
    DayEndAttempt attempt;
    attempt.folderState = folderState;
    // Taken before the first touch: the log, the folder and the store carry the results of earlier
    // day-ends, so this attempt is judged by what changed.
    const int closedBefore = closedRows();
    const QStringList exportsBefore = exportsInFolder();
    const QString activityLog = QDir(folders_.watch).filePath(QStringLiteral("order.ZAN.LOG"));
    const int failuresBefore = countInLog(activityLog, kDayEndFailed);
    note(QStringLiteral("day-end into a %1 folder").arg(folderState));
    attended_ = true;
    bool padShown = false;
    for (int touch = 0; touch < kTouchTries && !padShown && !stopRequested; ++touch) {
        // The tab ends the control's name in the shown texts, so a longer name with the same
        // beginning does not match. A touch waits until no box is open and the earlier touches are
        // taken. One try lasts up to 30 s plus 5 s for the pad, so eight tries can take 280 s.
        pumpUntil([&] { return orderWatch_.shows(QStringLiteral("cmdDayEnd\t")) && orderWatch_.boxes().isEmpty() &&
                               orderWatch_.touchesTaken(); },
                  30000);
        orderWatch_.touch({QStringLiteral("cmdDayEnd")});
        padShown = pumpUntil([&] { return orderWatch_.shows(QStringLiteral("cmdNum7\t")); }, 5000);
    }
    if (padShown) {
        orderWatch_.touch({QStringLiteral("cmdNum7"), QStringLiteral("cmdNum3"), QStringLiteral("cmdNum0"),
                           QStringLiteral("cmdNum5"), QStringLiteral("cmdEnter")});
        attempt.reachedConfirm = pumpUntil([&] { return orderWatch_.shows(QStringLiteral("確認要日結轉檔")); }, 15000);
        if (attempt.reachedConfirm) {
            attempt.boxes.append(orderWatch_.boxes().join(u" | "));
            // The password touches must be taken before the callback runs, so that atConfirm()
            // acts with only the confirm touch still to come. confirmedAtMs is read after it,
            // which keeps the callback's own time out of later measurements.
            pumpUntil([&] { return orderWatch_.touchesTaken(); }, 5000);
            if (atConfirm)
                atConfirm();
            attempt.confirmedAtMs = now();
            orderWatch_.touch({QStringLiteral("cmdOK")});
            pumpUntil([&] { return !orderWatch_.shows(QStringLiteral("確認要日結轉檔")); }, 5000);
        }
    }
    // The boxes that follow, answered one by one until the screen is back.
    qint64 quietSince = now();
    pumpUntil(
        [&] {
            const QStringList boxes = orderWatch_.boxes();
            // Done once no box has been seen for more than 4 s and the pad is gone: with the last
            // box seen at 100000, after 104000. The 60 s limit ends the wait otherwise.
            if (boxes.isEmpty())
                return now() - quietSince > 4000 && !orderWatch_.shows(QStringLiteral("cmdNum7\t"));
            quietSince = now();
            if (atBox)
                atBox();
            if (orderWatch_.touchesTaken()) {
                const QString text = boxes.join(u" | ");
                // A box can be read again before its answer has taken effect, so a text equal to
                // the last one is not recorded twice.
                if (attempt.boxes.isEmpty() || attempt.boxes.last() != text)
                    attempt.boxes.append(text);
                orderWatch_.answerBox();
                // Gives the screen time to act on the answer before the boxes are read again.
                QThread::msleep(400);
            }
            return false;
        },
        60000);
    attended_ = false;
    attempt.failureLogged = countInLog(activityLog, kDayEndFailed) > failuresBefore;
    // Either reason counts, whatever folderState says; the texts themselves are kept in
    // attempt.boxes.
    for (const QString& box : attempt.boxes)
        attempt.reasonShown = attempt.reasonShown || box.contains(QStringLiteral("磁碟空間已滿")) ||
                              box.contains(QStringLiteral("資料夾為唯讀"));
    const int closedAfter = closedRows();
    // Without the first test, two failed counts of -1 would be equal and pass for a day left open.
    attempt.dayLeftOpen = closedAfter >= 0 && closedAfter == closedBefore;
    const QStringList exportsAfter = exportsInFolder();
    attempt.noExportLeft = exportsAfter == exportsBefore;
    attempt.exportWritten = exportsAfter.size() > exportsBefore.size();
    note(QStringLiteral("day-end into a %1 folder: %2 rows closed, exports %3, boxes: %4")
             .arg(folderState)
             .arg(closedAfter - closedBefore)
             .arg(exportsAfter.join(u' '))
             .arg(attempt.boxes.join(QStringLiteral(" / "))));
    figures_.dayEnds.append(attempt);
    return attempt;
}

// Looks at the files dropped so far, so the answer holds only while no more are dropped; run()
// sets dropsHeld_ for that. value() gives an unknown name a default sighting with firstSeenMs -1,
// which counts as not seen, and adds nothing to the hash.
bool KitchenRun::allDroppedSeen() const
{
    for (int n = 0; n < nextDrop_; ++n)
        if (figures_.sightings.value(files_[n].upperName()).firstSeenMs < 0)
            return false;
    return true;
}

// The list of the orders served within the hour, opened at the order
// screen and closed again.
void KitchenRun::servedList()
{
    QStringList served;
    for (auto it = figures_.sightings.cbegin(); it != figures_.sightings.cend(); ++it)
        if (it->servedAtMs >= 0 && orderKeys_.contains(it.key()))
            served << orderKeys_.value(it.key()).first;
    // The list is compared by OrderPID alone, so the same number from two POSIDs counts once.
    served.removeDuplicates();
    figures_.servedBeforeList = int(served.size());
    attended_ = true;
    bool opened = false;
    for (int touch = 0; touch < kTouchTries && !opened && !stopRequested; ++touch) {
        pumpUntil([&] { return orderWatch_.shows(QStringLiteral("cmdQryItemDel\t")) && orderWatch_.boxes().isEmpty() &&
                               orderWatch_.touchesTaken(); },
                  30000);
        orderWatch_.touch({QStringLiteral("cmdQryItemDel")});
        opened = pumpUntil([&] { return orderWatch_.shows(QStringLiteral("fmOrderListZAN\t")); }, 5000);
    }
    if (opened) {
        // Leaves the list a second to fill before its cells are read.
        pumpUntil(now() + 1000);
        // A set of all cell texts, whichever column they stand in: an order counts as listed once,
        // however many rows it has.
        QSet<QString> cells;
        for (const QString& line : orderWatch_.lines())
            if (line.startsWith(QStringLiteral("fgOrderList(")))
                cells.insert(line.section(u'\t', 1).trimmed());
        for (const QString& key : std::as_const(served))
            figures_.servedListed += cells.contains(key.trimmed()) ? 1 : 0;
        orderWatch_.touch({QStringLiteral("cmdExit")});
        pumpUntil([&] { return !orderWatch_.shows(QStringLiteral("fmOrderListZAN\t")); }, 10000);
    }
    attended_ = false;
    note(QStringLiteral("已出查詢 %1: %2 of %3 served orders listed")
             .arg(opened ? "opened" : "never opened")
             .arg(figures_.servedListed)
             .arg(figures_.servedBeforeList));
}

KitchenFigures KitchenRun::run(const QList<DropFile>& files, const KitchenPlan& plan)
{
    files_ = files;
    // dropDueFiles() depends on this order. Held-back files, with their far-off time, end up last.
    std::sort(files_.begin(), files_.end(), [](const DropFile& a, const DropFile& b) { return a.dropAtMs < b.dropAtMs; });
    clock_.start();
    startHeadOffice();

    // The store is not there when the programs start.
    if (relay_)
        relay_->setMode(testsupport::TcpRelay::Mode::Closed);
    else if (!store_.beginOutage(0))
        note(QStringLiteral("the store could not be taken away"));
    for (ServiceProcess* process : {&service_, &orderProcess_, &controlProcess_})
        if (!process->start())
            note(QStringLiteral("a program did not start"));
    note(QStringLiteral("ZAN_PF, the order screen and the control screen started; the store is not there"));

    // A cook touches the screen before it has connected.
    pumpUntil([&] { return orderWatch_.shows(QStringLiteral("cmdListOrder\t")); }, 20000);
    // The button may show sooner; the touch still waits for the planned time.
    pumpUntil(plan.firstTouchMs);
    orderWatch_.touch({QStringLiteral("cmdListOrder")});
    pumpUntil([&] { return orderWatch_.touchesTaken(); }, 5000);
    orderWatch_.touch({QStringLiteral("cmdOrderPID0")});
    figures_.touchesBeforeConnectAnswered =
        pumpUntil([&] { return orderWatch_.shows(QStringLiteral("elaHead\t資料庫尚未連線")); }, 5000);
    note(QStringLiteral("首頁 and the first panel touched before the connection"));
    // A POS terminal's orders wait for the store.
    const QList<DropFile> beforeStore = dropNextNow(2);
    figures_.droppedBeforeStore = int(beforeStore.size());

    pumpUntil(plan.storeLateMs);
    if (relay_)
        relay_->setMode(testsupport::TcpRelay::Mode::Forward);
    else if (!store_.endOutage())
        note(QStringLiteral("the store did not come up"));
    figures_.storeUpAtMs = now();
    note(QStringLiteral("the store comes up"));
    // An empty list must not count as shown: the wait then runs out and shownAfterStoreMs keeps
    // its -1.
    if (pumpUntil([&] { return !beforeStore.isEmpty() && allShown(beforeStore); }, 60000))
        figures_.shownAfterStoreMs = now() - figures_.storeUpAtMs;
    note(QStringLiteral("the orders that waited for the store shown after %1 ms").arg(figures_.shownAfterStoreMs));

    // The random part moves the moment from run to run: with the plan's defaults the bad rows go
    // in between 55 and 60 s, and the fault below starts between 80 and 100 s.
    pumpUntil(plan.badRowsAtMs + std::uniform_int_distribution<qint64>(0, 5000)(random_));
    addBadRows();

    pumpUntil(plan.faultAtMs + std::uniform_int_distribution<qint64>(-10000, 10000)(random_));
    if (relay_) {
        silentMinute(plan);
    } else {
        restoreBackup();
        pumpUntil(now() + 5000);
        copyBackupOver(figures_.restore.copy, BeforeCopy::Nothing);
        pumpUntil(now() + 5000);
        copyBackupOver(figures_.restore.copyAfterImport, BeforeCopy::ImportWithCheckpoint);
        storeFaults();
    }
    pumpUntil(plan.clockBackAtMs);
    clockSetBackDuringLostStore();
    secondInstallOnTheSamePosFolders();
    if (!relay_)
        misspeltStoreSetting();
    // The clock does not reach the held-back files' dropAtMs, so any still held here would keep
    // nextDrop_ below files_.size() and make the final drain last its full time.
    releaseHeldBackFiles();

    pumpUntil(plan.fullDayEndAtMs - 10000);
    servedList();
    pumpUntil(plan.fullDayEndAtMs);
    if (orderDisk_.fill())
        dayEnd(QStringLiteral("full"));
    else
        note(QStringLiteral("the order screen's disk could not be filled"));
    // Room is made before the folder is covered read-only, so that the second day-end meets one
    // fault and not both. The cover comes off again before the day-end that has to write its
    // export.
    orderDisk_.makeRoom();
    if (orderDisk_.coverReadOnly(true))
        dayEnd(QStringLiteral("read-only"));
    else
        note(QStringLiteral("the order screen's disk could not be made read-only"));
    orderDisk_.coverReadOnly(false);

    // The day-end that succeeds closes every order the screen has shown.
    dropsHeld_ = true;
    if (!pumpUntil([&] { return allDroppedSeen(); }, 60000))
        note(QStringLiteral("not every order dropped was on the screen before the day-end"));
    const DayEndAttempt closing = dayEnd(QStringLiteral("writable"));
    figures_.closedDay = QDate::currentDate().toString(QStringLiteral("yyyy/MM/dd"));
    dropsHeld_ = false;
    awaitTrickledUpload(closing);
    if (relay_)
        dayEndWithCommitAnswerLost();

    pumpUntil(plan.dropUntilMs);
    // The first condition makes sure that no file is still to be dropped; allDroppedSeen() alone
    // looks only at those already out.
    pumpUntil([&] { return nextDrop_ == files_.size() && allDroppedSeen(); }, plan.drainMs);
    pumpUntil(now() + kServeAfterSeenMs + 3000);  // the last ones served and gone
    note(QStringLiteral("drained"));

    figures_.endedBySigterm = true;
    // terminate() stands before the &&, so each program is ended even after another failed to. No
    // step() may follow, since watchProcesses() would start them again.
    for (ServiceProcess* process : {&orderProcess_, &controlProcess_, &service_})
        figures_.endedBySigterm = process->terminate(10000) && figures_.endedBySigterm;
    note(QStringLiteral("SIGTERM: %1").arg(figures_.endedBySigterm ? "all ended" : "not all ended, killed"));
    return figures_;
}

}  // namespace fault_injection
