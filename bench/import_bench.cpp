// What the store waits for in the print-file import: how long one print file
// takes from the POS folder to its ORDERH and ORDERI rows (median and 99th
// percentile), how many files a second the service takes in a burst of
// 1,000 dropped at once into the four folders, and the processor time that
// the idle service window uses while it scans four empty folders twice a
// second. On the embedded SQLite store, and on PostgreSQL when a server is
// named by ZAN_BENCH_PG_HOST, ZAN_BENCH_PG_PORT and ZAN_BENCH_PG_USER (or the
// test variables ZAN_TEST_PG_*). Prints its figures; it never fails on time.
//
//   import_bench [--files 200] [--burst 1000] [--idle-seconds 60] [--engine sqlite|postgresql|both]
#include <AdoConnection.h>
#include <Cp950.h>
#include <ImportService.h>
#include <Paths.h>
#include <Prompts.h>
#include <StoreSchema.h>
#include <basADODB.h>
#include <basBase.h>
#include <bmMain.h>
#include <fmMain.h>

#include <QApplication>
#include <QCommandLineParser>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QThread>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

struct PgServer {
    QString host, port, user;
    bool named() const { return !host.isEmpty(); }
};

QString environment(const char* benchName, const char* testName, const QString& fallback = QString())
{
    QString value = qEnvironmentVariable(benchName);
    return value.isEmpty() ? qEnvironmentVariable(testName, fallback) : value;
}

PgServer pgServer()
{
    return {environment("ZAN_BENCH_PG_HOST", "ZAN_TEST_PG_HOST"),
            environment("ZAN_BENCH_PG_PORT", "ZAN_TEST_PG_PORT", QStringLiteral("5432")),
            environment("ZAN_BENCH_PG_USER", "ZAN_TEST_PG_USER", QStringLiteral("postgres"))};
}

QString pgText(const PgServer& server, const QString& database)
{
    return QStringLiteral("Provider=MSDASQL;Driver={PostgreSQL Unicode};Server=%1;Port=%2;Database=%3;Uid=%4;Pwd=;")
        .arg(server.host, server.port, database, server.user);
}

platform::AdoConnection openText(const QString& text)
{
    platform::AdoConnection connection = platform::AdoConnection::create();
    connection.setConnectionString(text);
    connection.setConnectionTimeout(5);
    connection.open();
    return connection;
}

// An installed ZAN_PF in a temporary folder: ZAN.INI naming the store, four
// POS folders, the beverage list.
class Installation {
public:
    Installation(bool postgres, const PgServer& server) : postgres_(postgres), server_(server)
    {
        platform::Paths::setProgramFolder(folder_.path());
        platform::Paths::setProgramName(QStringLiteral("ZAN_PF"));
        bmMain::InitZANINI(QStringLiteral("ZAN.INI"), folder_.path());
        if (postgres_) {
            database_ = QStringLiteral("zan_bench_%1").arg(QCoreApplication::applicationPid());
            platform::AdoConnection admin = openText(pgText(server_, QStringLiteral("postgres")));
            admin.execute(QStringLiteral("DROP DATABASE IF EXISTS ") + database_);
            admin.execute(QStringLiteral("CREATE DATABASE ") + database_);
            platform::AdoConnection store = openText(pgText(server_, database_));
            StoreSchema::create(store);
            setIni(QStringLiteral("DataSource"), server_.host + u':' + server_.port);
            setIni(QStringLiteral("Catalog"), database_);
            setIni(QStringLiteral("UserID"), server_.user);
        }
        for (int n = 1; n <= 4; ++n) {
            QDir(folder_.path()).mkpath(posFolder(n));
            setIni(QStringLiteral("KPFileDir") + QString::number(n), posFolder(n));
        }
        setIni(QStringLiteral("StoreNo"), QStringLiteral("S001"));
        QFile beverages(QDir(folder_.path()).filePath(QStringLiteral("ItemB.txt")));
        if (beverages.open(QIODevice::WriteOnly))
            beverages.write(platform::Cp950::encode(u"紅茶,25\r\n綠茶,25\r\n珍珠奶茶,50\r\n"));
    }

    ~Installation()
    {
        basADODB::gCnn = platform::AdoConnection();
        if (postgres_) {
            try {
                platform::AdoConnection admin = openText(pgText(server_, QStringLiteral("postgres")));
                admin.execute(QStringLiteral("DROP DATABASE IF EXISTS ") + database_ + QStringLiteral(" WITH (FORCE)"));
            } catch (...) {
            }
        }
    }

    QString posFolder(int n) const { return QDir(folder_.path()).filePath(QStringLiteral("POS%1").arg(n)); }
    int printFilesLeft() const
    {
        int left = 0;
        for (int n = 1; n <= 4; ++n)
            left += int(QDir(posFolder(n)).entryList(QDir::Files).size());
        return left;
    }
    void setIni(const QString& key, const QString& value)
    {
        basBase::WriteINI(QDir(folder_.path()).filePath(QStringLiteral("ZAN.INI")), QStringLiteral("PARAM"), key, value);
    }

private:
    QTemporaryDir folder_;
    bool postgres_;
    PgServer server_;
    QString database_;
};

