// The ticket scenarios of the printing run that need no more than a stalled
// device or a kill (the record windows are in TicketWindows.cpp, the silent
// and the late scheduler in SilentScheduler.cpp and LateScheduler.cpp, the
// slips in SlipRun.cpp): ZAN_PF's marked-item ticket printer and the order
// screen's bell stall while orders arrive, then ZAN_PF is killed right after
// orders' commits. The set-up,
// the pump that reads the devices, and the count per ticket.
#include "PrintRun.h"
#include "RunStart.h"

#include "PrintPaper.h"

#include <Cp950.h>
#include <Printers.h>
#include <SettingsStore.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QVariant>

#include <algorithm>

namespace fault_injection {

volatile bool PrintRun::stopRequested = false;

namespace {

constexpr int kStalledDrops = 16;
constexpr qint64 kStalledDropsOverMs = 45000;
constexpr int kKills = 3;
constexpr qint64 kImportsReadEveryMs = 200;
const QString kTicketPrinter = QStringLiteral("OF1");

QString settingsFileOf(const ScreenWatch& watch, const QString& watchFolder)
{
    return QDir(watchFolder).filePath(watch.name() + QStringLiteral(".settings.ini"));
}

QMap<QString, QString> screenEnvironment(const ScreenWatch& watch, const QString& watchFolder)
{
    return {{QStringLiteral("ZAN_SHOWN_TEXTS_FILE"), watch.shownTextsFile()},
            {QStringLiteral("ZAN_TOUCH_FILE"), watch.touchFile()},
            {QStringLiteral("ZAN_SETTINGS_FILE"), settingsFileOf(watch, watchFolder)}};
}

std::unique_ptr<ServiceProcess> screenProcess(const QString& folder, const QStringList& arguments, const ScreenWatch& watch,
                                              const QString& watchFolder)
{
    return std::make_unique<ServiceProcess>(folder, QStringLiteral("ZAN"), arguments, screenEnvironment(watch, watchFolder),
                                            QDir(watchFolder).filePath(watch.name() + QStringLiteral(".out")));
}

// Runs the settings calls against the settings file of one program.
bool withSettingsFile(const QString& file, const std::function<bool()>& write)
{
    const QByteArray previous = qgetenv("ZAN_SETTINGS_FILE");
    qputenv("ZAN_SETTINGS_FILE", file.toLocal8Bit());
    const bool written = write();
    qputenv("ZAN_SETTINGS_FILE", previous);
    return written;
}

}  // namespace

void PaperTally::add(int owed, int seen, bool inFlight)
{
    due += owed;
    printed += std::min(owed, seen);
    const int extra = std::max(0, seen - owed);
    const int allowed = inFlight ? std::min(extra, 1) : 0;
    extraInFlight += allowed;
    printedTwice += extra - allowed;
    lost += std::max(0, owed - seen);
}

PaperTally& PaperTally::operator+=(const PaperTally& other)
{
    due += other.due;
    printed += other.printed;
    extraInFlight += other.extraInFlight;
    printedTwice += other.printedTwice;
    lost += other.lost;
    return *this;
}

PrintRun::PrintRun(Store& store, const PrintFolders& folders, std::mt19937& random)
    : store_(store),
      folders_(folders),
      random_(random),
      orderWatch_(QStringLiteral("order"), folders.watch, QStringLiteral("elaMode"), QStringLiteral("elaHead")),
      controlWatchA_(QStringLiteral("controlA"), folders.watch, QStringLiteral("elaMsg"), QStringLiteral("elaMsg")),
      controlWatchB_(QStringLiteral("controlB"), folders.watch, QStringLiteral("elaMsg"), QStringLiteral("elaMsg")),
      orderScreen_(screenProcess(folders.orderScreen, {}, orderWatch_, folders.watch)),
      controlA_(screenProcess(folders.controlA, {QStringLiteral("/KC01")}, controlWatchA_, folders.watch)),
      controlB_(screenProcess(folders.controlB, {QStringLiteral("/KC01")}, controlWatchB_, folders.watch))
{
}

PrintRun::~PrintRun()
{
    for (auto* process : {controlA_.get(), controlB_.get(), orderScreen_.get(), service_.get()})
        if (process)
            process->terminate(5000);
    db_ = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("print"));
}

