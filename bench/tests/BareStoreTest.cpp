// The bare SQLite client: statements prepared once, run again and again with
// their values, every row read (or the first few a list shows); a statement
// the engine refuses is an error.
#include "BareStore.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

TEST(BareStore, SqliteRunsPreparedStatementsAndReadsEveryRow)
{
    std::string parent = (fs::temp_directory_path() / "zan-bare-test.XXXXXX").string();
    ASSERT_NE(mkdtemp(parent.data()), nullptr);
    const std::string path = parent + "/STORE.db";
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db,
                           "CREATE TABLE ORDERI (RNo INTEGER PRIMARY KEY, OrderPID TEXT, ItemName TEXT);"
                           "INSERT INTO ORDERI (OrderPID, ItemName) VALUES ('a-1', 'x'), ('a-1', 'y'), ('b-2', 'z');",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);

    auto store = bench::BareStore::openSqlite(path);
    const int byOrder = store->prepare("SELECT RNo, ItemName FROM ORDERI WHERE OrderPID = ? ORDER BY RNo");
    EXPECT_EQ(store->run(byOrder, {"a-1"}), 2);
    EXPECT_EQ(store->run(byOrder, {"b-2"}), 1);
    EXPECT_EQ(store->run(byOrder, {"none"}), 0);
    EXPECT_EQ(store->run(byOrder, {"a-1"}, 1), 1) << "a list that shows one row reads one";
    EXPECT_EQ(store->run(byOrder, {"a-1"}), 2) << "the statement is whole again after a cut-short run";
    EXPECT_THROW(store->prepare("SELECT nothing FROM nowhere"), std::runtime_error);
    EXPECT_THROW(bench::BareStore::openSqlite(parent + "/missing/STORE.db"), std::runtime_error);
    store.reset();
    fs::remove_all(parent);
}

}  // namespace
