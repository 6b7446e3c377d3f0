// The settings of the update service in Tolvix.INI (section PARAM, read once
// when the window opens; every control writes its own key at once), and the
// rules for the seconds between transfer cycles.
//
// The interval is a count of seconds held in 64 bits: a large MinCheckTime is
// taken up to kLongestIntervalSeconds and never wraps into a short one.
#pragma once

#include <QString>
#include <QStringList>

namespace update_service {

struct ServiceSettings {
    QString ftpHost;
    QString ftpUser;
    QString ftpPassword;   // kept as plain text in the file; never shown or logged
    bool passiveMode = false;
    QString backupDir;
    bool hideForm = false;
    qint64 checkSeconds = 300;
    // The PEM file of head office's Ed25519 public key that received update
    // programs are verified against (UpdatePublicKey; a relative name is in
    // the program folder; platform::UpdateSignature::keyFileNamedIn). "" =
    // none: no update program is started.
    QString updatePublicKey;
    // The largest file a receive rule takes (ReceiveLimitMB, whole
    // megabytes; empty, 0 or no number: kDefaultReceiveLimitMB); a larger
    // one is stopped, removed and logged.
    qint64 receiveLimitBytes = 0;
    // A line for the logs for a file written in UTF-8 rather than code page
    // 950, and for each numeric setting whose number no setting can hold
    // ("1e400"): it was read as its default.
    QStringList notices;

    static ServiceSettings read(const QString& iniFile);
};

constexpr qint64 kDefaultIntervalSeconds = 300;
constexpr qint64 kDefaultReceiveLimitMB = 100;
constexpr qint64 kLongestIntervalSeconds = 0x7FFFFFFF;

// The seconds an interval text stands for: its numeric reading, whole
// seconds rounded up, between 0 and kLongestIntervalSeconds; 0 for a number
// the runtime cannot hold ("1e400").
qint64 intervalSeconds(const QString& text);
// As the setting is read at start: 0 (also empty or no number) is 300.
qint64 startIntervalSeconds(const QString& text);

// Today's day stamp of the daily mode, "YYYYMMDD".
QString dayStamp();

// The per-program values of the settings store (Harbex\<program>\...).
QString programValue(const QString& key);
void saveProgramValue(const QString& key, const QString& value);

}  // namespace update_service
