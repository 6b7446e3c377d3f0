// The real ZAN, copied into an install folder with ZAN_PF beside it, seen
// from outside as a person at the screen sees it (the texts its windows
// show, ZAN_SHOWN_TEXTS_FILE) and through its files: the first start without
// ZAN.INI, one copy per folder, the system's stop, and the road of one order
// from a POS folder through ZAN_PF and the store to ZAN's order screen.
#include <TestSupport.h>

#include <AdoConnection.h>
#include <AdoRecordset.h>
#include <Cp950.h>
#include <Databases.h>
#include <IniFile.h>
#include <basADODB.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QThread>

#include <csignal>
#include <functional>

namespace testsupport {
namespace {

// Waits for the condition, looking every 20 ms, until the deadline.
bool waitFor(const std::function<bool()>& condition, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return condition();
        QThread::msleep(20);
    }
    return true;
}

QString readFile(const QString& file, bool cp950)
{
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = in.readAll();
    return cp950 ? platform::Cp950::decode(bytes) : QString::fromUtf8(bytes);
}

// The lock file's first line is the holder's process id.
qint64 lockHolder(const QString& lockFile)
{
    return readFile(lockFile, false).section(u'\n', 0, 0).toLongLong();
}

class ZanProgramTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(install.isValid());
        for (const auto& [built, name] : {std::pair{ZAN_PROGRAM, "ZAN"}, std::pair{ZAN_PF_PROGRAM, "ZAN_PF"}}) {
            const QString copy = file(QString::fromLatin1(name));
            ASSERT_TRUE(QFile::copy(QString::fromLatin1(built), copy));
            QFile::setPermissions(copy, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        }
    }
    void TearDown() override
    {
        // Whatever still runs of this folder's programs ends with the test.
        for (const char* lock : {".ZAN.lock", ".ZAN_PF.lock"})
            if (const qint64 pid = lockHolder(file(QString::fromLatin1(lock))); pid > 0 && pid != qint64(::getpid()))
                ::kill(pid_t(pid), SIGKILL);
        for (auto& process : processes)
            if (process->state() != QProcess::NotRunning) {
                process->kill();
                process->waitForFinished(5000);
            }
    }

    QString file(const QString& name) const { return install.filePath(name); }
    QString zanLog() const { return readFile(file(QStringLiteral("ZAN.LOG")), true); }
    QString shownTexts() const { return readFile(file(QStringLiteral("shown.txt")), false); }

    QProcess& startZan(const QMap<QString, QString>& extraEnvironment = {}, const QStringList& arguments = {})
    {
        auto process = std::make_unique<QProcess>();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("ZAN_SETTINGS_FILE"), file(QStringLiteral("settings.ini")));
        environment.insert(QStringLiteral("ZAN_SHOWN_TEXTS_FILE"), file(QStringLiteral("shown.txt")));
        environment.insert(QStringLiteral("ZAN_TOUCH_FILE"), file(QStringLiteral("touch.txt")));
        for (auto it = extraEnvironment.begin(); it != extraEnvironment.end(); ++it)
            environment.insert(it.key(), it.value());
        process->setProcessEnvironment(environment);
        process->setProcessChannelMode(QProcess::ForwardedChannels);
        process->setWorkingDirectory(QDir::tempPath());  // ZAN makes its own folder the current one
        process->start(file(QStringLiteral("ZAN")), arguments);
        EXPECT_TRUE(process->waitForStarted(10000));
        processes.push_back(std::move(process));
        return *processes.back();
    }

    // Touches the named controls through the program's touch file, put in
    // place whole once the program took the last one.
    void touch(const QStringList& lines)
    {
        const QString path = file(QStringLiteral("touch.txt"));
        ASSERT_TRUE(waitFor([&] { return !QFileInfo::exists(path); }, 5000)) << "the last touches were never taken";
        QFile next(path + QStringLiteral(".new"));
        ASSERT_TRUE(next.open(QIODevice::WriteOnly));
        next.write(lines.join(u'\n').toUtf8() + '\n');
        next.close();
        ASSERT_TRUE(QFile::rename(next.fileName(), path));
    }

    // The system's stop: the program ends by itself within two seconds.
    void stop(QProcess& process, const char* why)
    {
        SCOPED_TRACE(why);
        QElapsedTimer ending;
        ending.start();
        ASSERT_EQ(::kill(pid_t(process.processId()), SIGTERM), 0);
        ASSERT_TRUE(process.waitForFinished(5000)) << "the program did not end";
        EXPECT_LT(ending.elapsed(), 2000);
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process.exitCode(), 0);
        EXPECT_FALSE(QFileInfo::exists(file(QStringLiteral(".ZAN.lock")))) << "the lock was not let go";
    }

    QTemporaryDir install;
    std::vector<std::unique_ptr<QProcess>> processes;
};

