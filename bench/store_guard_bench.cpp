// What the store's guard costs, each figure beside the same work through the
// data layer with the guard off (SQLite's own checkpoints and recovery):
//  - a commit when a reader outside the system has held the log for a long
//    time (a sqlite3 shell left inside a transaction) and the log has grown
//    to --log-mb megabytes;
//  - a start after a crash with --frames frames in the log (the open, the
//    first statement, and the close, whose checkpoint copies the log);
//  - a start, a commit and the close of a store whose file's time is an
//    hour ahead of the clock (a clock set back);
//  - the look before each statement when nothing changed, in time and in
//    system calls (counted with strace when it is installed: the looks of
//    a run of this program with and without them, told apart);
//  - the check of the store's disk that each open and each try of a store
//    that is away makes, when nothing moved, beside a stat of the store's
//    folder (the least that tells a mount), in time and in system calls;
//  - an import's commits (its number drawn in xxNO, then its head and items)
//    on a store three years old (--days rows in xxNO, one a day, all in the
//    record and the second mark) beside a fresh store's, in processor time:
//    what the guard records of a commit must not grow with the store's age;
//  - on a store of --store-mb megabytes: the open and first statement, in
//    which the guard reads every page once, beside the data layer without
//    the guard; the look after the file's time alone moved (touch), which
//    reads every page again, beside a bare read of the file's bytes; and the
//    look after another client's checkpoint of about a thousand frames,
//    which reads again only the pages the log's frames held.
// It prints its figures; it fails on nothing.
#include <AdoConnection.h>
#include <AdoRecordset.h>
#include <SqliteFileWatch.h>

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <utility>

#include <sys/stat.h>

using platform::AdoConnection;

