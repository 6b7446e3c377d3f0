// A bare client of the store's engine: the sqlite3 C library or libpq, with
// nothing of the program's data layer. Each statement is prepared once and
// run with its values as text, every value of every row read. The floors of
// the screens' figures run through it: the least the same statements can
// cost on the same engine.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace bench {

class BareStore {
public:
    virtual ~BareStore() = default;

    // An SQLite file, or a PostgreSQL server by its libpq connection text.
    // Throw std::runtime_error when the store cannot be opened.
    static std::unique_ptr<BareStore> openSqlite(const std::string& path);
    static std::unique_ptr<BareStore> openPostgres(const std::string& connInfo);

    // Prepares a statement whose values stand as "?"; returns its number.
    virtual int prepare(const std::string& sql) = 0;
    // Runs a prepared statement and reads every value of every row, or of
    // the first mostRows (a list that shows no more); returns the rows read.
    // Throws std::runtime_error when the engine refuses it.
    virtual long run(int statement, const std::vector<std::string>& values, long mostRows = -1) = 0;
};

}  // namespace bench
