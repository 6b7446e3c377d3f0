// DayEndUpload: sends day-end export files to the installation's FTP
// server, with the FTP settings the update service Tolvix keeps in its
// settings file Tolvix.ini (section PARAM: FTPHost, FTPUser, FTPPwd,
// FTPSendDir; the file found in the program folder without regard to case).
// Only a whole export is sent. A sent file is deleted; a file that could
// not be sent stays in the program folder and is sent by SendWaitingFiles
// at the next start of ZAN.
// The password goes to the server only, never into a box or a log.
//
// The transfers run on a thread of their own, one at a time in the order
// asked, never on the window's: a slow link to head office would hold the
// order screen (its clock, its poll, every touch) for the whole transfer.
// That thread touches no window and no store connection: it reads the file,
// talks to the server, writes the activity log and deletes a sent file.
// What the kitchen sees of a transfer (the day-end's box) is shown on the
// window's thread once it ended.
#pragma once

#include <QFuture>
#include <QString>
#include <QStringList>
#include <functional>

class QObject;

namespace ZAN::DayEndUpload {

struct FtpSettings {
    QString host, user, password;
    QString folder;        // "upload" when the key is empty
    bool passive = false;  // the passive-mode entry of the settings store
};
// Read on the window's thread, before a transfer.
FtpSettings ReadSettings();

enum class Outcome { NotWhole, Sent, Failed, Gone };
struct Result {
    Outcome outcome = Outcome::Failed;
    QString failure;  // NotWhole and Failed: what the log and the box say
    qint64 bytes = 0;  // Sent: the export's size
};
// Sends one file under its own name to the host of the settings (which is
// set); any thread. Every transfer holds the program folder's upload lock
// (".ZAN.upload.lock", waited for): a ZAN that ends while its transfer runs
// lets a new start run, and the two never send at once. NotWhole: the file
// is empty or cut short (no heading line, no line end at its end); it is not
// sent, stays, and the activity log says so. Sent: the file is deleted,
// unless a new export took its name meanwhile. Failed: the file stays. Gone:
// the file was no longer there once the lock was had (another copy sent it).
Result Send(const QString& path, const FtpSettings& settings);

// The day-end step. Without an FTP host the activity log says so and the
// file stays. Otherwise the file is sent off the window's thread, the
// activity log gets its outcome as soon as the transfer ended (also where
// the program ends before the box could show), and the box that tells the
// kitchen how it went is shown on the window's thread, as soon as no other
// window is modal and mayShowBox() allows it (no step of the screen under
// way). Nothing is shown once context is gone. What both say:
// DayEndUploadReport.
void SendWithBoxes(const QString& path, QObject* context, std::function<bool()> mayShowBox);

// The export files waiting in the program folder (ZANLOG*.txt, without
// regard to case), oldest name first.
QStringList WaitingFiles();
// Puts exports a stop left under their temporary names in place when the
// store is open to tell which closings committed (DayEndFile::
// PlaceLeftovers), then sends every waiting file off the window's thread,
// without any box (the program is starting); a file that is not whole is
// passed over, the first failure to send ends the round. Each outcome goes
// to the activity log (DayEndUploadReport). The future gives the files sent.
QFuture<int> SendWaitingFiles();

// Waits until the transfers asked for have ended (each is bounded by the
// FTP time-outs): at the program's end, after the single-instance lock is
// let go, so that a new start need not wait for them.
void WaitForTransfers();

}  // namespace ZAN::DayEndUpload