TEST_F(ZanProgramTest, FirstStartAsksForTheSettingsAndASecondCopyEndsAtOnce)
{
    QProcess& first = startZan();
    const QString said = QStringLiteral("找不到系統設定檔:") + file(QStringLiteral("ZAN.INI"));
    ASSERT_TRUE(waitFor([&] { return shownTexts().contains(said); }, 20000))
        << "the box naming the missing file never showed:\n" << shownTexts().toStdString();
    EXPECT_FALSE(QFileInfo::exists(file(QStringLiteral("ZAN.INI")))) << "created once the box is answered";

    QProcess& second = startZan();
    ASSERT_TRUE(second.waitForFinished(10000));
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(first.state(), QProcess::Running) << "the first copy runs on";
    EXPECT_TRUE(shownTexts().contains(said));

    ASSERT_NO_FATAL_FAILURE(stop(first, "stopped while the box waits"));
    EXPECT_TRUE(zanLog().contains(QStringLiteral("收到系統結束訊號:SIGTERM"))) << zanLog().toStdString();
}

TEST_F(ZanProgramTest, WithItsSettingsItShowsTheOrderScreenAndEndsOnTheSystemsStop)
{
    platform::IniFile::write(file(QStringLiteral("ZAN.INI")), QStringLiteral("PARAM"), QStringLiteral("AdminPWD"),
                             QStringLiteral("secret-admin"));
    QProcess& zan = startZan();
    ASSERT_TRUE(waitFor([&] { return QFileInfo::exists(file(QStringLiteral(".ZAN.lock"))) && !shownTexts().isEmpty(); },
                        20000));
    EXPECT_FALSE(shownTexts().contains(QStringLiteral("設定畫面"))) << "the file exists: no settings window";
    EXPECT_FALSE(shownTexts().contains(QStringLiteral("secret-admin")));
    ASSERT_NO_FATAL_FAILURE(stop(zan, "stopped with the order screen up"));
    const QString log = zanLog();
    const qsizetype heard = log.indexOf(QStringLiteral("收到系統結束訊號:SIGTERM"));
    EXPECT_GE(heard, 0) << log.toStdString();
    EXPECT_GT(log.indexOf(QStringLiteral("***Program End***")), heard);
}

// A touch from outside reaches the shown control: the exit button ends the
// program as a cook's touch would.
TEST_F(ZanProgramTest, ATouchFromOutsideEndsTheProgramThroughItsExitButton)
{
    platform::IniFile::write(file(QStringLiteral("ZAN.INI")), QStringLiteral("PARAM"), QStringLiteral("StoreNo"),
                             QStringLiteral("S001"));
    QProcess& zan = startZan();
    ASSERT_TRUE(waitFor([&] { return shownTexts().contains(QStringLiteral("cmdExit\t")); }, 20000))
        << shownTexts().toStdString();
    ASSERT_NO_FATAL_FAILURE(touch({QStringLiteral("noSuchControl"), QStringLiteral("cmdExit")}));
    ASSERT_TRUE(zan.waitForFinished(5000)) << "the touch never reached the exit button";
    EXPECT_EQ(zan.exitCode(), 0);
    EXPECT_TRUE(zanLog().contains(QStringLiteral("ZAN_TOUCH_FILE: 畫面上沒有 noSuchControl"))) << zanLog().toStdString();
    EXPECT_TRUE(zanLog().contains(QStringLiteral("***Program End***")));
}

