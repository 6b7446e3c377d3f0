// The kitchen run's day-end faults. Head office trickles its answers while
// the day-end uploads its export: the upload runs off the window's thread,
// so the screens' clocks go on, it ends as a logged failure within its own
// bound, and the export stays whole in the program folder for the next
// start. On a server store a later day-end's COMMIT reaches the server and
// its answer is lost with the connection: the day is closed but the screen
// cannot know, so the export waits under its temporary name until the
// screen has the store again and the rows closed with its date say the
// closing committed.
#include "KitchenRun.h"
#include "KitchenVerdict.h"

#include <FtpServer.h>
#include <TcpRelay.h>
#include <basFTP.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace fault_injection {
namespace {

const QString kUploadFailed = QStringLiteral("FTP傳送失敗");
const QString kUploadBox = QStringLiteral("FTP傳送");
const QString kClosingUnknown = QStringLiteral("無法確認點單是否已日結");

// The upload's own bound for a file of this size: reaching the server, an
// answer, and the file at the slowest rate a store's line is expected to
// carry, or, where it is longer, the wait for the server's confirmation
// after the last byte went (the sockets on the way take a small export
// whole at once); the order screen keeps basFTP's time-outs as they are.
qint64 uploadBoundMs(qint64 bytes)
{
    const basFTP::Connection limits;
    return qint64(limits.connectTimeoutMs) + limits.responseTimeoutMs +
           std::max<qint64>(bytes * 1000 / limits.slowestBytesPerSecond,
                            std::max(limits.responseTimeoutMs, limits.confirmationWaitMs));
}

// What the order screen's log says of an upload that failed: a transfer
// that failed, or a server that did not confirm the file in time.
int uploadFailuresIn(const QString& activityLog)
{
    const QString notConfirmed = basFTP::kNotConfirmed.left(basFTP::kNotConfirmed.indexOf(u'%'));
    return countInLog(activityLog, QStringLiteral("無法存取檔案")) + countInLog(activityLog, notConfirmed);
}

// The line of a box on the screen that carries the text (a box's message
// sits in a control of its own, not in its title line); empty when no box
// shows it.
QString boxShowing(const ScreenWatch& screen, const QString& text)
{
    if (screen.boxes().isEmpty())
        return {};
    for (const QString& line : screen.lines())
        if (line.contains(text))
            return line;
    return {};
}

bool anyContains(const QStringList& texts, const QString& text)
{
    for (const QString& each : texts)
        if (each.contains(text))
            return true;
    return false;
}

}  // namespace

QString KitchenRun::exportPath() const
{
    return QDir(folders_.orderScreen).filePath(exportName(QDate::currentDate()));
}

// Head office for the order screen's upload: Tolvix.ini in its folder names
// the server, which takes uploads into "upload".
void KitchenRun::startHeadOffice()
{
    const QByteArray settings = "[PARAM]\r\nFTPHost=" + testsupport::FtpServer::host().toLatin1() +
                                "\r\nFTPUser=" + testsupport::FtpServer::user().toLatin1() +
                                "\r\nFTPPwd=" + testsupport::FtpServer::password().toLatin1() + "\r\n";
    QFile ini(QDir(folders_.orderScreen).filePath(QStringLiteral("Tolvix.ini")));
    const bool ready = headOffice_->isRunning() && QDir(headOffice_->root()).mkdir(QStringLiteral("upload")) &&
                       ini.open(QIODevice::WriteOnly) && ini.write(settings) == settings.size();
    if (!ready)
        note(QStringLiteral("head office's FTP server or Tolvix.ini could not be set up"));
}

