// The store an install works on, with the real ZAN_PF in install folders of
// its own: the first start of an install makes its store (the quick start
// depends on it); once the install has used a store, a DataSource that names
// a file that is not there (misspelt in the same folder, or in another one)
// makes nothing, names both paths, and the print files wait for the store.
// A POS folder stays with the store it served: a second install with a
// store of its own never imports from it, whether it starts while the
// folder's own service runs or while that one is down, and the folder's own
// service gets it back at once. The store's key keeps the folders with the
// store wherever the install goes: moved with mv, copied with cp -a to
// another disk, or under a folder whose name code page 950 cannot write.
// A print file that fails for the store's sake (its lock held by another
// client) waits, however many tries fail, and never goes to ERROR/.
#include "ImportFixture.h"

#include <AdoConnection.h>
#include <AdoRecordset.h>
#include <Commands.h>
#include <ConnectionText.h>
#include <Databases.h>
#include <SmallDisk.h>
#include <basADODB.h>
#include <TestSupport.h>
#include <basBase.h>

#include <Cp950.h>
#include <Flocks.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>
#include <functional>
#include <sys/stat.h>
#include <memory>

namespace testsupport {
namespace {

// A busy machine may take long to start the program and its service.
constexpr int kStartBoundMs = 60000;

const QStringList kOrder = {QStringLiteral("外帶"), QStringLiteral("雞腿飯")};

QString readLog(const QString& file)
{
    QFile in(file);
    return in.open(QIODevice::ReadOnly) ? platform::Cp950::decode(in.readAll()) : QString();
}

long ordersIn(const QString& store)
{
    if (!QFileInfo::exists(store))
        return 0;
    long count = -1;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("orders"));
        db.setDatabaseName(store);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        QSqlQuery query(db);
        if (db.open() && query.exec(QStringLiteral("SELECT COUNT(*) FROM ORDERH")) && query.next())
            count = query.value(0).toLongLong();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("orders"));
    return count;
}

// Whether some process holds the kernel's lock on the folder, read from the
// kernel's list: a probe taking the lock would stand in a service's way.
bool folderLocked(const QString& folder)
{
    struct stat info {};
    if (::stat(QFile::encodeName(folder).constData(), &info) != 0)
        return false;
    for (const platform::FlockHolder& lock : platform::otherProcessesFlocks())
        if (lock.device == info.st_dev && lock.inode == info.st_ino)
            return true;
    return false;
}

// An install folder of ZAN_PF with its ZAN.INI, its settings store and the
// real program, started with its service at once.
class Install {
public:
    // An install folder that is there already (moved or copied there).
    explicit Install(const QString& folder) : folder_(folder) {}
    Install(const QString& folder, const QStringList& posFolders) : folder_(folder)
    {
        QDir().mkpath(folder_);
        QFile::copy(QStringLiteral(ZAN_PF_PROGRAM), path(QStringLiteral("ZAN_PF")));
        QFile::setPermissions(path(QStringLiteral("ZAN_PF")),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        setIni(QStringLiteral("DataSource"), QString());
        setIni(QStringLiteral("StoreNo"), QStringLiteral("S001"));
        for (int n = 1; n <= posFolders.size(); ++n)
            setIni(QStringLiteral("KPFileDir%1").arg(n), posFolders[n - 1]);
    }
    ~Install() { stop(); }

    QString path(const QString& name) const { return QDir(folder_).filePath(name); }
    void setIni(const QString& key, const QString& value)
    {
        basBase::WriteINI(path(QStringLiteral("ZAN.INI")), QStringLiteral("PARAM"), key, value);
    }
    QString log() const { return readLog(path(QStringLiteral("ZAN_PF.LOG"))); }
    bool logged(const QString& text) const { return log().contains(text); }

    void start()
    {
        logAtStart_ = log();
        process_ = std::make_unique<QProcess>();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("ZAN_SETTINGS_FILE"), path(QStringLiteral("settings.ini")));
        environment.insert(QStringLiteral("ZAN_PF_START_DELAY"), QStringLiteral("0"));
        process_->setProcessEnvironment(environment);
        process_->setProcessChannelMode(QProcess::ForwardedChannels);
        startWithDefaultSignals(*process_);
        process_->start(path(QStringLiteral("ZAN_PF")), QStringList());
        ASSERT_TRUE(process_->waitForStarted(10000));
    }
    // Waits until the log holds the text `count` times more than it did at
    // the last start.
    bool waitUntilLogged(const QString& text, int count = 1) const
    {
        const qsizetype before = logAtStart_.count(text);
        return waitFor([&] { return log().count(text) >= before + count; }, kStartBoundMs);
    }
    void kill()
    {
        if (!process_)
            return;
        process_->kill();
        process_->waitForFinished(10000);
        process_.reset();
    }
    void stop()
    {
        if (!process_)
            return;
        ::kill(pid_t(process_->processId()), SIGTERM);
        if (!process_->waitForFinished(20000))
            process_->kill();
        process_.reset();
    }

private:
    QString folder_;
    QString logAtStart_;
    std::unique_ptr<QProcess> process_;
};

class StoreOfAnInstallTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        for (int n = 1; n <= 2; ++n) {
            posFolders << root.filePath(QStringLiteral("POS%1").arg(n));
            QDir().mkpath(posFolders.last());
        }
    }
    QString drop(int pos, const QString& name)
    {
        const QString file = QDir(posFolders[pos - 1]).filePath(name);
        QFile out(file);
        out.open(QIODevice::WriteOnly);
        out.write(printFileBytes(kOrder));
        return file;
    }

    QTemporaryDir root;
    QStringList posFolders;
};

const QString kStarted = QStringLiteral("服務已啟動");
const QString kConnectFailed = QStringLiteral("主機連線失敗, 將自動重試連線");

TEST_F(StoreOfAnInstallTest, AMissingStoreIsMadeOnlyOnTheInstallsFirstStart)
{
    Install install(root.filePath(QStringLiteral("store")), posFolders);
    const QString store = install.path(QStringLiteral("STORE.db"));
    // The first start of a fresh install makes its store.
    ASSERT_NO_FATAL_FAILURE(install.start());
    ASSERT_TRUE(install.waitUntilLogged(kStarted)) << install.log().toStdString();
    ASSERT_TRUE(QFileInfo::exists(store));
    drop(1, QStringLiteral("POS20240501A00001.PRT"));
    ASSERT_TRUE(waitFor([&] { return ordersIn(store) == 1; }, kStartBoundMs));
    install.stop();

    QDir().mkpath(root.filePath(QStringLiteral("elsewhere")));
    struct Case {
        const char* name;
        QString dataSource;
    };
    const Case cases[] = {
        {"another name in the same folder", install.path(QStringLiteral("STROE.db"))},
        {"another folder", root.filePath(QStringLiteral("elsewhere/STORE.db"))},
    };
    int drops = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        install.setIni(QStringLiteral("DataSource"), c.dataSource);
        ASSERT_NO_FATAL_FAILURE(install.start());
        const QString printFile = drop(2, QStringLiteral("POS20240501B0000%1.PRT").arg(++drops));
        const QString said = QStringLiteral("找不到資料庫檔案:") + c.dataSource +
                             QStringLiteral(", 本程式上次使用的資料庫:") + QFileInfo(store).canonicalFilePath();
        EXPECT_TRUE(install.waitUntilLogged(kConnectFailed + u':' + said)) << install.log().toStdString();
        // Nothing of a store at the misspelt path; the order waits in its folder.
        for (const char* side : {"", "-wal", "-shm", "-checkpoint", "-sessions", "-journal"})
            EXPECT_FALSE(QFileInfo::exists(c.dataSource + QLatin1String(side))) << side;
        EXPECT_TRUE(QFileInfo::exists(printFile));
        EXPECT_EQ(ordersIn(store), drops - 1);
        install.stop();

        // The setting put right: the waiting order goes into the store.
        install.setIni(QStringLiteral("DataSource"), QString());
        ASSERT_NO_FATAL_FAILURE(install.start());
        EXPECT_TRUE(waitFor([&] { return ordersIn(store) == drops; }, kStartBoundMs)) << install.log().toStdString();
        install.stop();
    }

    // A new store made on purpose: the install's mark removed.
    install.setIni(QStringLiteral("DataSource"), root.filePath(QStringLiteral("elsewhere/NEW.db")));
    ASSERT_TRUE(QFile::remove(install.path(QStringLiteral("LastStore.txt"))));
    ASSERT_NO_FATAL_FAILURE(install.start());
    EXPECT_TRUE(install.waitUntilLogged(kStarted)) << install.log().toStdString();
    EXPECT_TRUE(QFileInfo::exists(root.filePath(QStringLiteral("elsewhere/NEW.db"))));
}

