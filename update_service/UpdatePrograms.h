// The update programs that head office puts out for the store: received
// files whose name begins with "UPD" (without regard to case; a ".manifest"
// or ".sig" file is none). Each name is started at most once for the life of
// the settings-store value Harbex\AutoEXEUpdate\<NAME> (the name in upper
// case), and only when its signed manifest "<name>.manifest", received by the
// same rule, admits it (platform::UpdateSignature: signed by the key of
// UpdatePublicKey, for this name, for these bytes, not past its last day, and
// of a version above the last one started in its family). An admitted
// program is started with the single argument "/SILENT" as an argument list
// (no shell), from its own folder, without waiting for it. One that is not admitted is kept where it was received and
// not started; the row of the cycle's file list and the logs say why.
#pragma once

#include <UpdateSignature.h>

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace update_service {

class UpdatePrograms {
public:
    explicit UpdatePrograms(const QString& publicKeyFile) : publicKeyFile_(publicKeyFile) {}

    // A received name that is an update program (a manifest is not).
    static bool isUpdateProgram(const QString& name);
    static bool alreadyStarted(const QString& name);

    struct Outcome {
        bool started = false;
        QString why;  // "" when started or when nothing was due
    };
    // The received program name in localFolder, with the names the same rule
    // received (its manifest must be one of them).
    Outcome startIfDue(const QString& localFolder, const QString& name, const QStringList& receivedNames) const;

private:
    bool admitted(const QString& localFolder, const QString& name, const QStringList& receivedNames,
                  QByteArray& program, platform::UpdateSignature::Manifest& manifest, QString& why) const;

    QString publicKeyFile_;
};

}  // namespace update_service