// ZAN_PF's ticket printer OF1 and the order screen's COM1 are pseudo-
// terminals; each control screen has its own two KDS printers. ZAN_PF asks a
// print scheduler of the run's own through a relay, which holds a raw queue
// OF1 for the scenario of the silent scheduler (until then OF1's device
// setting wins, and the scheduler is not asked for it).
bool PrintRun::configureTicketPrinter(const QString& device)
{
    return withSettingsFile(serviceSettingsFile(), [&] {
        return platform::Printers::configure(kTicketPrinter, device, QStringLiteral("escpos"));
    });
}

bool PrintRun::prepare(QString& error)
{
    bool open = ticketPrinter_.isOpen() && bell_.isOpen();
    for (auto& screen : kds_)
        for (auto& port : screen)
            open = open && port.isOpen();
    if (!open) {
        error = QStringLiteral("no pseudo-terminal");
        return false;
    }
    if (!cups_.start(error, true) || !cups_.addRawQueue(kTicketPrinter, error))
        return false;
    cupsRelay_ = std::make_unique<testsupport::TcpRelay>(QStringLiteral("127.0.0.1"), cups_.tcpPort());
    if (!cupsRelay_->start(testsupport::TcpRelay::Mode::Forward, &error))
        return false;
    service_ = std::make_unique<ServiceProcess>(
        folders_.service, QStringLiteral("ZAN_PF"), QStringList(),
        QMap<QString, QString>{{QStringLiteral("CUPS_SERVER"), QStringLiteral("127.0.0.1:%1").arg(cupsRelay_->port())}}, QString());
    using platform::Printers::configure;
    const QString escpos = QStringLiteral("escpos");
    bool written = configureTicketPrinter(ticketPrinter_.devicePath());
    written = written && withSettingsFile(settingsFileOf(orderWatch_, folders_.watch), [&] {
                  return platform::SettingsStore::save(QStringLiteral("Harbex"), QStringLiteral("Ports"), QStringLiteral("COM1"),
                                                       bell_.devicePath());
              });
    int screen = 0;
    for (const ScreenWatch* watch : {&controlWatchA_, &controlWatchB_}) {
        written = written && withSettingsFile(settingsFileOf(*watch, folders_.watch), [&] {
                      return configure(QStringLiteral("KDS-1"), kds_[screen][0].devicePath(), escpos) &&
                             configure(QStringLiteral("KDS-2"), kds_[screen][1].devicePath(), escpos);
                  });
        ++screen;
    }
    if (!written)
        error = QStringLiteral("the printer and port settings could not be written");
    return written;
}

// What the scheduler's queue OF1 printed.
QByteArray PrintRun::queuePaper() const
{
    QFile queue(cups_.output(kTicketPrinter));
    return queue.open(QIODevice::ReadOnly) ? queue.readAll() : QByteArray();
}

QString PrintRun::serviceSettingsFile() const
{
    return QDir(folders_.service).filePath(QStringLiteral("settings.ini"));
}

// Said as it happens, so that a run stopped by its time-out shows how far it came.
void PrintRun::note(const QString& text)
{
    out(QStringLiteral("%1 s: %2").arg(double(now()) / 1000.0, 0, 'f', 1).arg(text));
}

bool PrintRun::openStore()
{
    if (dbOpen_)
        return true;
    QString error;
    db_ = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("print"));
    db_ = store_.open(error, QStringLiteral("print"), false);
    dbOpen_ = db_.isOpen();
    return dbOpen_;
}

// One number from the store; -1 when the store did not answer.
int PrintRun::scalar(const QString& sql, const QVariantList& values)
{
    if (!openStore())
        return -1;
    QSqlQuery query(db_);
    query.prepare(sql);
    for (const QVariant& value : values)
        query.addBindValue(value);
    if (!query.exec() || !query.next()) {
        dbOpen_ = false;
        return -1;
    }
    return query.value(0).toInt();
}

