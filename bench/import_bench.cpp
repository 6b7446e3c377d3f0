// What the store waits for in the print-file import, each figure beside the
// floor (ImportFloor.h) measured in the same run on the same file system:
//   - one file at a time: the processing of one print file (two scans,
//     settle time 0), median and 99th percentile, and on PostgreSQL the
//     round trips per file counted at the wire;
//   - drop to filing: files dropped one by one at random moments, the scan
//     on its real half-second timer with its real settle time, until the
//     file is in LOG;
//   - a burst dropped at once into the four folders: the drain rate from the
//     first import to the last filing, and the whole time from the drop;
//   - the idle service window's processor share, fresh and after a day of
//     imports has filled its log grid.
// On the embedded SQLite store, and on PostgreSQL when a server is named by
// ZAN_BENCH_PG_HOST, ZAN_BENCH_PG_PORT and ZAN_BENCH_PG_USER (or the test
// variables ZAN_TEST_PG_*). Prints its figures; it never fails on time. The
// machine's load moves the figures; the ratios to the floor are what count.
//
//   import_bench [--files 200] [--burst 1000] [--latency-files 20] [--idle-seconds 60]
//                [--day-files 3000] [--engine sqlite|postgresql|both]
#include "BenchStore.h"
#include "FigureTable.h"
#include "FileSystemType.h"
#include "ImportFloor.h"
#include "WireCounter.h"

#include <Clock.h>
#include <ImportService.h>
#include <Prompts.h>
#include <basADODB.h>
#include <fmMain.h>

#include <QApplication>
#include <QGuiApplication>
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
    int idleSeconds = 60;
    int dayFiles = 3000;
};

struct Floor {
    bench::FloorFigures plain, synced;
    double medianMs() const { return percentile(plain.perFileMs, 0.5); }
    double p99Ms() const { return percentile(plain.perFileMs, 0.99); }
    double burstMsPerFile() const { return plain.burstSeconds * 1e3 / std::max(1, plain.burstFiles); }
};

double ratio(double figure, double floor)
{
    return floor > 0 ? figure / floor : 0;
}

double processSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// The service's tick on the window's timer, running while the bench waits:
// the timer keeps its own phase, so drops land at random moments of it.
class TickingService {
public:
    explicit TickingService(import_service::ImportService& service)
    {
        ticker_.setInterval(kScanPeriodMs);
        QObject::connect(&ticker_, &QTimer::timeout, [&service] { service.Tick(); });
        ticker_.start();
    }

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

Floor measureFloor(const QString& folder, const Options& options)
{
    Floor floor;
    std::string base = folder.toStdString();
    floor.plain = bench::runFloor({base + "/plain", options.files, options.burst, false});
    floor.synced = bench::runFloor({base + "/synced", options.files, options.burst, true});
    return floor;
}

void addFloor(bench::FigureTable& table, const Floor& floor, int files)
{
    const char* engine = "floor";
    if (!floor.plain.error.empty() || !floor.synced.error.empty()) {
        table.add(engine, "failed", floor.plain.error + floor.synced.error);
        return;
    }
    table.add(engine, format("one file, median (%.0f files)", files), format("%.3f ms", floor.medianMs()), 1);
    table.add(engine, "one file, p99", format("%.3f ms", floor.p99Ms()), 1);
    table.add(engine, format("burst of %.0f, drain", floor.plain.burstFiles),
              format("%.0f files/s", floor.plain.burstFiles / floor.plain.burstSeconds), 1);
    const char* synced = "floor+syncs";
    table.add(synced, "one file, median (copy and text synced too)",
              format("%.3f ms", percentile(floor.synced.perFileMs, 0.5)),
              ratio(percentile(floor.synced.perFileMs, 0.5), floor.medianMs()));
    table.add(synced, "one file, p99", format("%.3f ms", percentile(floor.synced.perFileMs, 0.99)),
              ratio(percentile(floor.synced.perFileMs, 0.99), floor.p99Ms()));
    double syncedMsPerFile = floor.synced.burstSeconds * 1e3 / std::max(1, floor.synced.burstFiles);
    table.add(synced, "burst, drain", format("%.0f files/s", 1e3 / syncedMsPerFile),
              ratio(syncedMsPerFile, floor.burstMsPerFile()));
}

void measureImports(bench::FigureTable& table, const char* engine, bool postgres, const bench::PgServer& server,
                    const Options& options, const Floor& floor)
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
    service.import.orderRead = [&imports](const import_service::PrintFile&) { ++imports; };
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
    std::vector<double> perFile;
    long long exchangesBefore = wire ? wire->exchanges() : 0;
    for (int i = 0; i < options.files; ++i, ++dropped) {
        bench::drop(installation.posFolder(i % 4 + 1), dropped);
        QElapsedTimer timer;
        timer.start();
        service.Tick();
        service.Tick();
        perFile.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    double median = percentile(perFile, 0.5), p99 = percentile(perFile, 0.99);
    table.add(engine, format("one file, median (%.0f files, two scans)", options.files), format("%.3f ms", median),
              ratio(median, floor.medianMs()));
    table.add(engine, "one file, p99", format("%.3f ms", p99), ratio(p99, floor.p99Ms()));
    if (wire) {
        double perFileTrips = double(wire->exchanges() - exchangesBefore) / options.files;
        table.add(engine, "round trips per file (at the wire, through the counting proxy)",
                  format("%.1f", perFileTrips), ratio(perFileTrips, bench::kFloorStatementsPerFile));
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
    if (!dropToFiling.empty()) {
        QString label = QStringLiteral("drop to LOG, median (%1 files, settle %2 ms, %3 ms ticks)")
                            .arg(dropToFiling.size())
                            .arg(realSettleTime.count())
                            .arg(kScanPeriodMs);
        double latencyMedian = percentile(dropToFiling, 0.5), latencyP99 = percentile(dropToFiling, 0.99);
        table.add(engine, label.toStdString(), format("%.1f ms", latencyMedian), ratio(latencyMedian, floor.medianMs()));
        table.add(engine, "drop to LOG, p99", format("%.1f ms", latencyP99), ratio(latencyP99, floor.p99Ms()));
    }
    if (int(dropToFiling.size()) < options.latencyFiles)
        table.add(engine, "drop to LOG: files not filed within 60 s",
                  format("%.0f", options.latencyFiles - int(dropToFiling.size())));

    // A burst into the four folders at once, on the real timer.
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
    double drainMsPerFile = drainSeconds * 1e3 / options.burst;
    table.add(engine, format("burst of %.0f, drain (first import to last filing)", options.burst),
              format("%.0f files/s", options.burst / drainSeconds), ratio(drainMsPerFile, floor.burstMsPerFile()));
    table.add(engine, "burst, whole time from the drop (with the settle wait)", format("%.2f s", wholeSeconds),
              ratio(wholeSeconds, floor.plain.burstSeconds));
    if (!drained)
        table.add(engine, "burst: files not filed in time", format("%.0f", options.burst - (imports - importsBefore)));
    platform::AdoRecordset rows = basADODB::gCnn.execute(QStringLiteral("SELECT COUNT(*) FROM ORDERH"));
    table.add(engine, "orders written",
              QStringLiteral("%1 of %2").arg(rows.value(0).toLongLong()).arg(dropped).toStdString());
}

// The processor share of the service window while it scans four empty
// folders, after the window has imported dayFiles files (0: a fresh one).
// The service window idle for the given seconds, as the program opens it
// (minimised) or shown on the screen (its clock then repaints every second).
double idlePercent(int seconds, int dayFiles, bool shown)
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
    double before = processSeconds();
    QElapsedTimer wall;
    wall.start();
    QEventLoop loop;
    QTimer::singleShot(seconds * 1000, &loop, &QEventLoop::quit);
    loop.exec();
    double used = processSeconds() - before;
    return 100.0 * used / (double(wall.nsecsElapsed()) / 1e9);
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // As the program's main: the time zone read once for the run.
    platform::Clock::readLocalZoneOnce();
    QTemporaryDir settings;
    qputenv("ZAN_SETTINGS_FILE", QDir(settings.path()).filePath(QStringLiteral("settings.ini")).toLocal8Bit());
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
    options.idleSeconds = std::max(0, parser.value(QStringLiteral("idle-seconds")).toInt());
    options.dayFiles = std::max(0, parser.value(QStringLiteral("day-files")).toInt());
    QString engine = parser.value(QStringLiteral("engine"));

    bench::FigureTable table;
    QTemporaryDir floorFolder;
    std::printf("floor      writes in %s\n", bench::describeFolder(floorFolder.path().toStdString()).c_str());
    Floor floor = measureFloor(floorFolder.path(), options);
    addFloor(table, floor, options.files);

    if (engine != u"postgresql")
        measureImports(table, "SQLite", false, bench::PgServer(), options, floor);
    if (engine != u"sqlite") {
        bench::PgServer server = bench::pgServer();
        if (!server.named()) {
            table.add("PostgreSQL", "skipped: no server named (ZAN_BENCH_PG_HOST or ZAN_TEST_PG_HOST)", "-");
        } else {
            try {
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
        double floorIdle = bench::idleFloorPercent(floorFolder.path().toStdString() + "/idle",
                                                   std::min(options.idleSeconds, 10));
        table.add("floor", "idle, listing four empty folders every 500 ms", format("%.4f%% of one core", floorIdle), 1);
        double fresh = idlePercent(options.idleSeconds, 0, false);
        table.add("SQLite", format("idle service, fresh, %.0f s (window minimised, as it opens)", options.idleSeconds),
                  format("%.4f%% of one core", fresh), ratio(fresh, floorIdle));
        if (options.dayFiles > 0) {
            double day = idlePercent(options.idleSeconds, options.dayFiles, false);
            table.add("SQLite", format("idle service after %.0f imports (window minimised)", options.dayFiles),
                      format("%.4f%% of one core", day), ratio(day, floorIdle));
        }
        double shown = idlePercent(options.idleSeconds, 0, true);
        table.add("SQLite",
                  "idle service, window shown (its clock repaints each second; " +
                      QGuiApplication::platformName().toStdString() + " platform)",
                  format("%.4f%% of one core", shown), ratio(shown, floorIdle));
    }
    table.print();
    return 0;
}
