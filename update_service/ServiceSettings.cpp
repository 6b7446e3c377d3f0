#include "ServiceSettings.h"

#include <Clock.h>
#include <Paths.h>
#include <SettingsStore.h>
#include <UpdateSignature.h>
#include <VbRuntime.h>
#include <basBase.h>

#include <cmath>

namespace update_service {

namespace {

bool isYes(const QString& value)
{
    return value.compare(QStringLiteral("Y"), Qt::CaseInsensitive) == 0;
}

}  // namespace

ServiceSettings ServiceSettings::read(const QString& iniFile)
{
    auto value = [&](const char* key) {
        return basBase::ReadINI(iniFile, QStringLiteral("PARAM"), QString::fromLatin1(key));
    };
    ServiceSettings settings;
    settings.ftpHost = value("FTPHost");
    settings.ftpUser = value("FTPUser");
    settings.ftpPassword = value("FTPPwd");
    settings.passiveMode = isYes(value("PassiveMode"));
    settings.backupDir = value("BackupDir");
    settings.hideForm = isYes(value("HideForm"));
    settings.checkSeconds = startIntervalSeconds(value("MinCheckTime"));
    settings.updatePublicKey = platform::UpdateSignature::keyFileNamedIn(iniFile);
    const qint64 limitMB = intervalSeconds(value("ReceiveLimitMB"));  // the same reading of a whole number
    settings.receiveLimitBytes = (limitMB > 0 ? limitMB : kDefaultReceiveLimitMB) * 1024 * 1024;
    return settings;
}

qint64 intervalSeconds(const QString& text)
{
    const double seconds = std::ceil(vb::Val(text));
    if (!(seconds > 0))  // also not a number
        return 0;
    if (seconds >= double(kLongestIntervalSeconds))
        return kLongestIntervalSeconds;
    return qint64(seconds);
}

qint64 startIntervalSeconds(const QString& text)
{
    const qint64 seconds = intervalSeconds(text);
    return seconds == 0 ? kDefaultIntervalSeconds : seconds;
}

QString dayStamp()
{
    return platform::Clock::today().toString(QStringLiteral("yyyyMMdd"));
}

QString programValue(const QString& key)
{
    return platform::SettingsStore::read(QStringLiteral("Harbex"), platform::Paths::programName(), key);
}

void saveProgramValue(const QString& key, const QString& value)
{
    platform::SettingsStore::save(QStringLiteral("Harbex"), platform::Paths::programName(), key, value);
}

}  // namespace update_service
