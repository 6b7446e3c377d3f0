// A program folder of the update service for one test: Tolvix's build of the
// library, its logs, a real FTP server on 127.0.0.1 and a transfer cycle
// whose pauses move the fixed clock (and can change files meanwhile) instead
// of sleeping. Settings-store values of the service are cleared around each
// test.
#pragma once

#include "FtpServer.h"
#include "SigningKey.h"
#include "TestSupport.h"

#include <TransferCycle.h>

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <memory>

namespace testsupport {

class UpdateServiceTest : public ProgramFolderTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // The server for the test (started on first use).
    FtpServer& server();
    // Settings of a cycle against the test's server.
    update_service::CycleSettings settings() const;
    // Creates a folder of the program folder and gives its path.
    QString makeFolder(const QString& name) const;
    // The store's own folders beside the program folder, where receive rules
    // bring their files (no rule of the store's writes beneath the program
    // folder): a path there, a new folder, a file's bytes.
    QString storePath(const QString& name) const;
    QString makeStoreFolder(const QString& name) const;
    QByteArray storeBytes(const QString& name) const;
    void writeStoreBytes(const QString& name, const QByteArray& bytes) const;
    void writeServerFile(const QString& relative, const QByteArray& bytes);

    // The cycle's file list as "name=result" rows.
    QStringList results() const;
    // The activity log and the cycle's log grid rows ("text" or "!text" when red).
    QString activityLog() const { return readText(QStringLiteral("Tolvix.LOG")); }
    QStringList gridRows;

    // Run before the cycle's 3-second pause ends (a file still being written).
    std::function<void()> duringSettle;
    int pausedMs = 0;

    update_service::TransferCycle cycle;
    QTemporaryDir store;

private:
    std::unique_ptr<FtpServer> server_;
};

// A program that records its arguments: it writes the count and each
// argument on a line of its own into argsFile.
QByteArray argumentRecorder(const QString& argsFile);
// Waits (bounded) until the file exists.
bool waitForFile(const QString& path, int timeoutMs = 10000);
// The files of a folder and of the folders beneath it, hidden ones too, by
// their paths there, sorted.
QStringList filesBeneath(const QString& folder);
// A file's bytes ("<missing>" when it cannot be read).
QByteArray contentsOf(const QString& path);

}  // namespace testsupport