// After the successful day-end: the manager waits at the screen for the
// upload's box, while the kitchen goes on.
void KitchenRun::awaitTrickledUpload(const DayEndAttempt& dayEnd)
{
    TrickleUploadFigures& upload = figures_.upload;
    if (dayEnd.confirmedAtMs < 0 || !dayEnd.exportWritten) {
        note(QStringLiteral("upload: no export to send"));
        return;
    }
    upload.tried = true;
    upload.exportBytes = QFileInfo(exportPath()).size();
    upload.boundMs = uploadBoundMs(upload.exportBytes);
    const QString activityLog = QDir(folders_.watch).filePath(QStringLiteral("order.ZAN.LOG"));
    const int failuresBefore = uploadFailuresIn(activityLog);
    attended_ = true;
    if (pumpUntil([&] { return !boxShowing(orderWatch_, kUploadBox).isEmpty(); },
                  dayEnd.confirmedAtMs + upload.boundMs + kUploadBoxSlackMs + 30000 - now())) {
        upload.box = boxShowing(orderWatch_, kUploadBox);
        upload.endedAfterMs = now() - dayEnd.confirmedAtMs;
        pumpUntil([&] { return orderWatch_.touchesTaken(); }, 5000);
        orderWatch_.answerBox();
        pumpUntil([&] { return boxShowing(orderWatch_, kUploadBox).isEmpty(); }, 10000);
    }
    attended_ = false;
    upload.failureLogged = uploadFailuresIn(activityLog) > failuresBefore;
    if (openStore())
        upload.exportKept = compareExport(db_, exportPath()).matches;
    note(QStringLiteral("upload of %1 bytes to a head office that reads %2 bytes a second: box after %3 ms (bound %4 ms): %5")
             .arg(upload.exportBytes)
             .arg(kHeadOfficeBytesPerSecond)
             .arg(upload.endedAfterMs)
             .arg(upload.boundMs)
             .arg(upload.box));
}

// A day-end of the orders since the last one, its COMMIT's answer lost.
void KitchenRun::dayEndWithCommitAnswerLost()
{
    LostCommitFigures& lost = figures_.lostCommit;
    lost.tried = true;
    dropsHeld_ = true;  // no import's COMMIT meets the relay's swallowing
    if (!pumpUntil([&] { return allDroppedSeen(); }, 60000))
        note(QStringLiteral("not every order dropped was on the screen before the day-end"));
    const int closedBefore = closedRows();
    const QString temporary = exportPath() + QStringLiteral(".tmp");
    const auto loseTheAnswer = [&] {
        relay_->setMode(testsupport::TcpRelay::Mode::LoseCommitAnswer);
        lost.awayFromMs = now();
    };
    // The store stays away while the box is read, so the screen cannot
    // find it again (and settle the export) before the run has looked.
    const auto keepTheStoreAway = [&] {
        if (lost.outcomeUnknownShown || boxShowing(orderWatch_, kClosingUnknown).isEmpty())
            return;
        relay_->setMode(testsupport::TcpRelay::Mode::Closed);
        lost.outcomeUnknownShown = true;
        lost.keptAtFailure = QFile::exists(temporary);
    };
    const DayEndAttempt attempt = dayEnd(QStringLiteral("commit answer lost"), loseTheAnswer, keepTheStoreAway);
    relay_->setMode(testsupport::TcpRelay::Mode::Forward);
    dropsHeld_ = false;
    const qint64 backAt = now();
    lost.outcomeUnknownShown = lost.outcomeUnknownShown || anyContains(attempt.boxes, kClosingUnknown);
    if (pumpUntil([&] { return !QFile::exists(temporary); }, kLongestReconnectPauseMs + 15000))
        lost.placedAfterMs = now() - backAt;
    lost.awayToMs = now();
    const int closedAfter = closedRows();
    lost.rowsClosed = closedAfter > closedBefore;
    if (openStore())
        lost.placedWhole = compareExport(db_, exportPath()).matches;
    note(QStringLiteral("day-end with its COMMIT's answer lost: %1 rows closed, the export waited: %2, took its name "
                        "%3 ms after the store's return, line for line the closed rows: %4")
             .arg(closedAfter - closedBefore)
             .arg(lost.keptAtFailure ? "yes" : "no")
             .arg(lost.placedAfterMs)
             .arg(lost.placedWhole ? "yes" : "no"));
}

}  // namespace fault_injection
