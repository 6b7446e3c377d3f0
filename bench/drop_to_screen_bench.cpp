// What the kitchen waits for from a POS terminal's print file to its order
// on the order screen, with both real programs as a store runs them: ZAN
// (offscreen, its shown texts watched through ZAN_SHOWN_TEXTS_FILE every few
// milliseconds) and the ZAN_PF that it starts, copied into an install folder
// of their own. Each figure stands beside its floor measured in the same run,
// or beside a model that says what it is:
//   - drop to screen: print files dropped one by one at random moments,
//     each with a dish of its own, until the dish is on the screen; beside
//     the timers' model (the half-second scan that first sees the file, the
//     next one half a second on that takes it, its writer having closed it,
//     the one-second poll, the 0.4 s flash of the refill around the import's
//     least work, ImportFloor), which is no floor;
//   - the idle order screen (connected, three open orders): its processor
//     share beside a bare client of the engine (the sqlite3 library, libpq)
//     running the same two statements every second on one prepared
//     connection, side by side; on PostgreSQL the poll's client time on the
//     server for 1, 8 and 32 screens at once beside the same bare client
//     (PollClient);
//   - the import service idle beside a stat of each of four empty folders
//     every half second (the least a scan can ask), beside a loop listing
//     them, and beside a bare Qt window whose timer stats as much on the
//     same tick (idle_window_floor), side by side.
// On the embedded SQLite store, and on PostgreSQL when a server is named by
// ZAN_BENCH_PG_HOST, ZAN_BENCH_PG_PORT and ZAN_BENCH_PG_USER (or the test
// variables ZAN_TEST_PG_*). The run fails (exit status 1) only when a figure
// beats its floor, which would make that floor none.
//
//   drop_to_screen_bench [--drops 30] [--idle-seconds 20] [--engine sqlite|postgresql|both]
#include "BareStore.h"
#include "FigureTable.h"
#include "ImportFloor.h"
#include "PeriodicLoad.h"
#include "PollClient.h"
#include "StoreDatabases.h"

#include <AdoConnection.h>
#include <AdoRecordset.h>
#include <Clock.h>
#include <Cp950.h>
#include <IniFile.h>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using bench::format;
using bench::percentile;

// The screens' own timers, as the programs keep them.
constexpr double kScanPeriodMs = 500, kWaitBeforeTakingMs = 500, kPollPeriodMs = 1000, kFlashMs = 400;
constexpr int kRefreshSeconds = 10;
constexpr int kAutomaticConnectSeconds = 30;  // the order screen's own connect after its start
constexpr int kShownTextsIntervalMs = 5;
const char* const kBesideModel = "the timers' model";

double ratio(double figure, double floor)
{
    return floor > 0 ? figure / floor : 0;
}

// Processor time of each thread of another process of this machine, in
// nanoseconds: the scheduler's own count (the clock ticks of
// /proc/<pid>/stat are 10 ms apiece, coarser than an idle screen's second).
std::map<QString, double> threadTimes(qint64 pid)
{
    std::map<QString, double> times;
    const QDir threads(QStringLiteral("/proc/%1/task").arg(pid));
    for (const QString& thread : threads.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile schedstat(threads.filePath(thread + QStringLiteral("/schedstat")));
        if (schedstat.open(QIODevice::ReadOnly))
            times[thread] = schedstat.readAll().split(' ').value(0).toDouble();
    }
    return times;
}

// The processor seconds a process spent since the earlier threadTimes: each
// thread's own growth (a thread that ended meanwhile is not counted; one
// that began counts whole).
double cpuSecondsSince(qint64 pid, const std::map<QString, double>& earlier)
{
    double nanoseconds = 0;
    for (const auto& [thread, now] : threadTimes(pid)) {
        const auto before = earlier.find(thread);
        nanoseconds += now - (before == earlier.end() ? 0 : before->second);
    }
    return nanoseconds / 1e9;
}

bool waitFor(const std::function<bool()>& condition, int timeoutMs, int pollMs = 20)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(pollMs);
    }
    return true;
}

QString readText(const QString& path, bool cp950)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    return cp950 ? platform::Cp950::decode(bytes) : QString::fromUtf8(bytes);
}

