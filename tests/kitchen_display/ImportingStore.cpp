// The real ZAN_PF importing into the store of an install (see
// ImportingStore.h).
#include "ImportingStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <sqlite3.h>

#include <csignal>

namespace testsupport {

void OrderSightings::start()
{
    // Set before the thread starts, since watch() loops only while this is true. A second start()
    // needs a stop() first: assigning to a std::thread that is still joinable ends the program.
    running_ = true;
    reader_ = std::thread([this] { watch(); });
}

void OrderSightings::stop()
{
    running_ = false;
    // Lets stop() be called twice, or without a start(), as the destructor may do.
    if (reader_.joinable())
        reader_.join();
}

QHash<QString, QList<GivenNumbers>> OrderSightings::seen() const
{
    // The copy is made under the lock, so a test may ask while the reader is still adding.
    QMutexLocker locked(&mutex_);
    return seen_;
}

void OrderSightings::watch()
{
    sqlite3* store = nullptr;
    sqlite3_open_v2(QFile::encodeName(store_).constData(), &store, SQLITE_OPEN_READONLY, nullptr);
    while (running_) {
        sqlite3_stmt* rows = nullptr;
        // Where the query cannot be prepared, the round is skipped and tried again after the
        // pause; rows is then null, which sqlite3_finalize accepts.
        if (sqlite3_prepare_v2(store, "SELECT Remark, RNo, OrderPID, TblSeq FROM ORDERH", -1, &rows, nullptr) ==
            SQLITE_OK) {
            while (sqlite3_step(rows) == SQLITE_ROW) {
                const QString file = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(rows, 0)));
                const GivenNumbers numbers{sqlite3_column_int64(rows, 1),
                                           QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(rows, 2))),
                                           sqlite3_column_int64(rows, 3)};
                // Locked row by row, so seen() waits for one row at most and not for the whole
                // query.
                QMutexLocker locked(&mutex_);
                QList<GivenNumbers>& sightings = seen_[file];
                // Only a new combination of the three numbers is added: an order read a hundred
                // times with row 5 stays one entry, and the same file imported again as row 7 adds
                // a second.
                if (std::none_of(sightings.cbegin(), sightings.cend(), [&](const GivenNumbers& known) {
                        return known.row == numbers.row && known.orderKey == numbers.orderKey &&
                               known.tableSequence == numbers.tableSequence;
                    }))
                    sightings.append(numbers);
            }
        }
        sqlite3_finalize(rows);
        // Half a millisecond between rounds; an order that comes and goes within one pause is not
        // seen.
        QThread::usleep(500);
    }
    sqlite3_close(store);
}

OutsideReader::OutsideReader(const QString& store)
{
    sqlite3_open_v2(QFile::encodeName(store).constData(), &handle_, SQLITE_OPEN_READONLY, nullptr);
}

OutsideReader::~OutsideReader()
{
    sqlite3_close_v2(handle_);
}

QString OutsideReader::says(const char* sql) const
{
    sqlite3_stmt* rows = nullptr;
    QStringList lines;
    // Only the first statement in sql is run, as the tail pointer is null.
    if (sqlite3_prepare_v2(handle_, sql, -1, &rows, nullptr) == SQLITE_OK) {
        int stepped = SQLITE_ROW;
        while ((stepped = sqlite3_step(rows)) == SQLITE_ROW)
            lines << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(rows, 0)));
        // An error midway comes as the last line, after the rows already read.
        if (stepped != SQLITE_DONE)
            lines << QString::fromUtf8(sqlite3_errmsg(handle_));
    } else {
        lines << QString::fromUtf8(sqlite3_errmsg(handle_));
    }
    sqlite3_finalize(rows);
    return lines.join(u'\n');
}

// Each number of each kind given to one print file's order only.
::testing::AssertionResult noNumberTwice(const QHash<QString, QList<GivenNumbers>>& seen)
{
    QHash<qint64, QString> rows, sequences;
    QHash<QString, QString> keys;
    for (auto order = seen.cbegin(); order != seen.cend(); ++order) {
        for (const GivenNumbers& numbers : order.value()) {
            // A number not met before falls back to this order's own file and passes. With row 7
            // recorded for file A, meeting it under file B looks up A, which differs from B, and
            // fails; one file with several rows is fine.
            for (const auto& [given, file] : {std::pair{QString::number(numbers.row), rows.value(numbers.row, order.key())},
                                               std::pair{numbers.orderKey, keys.value(numbers.orderKey, order.key())},
                                               std::pair{QString::number(numbers.tableSequence),
                                                         sequences.value(numbers.tableSequence, order.key())}}) {
                if (file != order.key())
                    return ::testing::AssertionFailure()
                           << given.toStdString() << " given to " << file.toStdString() << " and to "
                           << order.key().toStdString();
            }
            rows.insert(numbers.row, order.key());
            keys.insert(numbers.orderKey, order.key());
            sequences.insert(numbers.tableSequence, order.key());
        }
    }
    return ::testing::AssertionSuccess();
}

