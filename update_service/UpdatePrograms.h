// The update programs that head office puts out for the store: received
// files whose name begins with "UPD" (without regard to case). Each name is
// started at most once for the life of the settings-store value
// Harbex\AutoEXEUpdate\<NAME> (the name in upper case), and only when its
// detached signature, received by the same rule, verifies against the
// configured public key. A verified program is made executable and started
// with the single argument "/SILENT" as an argument list (no shell), from its
// own folder, without waiting for it. One that is not verified is kept where
// it was received and not started; the row of the cycle's file list and the
// logs say why.
#pragma once

#include <QString>
#include <QStringList>

namespace update_service {

class UpdatePrograms {
public:
    explicit UpdatePrograms(const QString& publicKeyFile) : publicKeyFile_(publicKeyFile) {}

    // A received name that is an update program (a signature file is not).
    static bool isUpdateProgram(const QString& name);
    static bool alreadyStarted(const QString& name);

    struct Outcome {
        bool started = false;
        QString why;  // "" when started or when nothing was due
    };
    // The received program name in localFolder, with the names the same rule
    // received (its signature must be one of them).
    Outcome startIfDue(const QString& localFolder, const QString& name, const QStringList& receivedNames) const;

private:
    QString publicKeyFile_;
};

}  // namespace update_service
