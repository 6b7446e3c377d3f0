/*
 * Turns the text of the INI file into typed settings and wraps the per-program values of the
 * settings store. Numeric texts pass two stages: reading first replaces one that overflows with an
 * empty text and adds a notice, then the interval functions round, clamp and apply defaults. The
 * interval functions also stand alone, and for them an overflowing text counts as 0 without a
 * notice.
 */
#include "ServiceSettings.h"

#include <Clock.h>
#include <Cp950.h>
#include <IniFile.h>
#include <Paths.h>
#include <SettingsStore.h>
#include <UpdateSignature.h>
#include <VbRuntime.h>
#include <basBase.h>
#include <basFTP.h>

#include <cmath>
#include <optional>

namespace update_service {

namespace {

bool isYes(const QString& value)
{
    return value.compare(QStringLiteral("Y"), Qt::CaseInsensitive) == 0;
}

// The number a setting's text begins with; none when the runtime cannot hold
// it (its Overflow: "1e400").
std::optional<double> numberIn(const QString& text)
{
    try {
        return vb::Val(text);
    } catch (...) {
        return std::nullopt;
    }
}

}  // namespace

ServiceSettings ServiceSettings::read(const QString& iniFile)
{
    auto value = [&](const char* key) {
        return basBase::ReadINI(iniFile, QStringLiteral("PARAM"), QString::fromLatin1(key));
    };
    ServiceSettings settings;
    if (platform::IniFile::inUtf8(iniFile))
        settings.notices.append(platform::Cp950::notCp950Text(iniFile));
    // A number no setting can hold is that setting's default, said in the
    // log; the other settings are read all the same.
    auto number = [&](const char* key, qint64 byDefault) {
        const QString text = value(key);
        // Tests whether a number could be held, not whether it is nonzero: "0" or an empty text
        // passes on without a notice.
        if (numberIn(text))
            return text;
        settings.notices.append(QStringLiteral("Tolvix.INI的設定值超出範圍,改用預設值:%1=%2,預設值%3")
                                       .arg(QLatin1String(key), basFTP::ShownName(text))
                                       .arg(byDefault));
        // Empty text reads as 0 further on, which both callers turn into their default.
        return QString();
    };
    settings.ftpHost = value("FTPHost");
    settings.ftpUser = value("FTPUser");
    settings.ftpPassword = value("FTPPwd");
    settings.passiveMode = isYes(value("PassiveMode"));
    settings.backupDir = value("BackupDir");
    settings.hideForm = isYes(value("HideForm"));
    settings.checkSeconds = startIntervalSeconds(number("MinCheckTime", kDefaultIntervalSeconds));
    settings.updatePublicKey = platform::UpdateSignature::keyFileNamedIn(iniFile);
    // The same reading of a whole number.
    const qint64 limitMB = intervalSeconds(number("ReceiveLimitMB", kDefaultReceiveLimitMB));
    // A limit of 0 becomes 100 MB, 104857600 bytes. The clamp in intervalSeconds keeps the product
    // within 64 bits.
    settings.receiveLimitBytes = (limitMB > 0 ? limitMB : kDefaultReceiveLimitMB) * 1024 * 1024;
    return settings;
}

qint64 intervalSeconds(const QString& text)
{
    // Rounding up keeps a small positive value from becoming 0: "0.2" gives 1, while "-0.5" gives
    // 0.
    const double seconds = std::ceil(numberIn(text).value_or(0));
    if (!(seconds > 0))  // also not a number
        return 0;
    // Compared as a double before the cast, because converting a double beyond the range of qint64
    // is undefined.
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