int PrintRun::ticketsOwed()
{
    return scalar(QStringLiteral("SELECT COUNT(*) FROM TicketDue"));
}

void PrintRun::drainDevices()
{
    ticketPaper_ += ticketPrinter_.read(1 << 20, 1);
    bellLine_ += bell_.read(1 << 20, 1);
    for (int screen = 0; screen < 2; ++screen)
        for (int port = 0; port < 2; ++port)
            kdsPaper_[screen][port] += kds_[screen][port].read(1 << 20, 1);
}

void PrintRun::watchProcesses()
{
    for (auto [process, name] : {std::pair{service_.get(), "ZAN_PF"}, std::pair{orderScreen_.get(), "ZAN (order screen)"},
                                 std::pair{controlA_.get(), "ZAN /KC01 (A)"}, std::pair{controlB_.get(), "ZAN /KC01 (B)"}}) {
        if (process->running())
            continue;
        ++figures_.unexpectedExits;
        note(QStringLiteral("%1 ended by itself; started again").arg(QString::fromLatin1(name)));
        process->start();
    }
}

void PrintRun::readImports()
{
    if (now() - importsReadMs_ < kImportsReadEveryMs || !openStore())
        return;
    importsReadMs_ = now();
    QSqlQuery query(db_);
    if (!query.exec(QStringLiteral("SELECT Remark FROM ORDERH"))) {
        dbOpen_ = false;
        return;
    }
    while (query.next()) {
        const QString remark = query.value(0).toString().trimmed().toUpper();
        if (droppedAtMs_.contains(remark) && !importedAtMs_.contains(remark))
            importedAtMs_.insert(remark, now());
    }
}

void PrintRun::step()
{
    drainDevices();
    for (ScreenWatch* watch : {&orderWatch_, &controlWatchA_, &controlWatchB_})
        watch->sample(now(), false);
    readImports();
    watchProcesses();
}

void PrintRun::pump(qint64 forMs)
{
    const qint64 until = now() + forMs;
    while (now() < until && !stopRequested) {
        step();
        QThread::msleep(20);
    }
}

bool PrintRun::pumpUntil(const std::function<bool()>& condition, qint64 timeoutMs)
{
    const qint64 until = now() + timeoutMs;
    while (now() < until && !stopRequested) {
        step();
        if (condition())
            return true;
        QThread::msleep(20);
    }
    return condition();
}

bool PrintRun::dropFile(const DropFile& file)
{
    QFile out(QDir(folders_.service).filePath(QStringLiteral("POS%1/").arg(file.pos) + file.name));
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(file.bytes) != file.bytes.size())
        return false;
    droppedAtMs_.insert(file.upperName(), now());
    return true;
}

// A good print file with at least one marked item (an item with a
// modifier): its order owes a ticket.
DropFile PrintRun::nextMarkedFile()
{
    for (;;) {
        DropFile file = makeGoodFile(random_, fileIndex_++);
        for (const ExpectedItem& item : file.items)
            if (item.type == u"A1")
                return file;
    }
}

// What the devices received, beside the screens' files, for a kept run.
void PrintRun::keepPaper() const
{
    auto write = [&](const QString& name, const QByteArray& bytes) {
        QFile file(QDir(folders_.watch).filePath(name));
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(bytes);
    };
    write(QStringLiteral("OF1.paper"), ticketPaper_);
    write(QStringLiteral("OF1.queue.paper"), queuePaper());
    write(QStringLiteral("COM1.line"), bellLine_);
    for (int screen = 0; screen < 2; ++screen)
        for (int port = 0; port < 2; ++port)
            write(QStringLiteral("control%1.KDS-%2.paper").arg(QChar(u'A' + screen)).arg(port + 1), kdsPaper_[screen][port]);
}