// The start argument opens the kitchen control screen in place of the order
// screen; it connects through GCNT and ends on the system's stop as well.
TEST_F(ZanProgramTest, StartArgumentOpensTheKitchenControlScreen)
{
    platform::IniFile::write(file(QStringLiteral("ZAN.INI")), QStringLiteral("PARAM"), QStringLiteral("GCNT"),
                             basADODB::StoreConnectionText(file(QStringLiteral("store.db")), {}, {}, {}));
    QProcess& zan = startZan({}, {QStringLiteral("/kc01")});
    ASSERT_TRUE(waitFor([&] { return shownTexts().contains(QStringLiteral("連線成功")); }, 20000))
        << shownTexts().toStdString();
    EXPECT_TRUE(shownTexts().contains(QStringLiteral("出菜口控菜作業")));
    EXPECT_FALSE(shownTexts().contains(QStringLiteral("日結轉"))) << "no order screen";
    ASSERT_NO_FATAL_FAILURE(stop(zan, "stopped with the control screen up"));
}

// The kitchen control screen runs all day: a store restart under it (its
// sessions ended from outside) is logged once, and the screen keeps running,
// connects again by itself and logs the recovery.
TEST_F(ZanProgramTest, TheKitchenControlScreenOutlivesAStoreRestart)
{
    if (testsupport::skipPostgreSQL())
        GTEST_SKIP() << "PostgreSQL tests skipped (ZAN_TEST_SKIP_PG=1)";
    QString error;
    testsupport::StoreDatabase store =
        testsupport::StoreDatabase::create(testsupport::Engine::PostgreSQL, install.path(), error);
    ASSERT_FALSE(store.connectionText.isEmpty()) << error.toStdString();
    const auto dropStore = qScopeGuard([&store] { store.dropDatabase(); });
    platform::AdoConnection other;
    ASSERT_TRUE(basADODB::ConnectADO(store.connectionText, other));
    // A store in use has its business date: no first-day box at connect.
    other.execute(QStringLiteral("INSERT INTO xxPARAM (ParamID, ParamValue) VALUES ('OPDATE', ?)"),
                  {QDate::currentDate().toString(QStringLiteral("yyyy/MM/dd"))});
    const QString ini = file(QStringLiteral("ZAN.INI"));
    platform::IniFile::write(ini, QStringLiteral("PARAM"), QStringLiteral("GCNT"), store.connectionText);
    platform::IniFile::write(ini, QStringLiteral("PARAM"), QStringLiteral("RefershTime"), QStringLiteral("1"));
    QProcess& zan = startZan({}, {QStringLiteral("/KC01")});
    ASSERT_TRUE(waitFor([&] { return shownTexts().contains(QStringLiteral("連線成功")); }, 20000))
        << shownTexts().toStdString();
    // The store goes away during service: once the start-up has read the
    // store's parameters and the refresh ticks (the clock in the status).
    const QRegularExpression ticking(QStringLiteral("elaMsg\t\\d\\d:\\d\\d:\\d\\d"));
    ASSERT_TRUE(waitFor([&] { return ticking.match(shownTexts()).hasMatch(); }, 20000)) << shownTexts().toStdString();

    const QString lost = QStringLiteral("資料庫連線中斷, 稍後自動重新連線:");
    ASSERT_TRUE(waitFor(
        [&] {
            other.execute(QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity "
                                         "WHERE datname = current_database() AND pid <> pg_backend_pid()"));
            return zanLog().contains(lost);
        },
        20000))
        << zanLog().toStdString();
    ASSERT_TRUE(waitFor([&] { return zanLog().contains(QStringLiteral("資料庫連線恢復")); }, 20000))
        << zanLog().toStdString();
    EXPECT_EQ(zan.state(), QProcess::Running);
    EXPECT_EQ(zanLog().count(lost), 1);
    ASSERT_NO_FATAL_FAILURE(stop(zan, "stopped after the store came back"));
}