// A print file as a POS terminal writes it: a head, three to five items with
// a set or a modifier now and then, some Chinese, a beverage.
QByteArray printFile(int number)
{
    static const QStringList dishes = {QStringLiteral("雞腿飯"), QStringLiteral("牛肉麵"), QStringLiteral("排骨便當"),
                                       QStringLiteral("Caesar Salad"), QStringLiteral("滷肉飯"), QStringLiteral("鍋貼 x10")};
    QStringList lines = {QStringLiteral("P0%1").arg(number % 4 + 1), QStringLiteral("機:0%1").arg(number % 3 + 1),
                         QStringLiteral("2024/05/01 12:%1").arg(number % 60, 2, 10, QChar(u'0')),
                         QStringLiteral("Op:00%1").arg(number % 7)};
    if (number % 3 == 0) {
        lines << QStringLiteral("<B>桌號</B>") << QStringLiteral("   x%1").arg(number % 20 + 1);
    } else {
        lines << QStringLiteral("外帶");
    }
    int items = 3 + number % 3;
    for (int i = 0; i < items; ++i) {
        lines << dishes[(number + i) % dishes.size()];
        if ((number + i) % 4 == 0)
            lines << QStringLiteral("   x2");
        if ((number + i) % 5 == 0)
            lines << QStringLiteral("  *不要辣");
    }
    lines << QStringLiteral("珍珠奶茶") << QStringLiteral("#####");
    QByteArray bytes;
    for (const QString& line : lines)
        bytes += platform::Cp950::encode(line) + "\r\n";
    return bytes;
}

void drop(const QString& folder, int number)
{
    QFile file(QDir(folder).filePath(QStringLiteral("POS20240501%1.PRT").arg(number, 6, 10, QChar(u'0'))));
    if (file.open(QIODevice::WriteOnly))
        file.write(printFile(number));
}

double percentile(std::vector<double> values, double share)
{
    std::sort(values.begin(), values.end());
    size_t index = std::min(values.size() - 1, size_t(share * double(values.size() - 1) + 0.5));
    return values[index];
}

double processSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

long orderCount()
{
    platform::AdoRecordset rows = basADODB::gCnn.execute(QStringLiteral("SELECT COUNT(*) FROM ORDERH"));
    return long(rows.value(0).toLongLong());
}

void measureImports(const char* engine, bool postgres, const PgServer& server, int files, int burst)
{
    Installation installation(postgres, server);
    import_service::ImportService service;
    service.beverageListWait = [] {};
    service.LoadBeverageListAtSetUp();
    if (service.StartService() != import_service::ImportService::StartOutcome::Running) {
        std::printf("%-10s could not start the service\n", engine);
        return;
    }

    // One file at a time: the scan's settle time left out, the rest of the
    // road (listing at two scans, claim, copy, import, filing) measured whole.
    const auto realSettleTime = service.scan.settleTime;
    service.scan.settleTime = std::chrono::milliseconds(0);
    std::vector<double> perFile;
    for (int i = 0; i < files; ++i) {
        drop(installation.posFolder(i % 4 + 1), i);
        QElapsedTimer timer;
        timer.start();
        service.Tick();
        service.Tick();
        perFile.push_back(double(timer.nsecsElapsed()) / 1e6);
    }

    // A burst into the four folders at once, with the real settle time and
    // the real half-second between ticks.
    for (int i = 0; i < burst; ++i)
        drop(installation.posFolder(i % 4 + 1), files + i);
    service.scan.settleTime = realSettleTime;
    QElapsedTimer timer;
    timer.start();
    for (int tick = 0; tick < 400 && installation.printFilesLeft() > 0; ++tick) {
        service.Tick();
        QThread::msleep(500);
    }
    double burstSeconds = double(timer.nsecsElapsed()) / 1e9;
    long orders = orderCount();

    std::printf("%-10s one file: median %6.2f ms, p99 %6.2f ms (%d files)   burst of %d: %6.2f s, %7.1f files/s   "
                "orders written %ld of %d\n",
                engine, percentile(perFile, 0.5), percentile(perFile, 0.99), files, burst, burstSeconds,
                double(burst) / burstSeconds, orders, files + burst);
}

void measureIdle(int seconds)
{
    Installation installation(false, PgServer());
    fmMain window;
    window.cmdStart_Click();
    window.showNormal();
    QCoreApplication::processEvents();
    double before = processSeconds();
    QElapsedTimer wall;
    wall.start();
    QEventLoop loop;
    QTimer::singleShot(seconds * 1000, &loop, &QEventLoop::quit);
    loop.exec();
    double used = processSeconds() - before;
    double elapsed = double(wall.nsecsElapsed()) / 1e9;
    std::printf("idle       service window scanning four empty folders for %.0f s: %.3f s of processor time, "
                "%.3f%% of one core\n",
                elapsed, used, 100.0 * used / elapsed);
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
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
    parser.addOption({QStringLiteral("idle-seconds"), QStringLiteral("Length of the idle measure (0: none)."),
                      QStringLiteral("s"), QStringLiteral("60")});
    parser.addOption({QStringLiteral("engine"), QStringLiteral("sqlite, postgresql or both."), QStringLiteral("name"),
                      QStringLiteral("both")});
    parser.addHelpOption();
    parser.process(app);
    int files = std::max(1, parser.value(QStringLiteral("files")).toInt());
    int burst = std::max(4, parser.value(QStringLiteral("burst")).toInt());
    QString engine = parser.value(QStringLiteral("engine"));

    if (engine != u"postgresql")
        measureImports("SQLite", false, PgServer(), files, burst);
    if (engine != u"sqlite") {
        PgServer server = pgServer();
        if (!server.named()) {
            std::printf("PostgreSQL skipped: no server named (ZAN_BENCH_PG_HOST or ZAN_TEST_PG_HOST)\n");
        } else {
            try {
                measureImports("PostgreSQL", true, server, files, burst);
            } catch (...) {
                std::printf("PostgreSQL skipped: the server at %s:%s does not answer\n", qPrintable(server.host),
                            qPrintable(server.port));
            }
        }
    }
    if (int seconds = parser.value(QStringLiteral("idle-seconds")).toInt(); seconds > 0)
        measureIdle(seconds);
    return 0;
}
