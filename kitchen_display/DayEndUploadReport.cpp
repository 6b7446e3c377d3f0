#include "DayEndUploadReport.h"

#include "basFTP.h"

#include <UploadMarks.h>

namespace ZAN::DayEndUploadReport {
namespace {

using DayEndUpload::Outcome;

// A delivery nothing can show is not tried again by itself: its text says
// that the export stays and what to do. Every other failure leaves the
// export to the next start.
bool sentAgainAtStart(const QString& failure)
{
    return !failure.startsWith(basFTP::kDeliveryUnknown);
}

// What becomes of the export, said under the failure. A server that took
// the file but holds another size of it, or none, or tells nothing of it,
// had no network fault; nor had an upload that could not be marked, nor one
// whose rename the server refused (its text says so and what to do, the
// server's answer after it). A delivery nothing can show says it all
// itself: nothing is added.
QString afterFailure(const QString& failure)
{
    if (!sentAgainAtStart(failure))
        return QString();
    if (failure == basFTP::kSizeNotConfirmed || failure == basFTP::kNotOnServer || failure == basFTP::kSizeNotTold)
        return QStringLiteral("【伺服器未確認收到完整的日結檔，檔案留在本機，下次ZAN開機時程式會自動重新上傳，謝謝】");
    if (failure == UploadMarks::notWrittenText() || failure.startsWith(basFTP::kRenameRefused) ||
        failure.startsWith(basFTP::kRenameRefusedForNow))
        return QStringLiteral("【日結檔留在本機，下次ZAN開機時程式會自動上傳，謝謝】");
    return QStringLiteral("【網路不通無法上傳，明日ZAN開機後程式會自動上傳，謝謝】");
}

QString leadOf(When when, const DayEndUpload::Result& result)
{
    const bool sent = result.outcome == Outcome::Sent;
    if (when == When::DayEnd)
        return sent ? QStringLiteral("日結轉FTP傳送檔案OK:") : QStringLiteral("日結轉FTP傳送失敗:");
    if (sent)
        return QStringLiteral("日結檔補傳OK:");
    return sentAgainAtStart(result.failure) ? QStringLiteral("日結檔補傳失敗, 下次開機再傳:")
                                            : QStringLiteral("日結檔補傳失敗:");
}

}  // namespace

QString LogLine(When when, const QString& name, const DayEndUpload::FtpSettings& settings,
                const DayEndUpload::Result& result)
{
    // The settings' texts as the other log lines show a server's: no
    // character of a garbled ini breaks or forges a line.
    const QString where = leadOf(when, result) + name + QStringLiteral(", FTP主機:") +
                          basFTP::ShownName(settings.host) + QStringLiteral(", 上傳目錄:") +
                          basFTP::ShownName(settings.folder);
    if (result.outcome == Outcome::Sent)
        return where + QStringLiteral(", 大小:%1位元組").arg(result.bytes);
    return where + QStringLiteral(", 原因:") + result.failure;
}

QString BoxText(const QString& name, const DayEndUpload::Result& result)
{
    switch (result.outcome) {
    case Outcome::NotWhole:
        return result.failure;
    case Outcome::Sent:
        return QStringLiteral("FTP傳送檔案OK，檔名:") + name;
    case Outcome::Failed: {
        const QString notice = afterFailure(result.failure);
        return QStringLiteral("FTP傳送失敗: ") + result.failure +
               (notice.isEmpty() ? QString() : QStringLiteral("\r\n") + notice);
    }
    case Outcome::Gone:
        break;
    }
    return QString();
}

}  // namespace ZAN::DayEndUploadReport
