// What the store waits for in the print-file import, each figure beside the
// floor (ImportFloor.h) of the same engine measured in the same run on the
// same file system, taken in turn with the service (EngineFloor.h) so that
// both meet the same load, or beside a model that says what it is:
//   - one file at a time: the processing of one print file (two scans,
//     settle time 0), one file through each in turn: the median beside the
//     floor's, the 99th percentile beside the floor's (the load's spikes
//     make a tail, so that one is no floor); on PostgreSQL the round trips
//     per file counted at the wire, beside the floor's count (the least the store's numbering allows: the
//     number, then the rows with the commit);
//   - drop to filing: files dropped one by one at random moments, the scan
//     on its real half-second timer with its real settle time, until the
//     file is in LOG; beside the timers' model (a random moment of the
//     scan's period, the second scan, the floor's work), which is no floor;
//   - files renamed in one by one by a shell loop over a few seconds, as
//     terminals and scripts drop them, each timed from its own arrival to
//     LOG, beside a file that arrives alone; then as many again, the
//     service's work per file (the time in its ticks) beside the floor
//     taking a file for each one imported, on a thread of its own over the
//     same seconds;
//   - a burst dropped at once into the four folders: the drain rate from the
//     first import to the last filing, beside the floor taking a file for
//     each one imported, alongside; and the whole time from the drop;
//   - the idle service window's processor share, fresh and after a day of
//     imports has filled its log grid, beside a stat of each of four
//     folders every half second (the least a scan can ask) and a loop
//     listing them, each on a thread of its own side by side.
// On the embedded SQLite store, and on PostgreSQL when a server is named by
// ZAN_BENCH_PG_HOST, ZAN_BENCH_PG_PORT and ZAN_BENCH_PG_USER (or the test
// variables ZAN_TEST_PG_*). The machine's load moves the figures; the ratios
// are what count. The run fails (exit status 1) only when a figure beats its
// floor, which would make that floor none.
//
//   import_bench [--files 200] [--burst 1000] [--latency-files 20] [--trickle 1000]
//                [--idle-seconds 60] [--day-files 3000] [--engine sqlite|postgresql|both]
#include "ArrivalWatch.h"
#include "BenchStore.h"
#include "EngineFloor.h"
#include "FigureTable.h"
#include "FileSystemType.h"
#include "ImportFloor.h"
#include "WireCounter.h"

#include <Clock.h>
#include <ScreenPlatform.h>
#include <RegularFile.h>
#include <ImportService.h>
#include <Prompts.h>
#include <basADODB.h>
#include <fmMain.h>

#include <QApplication>
#include <QGuiApplication>
#include <QProcess>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <memory>
#include <numeric>
#include <optional>
#include <random>
#include <vector>