int PrintRun::countInServiceLogs(const QString& text) const
{
    const QByteArray wanted = platform::Cp950::encode(text);
    int count = 0;
    QDirIterator files(folders_.service, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        if (!path.endsWith(QStringLiteral(".txt"), Qt::CaseInsensitive) && !path.endsWith(QStringLiteral(".log"), Qt::CaseInsensitive))
            continue;
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            count += int(file.readAll().count(wanted));
    }
    return count;
}

PrintFigures PrintRun::run()
{
    clock_.start();
    for (auto* process : {service_.get(), orderScreen_.get(), controlA_.get(), controlB_.get()})
        if (!process->start())
            problem(QStringLiteral("set-up: a program did not start"));
    if (!pumpUntil([&] { return orderWatch_.clockTicked() && controlWatchA_.clockTicked() && controlWatchB_.clockTicked(); },
                   40000))
        problem(QStringLiteral("set-up: a screen's clock never ticked"));
    note(QStringLiteral("the screens are up"));
    const std::pair<const char*, void (PrintRun::*)()> scenarios[] = {
        {"stalled printer and bell", &PrintRun::stalledDevices},
        {"kills after a commit", &PrintRun::killsAfterCommit},
        {"kill between paper and record", &PrintRun::killInRecordWindow},
        {"printer stopped after the first ticket", &PrintRun::printerStopsAfterFirstTicket},
        {"order moved while its printer is away", &PrintRun::orderMovedWhilePrinterAway},
        {"two control screens", &PrintRun::twoControlScreens},
        {"store away three minutes", &PrintRun::storeAwayThreeMinutes},
        {"silent print scheduler", &PrintRun::silentScheduler},
        {"late print scheduler", &PrintRun::lateScheduler},
    };
    for (const auto& [name, scenario] : scenarios) {
        note(QStringLiteral("begins: ") + QLatin1String(name));
        (this->*scenario)();
    }
    note(QStringLiteral("the scenarios are over"));

    for (auto* process : {controlA_.get(), controlB_.get(), orderScreen_.get(), service_.get()})
        process->terminate(5000);
    for (int look = 0; look < 25; ++look) {
        drainDevices();
        QThread::msleep(20);
    }
    for (const ScreenWatch* watch : {&orderWatch_, &controlWatchA_, &controlWatchB_})
        for (const QString& box : watch->unattendedBoxes())
            problem(QStringLiteral("%1: a box nobody attends: %2").arg(watch->name(), box));
    figures_.bellRingsReceived = int(bellLine_.count('\x17'));
    keepPaper();
    countSlips();
    return figures_;
}

// Orders with a marked item dropped at random moments over the time given.
QStringList PrintRun::dropMarkedOrdersOver(int count, qint64 overMs)
{
    QList<qint64> dropAt;
    for (int n = 0; n < count; ++n)
        dropAt.append(now() + std::uniform_int_distribution<qint64>(1000, overMs)(random_));
    std::sort(dropAt.begin(), dropAt.end());
    QStringList dropped;
    for (qint64 at : std::as_const(dropAt)) {
        pump(std::max<qint64>(0, at - now()));
        const DropFile file = nextMarkedFile();
        if (dropFile(file))
            dropped.append(file.upperName());
    }
    return dropped;
}

// How soon each dropped order was imported; an order not imported within
// kImportLimitMs of its drop is a problem of the scenario.
ImportDelays PrintRun::importDelays(const QStringList& dropped, const QString& scenario)
{
    pumpUntil([&] { return std::all_of(dropped.cbegin(), dropped.cend(), [&](const QString& f) { return importedAtMs_.contains(f); }); },
              kImportLimitMs);
    ImportDelays delays;
    delays.dropped = int(dropped.size());
    for (const QString& file : dropped) {
        if (!importedAtMs_.contains(file)) {
            problem(QStringLiteral("%1: %2 not imported").arg(scenario, file));
            continue;
        }
        const qint64 took = importedAtMs_.value(file) - droppedAtMs_.value(file);
        delays.slowestMs = std::max(delays.slowestMs, took);
        if (took <= kImportLimitMs)
            ++delays.inTime;
        else
            problem(QStringLiteral("%1: %2 imported %3 ms after its drop").arg(scenario, file).arg(took));
    }
    return delays;
}

