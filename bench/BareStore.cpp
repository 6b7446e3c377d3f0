/*
 * Runs prepared statements directly on SQLite or PostgreSQL behind one interface. A caller opens a
 * store, prepares each statement once and runs it by the number it got, which is an index into the
 * store's own list. Both stores bind values as text and fetch the rows' values only to drop them,
 * so the reading is part of the cost. Engine errors become std::runtime_error.
 */
#include "BareStore.h"

#include <libpq-fe.h>
#include <sqlite3.h>

#include <algorithm>
#include <stdexcept>

namespace bench {

namespace {

class SqliteStore : public BareStore {
public:
    explicit SqliteStore(const std::string& path)
    {
        if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
            // The message is copied before the close, which frees the handle it belongs to. SQLite
            // hands out a handle even when opening fails, so it has to be closed here as well.
            const std::string error = db_ ? sqlite3_errmsg(db_) : "no memory";
            sqlite3_close(db_);
            throw std::runtime_error("open " + path + ": " + error);
        }
        // A lock held by a writer is waited for, as the program's store does.
        sqlite3_busy_timeout(db_, 10000);
    }
    ~SqliteStore() override
    {
        // The statements go first: sqlite3_close refuses to close a connection that still has
        // unfinalized ones.
        for (sqlite3_stmt* statement : statements_)
            sqlite3_finalize(statement);
        sqlite3_close(db_);
    }

    int prepare(const std::string& sql) override
    {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v3(db_, sql.c_str(), int(sql.size()), SQLITE_PREPARE_PERSISTENT, &statement, nullptr) !=
            SQLITE_OK)
            throw std::runtime_error(std::string("prepare: ") + sqlite3_errmsg(db_));
        statements_.push_back(statement);
        return int(statements_.size()) - 1;
    }

    long run(int number, const std::vector<std::string>& values, long mostRows) override
    {
        sqlite3_stmt* statement = statements_.at(size_t(number));
        // SQLITE_STATIC makes SQLite use the caller's strings without a copy. They outlive the
        // run, and the bindings are cleared before it returns. SQLite numbers its parameters from
        // 1.
        for (size_t i = 0; i < values.size(); ++i)
            sqlite3_bind_text(statement, int(i + 1), values[i].data(), int(values[i].size()), SQLITE_STATIC);
        long rows = 0;
        int result = SQLITE_ROW;
        // The row limit is tested before the step, so no row beyond mostRows is fetched. Stopping
        // at the limit leaves result at SQLITE_ROW, which is why the check below accepts it beside
        // SQLITE_DONE.
        while ((mostRows < 0 || rows < mostRows) && (result = sqlite3_step(statement)) == SQLITE_ROW) {
            ++rows;
            for (int column = 0; column < sqlite3_column_count(statement); ++column) {
                sqlite3_column_text(statement, column);
                sqlite3_column_bytes(statement, column);
            }
        }
        // Without the reset, a run stopped at its row limit would stay open and the next binding
        // would be refused.
        sqlite3_reset(statement);
        sqlite3_clear_bindings(statement);
        if (result != SQLITE_DONE && result != SQLITE_ROW)
            throw std::runtime_error(std::string("step: ") + sqlite3_errmsg(db_));
        return rows;
    }

private:
    sqlite3* db_ = nullptr;
    std::vector<sqlite3_stmt*> statements_;
};

// A prepared statement's name on the server: "s0", "s1" ... Appended to a
// string rather than added to a literal: GCC 12 warns (-Wrestrict) about
// the inlined copy of a literal plus a temporary string.
std::string statementName(size_t number)
{
    std::string name(1, 's');
    name += std::to_string(number);
    return name;
}

class PostgresStore : public BareStore {
public:
    explicit PostgresStore(const std::string& connInfo) : connection_(PQconnectdb(connInfo.c_str()))
    {
        if (PQstatus(connection_) != CONNECTION_OK) {
            // Copied first, because PQfinish frees the connection together with its message.
            const std::string error = PQerrorMessage(connection_);
            PQfinish(connection_);
            throw std::runtime_error("connect: " + error);
        }
    }
    ~PostgresStore() override { PQfinish(connection_); }

    int prepare(const std::string& sql) override
    {
        // "?" becomes $1, $2 ...: the program's statements carry no "?" in
        // their literals.
        std::string numbered;
        // Counts the placeholders: "a = ? AND b = ?" becomes "a = $1 AND b = $2" and leaves values
        // at 2.
        int values = 0;
        for (char c : sql) {
            if (c == '?') {
                numbered += '$';
                numbered += std::to_string(++values);
            } else {
                numbered += c;
            }
        }
        // Named by the list's size before the push, so the name's number is the index returned
        // below. A refused statement is not pushed, and its number goes to the next one.
        const std::string name = statementName(valueCounts_.size());
        PGresult* result = PQprepare(connection_, name.c_str(), numbered.c_str(), values, nullptr);
        const bool prepared = PQresultStatus(result) == PGRES_COMMAND_OK;
        PQclear(result);
        if (!prepared)
            throw std::runtime_error(std::string("prepare: ") + PQerrorMessage(connection_));
        valueCounts_.push_back(values);
        return int(valueCounts_.size()) - 1;
    }

    long run(int number, const std::vector<std::string>& values, long mostRows) override
    {
        // Holds pointers into the caller's strings, which have to stay unchanged until the call
        // returns.
        std::vector<const char*> texts;
        for (const std::string& value : values)
            texts.push_back(value.c_str());
        const std::string name = statementName(size_t(number));
        PGresult* result =
            PQexecPrepared(connection_, name.c_str(), int(texts.size()), texts.data(), nullptr, nullptr, 0);
        const ExecStatusType status = PQresultStatus(result);
        if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK) {
            // The result owns its message, so the text is copied before PQclear.
            const std::string error = PQresultErrorMessage(result);
            PQclear(result);
            throw std::runtime_error("run: " + error);
        }
        // libpq has already received the whole result by now. Here mostRows limits only the values
        // read, while the SQLite store stops fetching.
        const long rows = mostRows < 0 ? PQntuples(result) : std::min<long>(mostRows, PQntuples(result));
        for (int row = 0; row < rows; ++row)
            for (int column = 0; column < PQnfields(result); ++column)
                PQgetvalue(result, row, column);
        PQclear(result);
        return rows;
    }

private:
    PGconn* connection_;
    std::vector<int> valueCounts_;
};

}  // namespace

std::unique_ptr<BareStore> BareStore::openSqlite(const std::string& path)
{
    return std::make_unique<SqliteStore>(path);
}

std::unique_ptr<BareStore> BareStore::openPostgres(const std::string& connInfo)
{
    return std::make_unique<PostgresStore>(connInfo);
}

}  // namespace bench
