// DayEndUploadReport: what the kitchen and the activity log are told of a
// day-end export's upload. The box is read by the cook at the day-end; the
// log line is what a manager reads later (after a restore too) to know
// whether head office got that day: the export's name, the FTP host and the
// upload folder, then its size in bytes once sent, or why it did not go, in
// the words the box uses. Never the FTP user or password.
#pragma once

#include "DayEndUpload.h"

#include <QString>

namespace ZAN::DayEndUploadReport {

// When the upload ran: the day-end's own, or the start's round of the
// exports an earlier day-end left waiting.
enum class When { DayEnd, Start };

// The activity log's line of a transfer that ended Sent or Failed.
QString LogLine(When when, const QString& name, const DayEndUpload::FtpSettings& settings,
                const DayEndUpload::Result& result);

// The day-end's box for the outcome; "" where there is nothing to show
// (Gone: the copy that sent it had its own box).
QString BoxText(const QString& name, const DayEndUpload::Result& result);

}  // namespace ZAN::DayEndUploadReport
