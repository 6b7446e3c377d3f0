// What the cycle keeps whole against a slow server, a writer that goes on
// writing and a folder shared with another account, on a real FTP server on
// 127.0.0.1: a file that changed while it travelled is not filed as sent,
// the receive rules run whatever the uploads cost, only the service's own
// partial-download files go, an update starts only after its manifest's
// arrival is logged, and a start a killed run left pending is finished once.
#include "CycleFixture.h"
#include "OtherAccount.h"

#include <Clock.h>
#include <FolderHandle.h>
#include <Paths.h>
#include <PendingStart.h>
#include <SettingsStore.h>
#include <TemporaryFiles.h>
#include <TransferCycle.h>
#include <UpdatePrograms.h>
#include <UpdateSignature.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using testsupport::FtpServer;
using testsupport::filesBeneath;
using update_service::TransferCycle;
using update_service::TransferRule;

class CycleHolds : public testsupport::UpdateServiceTest {
protected:
    void append(const QString& name, const QByteArray& bytes)
    {
        QFile file(path(name));
        ASSERT_TRUE(file.open(QIODevice::Append));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }
    // The record of a start of UPD1.exe (version 2, after 1) that a killed
    // run left pending, for a copy of program in a new run folder; the copy
    // itself holds copyBytes.
    update_service::PendingStart leavePending(const QByteArray& program, const QByteArray& copyBytes)
    {
        const QString runFolder = update_service::UpdatePrograms::runFolder();
        QDir(runFolder).removeRecursively();
        EXPECT_EQ(::mkdir(QFile::encodeName(runFolder).constData(), 0700), 0);
        update_service::PendingStart pending;
        pending.name = QStringLiteral("UPD1.exe");
        pending.family = QStringLiteral("UPD");
        pending.version = 2;
        pending.previous = 1;
        pending.sha256 = platform::UpdateSignature::sha256(program);
        pending.folder = folder.path();
        pending.copy = QStringLiteral("UPD1.exe-00000000000000a1");
        writeBytes(QStringLiteral(".Tolvix.run/") + pending.copy, copyBytes);
        EXPECT_TRUE(QFile::setPermissions(runFolder + u'/' + pending.copy,
                                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        EXPECT_TRUE(platform::UpdateSignature::rememberVersion(QStringLiteral("UPD"), 2));
        return pending;
    }
};

// Records appended while a sales file travels are not what the server got:
// the file stays for the next cycle, which sends it whole and files it.
TEST_F(CycleHolds, AFileThatChangedWhileItTravelledIsNotFiledAsSent)
{
    FtpServer slow(FtpServer::BothModes, {.uploadBytesPerSecond = 100 * 1024});
    ASSERT_TRUE(slow.isRunning());
    basFTP::gConnection.controlPort = slow.port();
    const QString out = makeFolder(QStringLiteral("OUT"));
    makeFolder(QStringLiteral("BACKUP"));
    writeBytes(QStringLiteral("OUT/SALE.txt"), QByteArray(300000, 'S'));
    bool settled = false, appended = false;
    duringSettle = [&] { settled = true; };
    cycle.pumpEvents = [&] {
        if (settled && !appended && !slow.temporariesOf(QString(), QStringLiteral("SALE.txt")).isEmpty()) {
            append(QStringLiteral("OUT/SALE.txt"), QByteArray(24, 'R'));
            appended = true;
        }
    };
    update_service::CycleSettings s = settings();
    s.backupDir = path(QStringLiteral("BACKUP"));

    EXPECT_EQ(cycle.run(s, {{true, out, QString(), QString()}}), TransferCycle::Ending::Finished);
    ASSERT_TRUE(appended) << "the records came while the file travelled";
    EXPECT_EQ(results(), QStringList{QStringLiteral("SALE.txt=檔案於傳送中改變,留待下次傳送")});
    EXPECT_EQ(QFileInfo(path(QStringLiteral("OUT/SALE.txt"))).size(), 300024);
    EXPECT_EQ(filesBeneath(path(QStringLiteral("BACKUP"))), QStringList());

    platform::Clock::advance(300000);
    EXPECT_EQ(cycle.run(s, {{true, out, QString(), QString()}}), TransferCycle::Ending::Finished);
    EXPECT_EQ(results(), QStringList{QStringLiteral("SALE.txt=成功上傳")});
    EXPECT_EQ(QFileInfo(slow.path(QStringLiteral("SALE.txt"))).size(), 300024);
    const QStringList filed = filesBeneath(path(QStringLiteral("BACKUP")));
    ASSERT_EQ(filed.size(), 1);
    EXPECT_EQ(QFileInfo(path(QStringLiteral("BACKUP/") + filed.first())).size(), 300024);
}

// Uploads to a server that takes them at a trickle use their half of the
// cycle's time, no more: the receive rule still brings the menu.
TEST_F(CycleHolds, TheReceiveRulesRunWhateverTheUploadsCost)
{
    FtpServer slow(FtpServer::BothModes, {.uploadBytesPerSecond = 1024});
    ASSERT_TRUE(slow.isRunning());
    basFTP::gConnection.controlPort = slow.port();
    QDir(slow.root()).mkpath(QStringLiteral("MENU"));
    ASSERT_TRUE(slow.writeRawName("MENU/menu.csv", "menu"));
    const QString out = makeFolder(QStringLiteral("OUT"));
    writeBytes(QStringLiteral("OUT/big.txt"), QByteArray(1024 * 1024, 'B'));
    const QString in = makeStoreFolder(QStringLiteral("IN"));
    cycle.deadlineMs = 10000;

    EXPECT_EQ(cycle.run(settings(), {{true, out, QString(), QString()}, {false, QStringLiteral("MENU"), in, QString()}}),
              TransferCycle::Ending::Finished);
    EXPECT_EQ(results(), (QStringList{QStringLiteral("big.txt=傳送已停止"), QStringLiteral("menu.csv=成功下載")}));
    EXPECT_EQ(storeBytes(QStringLiteral("IN/menu.csv")), QByteArray("menu"));
    EXPECT_TRUE(gridRows.contains(QStringLiteral("!本次上傳已超過時限,其餘上傳檔案留待下次傳送")));
    EXPECT_EQ(readBytes(QStringLiteral("OUT/big.txt")).size(), 1024 * 1024) << "it waits for the next cycle";
}

// A receive folder the store's programs share with other accounts and
// other programs: the clean-up takes only the partial files this service
// recorded as it made them (what a killed download of its own left), never
// another account's or another program's of the same form.
TEST_F(CycleHolds, OnlyTheServicesOwnPartialFilesGo)
{
    if (!testsupport::OtherAccount::canBePlayed())
        GTEST_SKIP() << testsupport::OtherAccount::skipReason().toStdString();
    const QString in = makeStoreFolder(QStringLiteral("IN"));
    writeStoreBytes(QStringLiteral("IN/.menu.csv.Abc123.part"), "another account's");
    ASSERT_EQ(::chown(QFile::encodeName(storePath(QStringLiteral("IN/.menu.csv.Abc123.part"))).constData(), 65534, 65534),
              0);
    writeStoreBytes(QStringLiteral("IN/.menu.csv.Def456.part"), "another program's of this account");
    platform::TemporaryFiles::recordBeforeMaking(platform::FolderHandle(in), QStringLiteral(".menu.csv.Xyz789.part"));
    writeStoreBytes(QStringLiteral("IN/.menu.csv.Xyz789.part"), "left by a killed download of ours");
    writeServerFile(QStringLiteral("MENU/menu.csv"), "menu");

    EXPECT_EQ(cycle.run(settings(), {{false, QStringLiteral("MENU"), in, QString()}}), TransferCycle::Ending::Finished);
    EXPECT_EQ(QDir(in).entryList(QDir::Files | QDir::Hidden, QDir::Name),
              (QStringList{QStringLiteral(".menu.csv.Abc123.part"), QStringLiteral(".menu.csv.Def456.part"),
                           QStringLiteral("menu.csv")}));
    EXPECT_EQ(storeBytes(QStringLiteral("IN/.menu.csv.Abc123.part")), QByteArray("another account's"));
}

// The log tells what happened in its order: the manifest that admits an
// update arrived before the update started.
TEST_F(CycleHolds, AnUpdateStartsInTheLogAfterItsManifestArrived)
{
    testsupport::SigningKey key;
    ASSERT_TRUE(key.writePublicPem(path(QStringLiteral("hq.pem"))));
    const QByteArray program = testsupport::argumentRecorder(path(QStringLiteral("UPD1.args")));
    writeServerFile(QStringLiteral("UPDATE/UPD1.exe"), program);
    writeServerFile(QStringLiteral("UPDATE/UPD1.exe.manifest"), key.manifest(QStringLiteral("UPD1.exe"), program, 1));
    update_service::CycleSettings s = settings();
    s.updateKey = update_service::UpdateKey::readFrom(path(QStringLiteral("hq.pem")));

    EXPECT_EQ(cycle.run(s, {}), TransferCycle::Ending::Finished);
    ASSERT_TRUE(testsupport::waitForFile(path(QStringLiteral("UPD1.args"))));
    const QString log = activityLog();
    const qsizetype arrived = log.indexOf(QStringLiteral("成功下載UPD1.exe.manifest"));
    const qsizetype startedAt = log.indexOf(QStringLiteral("執行更新程式:"));
    ASSERT_GE(arrived, 0);
    ASSERT_GE(startedAt, 0);
    EXPECT_LT(arrived, startedAt) << log.toStdString();
}

// A start that a killed run left pending (its record in the run folder,
// the family's version already recorded) is finished at the next cycle:
// started from its copy when no mark says it ran, recorded as started when
// one does, and dropped (the version given back) when its copy is not the
// checked bytes any more. Either way it never runs twice. Its interpreter
// opens the script a moment after the start, as one on a busy machine does:
// the cycle that started it must not take the copy away meanwhile.
TEST_F(CycleHolds, AStartLeftPendingIsFinishedOnce)
{
    const struct {
        const char* label;
        bool marked;      // the killed run's start had made its mark
        bool copyChanged; // the copy is no longer the checked bytes
        bool runs;
        const char* line;
    } cases[] = {
        {"never started", false, false, true, "執行更新程式:"},
        {"started before the kill", true, false, false, "更新程式已於前次執行:"},
        {"copy changed", false, true, false, "!更新程式未執行:"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        gridRows.clear();
        platform::SettingsStore::remove(QStringLiteral("Harbex"), QStringLiteral("AutoEXEUpdate"), QStringLiteral("UPD1.EXE"));
        const QString ran = path(QStringLiteral("UPD1.runs"));
        QFile::remove(ran);
        const QString runFolder = update_service::UpdatePrograms::runFolder();
        const QByteArray program = "#!/usr/bin/env -S sh -c 'sleep 1; exec sh \"$0\"'\necho ran >> '" +
                                   QFile::encodeName(ran) + "'\n";
        const update_service::PendingStart pending = leavePending(program, c.copyChanged ? program + "id\n" : program);
        writeBytes(QStringLiteral(".Tolvix.run/") + update_service::PendingStart::recordName(pending.copy),
                   pending.text());
        if (c.marked)
            writeBytes(QStringLiteral(".Tolvix.run/") + update_service::PendingStart::markName(pending.copy), "");
        server();

        for (int cycles = 0; cycles < 2; ++cycles) {
            EXPECT_EQ(cycle.run(settings(), {}), TransferCycle::Ending::Finished);
            platform::Clock::advance(300000);
            // Cycles come minutes apart: the started program has read its
            // copy long before the next one clears the copies that ended.
            if (c.runs && cycles == 0) {
                EXPECT_TRUE(testsupport::waitForFile(ran));
            }
        }
        // A start that did not happen in the cycles will not happen later:
        // nothing of it is left.
        EXPECT_EQ(QFileInfo(ran).size(), c.runs ? 4 : 0) << "ran once, or never";
        EXPECT_FALSE(QFileInfo::exists(runFolder + u'/' + update_service::PendingStart::recordName(pending.copy)));
        EXPECT_EQ(platform::SettingsStore::read(QStringLiteral("Harbex"), QStringLiteral("AutoEXEUpdate"),
                                                QStringLiteral("UPD1.EXE")),
                  c.copyChanged ? QString() : QStringLiteral("Y"));
        EXPECT_EQ(platform::UpdateSignature::lastVersion(QStringLiteral("UPD")), c.copyChanged ? 1 : 2);
        EXPECT_EQ(std::count_if(gridRows.cbegin(), gridRows.cend(),
                                [&](const QString& row) { return row.startsWith(QString::fromUtf8(c.line)); }),
                  1)
            << gridRows.join(u'\n').toStdString();
    }
}

// A start's record that cannot be understood is kept, and so is all its
// start needs (its copy, the family's version): dropping it would leave the
// version recorded with nothing to run it. Once it reads whole, the start
// is finished, once.
TEST_F(CycleHolds, ARecordThatCannotBeReadIsKeptForTheNextCycle)
{
    const QString ran = path(QStringLiteral("UPD1.runs"));
    const QString runFolder = update_service::UpdatePrograms::runFolder();
    const QByteArray program = "#!/bin/sh\necho ran >> '" + QFile::encodeName(ran) + "'\n";
    const update_service::PendingStart pending = leavePending(program, program);
    const QString record = QStringLiteral(".Tolvix.run/") + update_service::PendingStart::recordName(pending.copy);
    writeBytes(record, pending.text().left(20));
    server();

    EXPECT_EQ(cycle.run(settings(), {}), TransferCycle::Ending::Finished);
    EXPECT_TRUE(QFileInfo::exists(path(record)));
    EXPECT_TRUE(QFileInfo::exists(runFolder + u'/' + pending.copy));
    EXPECT_TRUE(gridRows.contains(QStringLiteral("!更新程式未執行:%1,更新程式執行記錄無法讀取,留待下次處理")
                                      .arg(platform::Paths::join(runFolder, QFileInfo(record).fileName()))))
        << gridRows.join(u'\n').toStdString();

    writeBytes(record, pending.text());
    platform::Clock::advance(300000);
    EXPECT_EQ(cycle.run(settings(), {}), TransferCycle::Ending::Finished);
    EXPECT_TRUE(testsupport::waitForFile(ran));
    EXPECT_EQ(readBytes(QStringLiteral("UPD1.runs")), QByteArray("ran\n"));
    EXPECT_FALSE(QFileInfo::exists(path(record)));
    EXPECT_EQ(platform::UpdateSignature::lastVersion(QStringLiteral("UPD")), 2);
}

}  // namespace
