// A backup of the embedded store put back while the real ZAN order screen and
// the real ZAN_PF run on it. Through restore-store.sh it is an ordinary
// change: the screen shows the backup's orders, then a newly imported one.
// Put over the file with cp or mv instead, it is noticed before the next
// statement, nothing is written into it, the screen's header and ZAN_PF's log
// name the restore command, and the restore brings both back. The backup
// holds 雞腿飯 (POS20240501A00001); 牛肉麵 (POS20240501U00003) came after
// it; 套餐A (POS20240501T00012) comes after the restore. A copy put over the
// file after a restore and an import is no different.
#include "StoreFaults.h"
#include "ZanInstall.h"

#include <Commands.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace testsupport {
namespace {

const QString kBackedUp = QStringLiteral("POS20240501A00001.PRT");  // 雞腿飯
const QString kAfterBackup = QStringLiteral("POS20240501U00003.PRT");  // 牛肉麵
const QString kAfterRestore = QStringLiteral("POS20240501T00012.PRT");  // 套餐A
// What every refusal of a file put over the store begins with.
const QString kRefused = QStringLiteral("資料庫檔案已被覆蓋或更換");

class StoreRestoreProgramTest : public ZanInstallTest {
protected:
    // ZAN and ZAN_PF running on a store with one order, its backup made, and
    // a second order imported and shown after it.
    void SetUp() override
    {
        ZanInstallTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(installStoreAndService(2));
        startZan({{QStringLiteral("ZAN_PF_START_DELAY"), QStringLiteral("1")},
                  {QStringLiteral("ZAN_SHOWN_TEXTS_INTERVAL_MS"), QStringLiteral("50")}});
        ASSERT_TRUE(shows(QStringLiteral("cmdStart\t"), 20000));
        ASSERT_NO_FATAL_FAILURE(touch({QStringLiteral("cmdStart")}));
        ASSERT_TRUE(waitFor([&] { return serviceLog().contains(QStringLiteral("服務已啟動")); }, 30000))
            << serviceLog().toStdString();
        ASSERT_NO_FATAL_FAILURE(importAndShow(kBackedUp, QStringLiteral("雞腿飯")));
        QString error;
        ASSERT_TRUE(storefaults::makeBackup(storeFile(), backup(), true, {}, error)) << error.toStdString();
        ASSERT_NO_FATAL_FAILURE(importAndShow(kAfterBackup, QStringLiteral("牛肉麵")));
    }

    QString backup() const { return file(QStringLiteral("STORE-backup.db")); }
    QString serviceLog() const { return readFile(file(QStringLiteral("ZAN_PF.LOG")), true); }
    QString serviceErrors() const { return readFile(file(QStringLiteral("ZAN_PF.ERR")), true); }