// A print file of one take-away order whose only dish is the given one.
QByteArray printFile(const QString& dish)
{
    const QStringList lines = {QStringLiteral("P01"), QStringLiteral("機:01"),
                               QDateTime::currentDateTime().toString(QStringLiteral("yyyy/MM/dd hh:mm")),
                               QStringLiteral("Op:001"), QStringLiteral("外帶"), dish, QStringLiteral("#####")};
    QByteArray bytes;
    for (const QString& line : lines)
        bytes += platform::Cp950::encode(line) + "\r\n";
    return bytes;
}

// ZAN and ZAN_PF in an install folder of their own, on a store made for them.
class Pair {
public:
    Pair(bool postgres, const bench::PgServer& server)
    {
        for (const auto& [built, name] : {std::pair{ZAN_PROGRAM, "ZAN"}, std::pair{ZAN_PF_PROGRAM, "ZAN_PF"}}) {
            const QString copy = file(QString::fromLatin1(name));
            QFile::copy(QString::fromLatin1(built), copy);
            QFile::setPermissions(copy, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        }
        const QString ini = file(QStringLiteral("ZAN.INI"));
        auto write = [&ini](const char* key, const QString& value) {
            platform::IniFile::write(ini, QStringLiteral("PARAM"), QString::fromLatin1(key), value);
        };
        if (postgres) {
            database_ = std::make_unique<bench::PgDatabase>(
                server, QStringLiteral("zan_screen_%1").arg(QCoreApplication::applicationPid()));
            write("DataSource", server.host + u':' + server.port);
            write("Catalog", database_->name());
            write("UserID", server.user);
        } else {
            write("DataSource", storeFile());
        }
        store_ = bench::openStore(storeText());
        store_.execute(QStringLiteral("DELETE FROM xxPARAM WHERE ParamID = 'OPDATE'"));
        store_.execute(QStringLiteral("INSERT INTO xxPARAM (ParamID, ParamValue) VALUES ('OPDATE', ?)"),
                       {QDate::currentDate().toString(QStringLiteral("yyyy/MM/dd"))});
        write("StoreNo", QStringLiteral("S001"));
        write("ZAN_PF", QStringLiteral("Y"));
        write("RefershTime", QString::number(kRefreshSeconds));
        for (int n = 1; n <= 4; ++n) {
            QDir(folder_.path()).mkpath(QStringLiteral("POS%1").arg(n));
            write(qPrintable(QStringLiteral("KPFileDir%1").arg(n)), posFolder(n));
        }
        QFile beverages(file(QStringLiteral("ItemB.txt")));
        if (beverages.open(QIODevice::WriteOnly))
            beverages.write(platform::Cp950::encode(u"紅茶,25\r\n"));
    }
    ~Pair()
    {
        stop();
        store_ = platform::AdoConnection();
    }

    QString file(const QString& name) const { return QDir(folder_.path()).filePath(name); }
    QString posFolder(int n) const { return file(QStringLiteral("POS%1").arg(n)); }
    QString shownTexts() const { return readText(file(QStringLiteral("shown.txt")), false); }
    platform::AdoConnection& store() { return store_; }
    QString storeFile() const { return file(QStringLiteral("STORE.db")); }
    QString storeText() const
    {
        return database_ ? database_->connectionText() : bench::sqliteConnectionText(storeFile());
    }
    // A bare client of the same store, for the floors.
    std::unique_ptr<bench::BareStore> bareStore() const
    {
        return database_ ? bench::BareStore::openPostgres(database_->connInfo())
                         : bench::BareStore::openSqlite(storeFile().toStdString());
    }
    std::string pgConnInfo() const { return database_ ? database_->connInfo() : std::string(); }
    qint64 zanPid() const { return zan_.processId(); }
    qint64 servicePid() const
    {
        return readText(file(QStringLiteral(".ZAN_PF.lock")), false).section(u'\n', 0, 0).toLongLong();
    }

    // Starts ZAN (which starts ZAN_PF) and waits for both to run; false
    // with the reason printed. Watched, ZAN writes its shown texts and is
    // connected at once by a touch on "連線"; unwatched (the idle figures)
    // it runs as in a store, with neither test hook, and connects by its
    // own timer.
    bool start(bool watched)
    {
        QFile::remove(file(QStringLiteral("ZAN_PF.LOG")));
        QFile::remove(file(QStringLiteral("shown.txt")));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("ZAN_SETTINGS_FILE"), file(QStringLiteral("settings.ini")));
        if (watched) {
            environment.insert(QStringLiteral("ZAN_SHOWN_TEXTS_FILE"), file(QStringLiteral("shown.txt")));
            environment.insert(QStringLiteral("ZAN_SHOWN_TEXTS_INTERVAL_MS"), QString::number(kShownTextsIntervalMs));
            environment.insert(QStringLiteral("ZAN_TOUCH_FILE"), file(QStringLiteral("touch.txt")));
        }
        environment.insert(QStringLiteral("ZAN_PF_START_DELAY"), QStringLiteral("1"));
        zan_.setProcessEnvironment(environment);
        zan_.setProcessChannelMode(QProcess::ForwardedChannels);
        zan_.setWorkingDirectory(QDir::tempPath());
        zan_.start(file(QStringLiteral("ZAN")), {});
        if (!zan_.waitForStarted(10000)) {
            std::printf("ZAN did not start\n");
            return false;
        }
        if (watched) {
            QFile touch(file(QStringLiteral("touch.txt")));
            if (touch.open(QIODevice::WriteOnly))
                touch.write("cmdStart\n");
            touch.close();
            if (!waitFor([this] { return !QFile::exists(file(QStringLiteral("touch.txt"))); }, 20000)) {
                std::printf("ZAN took no touch\n");
                return false;
            }
        }
        if (watched &&
            !waitFor([this] { return shownTexts().contains(QStringLiteral("fgOrder")) || shownTexts().contains(QStringLiteral("^ _ ^")); },
                     20000)) {
            std::printf("ZAN did not connect:\n%s\n", qPrintable(shownTexts()));
            return false;
        }
        if (!waitFor([this] { return readText(file(QStringLiteral("ZAN_PF.LOG")), true).contains(QStringLiteral("服務已啟動")); },
                     30000)) {
            std::printf("ZAN_PF did not start its service\n");
            return false;
        }
        return true;
    }

