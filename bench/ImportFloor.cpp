/*
 * Drops made-up print files into a folder, carries each through claim, read, copy, order and
 * filing, and times that work. The order goes through one small interface with an SQLite and a
 * PostgreSQL writer behind it; both connect and prepare their statements on construction, so none
 * of that falls into a file's time. Any failing step throws, and the whole-floor run turns the
 * exception into an error text beside the figures gathered so far. A separate part measures what
 * polling four empty folders costs, by stat and by listing, on two threads that must be joined
 * before their results are read.
 */
#include "ImportFloor.h"

#include "PeriodicLoad.h"

#include <libpq-fe.h>
#include <sqlite3.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cstdio>
#include <ctime>
#include <memory>
#include <stdexcept>

namespace bench {

namespace {

// The default clock never jumps when the system time is set, which suits intervals; the idle scans
// pass the thread's processor clock instead.
double nowSeconds(clockid_t clock = CLOCK_MONOTONIC)
{
    timespec now{};
    clock_gettime(clock, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// Reads errno itself, so nothing that may change errno should run between the failed call and this
// one.
[[noreturn]] void failErrno(const std::string& what, const std::string& path)
{
    throw std::runtime_error(what + " " + path + ": " + std::strerror(errno));
}

// A folder that is already there is accepted. Only the last level is made, so callers create the
// parent first.
void makeFolder(const std::string& path)
{
    if (mkdir(path.c_str(), 0755) != 0 && errno != EEXIST)
        failErrno("mkdir", path);
}

void writeWhole(const std::string& path, const std::string& bytes, bool sync)
{
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        failErrno("open", path);
    // A short write counts as a failure as well, and the sync is tried only after a complete
    // write.
    bool ok = write(fd, bytes.data(), bytes.size()) == ssize_t(bytes.size()) && (!sync || fsync(fd) == 0);
    // close may overwrite errno, and the message below has to name the write's or the sync's
    // error.
    int saved = errno;
    close(fd);
    errno = saved;
    if (!ok)
        failErrno("write", path);
}

// Takes the size from fstat and reads once. Only a failed open throws; a failed fstat or read
// gives an empty string.
std::string readWhole(const std::string& path)
{
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        failErrno("open", path);
    struct stat info {};
    std::string bytes;
    if (fstat(fd, &info) == 0) {
        bytes.resize(size_t(info.st_size));
        ssize_t got = read(fd, bytes.data(), bytes.size());
        bytes.resize(got < 0 ? 0 : size_t(got));
    }
    close(fd);
    return bytes;
}

// A rename replaces an existing target in one step, but works only within one file system, so all
// the floor's folders must lie on the same one.
void renameOrFail(const std::string& from, const std::string& to)
{
    if (rename(from.c_str(), to.c_str()) != 0)
        failErrno("rename", from);
}

// A print file of the size a terminal writes (head, items, a beverage).
std::string printFileBytes(int number)
{
    // The number varies the content a little: 5 gives P02 here (5 % 4 + 1) and x6 for the first
    // item (5 % 20 + 1).
    std::string text = "P0" + std::to_string(number % 4 + 1) + "\r\n\xbe\xf7:01\r\n2024/05/01 12:00\r\nOp:001\r\n";
    text += "<B>\xae\xe0\xb8\xb9</B>\r\n   x" + std::to_string(number % 20 + 1) + "\r\n";
    for (int item = 0; item < 3; ++item)
        text += "\xc2\xfb\xbb\xdc\xb6\xba " + std::to_string(item) + "\r\n   x2\r\n  *\xa4\xa3\xad\x6e\xbb\xb6\r\n";
    text += "\xac\xc3\xaf\xbb\xa5\xa4\xaf\xf9\r\n#####\r\n";
    return text;
}

// The name without its extension: 7 gives POS20240501000007. Callers add .PRT, .tmp or .TXT to
// this stem.
std::string printFileName(int number)
{
    char name[64];
    std::snprintf(name, sizeof name, "POS20240501%06d", number);
    return name;
}

// Owns one prepared statement that is run again and again: bind the values, then step, which also
// resets it. The connection is only borrowed and must outlive the statement.
class Statement {
public:
    Statement(sqlite3* db, const char* sql) : db_(db)
    {
        if (sqlite3_prepare_v2(db, sql, -1, &statement_, nullptr) != SQLITE_OK)
            throw std::runtime_error(std::string("prepare: ") + sqlite3_errmsg(db));
    }
    ~Statement() { sqlite3_finalize(statement_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // Indexes count from 1. SQLITE_TRANSIENT makes SQLite copy the text, so a temporary string may
    // be passed.
    Statement& text(int index, const std::string& value)
    {
        sqlite3_bind_text(statement_, index, value.c_str(), int(value.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Statement& integer(int index, long long value)
    {
        sqlite3_bind_int64(statement_, index, value);
        return *this;
    }
    // Runs the statement; true when it gave a row (its first column in row).
    bool step(long long* row = nullptr)
    {
        int result = sqlite3_step(statement_);
        bool gotRow = result == SQLITE_ROW;
        if (gotRow && row)
            *row = sqlite3_column_int64(statement_, 0);
        // A query that gave its one row is stepped once more to reach its end. Further rows would
        // not be reported, so this fits only queries of a single row.
        if (gotRow)
            result = sqlite3_step(statement_);
        // The reset comes before the check so that the statement can be bound and run again even
        // after a failure; the connection still holds the step's error text.
        sqlite3_reset(statement_);
        if (result != SQLITE_DONE && result != SQLITE_ROW)
            throw std::runtime_error(std::string("step: ") + sqlite3_errmsg(db_));
        return gotRow;
    }

private:
    sqlite3* db_;
    sqlite3_stmt* statement_ = nullptr;
};

// The store's tables as wide as the real ones, so that a row costs what an
// order's row costs.
const char* const kSchema = R"(
PRAGMA journal_mode = WAL;
PRAGMA synchronous = FULL;
CREATE TABLE IF NOT EXISTS xxNO (RNo INTEGER PRIMARY KEY AUTOINCREMENT, NoType TEXT, NoCode TEXT, NoBy TEXT,
  NoNext INTEGER, FileDate DATETIME, UpdDate DATETIME);
CREATE UNIQUE INDEX IF NOT EXISTS xxNO_Key ON xxNO (NoType, NoCode, NoBy);
CREATE TABLE IF NOT EXISTS ORDERH (RNo INTEGER PRIMARY KEY AUTOINCREMENT, OPDate DATETIME, OrderPID TEXT,
  OrderDate DATETIME, AreaNo INTEGER, TblNo INTEGER, TblName TEXT, TblSeq INTEGER, OrderAmt NUMERIC, CheckNo TEXT,
  BillTime TEXT, CustTotal INTEGER, ServID TEXT, UserID TEXT, Remark TEXT, POSID TEXT, StoreID TEXT,
  FileDate DATETIME, UpdDate DATETIME);
CREATE INDEX IF NOT EXISTS ORDERH_OpenOrder ON ORDERH (OrderPID) WHERE OPDate IS NULL;
CREATE INDEX IF NOT EXISTS ORDERH_OPDate ON ORDERH (OPDate);
CREATE TABLE IF NOT EXISTS ORDERI (RNo INTEGER PRIMARY KEY AUTOINCREMENT, OPDate DATETIME, OrderPID TEXT,
  OrderDate DATETIME, OrderTime TEXT, TblName TEXT, TblSeq INTEGER, TypeNo INTEGER, ListNo INTEGER, ItemName TEXT,
  ItemType TEXT, Price NUMERIC, Qty NUMERIC, Amt NUMERIC, KPort TEXT, POSID TEXT, FileDate DATETIME,
  OrderUserID TEXT, RefCheckNo TEXT, RefKPType TEXT, ServType TEXT, StoreID TEXT);
INSERT OR IGNORE INTO xxNO (NoType, NoCode, NoBy, NoNext) VALUES ('ZAN', 'ZANNO', '20240501', 0);
)";

}  // namespace

// Where the floor writes one order per file.
class FloorOrders {
public:
    // The writers are deleted through a pointer to this base, so the destructor has to be virtual
    // for their connections to close.
    virtual ~FloorOrders() = default;
    virtual void writeOrder(const std::string& fileName, const std::string& posID) = 0;
};

namespace {

// Keeps one connection and six statements for its whole life; every order reuses them, so an
// order's cost holds no parsing of SQL.
class SqliteOrders : public FloorOrders {
public:
    explicit SqliteOrders(const std::string& path)
    {
        if (sqlite3_open(path.c_str(), &db_) != SQLITE_OK)
            throw std::runtime_error("open " + path);
        // On a store made with the store's own tables these leave its tables
        // and indexes as they are.
        char* message = nullptr;
        // The script also sets the journal mode and full syncing for this connection. Its INSERT
        // OR IGNORE relies on the unique index on the number's key: a counter that already exists
        // keeps its value.
        if (sqlite3_exec(db_, kSchema, nullptr, nullptr, &message) != SQLITE_OK) {
            std::string text = message ? message : "schema";
            sqlite3_free(message);
            // The destructor does not run when a constructor throws, so the connection is closed
            // here.
            sqlite3_close(db_);
            throw std::runtime_error(text);
        }
        // IMMEDIATE takes the write lock at once, so no other writer can get between reading the
        // counter and raising it.
        begin_ = std::make_unique<Statement>(db_, "BEGIN IMMEDIATE");
        commit_ = std::make_unique<Statement>(db_, "COMMIT");
        readNumber_ = std::make_unique<Statement>(
            db_, "SELECT NoNext FROM xxNO WHERE NoType = 'ZAN' AND NoCode = ? AND NoBy = ?");
        updateNumber_ = std::make_unique<Statement>(
            db_, "UPDATE xxNO SET NoNext = ?, UpdDate = datetime('now') WHERE NoType = 'ZAN' AND NoCode = ? AND NoBy = ?");
        insertHead_ = std::make_unique<Statement>(
            db_, "INSERT INTO ORDERH (OrderPID, OrderDate, AreaNo, TblNo, TblName, TblSeq, OrderAmt, CheckNo, BillTime, "
                 "CustTotal, ServID, UserID, Remark, POSID, StoreID, FileDate) "
                 "VALUES (?, ?, 0, ?, ?, ?, 0, '', '', 0, ?, ?, ?, ?, ?, datetime('now'))");
        insertItem_ = std::make_unique<Statement>(
            db_, "INSERT INTO ORDERI (OrderPID, OrderDate, OrderTime, TblName, TblSeq, TypeNo, ListNo, ItemName, "
                 "ItemType, Price, Qty, Amt, KPort, POSID, FileDate, OrderUserID, RefCheckNo, RefKPType, ServType, "
                 "StoreID) VALUES (?, ?, ?, ?, ?, 0, ?, ?, '', 0, 2, 0, '', ?, datetime('now'), ?, ?, '', '', ?)");
    }
    ~SqliteOrders() override
    {
        // The statements are members and would otherwise be finalized after this body, that is
        // after the close; sqlite3_close refuses a connection that still has statements.
        begin_.reset();
        commit_.reset();
        readNumber_.reset();
        updateNumber_.reset();
        insertHead_.reset();
        insertItem_.reset();
        sqlite3_close(db_);
    }

    void writeOrder(const std::string& fileName, const std::string& posID) override
    {
        const std::string date = "2024/05/01";
        // Stands outside the try: when no transaction was opened there is nothing to roll back.
        begin_->step();
        try {
            long long number = 0;
            // The schema seeds the counter with 0, so the first order on a fresh store draws 1,
            // writes 1 back and gets the key x12-1.
            readNumber_->text(1, "ZANNO").text(2, "20240501").step(&number);
            ++number;
            updateNumber_->integer(1, number).text(2, "ZANNO").text(3, "20240501").step();
            const std::string orderKey = "x12-" + std::to_string(number);
            // The indexes count the question marks, not the columns, since literals among the
            // values take none. The ten values of the head are bound in two lines, and only the
            // second one runs the statement.
            insertHead_->text(1, orderKey).text(2, date).integer(3, 12).text(4, "x12").integer(5, number);
            insertHead_->text(6, "001").text(7, "01").text(8, fileName).text(9, posID).text(10, "S001").step();
            // Each item carries the head's key and number; its own position goes into ListNo.
            for (int item = 1; item <= 3; ++item) {
                insertItem_->text(1, orderKey).text(2, date).text(3, "12:00:00").text(4, "x12").integer(5, number);
                insertItem_->integer(6, item).text(7, "\xc2\xfb\xbb\xdc\xb6\xba").text(8, posID).text(9, "001");
                insertItem_->text(10, "01").text(11, "S001").step();
            }
            // With the write-ahead log and full syncing, this is where the order is synced to
            // disk.
            commit_->step();
        } catch (...) {
            // Ends the open transaction so that a later BEGIN can succeed. The rollback's own
            // result is ignored, because the first error is the one to pass on.
            sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
            throw;
        }
    }

private:
    sqlite3* db_ = nullptr;
    std::unique_ptr<Statement> begin_, commit_, readNumber_, updateNumber_, insertHead_, insertItem_;
};

// libpq in pipeline mode, every statement prepared once: the BEGIN travels
// with the number's draw (the store's getnonext), then the key check, the
// head, the items and the COMMIT travel together: two exchanges an order.
class PostgresOrders : public FloorOrders {
public:
    explicit PostgresOrders(const std::string& connInfo) : connection_(PQconnectdb(connInfo.c_str()))
    {
        if (PQstatus(connection_) != CONNECTION_OK) {
            // The message belongs to the connection, so it is copied before PQfinish frees it. A
            // failed connection has to be finished too.
            const std::string error = PQerrorMessage(connection_);
            PQfinish(connection_);
            throw std::runtime_error("connect: " + error);
        }
        // PQprepare waits for its answer and is not allowed in pipeline mode, so all four
        // statements are prepared before the mode is entered.
        prepare("number", "SELECT pnonext FROM getnonext($1, $2)", 2);
        prepare("key", "SELECT RNo FROM ORDERH WHERE OPDate IS NULL AND OrderPID = $1", 1);
        prepare("head",
                "INSERT INTO ORDERH (OrderPID, OrderDate, AreaNo, TblNo, TblName, TblSeq, OrderAmt, CheckNo, BillTime, "
                "CustTotal, ServID, UserID, Remark, POSID, StoreID, FileDate) VALUES ($1, $2, 0, $3, $4, $5, 0, '', '', "
                "0, $6, $7, $8, $9, $10, LOCALTIMESTAMP(0)) RETURNING RNo",
                10);
        prepare("item",
                "INSERT INTO ORDERI (OrderPID, OrderDate, OrderTime, TblName, TblSeq, TypeNo, ListNo, ItemName, "
                "ItemType, Price, Qty, Amt, KPort, POSID, FileDate, OrderUserID, RefCheckNo, RefKPType, ServType, "
                "StoreID) VALUES ($1, $2, $3, $4, $5, 0, $6, $7, '', 0, 2, 0, '', $8, LOCALTIMESTAMP(0), $9, $10, '', "
                "'', $11)",
                11);
        if (PQenterPipelineMode(connection_) != 1)
            throw std::runtime_error("no pipeline mode");
    }
    ~PostgresOrders() override { PQfinish(connection_); }

    void writeOrder(const std::string& fileName, const std::string& posID) override
    {
        send("BEGIN");
        sendPrepared("number", {"ZANNO", "20240501"});
        // First exchange: the number has to come back before the rows can be sent, as it is part
        // of their key.
        sync();
        // Results arrive in the order of sending, so every send needs its matching expect, and
        // every sync its expectSync, in the same sequence.
        expect(PGRES_COMMAND_OK);
        const std::string number = expect(PGRES_TUPLES_OK);
        expectSync();

        const std::string date = "2024-05-01";
        const std::string orderKey = "x12-" + number;
        // From here to the sync nothing is read, so the savepoint, the key check, the rows and the
        // commit share one exchange.
        send("SAVEPOINT order_rows");
        sendPrepared("key", {orderKey});
        sendPrepared("head", {orderKey, date, "12", "x12", number, "001", "01", fileName, posID, "S001"});
        for (int item = 1; item <= 3; ++item)
            sendPrepared("item", {orderKey, date, "12:00:00", "x12", number, std::to_string(item),
                                  "\xe7\x89\x9b\xe8\x82\x89\xe9\xba\xb5", posID, "001", "01", "S001"});
        send("COMMIT");
        sync();
        // The seven results in turn: the savepoint, the key check (rows expected as a kind, though
        // none need be found), the head (its RETURNING makes it a row result), three items and the
        // commit. A statement added above needs its own line here.
        expect(PGRES_COMMAND_OK);
        expect(PGRES_TUPLES_OK);
        expect(PGRES_TUPLES_OK);
        for (int item = 1; item <= 3; ++item)
            expect(PGRES_COMMAND_OK);
        expect(PGRES_COMMAND_OK);
        expectSync();
    }

private:
    // No parameter types are given, so the server infers them and every value can be sent as text.
    void prepare(const char* name, const char* sql, int values)
    {
        PGresult* result = PQprepare(connection_, name, sql, values, nullptr);
        // The status is read before the result is freed.
        const bool prepared = PQresultStatus(result) == PGRES_COMMAND_OK;
        PQclear(result);
        if (!prepared)
            throw std::runtime_error(std::string("prepare ") + name + ": " + PQerrorMessage(connection_));
    }
    // Uses the call with parameters even though there are none, because PQsendQuery's simple
    // protocol is not permitted in pipeline mode.
    void send(const char* sql)
    {
        if (PQsendQueryParams(connection_, sql, 0, nullptr, nullptr, nullptr, nullptr, 0) != 1)
            throw std::runtime_error(std::string("send: ") + PQerrorMessage(connection_));
    }
    void sendPrepared(const char* name, const std::vector<std::string>& values)
    {
        // Only pointers into the caller's strings, valid for the length of the call, which is
        // enough as libpq copies the values into its own message. Text values end at their null
        // byte, so no lengths are passed.
        std::vector<const char*> texts;
        for (const std::string& value : values)
            texts.push_back(value.c_str());
        if (PQsendQueryPrepared(connection_, name, int(texts.size()), texts.data(), nullptr, nullptr, 0) != 1)
            throw std::runtime_error(std::string("send: ") + PQerrorMessage(connection_));
    }
    // Marks the end of a batch and sends what is buffered. After an error the server skips the
    // batch's remaining statements up to this mark.
    void sync()
    {
        if (PQpipelineSync(connection_) != 1)
            throw std::runtime_error(std::string("sync: ") + PQerrorMessage(connection_));
    }
    // The next statement's result, which must have the status; its first
    // value when it has one.
    std::string expect(ExecStatusType status)
    {
        PGresult* result = PQgetResult(connection_);
        const bool ok = result && PQresultStatus(result) == status;
        // The value and the error text are copied out because PQclear frees the memory they live
        // in.
        const std::string value = ok && PQntuples(result) > 0 ? PQgetvalue(result, 0, 0) : std::string();
        const std::string error = result ? PQresultErrorMessage(result) : "no result";
        PQclear(result);
        if (!ok)
            throw std::runtime_error("order: " + error);
        // libpq closes each statement's results with a null. It has to be taken here, or the next
        // expect would read it and report that there is no result.
        if (PGresult* end = PQgetResult(connection_))  // the statement's end
            PQclear(end);
        return value;
    }
    // A sync mark has no closing null of its own, unlike a statement, so just one result is read.
    void expectSync()
    {
        PGresult* result = PQgetResult(connection_);
        const bool ok = result && PQresultStatus(result) == PGRES_PIPELINE_SYNC;
        PQclear(result);
        if (!ok)
            throw std::runtime_error("order: no sync");
    }

    PGconn* connection_;
};

// For PostgreSQL the store text is handed over as it stands; for SQLite an empty one means
// STORE.db in the given folder, which must exist by then.
std::unique_ptr<FloorOrders> floorOrders(const FloorOptions& options, const std::string& folder)
{
    if (options.engine == FloorOptions::Engine::PostgreSQL)
        return std::make_unique<PostgresOrders>(options.store);
    return std::make_unique<SqliteOrders>(options.store.empty() ? folder + "/STORE.db" : options.store);
}

}  // namespace

// Takes its own copy of the values, so sorting leaves the caller's order alone.
double percentile(std::vector<double> values, double share)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    // Rounds to the nearest rank without interpolating: 200 values at 0.99 give 0.99 * 199 + 0.5 =
    // 197.51, so index 197. The min keeps a share above 1 inside the list; a share must not be
    // negative.
    size_t index = std::min(values.size() - 1, size_t(share * double(values.size() - 1) + 0.5));
    return values[index];
}

FloorRun::FloorRun(const FloorOptions& options)
    : folders_{options.folder, options.folder + "/POS1", options.folder + "/LOG"}, syncFiles_(options.syncFiles)
{
    // The program folder comes first because the others lie in it, and the store last because its
    // default file does too.
    makeFolder(folders_.program);
    makeFolder(folders_.pos);
    makeFolder(folders_.log);
    orders_ = floorOrders(options, folders_.program);
}

// Defined here, where FloorOrders is a complete type; the header only declares it, and the
// unique_ptr needs the full type to delete it.
FloorRun::~FloorRun() = default;

// One print file from its POS folder to LOG/: the whole per-file work.
void FloorRun::importOne(const std::string& stem)
{
    // The new extension takes the file out of reach of a listing for .PRT, so a claimed file is
    // not picked up twice.
    const std::string claimed = folders_.pos + "/" + stem + ".tmp";
    renameOrFail(folders_.pos + "/" + stem + ".PRT", claimed);
    const std::string bytes = readWhole(claimed);
    const std::string copy = folders_.program + "/" + stem + ".PRT";
    writeWhole(copy, bytes, syncFiles_);
    if (syncFiles_) {
        const std::string text = folders_.program + "/" + stem + ".TXT";
        // Written and synced under another name first, so that the .TXT name only ever stands for
        // a complete file.
        writeWhole(text + ".new", bytes, true);
        renameOrFail(text + ".new", text);
    }
    orders_->writeOrder(stem + ".PRT", "POS1");
    // Filed only after the order is committed: if writing the order throws, the claimed file stays
    // in the POS folder and LOG does not receive it.
    renameOrFail(claimed, folders_.log + "/" + stem + ".PRT");
    if (unlink(copy.c_str()) != 0)
        failErrno("unlink", copy);
}

std::string FloorRun::drop()
{
    // One counter serves single files and bursts alike, so no name repeats within a run. The
    // dropped file is never synced, whatever the options say.
    const int number = dropped_++;
    writeWhole(folders_.pos + "/" + printFileName(number) + ".PRT", printFileBytes(number), false);
    return printFileName(number);
}

double FloorRun::oneFile()
{
    const std::string stem = drop();
    // Started after the drop, since writing the print file is the terminal's work and not the
    // import's.
    const double start = nowSeconds();
    importOne(stem);
    return (nowSeconds() - start) * 1e3;
}

double FloorRun::burst(int files, int& taken)
{
    for (int i = 0; i < files; ++i)
        drop();
    // Started before the listing, so finding the files is part of the burst's time.
    const double start = nowSeconds();
    // The burst is taken as a scan finds it: from a listing of the folder.
    std::vector<std::string> stems;
    // The listing is completed before the first import, because importing renames entries in this
    // very folder. A folder that cannot be opened gives no files rather than an error.
    if (DIR* dir = opendir(folders_.pos.c_str())) {
        while (dirent* entry = readdir(dir)) {
            std::string name = entry->d_name;
            // Only names with something before the extension count; a file called just .PRT is
            // passed over.
            if (name.size() > 4 && name.compare(name.size() - 4, 4, ".PRT") == 0)
                stems.push_back(name.substr(0, name.size() - 4));
        }
        closedir(dir);
    }
    for (const std::string& stem : stems)
        importOne(stem);
    // Counts what the listing found, which includes any .PRT file that already lay there before
    // the drop.
    taken = int(stems.size());
    return nowSeconds() - start;
}

FloorFigures runFloor(const FloorOptions& options)
{
    FloorFigures figures;
    try {
        FloorRun run(options);
        // The store is open by now and no file has been taken, so a caller's counter started here
        // sees the files' work alone.
        if (options.filesStart)
            options.filesStart();
        for (int i = 0; i < options.files; ++i)
            figures.perFileMs.push_back(run.oneFile());
        figures.burstSeconds = run.burst(options.burst, figures.burstFiles);
    } catch (const std::exception& error) {
        // The exception ends here. The times of the files that went through before it are kept, so
        // callers should look at the error before using the figures.
        figures.error = error.what();
    }
    return figures;
}

double idleScanPercent(const std::string& folder, double seconds, FolderPoll poll)
{
    std::vector<std::string> folders;
    // Made before the four POS folders, which lie in it.
    makeFolder(folder);
    for (int n = 1; n <= 4; ++n) {
        folders.push_back(folder + "/POS" + std::to_string(n));
        makeFolder(folders.back());
    }
    const auto statFolders = [&folders] {
        struct stat info {};
        for (const std::string& path : folders)
            stat(path.c_str(), &info);
    };
    const auto listFolders = [&folders] {
        for (const std::string& path : folders) {
            if (DIR* dir = opendir(path.c_str())) {
                // The entries are read and dropped: going through the whole folder is the cost
                // being measured.
                while (readdir(dir)) {
                }
                closedir(dir);
            }
        }
    };
    // Both loops run at the same interval of half a second, so their shares can be compared
    // directly.
    if (poll == FolderPoll::Stat)
        return periodicSharePercent(statFolders, 0.5, seconds);
    return periodicSharePercent(listFolders, 0.5, seconds);
}

IdleScanThreads::IdleScanThreads(const std::string& folder, double seconds)
{
    // Each thread makes its own subfolder, which needs this parent to exist, so it is made before
    // either thread starts.
    makeFolder(folder);
    // Each thread writes to a percent and a seconds member of its own, so no lock is needed, but
    // the members may be read only after the join. The seconds are captured by value because the
    // constructor has returned long before the threads end.
    auto measure = [seconds](const std::string& where, FolderPoll poll, double& percent, double& processor) {
        // This clock counts the processor time of the calling thread only, so both readings must
        // be taken inside the thread being measured.
        const double before = nowSeconds(CLOCK_THREAD_CPUTIME_ID);
        percent = idleScanPercent(where, seconds, poll);
        processor = nowSeconds(CLOCK_THREAD_CPUTIME_ID) - before;
    };
    stat_ = std::thread(measure, folder + "/stat", FolderPoll::Stat, std::ref(shares_.statPercent),
                        std::ref(statSeconds_));
    list_ = std::thread(measure, folder + "/list", FolderPoll::List, std::ref(shares_.listPercent),
                        std::ref(listSeconds_));
}

// Destroying a thread that is still joinable would end the program, so a caller that never asked
// for the shares waits for them here.
IdleScanThreads::~IdleScanThreads()
{
    join();
}

// Blocks until both scans have run their time. It may be called again, as the destructor does:
// joined threads are skipped and the sum is set anew, not added to.
IdleScanThreads::Shares IdleScanThreads::join()
{
    if (stat_.joinable())
        stat_.join();
    if (list_.joinable())
        list_.join();
    shares_.processorSeconds = statSeconds_ + listSeconds_;
    return shares_;
}

void addIdleScanShares(FigureTable& table, const std::string& engine, const std::string& figure, double percent,
                       const IdleScanThreads::Shares& scans)
{
    // A share of 0.03 over a stat loop of 0.01 shows as 3.00 times its floor; one below the stat
    // loop makes the table's print return false. With no measured stat share the ratio is 0, which
    // prints as a dash.
    table.add(engine, figure, format("%.4f%% of one core", percent),
              scans.statPercent > 0 ? percent / scans.statPercent : 0);
    table.add(engine, "  its floor: a stat of each of four empty folders every 500 ms, side by side",
              format("%.4f%% of one core", scans.statPercent));
    // Goes in as a plain comparison, so a program that costs less than listing the folders does
    // not fail the run.
    table.addBeside(engine, "  the four folders listed every 500 ms, side by side",
                    format("%.4f%% of one core", scans.listPercent),
                    scans.listPercent > 0 ? percent / scans.listPercent : 0, "this listing loop");
}

}  // namespace bench