// ZAN starts ZAN_PF in its own folder; a print file that waited in a POS
// folder for the service is imported and on ZAN's screen within two seconds
// after the service started.
//
// Needs the order screen (fmKC03): it starts ZAN_PF at load ("啟動ZAN_PF
// OK: " in ZAN.LOG), connects 30 seconds after load and shows the order's
// items in a panel.
TEST_F(ZanProgramTest, APrintFileReachesTheOrderScreenWithinTwoSecondsOfTheServiceStart)
{
    // ZAN connects 30 s after its window loads; the service starts after it.
    constexpr int kZanConnectSeconds = 30;
    const QString store = file(QStringLiteral("STORE.db"));
    const QString ini = file(QStringLiteral("ZAN.INI"));
    using platform::IniFile::write;
    write(ini, QStringLiteral("PARAM"), QStringLiteral("DataSource"), store);
    write(ini, QStringLiteral("PARAM"), QStringLiteral("StoreNo"), QStringLiteral("S001"));
    write(ini, QStringLiteral("PARAM"), QStringLiteral("ZAN_PF"), QStringLiteral("Y"));
    write(ini, QStringLiteral("PARAM"), QStringLiteral("RefershTime"), QStringLiteral("10"));
    for (int n = 1; n <= 4; ++n) {
        QDir(install.path()).mkpath(QStringLiteral("POS%1").arg(n));
        write(ini, QStringLiteral("Param"), QStringLiteral("KPFileDir%1").arg(n), file(QStringLiteral("POS%1").arg(n)));
    }
    ASSERT_TRUE(QFile::copy(QStringLiteral(SAMPLES_DIR "/ItemB.txt"), file(QStringLiteral("ItemB.txt"))));

    startZan({{QStringLiteral("ZAN_PF_START_DELAY"), QString::number(kZanConnectSeconds + 4)}});
    ASSERT_TRUE(waitFor([&] { return zanLog().contains(QStringLiteral("啟動ZAN_PF OK: ")); }, 20000))
        << zanLog().toStdString();
    ASSERT_TRUE(waitFor([&] { return QFileInfo::exists(file(QStringLiteral(".ZAN_PF.lock"))); }, 20000))
        << "ZAN_PF was not started in ZAN's folder";
    // The terminal's file waits for the service (written long enough before
    // its start to be taken at its second scan).
    ASSERT_TRUE(QFile::copy(QStringLiteral(SAMPLES_DIR "/POS20240501A00001.PRT"),
                            file(QStringLiteral("POS1/POS20240501A00001.PRT"))));

    const QString serviceLog = file(QStringLiteral("ZAN_PF.LOG"));
    ASSERT_TRUE(waitFor([&] { return readFile(serviceLog, true).contains(QStringLiteral("服務已啟動")); },
                        (kZanConnectSeconds + 30) * 1000))
        << readFile(serviceLog, true).toStdString();
    QElapsedTimer sinceServiceStart;
    sinceServiceStart.start();

    platform::AdoConnection reader = platform::AdoConnection::create();
    reader.setConnectionString(basADODB::StoreConnectionText(store, QString(), QString(), QString()));
    auto orderRows = [&] {
        try {
            if (!reader.isOpen())
                reader.open();
            platform::AdoRecordset rows = reader.execute(
                QStringLiteral("SELECT COUNT(*) FROM ORDERI WHERE ItemName = ?"), {QStringLiteral("雞腿飯")});
            return rows.value(0).toInt() > 0;
        } catch (...) {
            return false;  // the service creates the store's tables at its first connect
        }
    };
    EXPECT_TRUE(waitFor(orderRows, 2000 - int(sinceServiceStart.elapsed()))) << "the order never reached ORDERI";
    EXPECT_TRUE(waitFor([&] { return shownTexts().contains(QStringLiteral("雞腿飯")); },
                        std::max(0, 2000 - int(sinceServiceStart.elapsed()))))
        << "ZAN did not show the order within two seconds:\n"
        << shownTexts().toStdString() << zanLog().toStdString();
    EXPECT_TRUE(QFileInfo::exists(file(QStringLiteral("LOG/POS20240501A00001.PRT")))) << "filed away by ZAN_PF";
}

}  // namespace
}  // namespace testsupport