namespace {

using bench::format;
using bench::percentile;

// The service window's scan period.
constexpr int kScanPeriodMs = 500;

struct Options {
    int files = 200;
    int burst = 1000;
    int latencyFiles = 20;
    int trickle = 1000;
    int idleSeconds = 60;
    int dayFiles = 3000;
};

// What the scan's own timers make a file wait before it is filed, as the
// program keeps them: it arrives at a random moment of the scan's period, is
// first seen at the next scan and taken at the one after, then costs the
// floor's work. A model of the timers, not a floor: the measured waits stand
// beside it.
std::vector<double> timersModelMs(double workMs)
{
    std::mt19937 random(11);
    std::uniform_real_distribution<double> phase(0, kScanPeriodMs);
    std::vector<double> waits;
    for (int i = 0; i < 100000; ++i)
        waits.push_back(phase(random) + kScanPeriodMs + workMs);
    return waits;
}

double ratio(double figure, double floor)
{
    return floor > 0 ? figure / floor : 0;
}

double mean(const std::vector<double>& values)
{
    return values.empty() ? 0 : std::accumulate(values.begin(), values.end(), 0.0) / double(values.size());
}

double cpuSeconds(clockid_t clock)
{
    timespec now{};
    clock_gettime(clock, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

double processSeconds()
{
    return cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
}

// The service's tick on the window's timer, running while the bench waits:
// the timer keeps its own phase, so drops land at random moments of it.
class TickingService {
public:
    explicit TickingService(import_service::ImportService& service)
    {
        ticker_.setInterval(kScanPeriodMs);
        QObject::connect(&ticker_, &QTimer::timeout, [this, &service] {
            QElapsedTimer inTick;
            inTick.start();
            service.Tick();
            tickNanoseconds_ += inTick.nsecsElapsed();
        });
        ticker_.start();
    }

    // The time spent inside the service's ticks so far: its work, without
    // the waits between ticks.
    qint64 tickNanoseconds() const { return tickNanoseconds_; }

    // Runs the event loop until done() (polled every pollMs) or limitMs.
    bool waitUntil(const std::function<bool()>& done, int limitMs, int pollMs = 2)
    {
        QEventLoop loop;
        bool reached = false;
        QTimer poll;
        poll.setInterval(pollMs);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (!reached && done()) {
                reached = true;
                loop.quit();
            }
        });
        QTimer::singleShot(limitMs, &loop, &QEventLoop::quit);
        poll.start();
        loop.exec();
        return reached;
    }
    void wait(int ms)
    {
        waitUntil([] { return false; }, ms);
    }

private:
    QTimer ticker_;
    qint64 tickNanoseconds_ = 0;
};

// How the service's own SQLite connection writes: its journal and how often
// it syncs.
QString sqliteSettings()
{
    static const char* const levels[] = {"OFF", "NORMAL", "FULL", "EXTRA"};
    try {
        QString journal = basADODB::gCnn.execute(QStringLiteral("PRAGMA journal_mode")).value(0).toString();
        int level = basADODB::gCnn.execute(QStringLiteral("PRAGMA synchronous")).value(0).toInt();
        return QStringLiteral("journal_mode=%1, synchronous=%2")
            .arg(journal, QLatin1String(level >= 0 && level <= 3 ? levels[level] : "?"));
    } catch (...) {
        return QStringLiteral("(settings not readable)");
    }
}

// The floors' one-file figures; the synced floor's beside the plain one.
void addFloorFiles(bench::FigureTable& table, const char* engine, const bench::EngineFloor& floor, int files)
{
    const std::string name = std::string(engine) + " floor";
    if (!floor.plain.error.empty()) {
        table.add(name, "failed", floor.plain.error);
        return;
    }
    table.add(name, format("one file, median (%.0f files, in turn with the service's)", files),
              format("%.3f ms", floor.medianMs()));
    table.add(name, "one file, p99", format("%.3f ms", floor.p99Ms()));
    if (floor.exchangesPerFile() > 0)
        table.add(name, "round trips per file (at the wire, through the counting proxy)",
                  format("%.1f", floor.exchangesPerFile()));
    const bench::FloorFigures& synced = floor.synced;
    const char* syncedName = "SQLite floor+syncs";
    if (!synced.error.empty()) {
        table.add(syncedName, "failed", synced.error);
    } else if (!synced.perFileMs.empty()) {
        table.add(syncedName, "one file, median (copy and text synced too)",
                  format("%.3f ms", percentile(synced.perFileMs, 0.5)),
                  ratio(percentile(synced.perFileMs, 0.5), floor.medianMs()));
        table.addBeside(syncedName, "one file, p99", format("%.3f ms", percentile(synced.perFileMs, 0.99)),
                        ratio(percentile(synced.perFileMs, 0.99), floor.p99Ms()), "the floor's p99");
    }
}

// Print files renamed one by one into the four folders by a shell loop, as
// terminals and scripts drop them; each one's wait from its arrival to LOG.
std::vector<double> trickleWaitsMs(const bench::Installation& installation, TickingService& ticking, int files,
                                   int& dropped, double& dropSeconds)
{
    QTemporaryDir staging;
    std::vector<std::string> names;
    for (int i = 0; i < files; ++i, ++dropped)
        names.push_back(bench::drop(staging.path(), dropped).toStdString());
    std::vector<std::string> posFolders;
    for (int n = 1; n <= 4; ++n)
        posFolders.push_back(installation.posFolder(n).toStdString());
    bench::ArrivalWatch watch(posFolders, installation.logFolder().toStdString());
    QProcess loop;
    loop.start(QStringLiteral("/bin/sh"),
               {QStringLiteral("-c"),
                QStringLiteral("n=0; for f in \"$1\"/*.PRT; do n=$((n % 4 + 1)); mv \"$f\" \"$2/POS$n/\"; done"),
                QStringLiteral("sh"), staging.path(), installation.folder()});
    QElapsedTimer sinceStart;
    sinceStart.start();
    ticking.waitUntil([&loop] { return loop.state() == QProcess::NotRunning; }, 600000, 20);
    dropSeconds = double(sinceStart.nsecsElapsed()) / 1e9;
    ticking.waitUntil([&] { return watch.filed().size() >= names.size(); }, std::max(60000, files * 200), 20);
    const auto arrived = watch.arrived();
    const auto filed = watch.filed();
    std::vector<double> waits;
    for (const std::string& name : names) {
        const auto in = arrived.find(name), out = filed.find(name);
        if (in != arrived.end() && out != filed.end())
            waits.push_back(std::chrono::duration<double, std::milli>(out->second - in->second).count());
    }
    return waits;
}

void measureImports(bench::FigureTable& table, const char* engine, bool postgres, const bench::PgServer& server,
                    const Options& options, bench::EngineFloor& floor)
{
    std::unique_ptr<bench::WireCounter> wire;
    if (postgres)
        wire = std::make_unique<bench::WireCounter>(server.host.toStdString(), server.port.toInt());
    bench::Installation installation(postgres, server,
                                     wire ? QStringLiteral("127.0.0.1:%1").arg(wire->port()) : QString());
    std::printf("%-10s program folder %s\n", engine,
                bench::describeFolder(installation.folder().toStdString()).c_str());
    if (postgres)
        std::printf("%-10s server %s:%s, %s; the service reaches it through the counting proxy on 127.0.0.1:%d "
                    "(one more local hop per round trip)\n",
                    engine, qPrintable(server.host), qPrintable(server.port), qPrintable(bench::serverSettings(server)),
                    wire->port());

    import_service::ImportService service;
    service.beverageListWait = [] {};
    service.LoadBeverageListAtSetUp();
    if (service.StartService() != import_service::ImportService::StartOutcome::Running) {
        table.add(engine, "could not start the service", "-");
        return;
    }
    if (!postgres)
        std::printf("%-10s store %s\n", engine, qPrintable(sqliteSettings()));
    int imports = 0;
    // While a floor runs alongside, it is told of each import as it happens.
    bench::FloorAlongside* alongside = nullptr;
    int alongsideFrom = 0;
    service.import.orderRead = [&](const import_service::PrintFile&) {
        ++imports;
        if (alongside)
            alongside->keepUpWith(imports - alongsideFrom);
    };
    std::optional<QElapsedTimer> firstImport;
    auto storeReady = service.scan.storeReady;
    service.scan.storeReady = [&] {
        if (!firstImport) {
            firstImport.emplace();
            firstImport->start();
        }
        return storeReady ? storeReady() : true;
    };
    int dropped = 0;

    // One file at a time: the scan's settle time left out, the rest of the
    // road (listing at two scans, claim, copy, import, filing) measured whole.
    const auto realSettleTime = service.scan.settleTime;
    service.scan.settleTime = std::chrono::milliseconds(0);
    // One file through the service, one through the floor, in turn (each
    // first every other time), so that both meet the same load.
    std::vector<double> perFile;
    long long exchangesBefore = wire ? wire->exchanges() : 0;
    long long serviceExchanges = 0;
    for (int i = 0; i < options.files; ++i, ++dropped) {
        if (i % 2)
            floor.oneFile();
        bench::drop(installation.posFolder(i % 4 + 1), dropped);
        QElapsedTimer timer;
        timer.start();
        service.Tick();
        service.Tick();
        perFile.push_back(double(timer.nsecsElapsed()) / 1e6);
        if (i % 2 == 0)
            floor.oneFile();
    }
    if (wire)
        serviceExchanges = wire->exchanges() - exchangesBefore;
    addFloorFiles(table, engine, floor, options.files);
    double median = percentile(perFile, 0.5), p99 = percentile(perFile, 0.99);
    table.add(engine, format("one file, median (%.0f files, two scans)", options.files), format("%.3f ms", median),
              ratio(median, floor.medianMs()));
    // A tail is made of the load's spikes, which fall on either side at
    // random: the floor's p99 stands beside, never under.
    table.addBeside(engine, "one file, p99", format("%.3f ms", p99), ratio(p99, floor.p99Ms()), "the floor's p99");
    if (wire) {
        // The third is the commit mark's: the claimed file carries the head's
        // row number before the commit, so a crash never writes an order twice.
        double perFileTrips = double(serviceExchanges) / options.files;
        table.add(engine, "round trips per file (at the wire, through the counting proxy)",
                  format("%.1f", perFileTrips), ratio(perFileTrips, floor.exchangesPerFile()));
    }

    // Drop to filing: the real settle time and the real timer; each file
    // dropped at a random moment after the last one was filed.
    service.scan.settleTime = realSettleTime;
    TickingService ticking(service);
    std::mt19937 random(20240501);
    std::uniform_int_distribution<int> pause(0, 2 * kScanPeriodMs);
    std::vector<double> dropToFiling;
    const QDir logFolder(installation.logFolder());
    for (int i = 0; i < options.latencyFiles; ++i, ++dropped) {
        ticking.wait(pause(random));
        QString name = bench::drop(installation.posFolder(i % 4 + 1), dropped);
        QElapsedTimer timer;
        timer.start();
        QString filed = logFolder.filePath(name);
        if (ticking.waitUntil([&filed] { return QFile::exists(filed); }, 60000))
            dropToFiling.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    const std::vector<double> model = timersModelMs(floor.medianMs());
    const char* const besideModel = "the timers' model";
    double aloneMedian = 0;
    if (!dropToFiling.empty()) {
        QString label = QStringLiteral("drop to LOG, median (%1 files, settle %2 ms, %3 ms ticks)")
                            .arg(dropToFiling.size())
                            .arg(realSettleTime.count())
                            .arg(kScanPeriodMs);
        aloneMedian = percentile(dropToFiling, 0.5);
        const double latencyP99 = percentile(dropToFiling, 0.99);
        table.addBeside(engine, label.toStdString(), format("%.1f ms", aloneMedian),
                        ratio(aloneMedian, percentile(model, 0.5)), besideModel);
        table.addBeside(engine, "drop to LOG, p99", format("%.1f ms", latencyP99),
                        ratio(latencyP99, percentile(model, 0.99)), besideModel);
    }
    table.add(engine + std::string(" model"), "the timers' model of drop to LOG: random phase, second scan, floor's work",
              format("median %.1f ms", percentile(model, 0.5)));
    if (int(dropToFiling.size()) < options.latencyFiles)
        table.add(engine, "drop to LOG: files not filed within 60 s",
                  format("%.0f", options.latencyFiles - int(dropToFiling.size())));

    // Renamed in one by one over a few seconds, twice: first alone, each
    // file's own wait; then with the floor taking a file for each one the
    // service imports, on a thread of its own, for the service's work per
    // file (a floor beside the first would share its disk and server, and
    // lengthen the waits it measures).
    if (options.trickle > 0) {
        double dropSeconds = 0;
        const std::vector<double> waits = trickleWaitsMs(installation, ticking, options.trickle, dropped, dropSeconds);
        const qint64 tickedBefore = ticking.tickNanoseconds();
        bench::FloorAlongside trickleFloor(floor);
        alongsideFrom = imports;
        alongside = &trickleFloor;
        double alongsideSeconds = 0;
        trickleWaitsMs(installation, ticking, options.trickle, dropped, alongsideSeconds);
        alongside = nullptr;
        const std::vector<double> floorMs = trickleFloor.finish();
        // The service's own work per file, the settle waits left out.
        const double workMs = double(ticking.tickNanoseconds() - tickedBefore) / 1e6 / options.trickle;
        const double floorMeanMs = mean(floorMs);
        table.add(engine, "renamed in by a shell loop again: the service's work per file (time in its ticks)",
                  format("%.3f ms", workMs), ratio(workMs, floorMeanMs));
        table.add(engine + std::string(" floor"),
                  format("  its floor: %.0f files, one for each the service imported, alongside, mean",
                         double(floorMs.size())),
                  format("%.3f ms", floorMeanMs));
        const std::string label = format("renamed in by a shell loop (%.0f files", double(options.trickle)) +
                                  format(" over %.1f s): wait to LOG, median", dropSeconds);
        if (!waits.empty()) {
            const double median = percentile(waits, 0.5), p99 = percentile(waits, 0.99);
            table.addBeside(engine, label, format("%.1f ms", median), ratio(median, aloneMedian),
                            "a lone file's wait");
            table.addBeside(engine, "renamed in by a shell loop: wait to LOG, p99", format("%.1f ms", p99),
                            ratio(p99, percentile(model, 0.99)), besideModel);
        }
        if (int(waits.size()) < options.trickle)
            table.add(engine, "renamed in by a shell loop: files not filed in time",
                      format("%.0f", options.trickle - int(waits.size())));
    }

    // A burst into the four folders at once, on the real timer; the floor
    // takes a file for each one imported, alongside.
    bench::FloorAlongside burstFloor(floor);
    alongsideFrom = imports;
    alongside = &burstFloor;
    const int filedBefore = installation.filedCount();
    const int importsBefore = imports;
    firstImport.reset();
    QElapsedTimer sinceDrop;
    sinceDrop.start();
    for (int i = 0; i < options.burst; ++i, ++dropped)
        bench::drop(installation.posFolder(i % 4 + 1), dropped);
    bool drained = ticking.waitUntil(
        [&] { return imports - importsBefore >= options.burst && installation.filedCount() - filedBefore >= options.burst; },
        std::max(200000, options.burst * 200), 20);
    double wholeSeconds = double(sinceDrop.nsecsElapsed()) / 1e9;
    double drainSeconds = firstImport ? double(firstImport->nsecsElapsed()) / 1e9 : wholeSeconds;
    alongside = nullptr;
    const std::vector<double> floorBurstMs = burstFloor.finish();
    const double floorMsPerFile = mean(floorBurstMs);
    double drainMsPerFile = drainSeconds * 1e3 / options.burst;
    table.add(engine, format("burst of %.0f, drain (first import to last filing)", options.burst),
              format("%.0f files/s", options.burst / drainSeconds), ratio(drainMsPerFile, floorMsPerFile));
    table.add(engine + std::string(" floor"),
              format("  its floor: %.0f files, one for each the service imported, alongside", double(floorBurstMs.size())),
              format("%.0f files/s", floorMsPerFile > 0 ? 1e3 / floorMsPerFile : 0));
    // The timers' model of the whole time: the burst seen at the next scan,
    // taken at the one after, then drained at the floor's pace.
    const double modelSeconds = 1.5 * kScanPeriodMs / 1e3 + floorMsPerFile * options.burst / 1e3;
    table.addBeside(engine, "burst, whole time from the drop (with the settle wait)", format("%.2f s", wholeSeconds),
                    ratio(wholeSeconds, modelSeconds), besideModel);
    if (!drained)
        table.add(engine, "burst: files not filed in time", format("%.0f", options.burst - (imports - importsBefore)));
    platform::AdoRecordset rows = basADODB::gCnn.execute(QStringLiteral("SELECT COUNT(*) FROM ORDERH"));
    table.add(engine, "orders written",
              QStringLiteral("%1 of %2").arg(rows.value(0).toLongLong()).arg(dropped).toStdString());
}

// The processor shares of the service window idle for the given seconds, as
// the program opens it (minimised) or shown on the screen (its clock then
// repaints every second), after it imported dayFiles files (0: a fresh one);
// and of the floor, a loop listing four empty folders on a thread of its own
// over the same seconds, so that both meet the same load.
struct IdleShares {
    double service = 0;  // percent of one core
    bench::IdleScanThreads::Shares scans;
};

IdleShares idleShares(const std::string& floorFolder, int seconds, int dayFiles, bool shown)
{
    bench::Installation installation(false, bench::PgServer());
    fmMain window;
    window.cmdStart_Click();
    if (shown)
        window.showNormal();
    else
        window.showMinimized();
    QCoreApplication::processEvents();
    if (dayFiles > 0) {
        const auto realSettleTime = window.service.scan.settleTime;
        window.service.scan.settleTime = std::chrono::milliseconds(0);
        for (int first = 0; first < dayFiles; first += 100) {
            for (int i = first; i < std::min(dayFiles, first + 100); ++i)
                bench::drop(installation.posFolder(i % 4 + 1), i);
            for (int tick = 0; tick < 50 && installation.printFilesLeft() > 0; ++tick) {
                window.service.Tick();
                QCoreApplication::processEvents();
            }
        }
        window.service.scan.settleTime = realSettleTime;
    }
    IdleShares shares;
    bench::IdleScanThreads scans(floorFolder, seconds);
    const double before = processSeconds();
    QElapsedTimer wall;
    wall.start();
    QEventLoop loop;
    QTimer::singleShot(seconds * 1000, &loop, &QEventLoop::quit);
    loop.exec();
    const double wallSeconds = double(wall.nsecsElapsed()) / 1e9;
    shares.scans = scans.join();
    shares.service = 100.0 * (processSeconds() - before - shares.scans.processorSeconds) / wallSeconds;
    return shares;
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // As the programs' main: the import's lease checks must not end the run.
    platform::RegularFile::ignoreLeaseBreaks();
    // As the program's main: the time zone read once for the run.
    platform::Clock::readLocalZoneOnce();
    QTemporaryDir settings;
    qputenv("ZAN_SETTINGS_FILE", QDir(settings.path()).filePath(QStringLiteral("settings.ini")).toLocal8Bit());
    // As the programs' main: Qt's runtime folder and notices.
    platform::ScreenPlatform::prepareApplication();
    QApplication app(argc, argv);
    QApplication::setApplicationDisplayName(QStringLiteral("ZAN_PF"));
    // Nobody answers boxes here (the business date box of the first connect).
    platform::setMessageHandler([](const platform::MessageRequest&) { return int(platform::vbOK); });

    QCommandLineParser parser;
    parser.addOption({QStringLiteral("files"), QStringLiteral("Files imported one at a time."), QStringLiteral("n"),
                      QStringLiteral("200")});
    parser.addOption({QStringLiteral("burst"), QStringLiteral("Files dropped at once."), QStringLiteral("n"),
                      QStringLiteral("1000")});
    parser.addOption({QStringLiteral("latency-files"),
                      QStringLiteral("Files dropped one by one on the real timer (drop to filing)."),
                      QStringLiteral("n"), QStringLiteral("20")});
    parser.addOption({QStringLiteral("trickle"),
                      QStringLiteral("Files renamed in one by one by a shell loop (0: none)."), QStringLiteral("n"),
                      QStringLiteral("1000")});
    parser.addOption({QStringLiteral("idle-seconds"), QStringLiteral("Length of each idle measure (0: none)."),
                      QStringLiteral("s"), QStringLiteral("60")});
    parser.addOption({QStringLiteral("day-files"),
                      QStringLiteral("Files imported before the second idle measure (0: no second measure)."),
                      QStringLiteral("n"), QStringLiteral("3000")});
    parser.addOption({QStringLiteral("engine"), QStringLiteral("sqlite, postgresql or both."), QStringLiteral("name"),
                      QStringLiteral("both")});
    parser.addHelpOption();
    parser.process(app);
    Options options;
    options.files = std::max(1, parser.value(QStringLiteral("files")).toInt());
    options.burst = std::max(4, parser.value(QStringLiteral("burst")).toInt());
    options.latencyFiles = std::max(0, parser.value(QStringLiteral("latency-files")).toInt());
    options.trickle = std::max(0, parser.value(QStringLiteral("trickle")).toInt());
    options.idleSeconds = std::max(0, parser.value(QStringLiteral("idle-seconds")).toInt());
    options.dayFiles = std::max(0, parser.value(QStringLiteral("day-files")).toInt());
    QString engine = parser.value(QStringLiteral("engine"));

    bench::FigureTable table;
    QTemporaryDir floorFolder;
    std::printf("floor      writes in %s\n", bench::describeFolder(floorFolder.path().toStdString()).c_str());
    if (engine != u"postgresql") {
        bench::EngineFloor floor(floorFolder.filePath(QStringLiteral("sqlite")), false, bench::PgServer());
        measureImports(table, "SQLite", false, bench::PgServer(), options, floor);
    }
    if (engine != u"sqlite") {
        bench::PgServer server = bench::pgServer();
        if (!server.named()) {
            table.add("PostgreSQL", "skipped: no server named (ZAN_BENCH_PG_HOST or ZAN_TEST_PG_HOST)", "-");
        } else {
            try {
                bench::EngineFloor floor(floorFolder.filePath(QStringLiteral("postgresql")), true, server);
                measureImports(table, "PostgreSQL", true, server, options, floor);
            } catch (const std::exception& error) {
                table.add("PostgreSQL", "skipped: " + std::string(error.what()), "-");
            } catch (...) {
                table.add("PostgreSQL",
                          "skipped: the server at " + server.host.toStdString() + ":" + server.port.toStdString() +
                              " does not answer",
                          "-");
            }
        }
    }
    if (options.idleSeconds > 0) {
        const std::string idleFolder = floorFolder.path().toStdString() + "/idle";
        const IdleShares fresh = idleShares(idleFolder, options.idleSeconds, 0, false);
        bench::addIdleScanShares(table, "SQLite",
                                 format("idle service, fresh, %.0f s (window minimised, as it opens)", options.idleSeconds),
                                 fresh.service, fresh.scans);
        if (options.dayFiles > 0) {
            const IdleShares day = idleShares(idleFolder, options.idleSeconds, options.dayFiles, false);
            bench::addIdleScanShares(table, "SQLite",
                                     format("idle service after %.0f imports (window minimised)", options.dayFiles),
                                     day.service, day.scans);
        }
        const IdleShares shown = idleShares(idleFolder, options.idleSeconds, 0, true);
        bench::addIdleScanShares(table, "SQLite",
                                 "idle service, window shown (its clock repaints each second; " +
                                     QGuiApplication::platformName().toStdString() + " platform)",
                                 shown.service, shown.scans);
    }
    return table.print() ? 0 : 1;
}
