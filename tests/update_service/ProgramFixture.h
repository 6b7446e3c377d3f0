// The real Tolvix, copied into a program folder of its own (or another
// folder, a small disk) and run with nobody at its window against the test's
// FTP server: files in the folder, the program's start and stop, and waits
// with a bound for what it does.
#pragma once

#include "CycleFixture.h"

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>

namespace testsupport {

class RealProgram : public ::testing::Test {
protected:
    void SetUp() override;

    // Files of the program folder (or of programFolder, once moved).
    void write(const QString& name, const QByteArray& bytes);
    QByteArray bytes(const QString& name) const;
    QString text(const QString& name) const;
    QString filePath(const QString& name) const;
    // Tolvix.INI for the server: 127.0.0.1 with the test's login, a cycle
    // every second, and the extra lines.
    void writeIni(const QString& extra = QString());
    // Head office's key as hq.pem in the program folder, and on the server
    // UPDATE/UPD1.exe, signed, which records its arguments in update.args
    // (or is the program given).
    QByteArray offerSignedUpdate(FtpServer& server, const SigningKey& key);
    void offerSignedUpdate(FtpServer& server, const SigningKey& key, const QByteArray& program);
    // The program copied into another folder, which becomes its program folder.
    void moveProgramTo(const QString& folder);
    // The store's own folders beside the program folder, where receive
    // rules bring their files (no rule of the store's writes beneath the
    // program folder): a path there and a file's bytes.
    QString storePath(const QString& name) const;
    QByteArray storeBytes(const QString& name) const;
    // Tolvix.INI (writeIni) with the backup folder, and one rule that
    // uploads OUT of the program folder into the login folder; gives OUT's
    // path.
    QString uploadOut(const QString& backup);
    // Tolvix.INI (writeIni) and one rule that receives the server's remote
    // folder into the store's folder IN; gives IN's path.
    QString receiveIntoIn(const QString& remote, const QString& iniExtra = QString());

    // The PC's clock as the program reads it, set off by the seconds given
    // (ZAN_CLOCK_OFFSET_FILE): set before the start, and again while the
    // program runs, which takes the new offset up within a second.
    void setClockOffset(qint64 seconds);
    // The environment the program runs in against a server on the port.
    QProcessEnvironment programEnvironment(int ftpPort) const;
    // Starts the program against a server on the port; with runUnder, as
    // the program of that command (strace and its options).
    void start(QProcess& process, int ftpPort, const QStringList& runUnder = {});
    // Ends the program as the system does and waits for it.
    static void stop(QProcess& process);
    // Waits, with a bound, for what the program does.
    static bool waitFor(const std::function<bool()>& done, int timeoutMs = 20000);
    // The cycles the program has finished, by its log.
    int cyclesDone() const;
    // Starts the program, lets it finish the cycles (bounded) and stops it.
    void runCycles(int ftpPort, int cycles);

    QTemporaryDir folder;
    QTemporaryDir store;
    QString clockOffsetFile;  // "": the system's clock
    QString programFolder;
    QString program;
};

}  // namespace testsupport