// Waits, closely, until the order of the file is in the store: ZAN_PF has
// committed it and goes on to its ticket.
bool PrintRun::awaitCommit(const DropFile& file, qint64 timeoutMs)
{
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < timeoutMs && !stopRequested) {
        if (scalar(QStringLiteral("SELECT COUNT(*) FROM ORDERH WHERE Remark = ?"), {file.upperName()}) > 0)
            return true;
        QThread::usleep(500);
    }
    return false;
}

// ZAN_PF's ticket printer and the order screen's bell stop reading while
// print files keep arriving: the orders are imported within seconds, the
// screen's clock goes on, the tickets that could not go out are reported
// and print, once each, when the printer reads again.
void PrintRun::stalledDevices()
{
    ticketPrinter_.stopReading();
    bell_.stopReading();
    note(QStringLiteral("the ticket printer and the bell stop reading"));
    const QStringList dropped = dropMarkedOrdersOver(kStalledDrops, kStalledDropsOverMs);
    figures_.stalledImports = importDelays(dropped, QStringLiteral("stalled printer"));
    figures_.orderClockGapMs = orderWatch_.longestClockGapMs(now());
    figures_.orderSilenceMs = orderWatch_.longestSilenceMs(now());
    figures_.undeliveredReported = countInServiceLogs(QStringLiteral("出單錯誤:"));
    const int owed = ticketsOwed();
    note(QStringLiteral("%1 tickets owed while the printer stalls, %2 undelivered reported").arg(owed).arg(figures_.undeliveredReported));
    if (owed <= 0)
        problem(QStringLiteral("stalled printer: no ticket owed while the printer took nothing"));

    ticketPrinter_.resumeReading();
    bell_.resumeReading();
    note(QStringLiteral("the ticket printer and the bell read again"));
    if (!pumpUntil([&] { return ticketsOwed() == 0; }, 60000))
        problem(QStringLiteral("stalled printer: tickets still owed a minute after the printer read again"));
    pump(2000);
    countTickets(dropped, ticketPaper_, figures_.stalled);
}

// ZAN_PF killed right after an order's commit, while its ticket cannot have
// gone out (the printer is not reading): after the restart the ticket
// prints once.
void PrintRun::killsAfterCommit()
{
    QStringList killedOrders;
    for (int kill = 0; kill < kKills && !stopRequested; ++kill) {
        ticketPrinter_.stopReading();
        const DropFile file = nextMarkedFile();
        if (!dropFile(file)) {
            problem(QStringLiteral("kill: %1 could not be dropped").arg(file.name));
            continue;
        }
        if (!awaitCommit(file, 20000)) {
            problem(QStringLiteral("kill: %1 never imported").arg(file.name));
            ticketPrinter_.resumeReading();
            continue;
        }
        service_->killHard();
        ++figures_.kills;
        killedOrders.append(file.upperName());
        if (ticketsTakenOf(file.upperName()) >= 0)
            ++figures_.killsWithTicketOwed;
        note(QStringLiteral("ZAN_PF killed as soon as the order of %1 was committed (%2 ms after its drop)")
                 .arg(file.upperName())
                 .arg(now() - droppedAtMs_.value(file.upperName())));
        ticketPrinter_.resumeReading();
        if (!service_->start())
            problem(QStringLiteral("kill: ZAN_PF did not start again"));
        if (!pumpUntil([&] { return ticketsOwed() == 0; }, 30000))
            problem(QStringLiteral("kill: the ticket of %1 still owed 30 s after the restart").arg(file.upperName()));
    }
    pump(2000);
    countTickets(killedOrders, ticketPaper_, figures_.killed);
}