    void drop(const QString& printFile)
    {
        ASSERT_TRUE(QFile::copy(QStringLiteral(SAMPLES_DIR "/") + printFile,
                                QDir(posFolder(1)).filePath(printFile)));
    }
    bool filed(const QString& printFile) const { return QFileInfo::exists(file(QStringLiteral("LOG/")) + printFile); }
    void importAndShow(const QString& printFile, const QString& item)
    {
        ASSERT_NO_FATAL_FAILURE(drop(printFile));
        ASSERT_TRUE(waitFor([&] { return filed(printFile); }, 20000)) << serviceLog().toStdString();
        ASSERT_TRUE(shows(item, 20000));
    }
    // The screen shows the backup's orders, without the one after it.
    bool showsTheBackup() const
    {
        const QString shown = shownTexts();
        return shown.contains(QStringLiteral("雞腿飯")) && !shown.contains(QStringLiteral("牛肉麵"));
    }
    // What another program reads in the store.
    QString storeSays(const QString& sql) const
    {
        return runCommand(QStringLiteral("sqlite3"), {storeFile(), sql}).output.trimmed();
    }
    void expectTheBackupAndTheNewOrderInTheStore() const
    {
        EXPECT_EQ(storeSays(QStringLiteral("PRAGMA integrity_check;")), QStringLiteral("ok"));
        EXPECT_EQ(storeSays(QStringLiteral("SELECT COUNT(*) FROM ORDERI WHERE ItemName = '牛肉麵';")), QStringLiteral("0"))
            << "a row of the old log came back";
        EXPECT_EQ(storeSays(QStringLiteral("SELECT COUNT(*) FROM ORDERH;")), QStringLiteral("2"));
    }
};

TEST_F(StoreRestoreProgramTest, TheRestoreCommandPutsTheBackupInAsAnOrdinaryChange)
{
    QString error;
    ASSERT_TRUE(storefaults::restoreStore(storeFile(), backup(), error)) << error.toStdString();
    EXPECT_TRUE(waitFor([&] { return showsTheBackup(); }, 10000)) << shownTexts().toStdString();
    ASSERT_NO_FATAL_FAILURE(importAndShow(kAfterRestore, QStringLiteral("套餐A")));
    EXPECT_TRUE(showsTheBackup()) << shownTexts().toStdString();
    expectTheBackupAndTheNewOrderInTheStore();
    EXPECT_FALSE(zanLog().contains(QStringLiteral("資料庫連線中斷"))) << zanLog().toStdString();
    EXPECT_FALSE(serviceLog().contains(QStringLiteral("資料庫連線中斷"))) << serviceLog().toStdString();
}

// A restore, an import, then the backup copied over the file: ZAN_PF never
// writes into the copy, so neither screen takes it up again, and the print
// file that came meanwhile is imported after the next restore, with a
// number above every one given before.
TEST_F(StoreRestoreProgramTest, ACopyAfterARestoreAndAnImportStaysReplacedUntilTheNextRestore)
{
    QString error;
    ASSERT_TRUE(storefaults::restoreStore(storeFile(), backup(), error)) << error.toStdString();
    ASSERT_TRUE(waitFor([&] { return showsTheBackup(); }, 10000)) << shownTexts().toStdString();
    ASSERT_NO_FATAL_FAILURE(importAndShow(kAfterRestore, QStringLiteral("套餐A")));
    const long lastOrder = storeSays(QStringLiteral("SELECT MAX(RNo) FROM ORDERH;")).toLong();

    ASSERT_TRUE(storefaults::putOver(backup(), storeFile(), storefaults::PutOver::InPlace, error)) << error.toStdString();
    const QString replaced = storefaults::replacedText(storeFile());
    ASSERT_TRUE(shows(QStringLiteral("elaHead\t資料庫連線中斷:") + replaced, 10000));
    ASSERT_NO_FATAL_FAILURE(drop(kAfterBackup));
    // Each later try refuses the file (once no session is left, as one
    // whose log lies beside it).
    ASSERT_TRUE(waitFor([&] { return serviceErrors().count(kRefused) >= 2; }, 20000)) << serviceErrors().toStdString();
    EXPECT_TRUE(QFileInfo::exists(QDir(posFolder(1)).filePath(kAfterBackup))) << "imported into the copy";
    EXPECT_FALSE(waitFor([&] { return !shownTexts().contains(QStringLiteral("elaHead\t資料庫連線中斷:") + kRefused); }, 8000))
        << "the screen took the copy up";

    ASSERT_TRUE(storefaults::restoreStore(storeFile(), backup(), error)) << error.toStdString();
    EXPECT_TRUE(waitFor([&] { return filed(kAfterBackup); }, 40000)) << serviceLog().toStdString();
    EXPECT_TRUE(shows(QStringLiteral("牛肉麵"), 40000));
    EXPECT_EQ(storeSays(QStringLiteral("PRAGMA integrity_check;")), QStringLiteral("ok"));
    EXPECT_EQ(storeSays(QStringLiteral("SELECT COUNT(*) FROM ORDERI WHERE ItemName = '套餐A';")), QStringLiteral("0"));
    EXPECT_EQ(storeSays(QStringLiteral("SELECT COUNT(*) FROM ORDERH;")), QStringLiteral("2"));
    EXPECT_GT(storeSays(QStringLiteral("SELECT MAX(RNo) FROM ORDERH;")).toLong(), lastOrder) << "an order number given twice";
}

class StorePutOverProgramTest : public StoreRestoreProgramTest,
                                public ::testing::WithParamInterface<storefaults::PutOver> {};

TEST_P(StorePutOverProgramTest, IsNoticedNeverWrittenIntoAndNamesTheRestoreCommand)
{
    QString error;
    ASSERT_TRUE(storefaults::putOver(backup(), storeFile(), GetParam(), error)) << error.toStdString();
    const auto bytesOf = [](const QString& name) {
        QFile in(name);
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
    };
    const QByteArray backupBytes = bytesOf(backup());
    const QString log = storeFile() + QStringLiteral("-wal");
    const QByteArray oldLog = bytesOf(log);

    // The screen notices at its next poll. ZAN_PF, idle, runs no statement
    // until a print file comes, notices then, and tries the store twice more.
    const QString replaced = storefaults::replacedText(storeFile());
    ASSERT_TRUE(shows(QStringLiteral("elaHead\t資料庫連線中斷:") + replaced, 10000));
    ASSERT_NO_FATAL_FAILURE(drop(kAfterRestore));
    ASSERT_TRUE(waitFor([&] { return serviceLog().contains(QStringLiteral("資料庫檔案需要人工處理, 處理好後自動重新連線:") + replaced); },
                        10000))
        << serviceLog().toStdString();
    // Each later try refuses the file (once no session is left, as one
    // whose log lies beside it).
    ASSERT_TRUE(waitFor([&] { return serviceErrors().count(kRefused) >= 2; }, 20000)) << serviceErrors().toStdString();
    EXPECT_TRUE(QFileInfo::exists(QDir(posFolder(1)).filePath(kAfterRestore))) << "imported into the file put over";
    EXPECT_EQ(bytesOf(storeFile()), backupBytes) << "written into the file put over";
    EXPECT_EQ(bytesOf(log), oldLog) << "written into the old log";

    ASSERT_TRUE(storefaults::restoreStore(storeFile(), backup(), error)) << error.toStdString();
    EXPECT_TRUE(waitFor([&] { return filed(kAfterRestore); }, 40000)) << serviceLog().toStdString();
    EXPECT_TRUE(shows(QStringLiteral("套餐A"), 40000));
    EXPECT_TRUE(showsTheBackup()) << shownTexts().toStdString();
    expectTheBackupAndTheNewOrderInTheStore();
    EXPECT_EQ(zanLog().count(QStringLiteral("資料庫檔案需要人工處理, 處理好後自動重新連線:") + replaced), 1) << zanLog().toStdString();
    EXPECT_EQ(zanLog().count(QStringLiteral("資料庫連線恢復")), 1) << zanLog().toStdString();
    EXPECT_EQ(serviceLog().count(QStringLiteral("資料庫重新連線成功")), 1) << serviceLog().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Ways, StorePutOverProgramTest,
                         ::testing::Values(storefaults::PutOver::InPlace, storefaults::PutOver::RenamedOver),
                         [](const ::testing::TestParamInfo<storefaults::PutOver>& info) {
                             return std::string(info.param == storefaults::PutOver::InPlace ? "CopiedOverInPlace"
                                                                                            : "RenamedOver");
                         });

}  // namespace
}  // namespace testsupport
