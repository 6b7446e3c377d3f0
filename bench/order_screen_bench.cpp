// The kitchen order screen's cost as ORDERI grows: one new-row check (the
// poll's statement every second) and one refill of the first page (query,
// order, panel fill; no window), with 1,000, 100,000 and 1,000,000 rows of
// which a few hundred are open, on SQLite and on the PostgreSQL server named
// by ZAN_BENCH_PG_HOST/PORT/USER (or ZAN_TEST_PG_*), with the query plans;
// then the idle screen (clock ticking, nothing new) as a share of one core.
// Prints its figures; it never fails on time.
#include "StoreDatabases.h"

#include <AdoRecordset.h>
#include <Clock.h>
#include <ScreenPlatform.h>
#include <RegularFile.h>
#include <OrderRows.h>
#include <OrderScreenQuery.h>
#include <PanelFill.h>
#include <Paths.h>
#include <Prompts.h>
#include <basADODB.h>
#include <basBase.h>
#include <bmMain.h>
#include <fmKC03.h>

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <sys/resource.h>

using namespace kitchen_display;

namespace {

constexpr int kOpenRows = 300;

// Closed rows of earlier days, written in one statement by the engine itself.
void addClosedRows(platform::AdoConnection& store, long count, bool postgres)
{
    const QString columns = QStringLiteral(
        "INSERT INTO ORDERI (OPDate, OrderPID, OrderDate, OrderTime, TblName, ListNo, ItemName, ItemType, Price, Qty, "
        "KPort, POSID, DelMark, Remark, FileDate, RefKPType, ServType, KSMark, StoreID) ");
    // PostgreSQL takes the dates' literals as text in a SELECT: they are cast.
    const QString day = postgres ? QStringLiteral("'2024-01-01'::timestamp") : QStringLiteral("'2024-01-01'");
    const QString values = day + QStringLiteral(", 'old-' || x, ") + day +
                           QStringLiteral(", '12:00:00', '內用1號', 1, '牛肉麵', '', 120, 1, '1', 'POS1', '0', '', ") + day +
                           QStringLiteral(", 'K', '', '', 'S01'");
    if (postgres)
        store.execute(columns + QStringLiteral("SELECT ") + values +
                      QStringLiteral(" FROM generate_series(1, %1) AS x").arg(count));
    else
        store.execute(columns +
                      QStringLiteral("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < %1) SELECT ")
                          .arg(count) +
                      values + QStringLiteral(" FROM c"));
}

// The open orders of a busy hour: 100 orders of three items.
void addOpenRows(platform::AdoConnection& store)
{
    store.execute(QStringLiteral("DELETE FROM ORDERI WHERE OPDate IS NULL"));
    for (int n = 0; n < kOpenRows; ++n)
        store.execute(QStringLiteral("INSERT INTO ORDERI (OrderPID, OrderDate, OrderTime, TblName, ListNo, ItemName, ItemType, "
                                     "Price, Qty, KPort, POSID, DelMark, Remark, FileDate, RefKPType, ServType, KSMark, StoreID) "
                                     "VALUES (?, ?, ?, ?, ?, ?, '', 120, 1, '1', 'POS1', '0', '', ?, 'K', '', '', 'S01')"),
                      {QStringLiteral("內用%1號-1").arg(n / 3), QStringLiteral("2024-03-05"),
                       QStringLiteral("11:%1:00").arg(n / 3 % 60, 2, 10, QLatin1Char('0')),
                       QStringLiteral("內用%1號").arg(n / 3), n % 3 + 1, QStringLiteral("品%1").arg(n % 7),
                       platform::Clock::now()});
}

void printPlan(platform::AdoConnection& store, bool postgres, const char* what, const Statement& statement)
{
    // PostgreSQL cannot prepare an EXPLAIN: the bench's own values are written in.
    QString sql = statement.sql;
    QVariantList parameters = statement.parameters;
    if (postgres) {
        for (const QVariant& value : std::as_const(parameters))
            sql.replace(sql.indexOf(u'?'), 1, basBase::QuotStr(value));
        parameters.clear();
    }
    platform::AdoRecordset plan =
        store.execute((postgres ? QStringLiteral("EXPLAIN ") : QStringLiteral("EXPLAIN QUERY PLAN ")) + sql, parameters);
    std::printf("    plan of the %s:\n", what);
    for (; !plan.eof(); plan.moveNext())
        std::printf("      %s\n", qPrintable(plan.value(postgres ? 0 : plan.fieldCount() - 1).toString()));
}

template <class Step>
double microsecondsPer(int runs, Step step)
{
    step();  // warm
    QElapsedTimer clock;
    clock.start();
    for (int run = 0; run < runs; ++run)
        step();
    return double(clock.nsecsElapsed()) / 1000.0 / runs;
}

void measureStore(const char* engine, platform::AdoConnection& store, bool postgres)
{
    const QDateTime now = platform::Clock::now();
    const ScreenFilter filter;
    long closed = 0;
    for (long total : {1000L, 100000L, 1000000L}) {
        addClosedRows(store, total - kOpenRows - closed, postgres);
        closed = total - kOpenRows;
        addOpenRows(store);
        if (postgres)
            store.execute(QStringLiteral("ANALYZE ORDERI"));
        else
            store.execute(QStringLiteral("ANALYZE"));
        double check = microsecondsPer(500, [&] { highestShownRowNumber(store, newRowQuery(filter, now)); });
        // The data layer's part of the refill: the page query and its rows.
        double query = microsecondsPer(50, [&] {
            Statement page = displayQuery(filter, now);
            store.execute(page.sql, page.parameters);
        });
        double refill = microsecondsPer(50, [&] {
            Statement query = displayQuery(filter, now);
            platform::AdoRecordset rows = store.execute(query.sql, query.parameters);
            fillPage(rowsFrom(orderedRows(rows), std::nullopt), PanelLayout(), 30, now);
        });
        std::printf("%s, ORDERI %7ld rows (%d open): new-row check %8.1f us, page query %8.1f us, "
                    "first-page refill %8.1f us\n",
                    engine, total, kOpenRows, check, query, refill);
        if (total == 1000000L) {
            printPlan(store, postgres, "new-row check", newRowQuery(filter, now));
            printPlan(store, postgres, "page refill", displayQuery(filter, now));
        }
    }
}

double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The real window, connected to an SQLite store with the open rows, left to
// poll: the clock ticks every second, a refill every RefershTime seconds.
void measureIdle(const QString& folder, int seconds)
{
    basBase::WriteINI(basBase::gIniFile, QStringLiteral("PARAM"), QStringLiteral("DataSource"),
                      QDir(folder).filePath(QStringLiteral("STORE.db")));
    platform::Clock::useSystemTime();
    fmKC03 screen;
    screen.show();
    screen.cmdStart_Click();
    QElapsedTimer wall;
    wall.start();
    double before = cpuSeconds();
    QTimer::singleShot(seconds * 1000, qApp, &QCoreApplication::quit);
    QApplication::exec();
    double share = (cpuSeconds() - before) / (wall.nsecsElapsed() / 1e9) * 100;
    std::printf("idle screen (clock ticking, refill every %g s, nothing new) for %d s: %.2f%% of one core\n",
                ZAN::bmMain::RefershTime, seconds, share);
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // As the programs' main: the import's lease checks must not end the run.
    platform::RegularFile::ignoreLeaseBreaks();
    QTemporaryDir settings;
    qputenv("ZAN_SETTINGS_FILE", QDir(settings.path()).filePath(QStringLiteral("settings.ini")).toLocal8Bit());
    // As the programs' main: Qt's runtime folder and notices.
    platform::ScreenPlatform::prepareApplication();
    QApplication app(argc, argv);
    platform::setMessageHandler([](const platform::MessageRequest& request) {
        std::printf("box: %s\n", qPrintable(request.prompt));
        return int(platform::vbOK);
    });
    QCommandLineParser parser;
    parser.addOption({QStringLiteral("idle-seconds"), QStringLiteral("Length of the idle measure (0: none)."),
                      QStringLiteral("s"), QStringLiteral("30")});
    parser.addOption({QStringLiteral("engine"), QStringLiteral("sqlite, postgresql or both."), QStringLiteral("name"),
                      QStringLiteral("both")});
    parser.addHelpOption();
    parser.process(app);
    const QString engine = parser.value(QStringLiteral("engine"));

    QTemporaryDir folder;
    platform::Paths::setProgramFolder(folder.path());
    platform::Paths::setProgramName(QStringLiteral("ZAN"));
    basBase::InitGlobal(QStringLiteral("ZAN.INI"), folder.path());
    platform::Clock::setFixed(QDateTime(QDate(2024, 3, 5), QTime(14, 5, 9)));

    if (engine != u"postgresql") {
        const QString text = bench::sqliteConnectionText(QDir(folder.path()).filePath(QStringLiteral("STORE.db")));
        basADODB::ConnectADO(text, basADODB::gCnn);
        basADODB::SetDBType();
        measureStore("SQLite", basADODB::gCnn, false);
        addOpenRows(basADODB::gCnn);
        basADODB::gCnn = platform::AdoConnection();
    }
    if (engine != u"sqlite") {
        const bench::PgServer server = bench::pgServer();
        if (!server.named()) {
            std::printf("PostgreSQL skipped: no server named (ZAN_BENCH_PG_HOST or ZAN_TEST_PG_HOST)\n");
        } else {
            try {
                const bench::PgDatabase database(
                    server, QStringLiteral("zan_screen_bench_%1").arg(QCoreApplication::applicationPid()));
                platform::AdoConnection store = bench::openStore(database.connectionText());
                basADODB::gCnn = store;
                basADODB::SetDBType();
                measureStore("PostgreSQL", store, true);
                basADODB::gCnn = platform::AdoConnection();
            } catch (const std::exception& error) {
                std::printf("PostgreSQL skipped: %s\n", error.what());
            }
        }
    }
    if (int seconds = parser.value(QStringLiteral("idle-seconds")).toInt(); seconds > 0 && engine != u"postgresql")
        measureIdle(folder.path(), seconds);
    return 0;
}