    void stop()
    {
        if (const qint64 service = servicePid(); service > 0)
            ::kill(pid_t(service), SIGTERM);
        if (zan_.state() != QProcess::NotRunning) {
            zan_.terminate();
            if (!zan_.waitForFinished(5000))
                zan_.kill();
            zan_.waitForFinished(2000);
        }
    }

    // Drops an order with the dish into POS folder n at once, as a terminal
    // writes it.
    void drop(int n, const QString& name, const QString& dish)
    {
        QFile out(QDir(posFolder(n)).filePath(name));
        if (out.open(QIODevice::WriteOnly))
            out.write(printFile(dish));
    }

    // Closes every open order, as the day-end does: the screen empties at
    // its next refill.
    void closeOrders()
    {
        for (const char* table : {"ORDERI", "ORDERH"})
            store_.execute(QStringLiteral("UPDATE %1 SET OPDate = ? WHERE OPDate IS NULL").arg(QLatin1String(table)),
                           {QDate::currentDate().addDays(-1)});
    }

private:
    QTemporaryDir folder_;
    std::unique_ptr<bench::PgDatabase> database_;  // PostgreSQL only
    platform::AdoConnection store_;
    QProcess zan_;
};

// The timers' model of drop to screen, which is no floor (it is made of the
// programs' own timers, so it cannot show that one could be shorter): the
// file dropped (written and closed) at a random moment of the scan's period
// waits for the next scan, which sees it, and the one after, which takes it
// as a file its writer finished; it is imported at the floor's cost, then
// waits for the screen's next poll and its refill's flash.
std::vector<double> timersModel(double importMs, int samples)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<double> scanPhase(0, kScanPeriodMs), pollPhase(0, kPollPeriodMs);
    std::vector<double> floor;
    for (int i = 0; i < samples; ++i)
        floor.push_back(scanPhase(random) + kWaitBeforeTakingMs + importMs + pollPhase(random) + kFlashMs);
    return floor;
}

// The idle floors, each on a thread of its own for the given seconds while
// the programs are measured: the screen's two statements every second on one
// prepared connection of a bare client of the store, and the idle scans of
// four empty folders (ImportFloor).
class IdleFloorThreads {
public:
    IdleFloorThreads(const Pair& pair, int seconds)
        : store_(pair.bareStore()), poll_(bench::barePoll(*store_, QDateTime::currentDateTime())),
          scans_(folder_.path().toStdString(), seconds)
    {
        queries_ = std::thread([this, seconds] { queriesPercent_ = bench::periodicSharePercent(poll_, 1, seconds); });
    }
    double queriesPercent()
    {
        if (queries_.joinable())
            queries_.join();
        return queriesPercent_;
    }
    bench::IdleScanThreads::Shares scans() { return scans_.join(); }

private:
    std::unique_ptr<bench::BareStore> store_;
    std::function<void()> poll_;
    QTemporaryDir folder_;
    bench::IdleScanThreads scans_;
    double queriesPercent_ = 0;
    std::thread queries_;
};

