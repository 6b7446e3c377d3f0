// DayEndUpload: sends day-end export files to the installation's FTP
// server, with the FTP settings the update service Tolvix keeps in its
// settings file Tolvix.ini (section PARAM: FTPHost, FTPUser, FTPPwd,
// FTPSendDir; the file found in the program folder without regard to case).
// Only a whole export is sent. A sent file is deleted; a file that could
// not be sent stays in the program folder and is sent by SendWaitingFiles
// at the next start of ZAN.
// The password goes to the server only, never into a box or a log.
#pragma once

#include <QString>
#include <QStringList>

namespace ZAN::DayEndUpload {

struct FtpSettings {
    QString host, user, password;
    QString folder;  // "upload" when the key is empty
};
FtpSettings ReadSettings();

enum class Outcome { NoHost, NotWhole, Sent, Failed };
// Sends one file under its own name. NoHost: the activity log says so and
// the file stays. NotWhole: the file is empty or cut short (no heading
// line, no line end at its end); it is not sent, stays, and the activity
// log and failure say so. Sent: the file is deleted. Failed: the file stays
// and failure holds the reason.
Outcome Send(const QString& path, QString& failure);

// The day-end step: Send, then the box that tells the kitchen how it went.
void SendWithBoxes(const QString& path);

// The export files waiting in the program folder (ZANLOG*.txt, without
// regard to case), oldest name first.
QStringList WaitingFiles();
// Puts exports a stop left under their temporary names in place when the
// store is open to tell which closings committed (DayEndFile::
// PlaceLeftovers), then sends every waiting file, without any
// box (the program is starting); a file that is not whole is passed over,
// the first failure to send ends the round. Each outcome goes to the
// activity log. The files sent.
int SendWaitingFiles();

}  // namespace ZAN::DayEndUpload