// A second install folder names the same POS folders and has a store of its
// own. Whether it starts while the first runs or while the first is down,
// it never imports from them; the first, started again, imports at once.
TEST_F(StoreOfAnInstallTest, APosFolderStaysWithTheStoreItServed)
{
    for (const bool strayFirst : {false, true}) {
        SCOPED_TRACE(strayFirst ? "the stray starts while the store's own is down" : "the stray starts beside it");
        QTemporaryDir installs;
        Install own(installs.filePath(QStringLiteral("own")), posFolders);
        Install stray(installs.filePath(QStringLiteral("stray")), posFolders);
        ASSERT_NO_FATAL_FAILURE(own.start());
        ASSERT_TRUE(own.waitUntilLogged(kStarted)) << own.log().toStdString();
        // Held and marked: the mark is written once the lock is taken.
        const auto marked = [&](const QString& folder) {
            return QFileInfo::exists(QDir(folder).filePath(QStringLiteral("ZAN_PF.STORE")));
        };
        ASSERT_TRUE(waitFor([&] { return marked(posFolders[0]) && marked(posFolders[1]); }, kStartBoundMs));
        ASSERT_TRUE(folderLocked(posFolders[0]) && folderLocked(posFolders[1]));
        if (strayFirst)
            own.kill();
        ASSERT_NO_FATAL_FAILURE(stray.start());
        const QString refused = QStringLiteral("出單檔資料夾轉入的是另一個資料庫:") +
                                QFileInfo(own.path(QStringLiteral("STORE.db"))).canonicalFilePath();
        ASSERT_TRUE(stray.waitUntilLogged(refused, 2)) << stray.log().toStdString();
        own.kill();

        // Its orders wait while the store's own service is down.
        const QString printFile = drop(1, QStringLiteral("POS20240501A00001.PRT"));
        QElapsedTimer down;
        down.start();
        while (down.elapsed() < 3000) {
            EXPECT_FALSE(folderLocked(posFolders[0]));
            QThread::msleep(100);
        }
        EXPECT_TRUE(QFileInfo::exists(printFile));

        ASSERT_NO_FATAL_FAILURE(own.start());
        EXPECT_TRUE(waitFor([&] { return ordersIn(own.path(QStringLiteral("STORE.db"))) >= 1; }, kStartBoundMs))
            << own.log().toStdString();
        EXPECT_FALSE(own.logged(QStringLiteral("另一個"))) << own.log().toStdString();
        EXPECT_EQ(stray.log().count(refused), 2) << "said once a folder: " << stray.log().toStdString();
        EXPECT_FALSE(stray.logged(QStringLiteral("接手轉入")));
        EXPECT_EQ(ordersIn(stray.path(QStringLiteral("STORE.db"))), 0);
        stray.stop();
        own.stop();
        QFile::remove(QDir(posFolders[0]).filePath(QStringLiteral("ZAN_PF.STORE")));
        QFile::remove(QDir(posFolders[1]).filePath(QStringLiteral("ZAN_PF.STORE")));
    }
}

