// What the kitchen waits for at the close of a business day: the day-end's
// store steps over a day of ORDERI rows (100,000 by default, with one order
// head per ten items), on a connection with the statement limit ZAN's store
// connection has (10 s), as ZAN runs them: the stamp of heads and items with the business date,
// the export file, and the clean-up of closed rows past the days to keep
// (a month of older closed days lies in the store). On the embedded SQLite
// store, and on PostgreSQL when a server is named by ZAN_BENCH_PG_HOST,
// ZAN_BENCH_PG_PORT and ZAN_BENCH_PG_USER (or the test variables
// ZAN_TEST_PG_*). Beside it, its floor: the same three steps (the stamp, the
// export of the day's rows as delimited text, the clean-up) done by the
// engine's own shell (sqlite3, psql) on the same rows, committed as the
// day-end commits them: the stamp with the export, then the clean-up. The
// committed floor runs on a store of its own, filled as the day-end's is, so
// that the day-end still finds its rows open. The floor as measured earlier,
// the same steps rolled back on the day-end's own store, is printed beside
// it: a rolled-back floor never pays for the commit that makes the closing
// last (the sync, and on SQLite the checkpoint after a large commit), which
// the day-end cannot leave out. The run fails (exit status 1) only when the
// day-end beats its floor, which would make that floor none.
//
//   dayend_bench [--rows 100000] [--engine sqlite|postgresql|both]
#include "FigureTable.h"
#include "StoreDatabases.h"

#include <AdoConnection.h>
#include <AdoRecordset.h>
#include <Clock.h>
#include <DayEnd.h>
#include <Paths.h>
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

#include <algorithm>
#include <cstdio>
#include <functional>
#include <stdexcept>

namespace {

// ZAN opens its store with this statement limit (bmMain's connect), and the
// day-end runs on that connection.
constexpr int kZanStatementSeconds = 10;

QString timeOfDay(const QDateTime& moment)
{
    return vb::Format(moment, QStringLiteral("hh:mm:ss"));
}

// A business day of open orders as the import leaves them: a third served,
// a third prepared, a third untouched; and 30 closed days of 2,000 rows. The
// rows go in batches (one round trip each on PostgreSQL).
void fillDay(platform::AdoConnection& store, int rows, const QDate& day)
{
    QList<QPair<QString, QVariantList>> batch;
    const auto add = [&](const QString& sql, const QVariantList& values) {
        batch.append({sql, values});
        if (batch.size() == 1000) {
            store.executeBatch(batch);
            batch.clear();
        }
    };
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
            add(QStringLiteral("INSERT INTO ORDERH (OrderPID, OrderDate, TblName, TblSeq, FileDate) "
                               "VALUES (?, ?, ?, ?, ?)"),
                {key, day, key.section(u'-', 0, 0), order, imported});
        add(QStringLiteral("INSERT INTO ORDERI (OrderPID, OrderDate, OrderTime, TblName, TblSeq, ListNo, "
                           "ItemName, Price, Qty, KPort, FileDate, UpdDate, RefCheckNo, RefKPType, KSMark) "
                           "VALUES (?, ?, ?, ?, ?, ?, ?, 120, 1, 'K1', ?, ?, '機:01', 'K', ?)"),
            {key, day, timeOfDay(imported), key.section(u'-', 0, 0), order, n % 10 + 1, QStringLiteral("牛肉麵"),
             imported, served, mark});
    }
    for (int back = 2; back <= 31; ++back)
        for (int n = 0; n < 2000; ++n)
            add(QStringLiteral("INSERT INTO ORDERI (OPDate, OrderPID, OrderDate, OrderTime, ItemName, "
                               "FileDate) VALUES (?, 'X-1', ?, '12:00:00', '炒飯', ?)"),
                {day.addDays(-back), day.addDays(-back), QDateTime(day.addDays(-back), QTime(12, 0))});
    if (!batch.isEmpty())
        store.executeBatch(batch);
    store.commitTrans();
}

// How the shell ends the three steps: committed as the day-end commits them
// (the stamp with the export, then the clean-up), or rolled back, leaving
// the store as it was.
enum class Ending { Committed, RolledBack };

// Seconds from the shell's start to its end with the script, or a negative
// number when the shell could not run it.
double shellSeconds(const QStringList& command, const QStringList& script)
{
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

// The three steps by the engine's shell: their seconds, without what the
// shell takes to start, connect and end (the least of three runs of a
// statement that reads nothing), which the day-end, on a connection that is
// open, never pays; a negative number when the shell could not run them.
double shellFloorSeconds(const QStringList& command, const QDate& day, const QString& exportPath, bool postgres,
                         Ending ending)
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
    if (ending == Ending::Committed)
        script << QStringLiteral("COMMIT;") << QStringLiteral("BEGIN;");
    for (const char* table : {"ORDERH", "ORDERI"})
        script << QStringLiteral("DELETE FROM %1 WHERE OPDate < '%2';").arg(QLatin1String(table), cutOff);
    script << (ending == Ending::Committed ? QStringLiteral("COMMIT;") : QStringLiteral("ROLLBACK;"));
    double startAndEnd = -1;
    for (int run = 0; run < 3; ++run) {
        const double seconds = shellSeconds(command, {QStringLiteral("SELECT 1;")});
        if (seconds >= 0 && (startAndEnd < 0 || seconds < startAndEnd))
            startAndEnd = seconds;
    }
    const double steps = shellSeconds(command, script);
    return steps < 0 || startAndEnd < 0 ? -1 : std::max(0.0, steps - startAndEnd);
}

