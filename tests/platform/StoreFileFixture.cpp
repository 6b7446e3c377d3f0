/*
 * Helpers the store tests share: they put a store file through its paces from several sides and
 * give the refusal texts to compare with. Sessions open inside the test process, while the other
 * helpers start child processes, so locks and crashes are real ones between processes. Wherever a
 * file argument is left empty, the fixture's own store is meant. A test usually calls createStore
 * first, since insertRows and the row count rely on table t.
 */
#include "StoreFileFixture.h"

#include <AdoRecordset.h>
#include <Databases.h>

#include <QFile>

#include <sys/stat.h>

namespace storefile {

QByteArray bytesOf(const QString& file)
{
    QFile in(file);
    // A file that can't be opened reads as empty, so a missing log and an empty one compare equal.
    return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
}

std::pair<qint64, qint64> stampOf(const QString& file)
{
    struct stat info {};
    // No real file has size -1, so a missing file's stamp differs from that of an existing one,
    // even an empty one.
    if (::stat(QFile::encodeName(file).constData(), &info) != 0)
        return {-1, 0};
    // Whole nanoseconds: 2 s and 5 ns give 2000000005, so two writes within one second can still
    // differ.
    return {qint64(info.st_size), qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec};
}

testsupport::CommandResult shell(const QString& folder, const QString& command)
{
    // With bash -c, the argument after the command becomes $0; quoted there, a folder name with
    // spaces stays one word. If cd fails, && keeps the command's first step from running
    // elsewhere.
    return testsupport::runCommand(QStringLiteral("bash"),
                                   {QStringLiteral("-c"), QStringLiteral("cd \"$0\" && ") + command, folder});
}

QString replacedText(const QString& store)
{
    return QStringLiteral("資料庫檔案已被覆蓋或更換:") + store +
           QStringLiteral("; 若它本身是完整的資料庫, 先以 backup-store.sh 備份它, 再以 restore-store.sh 放回這份備份(它的訂單全保留); 否則請以 restore-store.sh 還原備份");
}

QString foreignLogText(const QString& store)
{
    return QStringLiteral("資料庫檔案已被覆蓋或更換, 旁邊的記錄檔(-wal)不屬於它:") + store;
}

QString logNotItsOwnText(const QString& store)
{
    return QStringLiteral("資料庫檔案已被覆蓋或更換, 它旁邊的記錄檔(-wal)不是它的, 資料庫檔案本身完好:") + store;
}

QString uncheckedCopyText(const QString& store)
{
    return QStringLiteral("資料庫檔案已被覆蓋或更換, 或程式中斷後被複製, 無法核對:") + store;
}

QString missingText(const QString& store)
{
    return QStringLiteral("找不到資料庫檔案:") + store + QStringLiteral("; 若是被移走請放回原處, 否則請以 restore-store.sh 放回備份");
}

QString awayText(const QString& store)
{
    return QStringLiteral("資料庫所在的磁碟或資料夾不在原處(未掛載或已移走), 不會改用該處現有的檔案:") + store +
           QStringLiteral("; 請把磁碟接回並掛載到原處, 程式會自動接手; 磁碟確定壞了才以 restore-store.sh --new-disk "
                          "放回備份");
}

QString otherDiskInItsPlaceText(const QString& store)
{
    return QStringLiteral("掛載在原處的磁碟上的資料庫和程式最後讀到的不同, 不會改用它:") + store +
           QStringLiteral("; 若是另一顆磁碟或較早的複製(少了訂單, 不可照現狀接手), 請改掛上原本的磁碟, 程式會自動接手; "
                          "若就是原本的磁碟, 在別處被寫入過, 請以 restore-store.sh --new-disk ") +
           store + u' ' + store + QStringLiteral(" 照現狀接手(訂單全保留)");
}

QString coveredText(const QString& store)
{
    return QStringLiteral("資料庫的磁碟上面又掛載了另一顆磁碟, 不會改用它上面的檔案:") + store +
           QStringLiteral("; 請把上面那顆磁碟卸載(umount), 程式會自動接手原本的磁碟");
}

platform::AdoConnection StoreFileTest::openSession(const QString& file) const
{
    platform::AdoConnection session = platform::AdoConnection::create();
    session.setConnectionString(QStringLiteral("Provider=MSDASQL;Driver={SQLite3 ODBC Driver};Database=") +
                                (file.isEmpty() ? store() : file) + u';');
    session.setSharedStore(true);
    session.open();
    return session;
}

testsupport::CommandResult StoreFileTest::commandOnStore(const QStringList& statements, const QString& file) const
{
    // The timeout is set before the statements run, so a lock held by another program is waited
    // for up to 10 seconds; -bail stops at the first error.
    return testsupport::runCommand(QStringLiteral("sqlite3"),
                                   QStringList{QStringLiteral("-bail"), QStringLiteral("-cmd"),
                                               QStringLiteral(".timeout 10000"), file.isEmpty() ? store() : file} +
                                       statements);
}

int StoreFileTest::programOnStore(const QStringList& statements, const QString& file) const
{
    return testsupport::runStoreProgram(file.isEmpty() ? store() : file, statements);
}

bool StoreFileTest::killedProgramOnStore(const QStringList& statements, const QString& file) const
{
    return testsupport::runKilledStoreProgram(file.isEmpty() ? store() : file, statements);
}

QString StoreFileTest::countSeenByAnotherProgram(const QString& file) const
{
    return commandOnStore({QStringLiteral("SELECT COUNT(*) FROM t;")}, file).output.trimmed();
}

QString StoreFileTest::valueOf(platform::AdoConnection& session, const QString& sql)
{
    return session.execute(sql).value(0).toString();
}

void StoreFileTest::createStore() const
{
    // A failed ASSERT leaves only this function; the calling test goes on.
    ASSERT_EQ(programOnStore({QStringLiteral("CREATE TABLE t (RNo INTEGER PRIMARY KEY AUTOINCREMENT, v TEXT)")}), 0);
}

QString StoreFileTest::insertRows(int rows, const QString& text)
{
    // For 3 rows the recursion starts at 1, adds 2 and 3, then stops as 3 < 3 is false; 0 still
    // inserts one row. It is a single statement, and text goes in unescaped, so it must hold no
    // single quote.
    return QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                          "INSERT INTO t (v) SELECT '%2' FROM n")
        .arg(rows)
        .arg(text);
}

}  // namespace storefile
