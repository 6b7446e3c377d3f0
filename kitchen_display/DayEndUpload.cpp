#include "DayEndUpload.h"

#include "DayEndFile.h"
#include "ScreenBoxes.h"
#include "basADODB.h"
#include "basBase.h"
#include "basFTP.h"

#include <Paths.h>

#include <QDir>
#include <QFile>

namespace ZAN::DayEndUpload {

FtpSettings ReadSettings()
{
    FtpSettings settings;
    const QString ini = platform::Paths::findNoCase(platform::Paths::programFolder(), QStringLiteral("Tolvix.ini"));
    if (!ini.isEmpty()) {
        const QString section = QStringLiteral("PARAM");
        settings.host = basBase::ReadINI(ini, section, QStringLiteral("FTPHost"));
        settings.user = basBase::ReadINI(ini, section, QStringLiteral("FTPUser"));
        settings.password = basBase::ReadINI(ini, section, QStringLiteral("FTPPwd"));
        settings.folder = basBase::ReadINI(ini, section, QStringLiteral("FTPSendDir"));
    }
    if (settings.folder.isEmpty())
        settings.folder = QStringLiteral("upload");
    return settings;
}

Outcome Send(const QString& path, QString& failure)
{
    const FtpSettings settings = ReadSettings();
    if (settings.host.isEmpty()) {
        basBase::WriteLog(QStringLiteral("沒有設定FTP主機, 不執行FTP傳檔."));
        return Outcome::NoHost;
    }
    failure.clear();
    if (!DayEndFile::IsWhole(path)) {
        // An empty or cut-short file is no day's export: head office must
        // not take it for one, and it stays here to be looked at.
        failure = QStringLiteral("日結檔不完整, 不傳送:") + basBase::GetFileName(path);
        basBase::WriteLog(failure);
        return Outcome::NotWhole;
    }
    if (!basFTP::FTP_put(path, basBase::GetFileName(path), settings.host, settings.user, settings.password,
                         settings.folder, failure))
        return Outcome::Failed;
    QFile::remove(path);  // a file left behind is only sent again
    return Outcome::Sent;
}

void SendWithBoxes(const QString& path)
{
    QString failure;
    switch (Send(path, failure)) {
    case Outcome::NoHost:
        break;
    case Outcome::NotWhole:
        ScreenBoxes::message(failure);
        break;
    case Outcome::Sent:
        ScreenBoxes::message(QStringLiteral("FTP傳送檔案OK，檔名:") + basBase::GetFileName(path));
        break;
    case Outcome::Failed:
        ScreenBoxes::message(QStringLiteral("FTP傳送失敗: ") + failure + QStringLiteral("\r\n") +
                             QStringLiteral("【網路不通無法上傳，明日ZAN開機後程式會自動上傳，謝謝】"));
        break;
    }
}

QStringList WaitingFiles()
{
    const QDir folder(platform::Paths::programFolder());
    QStringList paths;
    const QStringList names = folder.entryList({QStringLiteral("ZANLOG*.txt")}, QDir::Files,
                                               QDir::Name | QDir::IgnoreCase);
    for (const QString& name : names)
        paths << folder.filePath(name);
    return paths;
}

int SendWaitingFiles()
{
    DayEndFile::PlaceLeftovers(basADODB::gCnn);
    int sent = 0;
    for (const QString& path : WaitingFiles()) {
        QString failure;
        const Outcome outcome = Send(path, failure);
        if (outcome == Outcome::NoHost)
            break;
        if (outcome == Outcome::NotWhole)
            continue;
        if (outcome == Outcome::Sent) {
            basBase::WriteLog(QStringLiteral("日結檔補傳OK:") + basBase::GetFileName(path));
            ++sent;
        } else {
            basBase::WriteLog(QStringLiteral("日結檔補傳失敗, 下次開機再傳:") + basBase::GetFileName(path) +
                              QStringLiteral(" ") + failure);
            break;  // the server is not reachable now: the rest waits too
        }
    }
    return sent;
}

}  // namespace ZAN::DayEndUpload

