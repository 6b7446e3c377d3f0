// What the kitchen waits for at the close of a business day: the day-end's
// store steps over a day of ORDERI rows (100,000 by default, with one order
// head per ten items): the stamp of heads and items with the business date,
// the export file, and the clean-up of closed rows past the days to keep
// (a month of older closed days lies in the store). On the embedded SQLite
// store, and on PostgreSQL when a server is named by ZAN_BENCH_PG_HOST,
// ZAN_BENCH_PG_PORT and ZAN_BENCH_PG_USER (or the test variables
// ZAN_TEST_PG_*). Prints its figures; it never fails on time.
//
//   dayend_bench [--rows 100000] [--engine sqlite|postgresql|both]
#include <AdoConnection.h>
#include <AdoRecordset.h>
#include <Clock.h>
#include <DayEnd.h>
#include <Paths.h>
#include <StoreSchema.h>
#include <VbRuntime.h>
#include <basADODB.h>
#include <basBase.h>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>
#include <stdexcept>

namespace {

QString environment(const char* benchName, const char* testName, const QString& fallback = QString())
{
    const QString value = qEnvironmentVariable(benchName);
    return value.isEmpty() ? qEnvironmentVariable(testName, fallback) : value;
}

QString pgText(const QString& database)
{
    return QStringLiteral("Provider=MSDASQL;Driver={PostgreSQL Unicode};Server=%1;Port=%2;Database=%3;Uid=%4;Pwd=;")
        .arg(environment("ZAN_BENCH_PG_HOST", "ZAN_TEST_PG_HOST"),
             environment("ZAN_BENCH_PG_PORT", "ZAN_TEST_PG_PORT", QStringLiteral("5432")), database,
             environment("ZAN_BENCH_PG_USER", "ZAN_TEST_PG_USER", QStringLiteral("postgres")));
}

platform::AdoConnection openText(const QString& text)
{
    platform::AdoConnection connection;
    if (!basADODB::ConnectADO(text, connection))
        throw std::runtime_error("no PostgreSQL server");
    return connection;
}

QString timeOfDay(const QDateTime& moment)
{
    return vb::Format(moment, QStringLiteral("hh:mm:ss"));
}

// A business day of open orders as the import leaves them: a third served,
// a third prepared, a third untouched; and 30 closed days of 2,000 rows.
void fillDay(int rows, const QDate& day)
{
    platform::AdoConnection& store = basADODB::gCnn;
    const QDateTime opened(day, QTime(11, 0));
    store.beginTrans();
    for (int n = 0; n < rows; ++n) {
        const int order = n / 10;
        const QString key = QStringLiteral("內用%1號-%2").arg(order % 60 + 1).arg(order);
        const QDateTime imported = opened.addSecs(n / 3);
        QVariant served;
        QString mark;
        if (n % 3 == 1) {
            served = imported.addSecs(900);
            mark = timeOfDay(imported.addSecs(900));
        } else if (n % 3 == 2) {
            served = QDate(2001, 1, 1);
            mark = timeOfDay(imported.addSecs(600));
        }
        if (n % 10 == 0)
            store.execute(QStringLiteral("INSERT INTO ORDERH (OrderPID, OrderDate, TblName, TblSeq, FileDate) "
                                         "VALUES (?, ?, ?, ?, ?)"),
                          {key, day, key.section(u'-', 0, 0), order, imported});
        store.execute(QStringLiteral("INSERT INTO ORDERI (OrderPID, OrderDate, OrderTime, TblName, TblSeq, ListNo, "
                                     "ItemName, Price, Qty, KPort, FileDate, UpdDate, RefCheckNo, RefKPType, KSMark) "
                                     "VALUES (?, ?, ?, ?, ?, ?, ?, 120, 1, 'K1', ?, ?, '機:01', 'K', ?)"),
                      {key, day, timeOfDay(imported), key.section(u'-', 0, 0),
                       order, n % 10 + 1, QStringLiteral("牛肉麵"), imported, served, mark});
    }
    for (int back = 2; back <= 31; ++back)
        for (int n = 0; n < 2000; ++n)
            store.execute(QStringLiteral("INSERT INTO ORDERI (OPDate, OrderPID, OrderDate, OrderTime, ItemName, "
                                         "FileDate) VALUES (?, 'X-1', ?, '12:00:00', '炒飯', ?)"),
                          {day.addDays(-back), day.addDays(-back), QDateTime(day.addDays(-back), QTime(12, 0))});
    store.commitTrans();
}

void run(const QString& engine, const QString& connectionText, int rows)
{
    if (!basADODB::ConnectADO(connectionText, basADODB::gCnn)) {
        std::printf("%s: no store\n", qPrintable(engine));
        return;
    }
    basADODB::SetDBType(basADODB::gCnn, connectionText);
    const QDate day = platform::Clock::today();
    QElapsedTimer timer;
    timer.start();
    fillDay(rows, day);
    std::printf("%s: %d open rows and 60,000 closed rows written in %.1f s\n", qPrintable(engine), rows,
                timer.elapsed() / 1000.0);

    ZAN::DayEnd dayEnd(basADODB::gCnn);
    QElapsedTimer total;
    total.start();
    timer.restart();
    const QString file = dayEnd.close(day, QStringLiteral("A01"));
    const double closing = timer.elapsed() / 1000.0;
    timer.restart();
    dayEnd.clearOldRows(7);
    const double clean = timer.elapsed() / 1000.0;
    std::printf("%s: day-end of %d rows: stamp and export %.3f s (%lld bytes), clean-up %.3f s, total %.3f s\n",
                qPrintable(engine), rows, closing, qlonglong(QFileInfo(file).size()), clean,
                total.elapsed() / 1000.0);
    basADODB::gCnn.close();
    basADODB::gCnn = platform::AdoConnection();
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addOption({QStringLiteral("rows"), QStringLiteral("open ORDERI rows of the day"), QStringLiteral("n"),
                      QStringLiteral("100000")});
    parser.addOption({QStringLiteral("engine"), QStringLiteral("sqlite, postgresql or both"), QStringLiteral("engine"),
                      QStringLiteral("both")});
    parser.process(app);
    const int rows = parser.value(QStringLiteral("rows")).toInt();
    const QString engine = parser.value(QStringLiteral("engine"));

    QTemporaryDir folder;
    platform::Paths::setProgramFolder(folder.path());
    platform::Paths::setProgramName(QStringLiteral("ZAN"));
    basBase::gLogFile = folder.filePath(QStringLiteral("ZAN.LOG"));
    basBase::gErrFile = folder.filePath(QStringLiteral("ZAN.ERR"));

    if (engine != u"postgresql")
        run(QStringLiteral("SQLite"),
            QStringLiteral("Provider=MSDASQL;Driver={SQLite3 ODBC Driver};Database=%1;")
                .arg(folder.filePath(QStringLiteral("STORE.db"))),
            rows);
    if (engine != u"sqlite") {
        if (environment("ZAN_BENCH_PG_HOST", "ZAN_TEST_PG_HOST").isEmpty()) {
            std::printf("PostgreSQL skipped: no server named (ZAN_BENCH_PG_HOST or ZAN_TEST_PG_HOST)\n");
            return 0;
        }
        const QString database = QStringLiteral("zan_dayend_bench_%1").arg(QCoreApplication::applicationPid());
        platform::AdoConnection admin = openText(pgText(QStringLiteral("postgres")));
        admin.execute(QStringLiteral("DROP DATABASE IF EXISTS ") + database);
        admin.execute(QStringLiteral("CREATE DATABASE ") + database);
        {
            platform::AdoConnection store = openText(pgText(database));
            StoreSchema::create(store);
        }
        run(QStringLiteral("PostgreSQL"), pgText(database), rows);
        admin.execute(QStringLiteral("DROP DATABASE IF EXISTS ") + database + QStringLiteral(" WITH (FORCE)"));
    }
    return 0;
}