// The README's move: the programs stopped, the install folder (its POS
// folders inside, as the demo's) moved with mv or copied with cp -a to
// another disk and the old one removed, KPFileDir1..2 edited. The install
// imports from its folders at once, the marks follow the store to its new
// place, and a second install with a store of its own is still refused. A
// copy of the install started beside its original is refused too: the
// store it would take the orders from is still there.
TEST_F(StoreOfAnInstallTest, AMovedOrCopiedInstallImportsFromItsPosFoldersAtOnce)
{
    const QString refused = QStringLiteral("本程式不轉入此資料夾");
    SmallDisk otherDisk(QFileInfo(QStringLiteral(ZAN_PF_PROGRAM)).size() + 64 * 1024 * 1024);
    struct Case {
        const char* name;
        std::function<QString(const QString& from)> move;  // the install's new folder
        bool originalStays;
    };
    const Case cases[] = {
        {"moved with mv",
         [&](const QString& from) {
             const QString to = from + QStringLiteral("-moved");
             return QDir().rename(from, to) ? to : QString();
         },
         false},
        {"copied with cp -a to another disk, the old one removed",
         [&](const QString& from) {
             if (!otherDisk.isMounted())
                 return QString();
             const QString to = QDir(otherDisk.path()).filePath(QStringLiteral("demo"));
             return runCommand(QStringLiteral("cp"), {QStringLiteral("-a"), from, to}).ok && QDir(from).removeRecursively()
                        ? to
                        : QString();
         },
         false},
        {"copied with cp -a beside its original",
         [&](const QString& from) {
             const QString to = from + QStringLiteral("-copy");
             return runCommand(QStringLiteral("cp"), {QStringLiteral("-a"), from, to}).ok ? to : QString();
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (QString(QLatin1String(c.name)).contains(QStringLiteral("another disk")) && !otherDisk.isMounted()) {
            ADD_FAILURE() << "no second disk: " << otherDisk.skipReason().toStdString();
            continue;
        }
        QTemporaryDir installs;
        const QString first = installs.filePath(QStringLiteral("demo"));
        const auto posOf = [](const QString& install) {
            return QStringList{install + QStringLiteral("/POS1"), install + QStringLiteral("/POS2")};
        };
        for (const QString& pos : posOf(first))
            ASSERT_TRUE(QDir().mkpath(pos));
        {
            Install own(first, posOf(first));
            ASSERT_NO_FATAL_FAILURE(own.start());
            ASSERT_TRUE(own.waitUntilLogged(kStarted)) << own.log().toStdString();
            QFile order(posOf(first)[0] + QStringLiteral("/POS20240501A00001.PRT"));
            ASSERT_TRUE(order.open(QIODevice::WriteOnly));
            order.write(printFileBytes(kOrder));
            order.close();
            ASSERT_TRUE(waitFor([&] { return ordersIn(own.path(QStringLiteral("STORE.db"))) == 1; }, kStartBoundMs))
                << own.log().toStdString();
            own.stop();
        }

        const QString moved = c.move(first);
        ASSERT_FALSE(moved.isEmpty());
        Install install(moved);
        if (!c.originalStays)
            for (int n = 1; n <= 2; ++n)
                install.setIni(QStringLiteral("KPFileDir%1").arg(n), posOf(moved)[n - 1]);
        const QStringList folders = c.originalStays ? posOf(first) : posOf(moved);
        ASSERT_NO_FATAL_FAILURE(install.start());
        QFile order(folders[1] + QStringLiteral("/POS20240501B00002.PRT"));
        ASSERT_TRUE(order.open(QIODevice::WriteOnly));
        order.write(printFileBytes(kOrder));
        order.close();
        const QString store = QFileInfo(install.path(QStringLiteral("STORE.db"))).canonicalFilePath();
        if (c.originalStays) {
            // The copy's store is the original's copy: the original keeps its folders.
            const QString copyRefused = QStringLiteral("出單檔資料夾轉入的資料庫仍在原處:") +
                                        QFileInfo(first + QStringLiteral("/STORE.db")).canonicalFilePath();
            EXPECT_TRUE(install.waitUntilLogged(copyRefused, 2)) << install.log().toStdString();
            EXPECT_EQ(ordersIn(store), 1);
            EXPECT_TRUE(QFileInfo::exists(order.fileName()));
            install.stop();
            continue;
        }
        EXPECT_TRUE(waitFor([&] { return ordersIn(store) == 2; }, kStartBoundMs)) << install.log().toStdString();
        EXPECT_FALSE(install.logged(refused)) << install.log().toStdString();
        EXPECT_TRUE(install.logged(QStringLiteral("POS1出單檔資料夾轉入的資料庫現在在:") + store))
            << install.log().toStdString();
        for (const QString& folder : folders) {
            QFile mark(folder + QStringLiteral("/ZAN_PF.STORE"));
            ASSERT_TRUE(mark.open(QIODevice::ReadOnly));
            EXPECT_TRUE(mark.readAll().contains(("Store=" + store + '\n').toUtf8())) << "the mark names the new place";
        }

        // A second install with a store of its own is still refused.
        Install stray(installs.filePath(QStringLiteral("stray")), folders);
        ASSERT_NO_FATAL_FAILURE(stray.start());
        EXPECT_TRUE(stray.waitUntilLogged(QStringLiteral("出單檔資料夾轉入的是另一個資料庫:") + store, 2))
            << stray.log().toStdString();
        EXPECT_EQ(ordersIn(stray.path(QStringLiteral("STORE.db"))), 0);
        stray.stop();
        install.stop();
    }
}

// Another client holds the store's write lock (SQLite) or locks the order
// table (PostgreSQL) for longer than the import's wait, try after try: the
// print file failed for the store's sake, so it is never counted towards
// ERROR/. It waits in its POS folder, the busy store is said once, and the
// file becomes an order once the lock is let go.
TEST_F(StoreOfAnInstallTest, APrintFileWaitsOutAStoreLockedLongerThanItsWaitAndNeverGoesToError)
{
    for (const Engine engine : {Engine::SQLite, Engine::PostgreSQL}) {
        SCOPED_TRACE(engine == Engine::SQLite ? "SQLite" : "PostgreSQL");
        if (engine == Engine::PostgreSQL && skipPostgreSQL())
            continue;
        QTemporaryDir installs;
        Install install(installs.filePath(QStringLiteral("store")), posFolders);
        QString error;
        StoreDatabase store;
        if (engine == Engine::PostgreSQL) {
            store = StoreDatabase::create(engine, installs.path(), error);
            ASSERT_FALSE(store.connectionText.isEmpty()) << error.toStdString();
            const platform::ConnectionText text(store.connectionText);
            install.setIni(QStringLiteral("DataSource"), text.value(QStringLiteral("Server")) + u':' + text.value(QStringLiteral("Port")));
            install.setIni(QStringLiteral("Catalog"), text.value(QStringLiteral("Database")));
            install.setIni(QStringLiteral("UserID"), text.value(QStringLiteral("Uid")));
        }
        ASSERT_NO_FATAL_FAILURE(install.start());
        ASSERT_TRUE(install.waitUntilLogged(kStarted)) << install.log().toStdString();
        const QString connectionText = engine == Engine::SQLite
                                           ? basADODB::StoreConnectionText(install.path(QStringLiteral("STORE.db")), {}, {}, {})
                                           : store.connectionText;
        const auto orders = [&] {
            platform::AdoConnection reader;
            if (!basADODB::ConnectADO(connectionText, reader, 10))
                return -1LL;
            return reader.execute(QStringLiteral("SELECT COUNT(*) FROM ORDERH")).value(0).toLongLong();
        };
        {
            platform::AdoConnection holder;
            ASSERT_TRUE(basADODB::ConnectADO(connectionText, holder, 10));
            holder.beginTrans();
            if (engine == Engine::PostgreSQL)
                holder.execute(QStringLiteral("LOCK TABLE ORDERH IN EXCLUSIVE MODE"));
            const QString printFile = drop(1, QStringLiteral("POS20240501A00001.PRT"));
            // More tries than send a file whose own content fails to ERROR/.
            const QString tried = QStringLiteral("POS1_轉檔作業=>POS20240501A00001.PRT");
            EXPECT_TRUE(waitFor([&] { return install.log().count(tried) >= 4; }, 240000)) << install.log().toStdString();
            EXPECT_FALSE(QFileInfo::exists(install.path(QStringLiteral("ERROR")))) << install.log().toStdString();
            EXPECT_EQ(QDir(posFolders[0]).entryList({QStringLiteral("POS*")}, QDir::Files).size(), 1) << "it waits";
            holder.rollbackTrans();
        }
        EXPECT_TRUE(waitFor([&] { return orders() == 1; }, kStartBoundMs)) << install.log().toStdString();
        EXPECT_FALSE(QFileInfo::exists(install.path(QStringLiteral("ERROR"))));
        EXPECT_EQ(install.log().count(QStringLiteral("資料庫忙碌中(")), 1) << install.log().toStdString();
        EXPECT_FALSE(install.logged(QStringLiteral("轉檔失敗(第"))) << install.log().toStdString();
        install.stop();
        store.dropDatabase();
        for (const QString& folder : posFolders)
            QFile::remove(QDir(folder).filePath(QStringLiteral("ZAN_PF.STORE")));  // the next store's folders
    }
}

// An install under a folder whose name code page 950 cannot write: its
// store's path and its own folder are kept in the marks as they are, so
// every start imports from its folders, the third as the first.
TEST_F(StoreOfAnInstallTest, AnInstallUnderANameCodePage950CannotWriteKeepsItsFolders)
{
    Install install(root.filePath(QStringLiteral("café/store")), posFolders);
    const QString store = install.path(QStringLiteral("STORE.db"));
    for (int start = 1; start <= 3; ++start) {
        SCOPED_TRACE(start);
        ASSERT_NO_FATAL_FAILURE(install.start());
        ASSERT_TRUE(install.waitUntilLogged(kStarted)) << install.log().toStdString();
        drop(1 + start % 2, QStringLiteral("POS20240501A0000%1.PRT").arg(start));
        EXPECT_TRUE(waitFor([&] { return ordersIn(store) == start; }, kStartBoundMs)) << install.log().toStdString();
        EXPECT_FALSE(install.logged(QStringLiteral("本程式不轉入此資料夾"))) << install.log().toStdString();
        install.stop();
    }
    QFile last(install.path(QStringLiteral("LastStore.txt")));
    ASSERT_TRUE(last.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(last.readAll()).contains(QFileInfo(store).canonicalFilePath()));
}

}  // namespace
}  // namespace testsupport