namespace {

constexpr qint64 kFrameBytes = 4096 + 24;
const QString kRow = QStringLiteral("INSERT INTO t (v) VALUES (randomblob(3000))");

AdoConnection openStore(const QString& file, bool guarded)
{
    AdoConnection session = AdoConnection::create();
    session.setConnectionString(QStringLiteral("Provider=MSDASQL;Driver={SQLite3 ODBC Driver};Database=") + file +
                                u';');
    session.setSharedStore(guarded);
    session.open();
    return session;
}

qint64 logFrames(const QString& file)
{
    return qMax<qint64>(0, (QFileInfo(file + QStringLiteral("-wal")).size() - 32) / kFrameBytes);
}

// A reader outside the system, inside a transaction: the log cannot be
// copied past what it reads, nor started again.
struct PinnedReader {
    sqlite3* reader = nullptr;
    explicit PinnedReader(const QString& file)
    {
        sqlite3_open_v2(QFile::encodeName(file).constData(), &reader, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_exec(reader, "BEGIN; SELECT COUNT(*) FROM t;", nullptr, nullptr, nullptr);
    }
    ~PinnedReader()
    {
        sqlite3_exec(reader, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(reader);
    }
};

// Rows committed one by one until the log holds `frames` frames.
void growLog(AdoConnection& session, const QString& file, qint64 frames)
{
    while (logFrames(file) < frames)
        session.execute(kRow);
}

// The store's one table, with a row in it.
AdoConnection storeWithARow(const QString& file, bool guarded)
{
    AdoConnection session = openStore(file, guarded);
    session.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS t (RNo INTEGER PRIMARY KEY AUTOINCREMENT, v BLOB)"));
    session.execute(kRow);
    return session;
}

// Milliseconds per commit of `commits` commits once the log holds `frames`
// frames with a reader pinned.
double commitWithPinnedLog(const QString& folder, bool guarded, qint64 frames, int commits)
{
    const QString file = folder + QStringLiteral("/STORE.db");
    AdoConnection session = storeWithARow(file, guarded);
    const PinnedReader pinned(file);
    growLog(session, file, frames);
    QElapsedTimer timer;
    timer.start();
    for (int commit = 0; commit < commits; ++commit)
        session.execute(kRow);
    return double(timer.nsecsElapsed()) / 1e6 / commits;
}

// The store's files copied into another folder with their times, as a copy
// of a crashed store's folder must keep them for the guard to take the file
// up beside its log.
void copyStoreFiles(const QString& from, const QString& into)
{
    for (const QString& name : QDir(from).entryList({QStringLiteral("STORE.db*")}, QDir::Files)) {
        QFile::copy(from + u'/' + name, into + u'/' + name);
        QFile copy(into + u'/' + name);
        if (copy.open(QIODevice::ReadWrite))
            copy.setFileTime(QFileInfo(from + u'/' + name).lastModified(), QFileDevice::FileModificationTime);
    }
}

// A store whose program ended with `frames` frames in its log, in `into`.
void storeLeftWithLog(const QString& folder, const QString& into, qint64 frames)
{
    const QString file = folder + QStringLiteral("/STORE.db");
    AdoConnection session = storeWithARow(file, true);
    {
        const PinnedReader pinned(file);
        growLog(session, file, frames);
    }
    // The files as a crash leaves them: copied while the program runs.
    copyStoreFiles(folder, into);
}

struct StartTimes {
    double openMs = 0;
    double closeMs = 0;
};

StartTimes startAfterCrash(const QString& folder, bool guarded)
{
    StartTimes times;
    QElapsedTimer timer;
    timer.start();
    AdoConnection session = openStore(folder + QStringLiteral("/STORE.db"), guarded);
    session.execute(QStringLiteral("SELECT COUNT(*) FROM t"));
    times.openMs = double(timer.nsecsElapsed()) / 1e6;
    timer.restart();
    session.close();
    times.closeMs = double(timer.nsecsElapsed()) / 1e6;
    return times;
}

// A start, a commit and a close of a store whose file's time the clock is an
// hour behind, in milliseconds.
double startWithClockBehind(const QString& folder, bool guarded)
{
    const QString file = folder + QStringLiteral("/STORE.db");
    storeWithARow(file, guarded);  // made and closed
    QProcess::execute(QStringLiteral("touch"), {QStringLiteral("-d"), QStringLiteral("+1 hour"), file});
    QElapsedTimer timer;
    timer.start();
    AdoConnection session = openStore(file, guarded);
    session.execute(kRow);
    session.close();
    return double(timer.nsecsElapsed()) / 1e6;
}

// The looks of an idle session: `looks` of them, then the close.
void idleLooks(const QString& folder, int looks)
{
    AdoConnection session = storeWithARow(folder + QStringLiteral("/STORE.db"), true);
    const auto watch = session.fileWatch();
    for (int look = 0; look < looks; ++look)
        watch->check();
}

// The checks of the store's disk of a store taken up: `checks` of them.
void diskChecks(const QString& folder, int checks)
{
    const QString file = folder + QStringLiteral("/STORE.db");
    storeWithARow(file, true);
    const QString real = platform::SqliteFileWatch::realPath(file);
    for (int check = 0; check < checks; ++check)
        platform::SqliteFileWatch::awayText(real);
}

// The time of one check of the store's disk, and of one stat of the
// store's folder, in microseconds.
std::pair<double, double> diskCheckMicroseconds(const QString& folder, int checks)
{
    const QString file = folder + QStringLiteral("/STORE.db");
    storeWithARow(file, true);
    const QString real = platform::SqliteFileWatch::realPath(file);
    QElapsedTimer timer;
    timer.start();
    for (int check = 0; check < checks; ++check)
        platform::SqliteFileWatch::awayText(real);
    const double checkUs = double(timer.nsecsElapsed()) / 1e3 / checks;
    const QByteArray name = QFile::encodeName(folder);
    timer.restart();
    for (int check = 0; check < checks; ++check) {
        struct stat info {};
        ::stat(name.constData(), &info);
    }
    return {checkUs, double(timer.nsecsElapsed()) / 1e3 / checks};
}

// The system calls of this program run with the option (--looks-only,
// --disk-checks-only) and the count, by strace.
qint64 syscallsOf(const QString& option, int count)
{
    const QString strace = QStandardPaths::findExecutable(QStringLiteral("strace"));
    if (strace.isEmpty())
        return -1;
    QTemporaryDir folder;
    const QString summary = folder.filePath(QStringLiteral("strace.txt"));
    QProcess run;
    run.start(strace, {QStringLiteral("-f"), QStringLiteral("-c"), QStringLiteral("-o"), summary,
                       QCoreApplication::applicationFilePath(), option, QString::number(count), folder.path()});
    if (!run.waitForFinished(600000) || run.exitCode() != 0)
        return -1;
    QFile text(summary);
    if (!text.open(QIODevice::ReadOnly))
        return -1;
    // The closing line: "100.00  <seconds>  <usecs/call>  <calls>  <errors> total".
    const QRegularExpression total(QStringLiteral("\\s(\\d+)\\s+(\\d+\\s+)?total\\s*$"));
    for (const QString& line : QString::fromUtf8(text.readAll()).split(u'\n')) {
        if (const auto found = total.match(line); found.hasMatch())
            return found.captured(1).toLongLong();
    }
    return -1;
}

// A store of the system's schema, as run.sh makes one, that has been in use
// `days` days: a row of xxNO for each day's order numbers, and as many
// orders as they gave.
void storeInUse(const QString& file, int days)
{
    QFile schema(QStringLiteral(SCHEMA_DIR "/sqlite.sql"));
    schema.open(QIODevice::ReadOnly);
    sqlite3* store = nullptr;
    sqlite3_open(QFile::encodeName(file).constData(), &store);
    sqlite3_exec(store, schema.readAll().constData(), nullptr, nullptr, nullptr);
    sqlite3_exec(store, "BEGIN", nullptr, nullptr, nullptr);
    const QDate today = QDate::currentDate();
    for (int day = days; day >= 0; --day) {
        const QByteArray row = "INSERT INTO xxNO (NoType, NoCode, NoBy, NoNext) VALUES ('', 'ZANNO', '" +
                               today.addDays(-day).toString(QStringLiteral("yyyyMMdd")).toLatin1() + "', " +
                               (day == 0 ? "0" : "300") + ")";
        sqlite3_exec(store, row.constData(), nullptr, nullptr, nullptr);
    }
    const QByteArray orders = "INSERT INTO sqlite_sequence (name, seq) VALUES ('ORDERH', " + QByteArray::number(days * 300) +
                              "), ('ORDERI', " + QByteArray::number(days * 900) + ")";
    sqlite3_exec(store, orders.constData(), nullptr, nullptr, nullptr);
    sqlite3_exec(store, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(store);
}

double processorMs()
{
    struct timespec now {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// Processor time (ms) per import of `imports` on a store in use `days`
// days, each import as ZAN_PF commits it: the day's number drawn in one
// transaction, the order's head and three items in the next.
double importsOnStoreInUse(const QString& folder, int days, int imports, bool guarded)
{
    const QString file = folder + QStringLiteral("/STORE.db");
    storeInUse(file, days);
    AdoConnection session = openStore(file, guarded);
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
    const double started = processorMs();
    for (int import = 1; import <= imports; ++import) {
        session.beginTrans();
        session.execute(QStringLiteral("UPDATE xxNO SET NoNext = NoNext + 1 WHERE NoType = '' AND NoCode = 'ZANNO' "
                                       "AND NoBy = ?"),
                        {today});
        const QVariant number = session.execute(QStringLiteral("SELECT NoNext FROM xxNO WHERE NoType = '' AND "
                                                               "NoCode = 'ZANNO' AND NoBy = ?"),
                                                {today})
                                    .value(0);
        session.commitTrans();
        const QString order = QStringLiteral("外帶1號-") + number.toString();
        session.beginTrans();
        session.execute(QStringLiteral("INSERT INTO ORDERH (OrderPID, TblSeq, Remark) VALUES (?, ?, ?)"),
                        {order, number, QStringLiteral("POS%1A%2.PRT").arg(today).arg(import, 5, 10, QChar(u'0'))});
        for (const QString& item : {QStringLiteral("雞腿飯"), QStringLiteral("加辣"), QStringLiteral("紅茶")})
            session.execute(QStringLiteral("INSERT INTO ORDERI (OrderPID, ItemName, Qty) VALUES (?, ?, 1)"), {order, item});
        session.commitTrans();
    }
    return (processorMs() - started) / imports;
}

// A store of about `megabytes` MB in WAL mode, every program stopped.
void storeOfSize(const QString& file, int megabytes)
{
    sqlite3* store = nullptr;
    sqlite3_open(QFile::encodeName(file).constData(), &store);
    const QByteArray fill = "CREATE TABLE t (RNo INTEGER PRIMARY KEY AUTOINCREMENT, v BLOB); "
                            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                            QByteArray::number(megabytes * 1024 / 3) +
                            ") INSERT INTO t (v) SELECT randomblob(3000) FROM n; PRAGMA journal_mode = WAL;";
    sqlite3_exec(store, fill.constData(), nullptr, nullptr, nullptr);
    sqlite3_close(store);
}

// Milliseconds to read the file's bytes whole, a megabyte at a time.
double bareReadMs(const QString& file)
{
    QElapsedTimer timer;
    timer.start();
    QFile in(file);
    in.open(QIODevice::ReadOnly);
    while (!in.read(1 << 20).isEmpty()) {
    }
    return double(timer.nsecsElapsed()) / 1e6;
}

double openMs(const QString& file, bool guarded)
{
    QElapsedTimer timer;
    timer.start();
    AdoConnection session = openStore(file, guarded);
    session.execute(QStringLiteral("SELECT COUNT(*) FROM t WHERE RNo = 1"));
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    session.close();
    return ms;
}

double lookMs(const std::shared_ptr<platform::SqliteFileWatch>& watch)
{
    QElapsedTimer timer;
    timer.start();
    watch->check();
    return double(timer.nsecsElapsed()) / 1e6;
}

// Another client of SQLite runs the statements, with no checkpoint of its
// own but those they ask for.
void anotherClient(const QString& file, const char* statements)
{
    sqlite3* client = nullptr;
    sqlite3_open(QFile::encodeName(file).constData(), &client);
    sqlite3_exec(client, "PRAGMA wal_autocheckpoint = 0", nullptr, nullptr, nullptr);
    sqlite3_exec(client, statements, nullptr, nullptr, nullptr);
    sqlite3_close(client);
}

double argumentOr(const QStringList& arguments, const QString& name, double fallback)
{
    const qsizetype at = arguments.indexOf(name);
    return at >= 0 && at + 1 < arguments.size() ? arguments.at(at + 1).toDouble() : fallback;
}

void printFigure(const char* what, double guarded, double floor, const char* unit)
{
    std::printf("%-62s %10.3f %s   beside %10.3f %s   ratio %.2f\n", what, guarded, unit, floor, unit,
                floor > 0 ? guarded / floor : 0.0);
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    // The numbers' second mark of each store measured lies beside a settings
    // store of the run's own, not the user's.
    const QTemporaryDir settings;
    if (qEnvironmentVariableIsEmpty("ZAN_SETTINGS_FILE"))
        qputenv("ZAN_SETTINGS_FILE", QFile::encodeName(settings.filePath(QStringLiteral("settings.ini"))));
    if (const qsizetype at = arguments.indexOf(QStringLiteral("--looks-only")); at >= 0) {
        idleLooks(arguments.value(at + 2), arguments.value(at + 1).toInt());
        return 0;
    }
    if (const qsizetype at = arguments.indexOf(QStringLiteral("--disk-checks-only")); at >= 0) {
        diskChecks(arguments.value(at + 2), arguments.value(at + 1).toInt());
        return 0;
    }
    const double logMb = argumentOr(arguments, QStringLiteral("--log-mb"), 40);
    const qint64 frames = qint64(argumentOr(arguments, QStringLiteral("--frames"), 50000));
    const int looks = int(argumentOr(arguments, QStringLiteral("--looks"), 100000));
    const int days = int(argumentOr(arguments, QStringLiteral("--days"), 1095));
    const int imports = int(argumentOr(arguments, QStringLiteral("--imports"), 1000));
    const int commits = 300;

    const qint64 pinnedFrames = qint64(logMb * 1024 * 1024 / kFrameBytes);
    std::printf("store guard: a commit with a reader pinned at a %.0f MB log (%lld frames), %d commits\n", logMb,
                static_cast<long long>(pinnedFrames), commits);
    {
        QTemporaryDir guarded, bare;
        printFigure("commit, guarded, to the data layer without the guard",
                    commitWithPinnedLog(guarded.path(), true, pinnedFrames, commits),
                    commitWithPinnedLog(bare.path(), false, pinnedFrames, commits), "ms");
    }

    std::printf("store guard: a start after a crash with %lld frames in the log\n", static_cast<long long>(frames));
    {
        QTemporaryDir made, guarded, bare;
        storeLeftWithLog(made.path(), guarded.path(), frames);
        copyStoreFiles(guarded.path(), bare.path());
        std::printf("  frames in the log: %lld\n", static_cast<long long>(logFrames(guarded.filePath(QStringLiteral("STORE.db")))));
        const StartTimes withGuard = startAfterCrash(guarded.path(), true);
        const StartTimes withoutGuard = startAfterCrash(bare.path(), false);
        printFigure("open and first statement, guarded, to SQLite's recovery", withGuard.openMs, withoutGuard.openMs,
                    "ms");
        printFigure("close with its checkpoint, guarded, to SQLite's own", withGuard.closeMs, withoutGuard.closeMs, "ms");
    }

    std::printf("store guard: the clock an hour behind the file's time\n");
    {
        QTemporaryDir guarded, bare;
        printFigure("start, commit and close, guarded, to the data layer without the guard",
                    startWithClockBehind(guarded.path(), true), startWithClockBehind(bare.path(), false), "ms");
    }

    std::printf("store guard: the look before a statement when nothing changed, %d looks\n", looks);
    {
        QTemporaryDir folder;
        AdoConnection session = storeWithARow(folder.filePath(QStringLiteral("STORE.db")), true);
        const auto watch = session.fileWatch();
        QElapsedTimer timer;
        timer.start();
        for (int look = 0; look < looks; ++look)
            watch->check();
        std::printf("  %-60s %10.3f us\n", "one look", double(timer.nsecsElapsed()) / 1e3 / looks);
    }
    std::printf("store guard: %d imports on a store %d days old, beside a fresh store (processor time)\n", imports, days);
    {
        QTemporaryDir aged, fresh, agedBare, freshBare;
        const double agedGuarded = importsOnStoreInUse(aged.path(), days, imports, true);
        const double freshGuarded = importsOnStoreInUse(fresh.path(), 0, imports, true);
        printFigure("an import, guarded, on the old store to on a fresh one", agedGuarded, freshGuarded, "ms");
        printFigure("the same without the guard", importsOnStoreInUse(agedBare.path(), days, imports, false),
                    importsOnStoreInUse(freshBare.path(), 0, imports, false), "ms");
    }

    const int storeMb = int(argumentOr(arguments, QStringLiteral("--store-mb"), 200));
    std::printf("store guard: every page of a store of %d MB\n", storeMb);
    {
        QTemporaryDir folder;
        const QString file = folder.filePath(QStringLiteral("STORE.db"));
        storeOfSize(file, storeMb);
        std::printf("  %-60s %10.1f MB\n", "the store file", double(QFileInfo(file).size()) / 1048576);
        const double bare = openMs(file, false);
        printFigure("open and first statement, guarded, to without the guard", openMs(file, true), bare, "ms");
        AdoConnection session = openStore(file, true);
        const auto watch = session.fileWatch();
        // The kitchen in service: a commit the session looked at.
        anotherClient(file, "UPDATE t SET v = randomblob(3000) WHERE RNo = 1");
        watch->check();
        QProcess::execute(QStringLiteral("touch"), {file});
        const double touched = lookMs(watch);
        printFigure("the look after the file's time alone moved, to a bare read", touched, bareReadMs(file), "ms");
        // Rows spread over the store (about a thousand pages) rewritten, and
        // the log copied into the file.
        anotherClient(file, "UPDATE t SET v = randomblob(3000) WHERE RNo % (1 + (SELECT MAX(RNo) FROM t) / 1000) = 0; "
                            "PRAGMA wal_checkpoint;");
        printFigure("the look after another client's checkpoint, to the touch's", lookMs(watch), touched, "ms");
        if (watch->change() != platform::SqliteFileWatch::Change::None)
            std::printf("  the look found the store changed: %d\n", int(watch->change()));
    }

    const int diskChecks = std::max(1, looks / 10);
    std::printf("store guard: the check of the store's disk (each open, each try of a store away) when nothing "
                "moved, %d checks\n", diskChecks);
    {
        QTemporaryDir folder;
        const auto [checkUs, statUs] = diskCheckMicroseconds(folder.path(), diskChecks);
        printFigure("one check, to a stat of the store's folder", checkUs, statUs, "us");
    }

    const qint64 withLooks = syscallsOf(QStringLiteral("--looks-only"), looks),
                 without = syscallsOf(QStringLiteral("--looks-only"), 0);
    const qint64 withChecks = syscallsOf(QStringLiteral("--disk-checks-only"), diskChecks),
                 withoutChecks = syscallsOf(QStringLiteral("--disk-checks-only"), 0);
    if (withLooks >= 0 && without >= 0 && withChecks >= 0 && withoutChecks >= 0) {
        std::printf("  %-60s %10.2f\n", "system calls per look (strace)", double(withLooks - without) / looks);
        std::printf("  %-60s %10.2f\n", "system calls per check of the store's disk (strace)",
                    double(withChecks - withoutChecks) / diskChecks);
    } else {
        std::printf("  system calls per look and per check of the store's disk: strace is not installed\n");
    }
    return 0;
}