// The window floor (idle_window_floor) beside the idle service: four empty
// folders of its own and the store's file and log, stated on the service's
// tick by a bare Qt window; started before the measure so that its own start
// is not counted.
class WindowFloor {
public:
    explicit WindowFloor(const QString& storeFile)
    {
        QStringList paths;
        for (int n = 1; n <= 4; ++n) {
            paths << QDir(folder_.path()).filePath(QStringLiteral("POS%1").arg(n));
            QDir().mkpath(paths.last());
        }
        paths << storeFile << storeFile + QStringLiteral("-wal");
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        window_.setProcessEnvironment(environment);
        window_.setProcessChannelMode(QProcess::ForwardedChannels);
        window_.start(QStringLiteral(WINDOW_FLOOR_PROGRAM), paths);
        if (window_.waitForStarted(10000))
            QThread::sleep(2);
    }
    ~WindowFloor()
    {
        window_.kill();
        window_.waitForFinished(5000);
    }
    qint64 pid() const { return window_.state() == QProcess::Running ? window_.processId() : 0; }

private:
    QTemporaryDir folder_;
    QProcess window_;
};

// The poll's client processor time on the server, for one, eight and
// thirty-two screens polling it at once.
void measurePolls(bench::FigureTable& table, const char* engine, const Pair& pair)
{
    for (const int screens : {1, 8, 32}) {
        const std::vector<bench::PollCost> costs = bench::runPollClients(
            QCoreApplication::applicationFilePath(), pair.storeText(), QString::fromStdString(pair.pgConnInfo()), screens, 300);
        if (costs.empty()) {
            table.add(engine, format("poll of %.0f screens: no client answered", double(screens)), "-");
            continue;
        }
        std::vector<double> dataLayer, bare;
        for (const bench::PollCost& cost : costs) {
            dataLayer.push_back(cost.dataLayerSeconds);
            bare.push_back(cost.bareSeconds);
        }
        const double median = percentile(dataLayer, 0.5), floor = percentile(bare, 0.5);
        table.add(engine, format("client time per poll, %.0f screens at once (median)", double(screens)),
                  format("%.1f us", median * 1e6), ratio(median, floor));
        table.add(engine, "  its floor: the two statements prepared, bare libpq", format("%.1f us", floor * 1e6));
    }
}

