// The floor does all the per-file work it stands for: every file claimed,
// written as one order with its items and number, filed in LOG, its work
// copy gone.
#include "ImportFloor.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

// Gives the first column of the first row. The value stays -1 when the query cannot be prepared or
// yields no row, which matches none of the counts expected below.
long long scalar(const fs::path& database, const char* sql)
{
    sqlite3* db = nullptr;
    sqlite3_open(database.c_str(), &db);
    sqlite3_stmt* statement = nullptr;
    long long value = -1;
    if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK && sqlite3_step(statement) == SQLITE_ROW)
        value = sqlite3_column_int64(statement, 0);
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return value;
}

// Looks at the folder itself and not below it, so files in LOG do not count for the run folder.
// The extension includes its dot and its case matters.
size_t filesIn(const fs::path& folder, const std::string& extension)
{
    size_t count = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        count += entry.is_regular_file() && entry.path().extension() == extension;
    return count;
}

TEST(ImportFloor, ImportsEveryFileWholeAndFilesIt)
{
    for (bool syncFiles : {false, true}) {
        SCOPED_TRACE(syncFiles ? "synced copy and text" : "plain");
        std::string parent = (fs::temp_directory_path() / "zan-floor-test.XXXXXX").string();
        ASSERT_NE(mkdtemp(parent.data()), nullptr);
        // Just the parent exists at this point; the run has to make its own folder.
        const fs::path folder = fs::path(parent) / "run";

        bench::FloorFigures figures = bench::runFloor({folder.string(), 3, 4, syncFiles});

        EXPECT_EQ(figures.error, "");
        EXPECT_EQ(figures.perFileMs.size(), 3u);
        EXPECT_EQ(figures.burstFiles, 4);
        const fs::path store = folder / "STORE.db";
        // Three files measured one by one and a burst of four make 7 orders; 21 item rows are
        // three for each.
        EXPECT_EQ(scalar(store, "SELECT COUNT(*) FROM ORDERH"), 7);
        EXPECT_EQ(scalar(store, "SELECT COUNT(*) FROM ORDERI"), 21);
        EXPECT_EQ(scalar(store, "SELECT NoNext FROM xxNO"), 7);
        EXPECT_EQ(scalar(store, "SELECT COUNT(DISTINCT OrderPID) FROM ORDERH"), 7);
        EXPECT_TRUE(fs::is_empty(folder / "POS1"));
        EXPECT_EQ(filesIn(folder / "LOG", ".PRT"), 7u);
        EXPECT_EQ(filesIn(folder, ".PRT"), 0u);
        // The text files remain in the run folder with syncFiles set; the plain run leaves none.
        EXPECT_EQ(filesIn(folder, ".TXT"), syncFiles ? 7u : 0u);
        fs::remove_all(parent);
    }
}

// An ordinary folder cannot be created under /proc, so the run fails at its start and must say so
// in error, not by throwing.
TEST(ImportFloor, ReportsAFolderItCannotUse)
{
    bench::FloorFigures figures = bench::runFloor({"/proc/zan-floor-cannot-be-here", 1, 1, false});
    EXPECT_NE(figures.error, "");
}

}  // namespace