// How many of the order's tickets its TicketDue row says the printer took;
// -1 when the order owes none (or the store did not answer). The row names
// its order by the head's RNo, or, written by an older ZAN_PF, by its key.
int PrintRun::ticketsTakenOf(const QString& order)
{
    return scalar(QStringLiteral("SELECT COALESCE(MAX(t.TicketsTaken), -1) FROM TicketDue t JOIN ORDERH h "
                                 "ON h.RNo = t.HeadRNo OR (t.HeadRNo IS NULL AND h.OrderPID = t.OrderPID) "
                                 "WHERE h.Remark = ?"),
                  {order});
}

// The tickets the order owes, in print order: one per marked main item
// (its set parts and modifiers are marked too and print on its ticket).
OrderTickets PrintRun::ticketsOwedBy(const QString& order)
{
    OrderTickets tickets;
    if (!openStore())
        return tickets;
    QSqlQuery marked(db_);
    marked.prepare(QStringLiteral("SELECT i.OrderPID, i.OrderTime, i.Qty, i.ItemName FROM ORDERH h JOIN ORDERI i "
                                  "ON i.OrderPID = h.OrderPID AND i.POSID = h.POSID WHERE h.Remark = ? AND i.KPort = 'P*' "
                                  "AND COALESCE(i.ItemType, '') IN ('', '-', 'S1') ORDER BY i.RNo"));
    marked.addBindValue(order);
    if (!marked.exec()) {
        problem(QStringLiteral("ticket: the rows of %1 could not be read: %2").arg(order, marked.lastError().text()));
        dbOpen_ = false;
        return tickets;
    }
    while (marked.next()) {
        const QString orderPID = marked.value(0).toString(), orderTime = marked.value(1).toString();
        tickets.prefix = orderTicketPrefix(orderPID, orderTime);
        tickets.keys.append(ticketKey(orderPID, orderTime,
                                      QString::number(marked.value(2).toDouble()) + u' ' + marked.value(3).toString()));
    }
    return tickets;
}

// Each ticket the orders owe against the copies of it on the paper: none
// may be missing, and only a ticket in flight at a fault may be there once
// more; a ticket of these orders that none of them owes is a copy too many.
// An order imported other than once is a problem of its own.
void PrintRun::countTickets(const QStringList& orders, const QByteArray& paper, PaperTally& tally,
                            const QSet<QString>& inFlight)
{
    const QHash<QString, int> printed = ticketsOnPaper(paper);
    for (const QString& order : orders) {
        const int heads = scalar(QStringLiteral("SELECT COUNT(*) FROM ORDERH WHERE Remark = ?"), {order});
        if (heads != 1)
            problem(QStringLiteral("ticket: %1 imported %2 times").arg(order).arg(heads));
        const OrderTickets tickets = ticketsOwedBy(order);
        if (tickets.keys.isEmpty()) {
            problem(QStringLiteral("ticket: %1 owes no ticket").arg(order));
            continue;
        }
        QHash<QString, int> owed;
        for (const QString& key : tickets.keys)
            ++owed[key];
        for (auto ticket = owed.cbegin(); ticket != owed.cend(); ++ticket) {
            const int seen = printed.value(ticket.key()), allowed = ticket.value() + (inFlight.contains(ticket.key()) ? 1 : 0);
            tally.add(ticket.value(), seen, inFlight.contains(ticket.key()));
            if (seen < ticket.value() || seen > allowed)
                problem(QStringLiteral("ticket: %1 (%2) owed %3 times, on paper %4 times%5")
                            .arg(order, ticket.key())
                            .arg(ticket.value())
                            .arg(seen)
                            .arg(inFlight.contains(ticket.key()) ? QStringLiteral(" (in flight at a fault)") : QString()));
        }
        for (auto copy = printed.cbegin(); copy != printed.cend(); ++copy) {
            if (!copy.key().startsWith(tickets.prefix) || owed.contains(copy.key()))
                continue;
            tally.printedTwice += copy.value();
            problem(QStringLiteral("ticket: %1 (%2) on paper %3 times, owed by none").arg(order, copy.key()).arg(copy.value()));
        }
    }
}

}  // namespace fault_injection