void ImportingStoreTest::SetUp()
{
    ZanInstallTest::SetUp();
    ASSERT_NO_FATAL_FAILURE(installStoreAndService(2));
    QFile sample(QStringLiteral(SAMPLES_DIR "/POS20240501A00001.PRT"));
    ASSERT_TRUE(sample.open(QIODevice::ReadOnly));
    printFile = sample.readAll();
}

void ImportingStoreTest::TearDown()
{
    // The dropping thread writes into the install and uses this object, so it ends before either
    // goes.
    stopDropping();
    ZanInstallTest::TearDown();
}

QString ImportingStoreTest::serviceLog() const
{
    return readFile(file(QStringLiteral("ZAN_PF.LOG")), true) + readFile(file(QStringLiteral("ZAN_PF.ERR")), true);
}

QProcess& ImportingStoreTest::startImporting()
{
    QProcess& service = startService();
    // EXPECT and not ASSERT, because the function has to return the process; after a failed start
    // the test goes on.
    EXPECT_TRUE(waitFor([&] { return serviceLog().contains(QStringLiteral("服務已啟動")); }, 30000))
        << serviceLog().toStdString();
    return service;
}

void ImportingStoreTest::stopService(QProcess& service)
{
    ::kill(pid_t(service.processId()), SIGTERM);
    ASSERT_TRUE(service.waitForFinished(30000)) << "ZAN_PF did not end";
}

QString ImportingStoreTest::dropNext()
{
    const QString name = QStringLiteral("POS20240501A%1.PRT").arg(++dropped, 5, 10, QChar(u'0'));
    // Written under a name with a leading dot and renamed once flushed, so the print file's own
    // name appears only with all its bytes. If the write fails nothing is renamed, yet the number
    // is used up and allImported() will miss that file.
    const QString staged = file(QStringLiteral("POS1/.") + name);
    QFile out(staged);
    if (out.open(QIODevice::WriteOnly) && out.write(printFile) == printFile.size() && out.flush())
        QFile::rename(staged, file(QStringLiteral("POS1/")) + name);
    return name;
}

void ImportingStoreTest::dropEvery(int pauseMs)
{
    // Ends an earlier dropping thread, which must be joined before dropper_ is assigned again.
    stopDropping();
    dropping_ = true;
    dropper_ = std::thread([this, pauseMs] {
        while (dropping_) {
            dropNext();
            QThread::msleep(pauseMs);
        }
    });
}

void ImportingStoreTest::stopDropping()
{
    // The thread looks at this after its pause, so the join can take up to pauseMs more; after it,
    // dropped can be read.
    dropping_ = false;
    if (dropper_.joinable())
        dropper_.join();
}

::testing::AssertionResult ImportingStoreTest::allImported(int timeoutMs)
{
    const auto filed = [&] {
        // Both ends count: checkedFrom 3 and dropped 4 look for 00003 and 00004. With nothing
        // dropped the result is success at once.
        for (int n = checkedFrom; n <= dropped; ++n)
            if (!QFileInfo::exists(file(QStringLiteral("LOG/POS20240501A%1.PRT").arg(n, 5, 10, QChar(u'0')))))
                return false;
        return true;
    };
    if (waitFor(filed, timeoutMs))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "print files left: "
                                         << QDir(posFolder(1)).entryList(QDir::Files).join(u' ').toStdString()
                                         << "; set aside: " << setAside().join(u' ').toStdString() << "\n"
                                         << serviceLog().toStdString();
}

QStringList ImportingStoreTest::setAside() const
{
    return QDir(file(QStringLiteral("ERROR"))).entryList(QDir::Files);
}

QString ImportingStoreTest::storeSays(const QString& sql, const QString& store) const
{
    return runCommand(QStringLiteral("sqlite3"), {store.isEmpty() ? storeFile() : store, sql}).output.trimmed();
}

CommandResult ImportingStoreTest::inInstall(const QString& command) const
{
    // The install's path goes in as $0 and not into the command text, so spaces in it need no
    // further quoting.
    return runCommand(QStringLiteral("bash"), {QStringLiteral("-c"), QStringLiteral("cd \"$0\" && ") + command,
                                               install.path()});
}

qint64 ImportingStoreTest::highest(const QString& column) const
{
    // An empty ORDERH gives 0 and not NULL. Output that is not a number, such as an error's text,
    // also reads as 0.
    return storeSays(QStringLiteral("SELECT IFNULL(MAX(%1), 0) FROM ORDERH;").arg(column)).toLongLong();
}

}  // namespace testsupport