void measure(bench::FigureTable& table, const char* engine, bool postgres, const bench::PgServer& server, int drops,
             int idleSeconds, double importFloorMs)
{
    Pair pair(postgres, server);
    if (!pair.start(true)) {
        table.add(engine, "the programs did not start", "-");
        return;
    }
    // One order through first: both programs warm.
    int number = 0;
    auto dropAndWait = [&](int n, int timeoutMs) -> std::optional<double> {
        const QString dish = QStringLiteral("試菜%1").arg(number, 4, 10, QChar(u'0'));
        const QString name = QStringLiteral("POS20240501%1.PRT").arg(number, 6, 10, QChar(u'0'));
        ++number;
        QElapsedTimer timer;
        timer.start();
        pair.drop(n, name, dish);
        if (!waitFor([&] { return pair.shownTexts().contains(dish); }, timeoutMs, 1))
            return std::nullopt;
        return double(timer.nsecsElapsed()) / 1e6;
    };
    dropAndWait(1, 30000);
    pair.closeOrders();

    std::mt19937 random(20240501);
    std::uniform_int_distribution<int> pause(0, int(2 * kPollPeriodMs));
    std::vector<double> shown;
    int missed = 0;
    for (int i = 0; i < drops; ++i) {
        QThread::msleep(ulong(pause(random)));
        if (std::optional<double> ms = dropAndWait(i % 4 + 1, 20000))
            shown.push_back(*ms);
        else
            ++missed;
        pair.closeOrders();
    }
    const std::vector<double> model = timersModel(importFloorMs, 100000);
    if (!shown.empty()) {
        const double median = percentile(shown, 0.5), p95 = percentile(shown, 0.95);
        table.addBeside(engine, format("drop to screen, median (%.0f files)", double(shown.size())),
                        format("%.0f ms", median), ratio(median, percentile(model, 0.5)), kBesideModel);
        table.addBeside(engine, "drop to screen, p95", format("%.0f ms", p95), ratio(p95, percentile(model, 0.95)),
                        kBesideModel);
    }
    if (missed > 0)
        table.add(engine, "drop to screen: not shown within 20 s", format("%.0f", missed));

    // Idle: three open orders on the screen, nothing new, the shown texts
    // no longer written.
    for (int i = 0; i < 3; ++i)
        dropAndWait(i + 1, 20000);
    pair.stop();
    if (!pair.start(false)) {
        table.add(engine, "the programs did not start again", "-");
        return;
    }
    // Its own connect (kAutomaticConnectSeconds) and first refill go by.
    QThread::sleep(kAutomaticConnectSeconds + kRefreshSeconds + 2);
    const qint64 zan = pair.zanPid(), service = pair.servicePid();
    WindowFloor window(pair.storeFile());
    IdleFloorThreads floorThreads(pair, idleSeconds);
    const std::map<QString, double> zanBefore = threadTimes(zan), serviceBefore = threadTimes(service),
                                    windowBefore = threadTimes(window.pid());
    QElapsedTimer wall;
    wall.start();
    QThread::sleep(ulong(idleSeconds));
    const double seconds = double(wall.nsecsElapsed()) / 1e9;
    const double zanPercent = 100.0 * cpuSecondsSince(zan, zanBefore) / seconds;
    const double servicePercent = 100.0 * cpuSecondsSince(service, serviceBefore) / seconds;
    const double windowPercent = window.pid() > 0 ? 100.0 * cpuSecondsSince(window.pid(), windowBefore) / seconds : 0;
    const double queriesPercent = floorThreads.queriesPercent();
    table.add(engine, format("idle order screen, 3 open orders (%.0f s)", idleSeconds),
              format("%.4f%% of one core", zanPercent), ratio(zanPercent, queriesPercent));
    table.add(engine, "  its floor: the two statements every second, one prepared bare connection, side by side",
              format("%.4f%% of one core", queriesPercent));
    bench::addIdleScanShares(table, engine, "idle import service (ZAN_PF)", servicePercent, floorThreads.scans());
    if (windowPercent > 0)
        table.addBeside(engine, "  a bare Qt window stating four folders and the store's two files every 500 ms",
                        format("%.4f%% of one core", windowPercent), servicePercent / windowPercent, "this window");
    if (postgres)
        measurePolls(table, engine, pair);
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (bench::pollClientMain(app.arguments()))
        return 0;
    QCommandLineParser parser;
    parser.addOption({QStringLiteral("drops"), QStringLiteral("Print files dropped one by one."), QStringLiteral("n"),
                      QStringLiteral("30")});
    parser.addOption({QStringLiteral("idle-seconds"), QStringLiteral("Length of each idle measure."), QStringLiteral("s"),
                      QStringLiteral("20")});
    parser.addOption({QStringLiteral("engine"), QStringLiteral("sqlite, postgresql or both."), QStringLiteral("name"),
                      QStringLiteral("both")});
    parser.addHelpOption();
    parser.process(app);
    const int drops = parser.value(QStringLiteral("drops")).toInt();
    const int idleSeconds = std::max(1, parser.value(QStringLiteral("idle-seconds")).toInt());
    const QString engine = parser.value(QStringLiteral("engine"));

    // The import's least work per file on this disk, for the floor.
    QTemporaryDir floorFolder;
    const bench::FloorFigures importFloor = bench::runFloor({floorFolder.path().toStdString(), 50, 0, false});
    const double importFloorMs = percentile(importFloor.perFileMs, 0.5);
    const std::vector<double> model = timersModel(importFloorMs, 100000);

    bench::FigureTable table;
    table.add("model", "drop to screen, median: the timers' waits around the import's least work (no floor)",
              format("%.0f ms", percentile(model, 0.5)));
    table.add("model", "drop to screen, p95", format("%.0f ms", percentile(model, 0.95)));
    if (engine != u"postgresql")
        measure(table, "SQLite", false, bench::PgServer(), drops, idleSeconds, importFloorMs);
    const bench::PgServer server = bench::pgServer();
    if (engine != u"sqlite") {
        if (server.named())
            measure(table, "PostgreSQL", true, server, drops, idleSeconds, importFloorMs);
        else
            std::printf("PostgreSQL skipped: no server named (ZAN_BENCH_PG_HOST or ZAN_TEST_PG_HOST)\n");
    }
    return table.print() ? 0 : 1;
}