// One engine's stores: a store by name is its connection text and the
// shell that works on it.
struct Engine {
    QString name;
    bool postgres = false;
    std::function<QString(const QString& store)> connectionText;
    std::function<QStringList(const QString& store)> shell;
};

// The floor committed, on a store of its own filled as the day-end's is.
double committedFloor(const Engine& engine, const QString& store, int rows, const QDate& day)
{
    platform::AdoConnection connection = bench::openStore(engine.connectionText(store));
    fillDay(connection, rows, day);
    // The day-end's connection stays open through its floor; so does this one.
    return shellFloorSeconds(engine.shell(store), day,
                             QDir(platform::Paths::programFolder()).filePath(QStringLiteral("floor-committed.csv")),
                             engine.postgres, Ending::Committed);
}

void run(bench::FigureTable& table, const Engine& engine, const QString& floorStore, const QString& dayEndStore,
         int rows)
{
    const std::string name = engine.name.toStdString();
    const QDate day = platform::Clock::today();
    const double floor = committedFloor(engine, floorStore, rows, day);

    const QString connectionText = engine.connectionText(dayEndStore);
    if (!basADODB::ConnectADO(connectionText, basADODB::gCnn, kZanStatementSeconds)) {
        table.add(name, "no store", "-");
        return;
    }
    basADODB::SetDBType(basADODB::gCnn, connectionText);
    QElapsedTimer timer;
    timer.start();
    fillDay(basADODB::gCnn, rows, day);
    std::printf("%s: %d open rows and 60,000 closed rows written in %.1f s\n", name.c_str(), rows,
                timer.elapsed() / 1000.0);

    const double rolledBackFloor =
        shellFloorSeconds(engine.shell(dayEndStore), day,
                          QDir(platform::Paths::programFolder()).filePath(QStringLiteral("floor.csv")),
                          engine.postgres, Ending::RolledBack);
    ZAN::DayEnd dayEnd(basADODB::gCnn);
    QElapsedTimer total;
    total.start();
    timer.restart();
    const QString file = dayEnd.close(day, QStringLiteral("A01"));
    const double closing = timer.elapsed() / 1000.0;
    timer.restart();
    dayEnd.clearOldRows(7);
    const double clean = timer.elapsed() / 1000.0;
    const double seconds = total.elapsed() / 1000.0;
    basADODB::gCnn.close();
    basADODB::gCnn = platform::AdoConnection();
    if (file.isEmpty()) {
        table.add(name, bench::format("day-end of %.0f rows failed under ZAN's statement limit (see ZAN.ERR)", rows),
                  "-");
        return;
    }
    table.add(name, "  stamp and export", bench::format("%.3f s", closing) +
                                               bench::format(" (%.0f bytes)", double(QFileInfo(file).size())));
    table.add(name, "  clean-up", bench::format("%.3f s", clean));
    table.add(name, bench::format("day-end of %.0f rows, ", rows) + bench::format("%.0f s statement limit", kZanStatementSeconds),
              bench::format("%.3f s", seconds), floor > 0 ? seconds / floor : 0);
    if (floor > 0)
        table.add(name, "  its floor: the same steps by the engine's shell, committed as the day-end commits",
                  bench::format("%.3f s", floor));
    else
        table.add(name, "  its floor: the engine's shell did not run the steps", "-");
    if (rolledBackFloor > 0)
        table.add(name, "  the same steps rolled back on its store, no commit paid (no floor)",
                  bench::format("%.3f s", rolledBackFloor));
}

}  // namespace

int main(int argc, char** argv)
{
    platform::Clock::readLocalZoneOnce();  // as ZAN, whose day-end this is, does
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

    bench::FigureTable table;
    if (engine != u"postgresql") {
        const Engine sqlite{
            QStringLiteral("SQLite"), false,
            [&](const QString& store) { return bench::sqliteConnectionText(folder.filePath(store)); },
            [&](const QString& store) {
                return QStringList{QStringLiteral("sqlite3"), QStringLiteral("-bail"), folder.filePath(store)};
            }};
        run(table, sqlite, QStringLiteral("FLOOR.db"), QStringLiteral("STORE.db"), rows);
    }
    const bench::PgServer server = bench::pgServer();
    if (engine != u"sqlite" && !server.named())
        table.add("PostgreSQL", "skipped: no server named (ZAN_BENCH_PG_HOST or ZAN_TEST_PG_HOST)", "-");
    if (engine != u"sqlite" && server.named()) {
        const QString stem = QStringLiteral("zan_dayend_bench_%1").arg(QCoreApplication::applicationPid());
        const bench::PgDatabase floorStore(server, stem + QStringLiteral("_floor"));
        const bench::PgDatabase dayEndStore(server, stem);
        const Engine postgres{
            QStringLiteral("PostgreSQL"), true, [&](const QString& store) { return server.connectionText(store); },
            [&](const QString& store) {
                return QStringList{QStringLiteral("psql"), QStringLiteral("-X"), QStringLiteral("-q"),
                                   QStringLiteral("-v"), QStringLiteral("ON_ERROR_STOP=1"), QStringLiteral("-h"),
                                   server.host, QStringLiteral("-p"), server.port, QStringLiteral("-U"), server.user,
                                   store};
            }};
        run(table, postgres, floorStore.name(), dayEndStore.name(), rows);
    }
    return table.print() ? 0 : 1;
}
