// What the kitchen waits for at the close of a business day: the day-end's
// store steps over a day of ORDERI rows (100,000 by default, with one order
// head per ten items): the stamp of heads and items with the business date,
// the export file, and the clean-up of closed rows past the days to keep
// (a month of older closed days lies in the store). On the embedded SQLite
// store, and on PostgreSQL when a server is named by ZAN_BENCH_PG_HOST,
// ZAN_BENCH_PG_PORT and ZAN_BENCH_PG_USER (or the test variables
// ZAN_TEST_PG_*). Beside it, its floor: the same three steps (the stamp, the
// export of the day's rows as delimited text, the clean-up) done by the
// engine's own shell (sqlite3, psql) on the same rows, in a transaction that
// is rolled back. Prints its figures; it never fails on time.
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
#include <QDir>
#include <QProcess>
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

// The three steps by the engine's shell: seconds from its start to its end,
// or a negative number when the shell could not run them.
double shellFloorSeconds(const QStringList& command, const QDate& day, const QString& exportPath, bool postgres)
{
    const QString date = day.toString(QStringLiteral("yyyy-MM-dd"));
    const QString cutOff = day.addDays(-7).toString(QStringLiteral("yyyy-MM-dd"));
    const QString select = QStringLiteral("SELECT TblName, OrderPID, ListNo, ItemName, OrderDate, OrderTime, KSMark, "
                                          "UpdDate, RefCheckNo FROM ORDERI WHERE OPDate = '%1' ORDER BY FileDate, RNo")
                               .arg(date);
    QStringList script = {QStringLiteral("BEGIN;")};
    for (const char* table : {"ORDERI", "ORDERH"})
        script << QStringLiteral("UPDATE %1 SET OPDate = '%2' WHERE OPDate IS NULL AND (OrderDate IS NULL OR "
                                 "OrderDate < '%3');")
                      .arg(QLatin1String(table), date, day.addDays(1).toString(QStringLiteral("yyyy-MM-dd")));
    if (postgres) {
        script << QStringLiteral("\\copy (%1) TO '%2' WITH (FORMAT csv)").arg(select, exportPath);
    } else {
        script << QStringLiteral(".mode csv") << QStringLiteral(".once ") + exportPath << select + u';';
    }
    for (const char* table : {"ORDERH", "ORDERI"})
        script << QStringLiteral("DELETE FROM %1 WHERE OPDate < '%2';").arg(QLatin1String(table), cutOff);
    script << QStringLiteral("ROLLBACK;");
    QProcess shell;
    QElapsedTimer timer;
    timer.start();
    shell.start(command.first(), command.mid(1));
    if (!shell.waitForStarted(5000))
        return -1;
    shell.write(script.join(u'\n').toUtf8() + '\n');
    shell.closeWriteChannel();
    if (!shell.waitForFinished(600000) || shell.exitCode() != 0) {
        std::printf("shell: %s\n", shell.readAllStandardError().constData());
        return -1;
    }
    return timer.elapsed() / 1000.0;
}

void run(const QString& engine, const QString& connectionText, int rows, const QStringList& shell)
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

    const double floor = shellFloorSeconds(shell, day, QDir(platform::Paths::programFolder()).filePath(QStringLiteral("floor.csv")),
                                           engine == u"PostgreSQL");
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
    if (floor > 0)
        std::printf("%s: floor (the same steps by the engine's shell): %.3f s; day-end %.2f times its floor\n",
                    qPrintable(engine), floor, total.elapsed() / 1000.0 / floor);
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
            rows, {QStringLiteral("sqlite3"), QStringLiteral("-bail"), folder.filePath(QStringLiteral("STORE.db"))});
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
        run(QStringLiteral("PostgreSQL"), pgText(database), rows,
            {QStringLiteral("psql"), QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-v"),
             QStringLiteral("ON_ERROR_STOP=1"), QStringLiteral("-h"), environment("ZAN_BENCH_PG_HOST", "ZAN_TEST_PG_HOST"),
             QStringLiteral("-p"), environment("ZAN_BENCH_PG_PORT", "ZAN_TEST_PG_PORT", QStringLiteral("5432")),
             QStringLiteral("-U"), environment("ZAN_BENCH_PG_USER", "ZAN_TEST_PG_USER", QStringLiteral("postgres")),
             database});
        admin.execute(QStringLiteral("DROP DATABASE IF EXISTS ") + database + QStringLiteral(" WITH (FORCE)"));
    }
    return 0;
}
