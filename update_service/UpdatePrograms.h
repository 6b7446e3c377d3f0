// The update programs that head office puts out for the store: received
// files whose name begins with "UPD" (without regard to case; a ".manifest"
// or ".sig" file is none). Each name is started at most once for the life of
// the settings-store value Harbex\AutoEXEUpdate\<NAME> (the name in upper
// case), and only when its signed manifest "<name>.manifest", received by the
// same rule, admits it (platform::UpdateSignature: signed by the key of
// UpdatePublicKey as read at the program's start, for this name, for these
// bytes, not past its last day, and of a version above the last one started
// in its family). The received file is read once; what starts is a copy of
// those checked bytes in the service's own folder (".<program>.run" in the
// program folder) under a fresh name, checked again there, never the
// received file, which another process could change after the check. It
// starts with the single argument "/SILENT" as an argument list (no shell),
// in the program folder (never a receive folder other accounts may write),
// without waiting for it. One that is not
// admitted is not started; the row of the cycle's file list and the logs say
// why (the built-in rule's cycle removes it from the program folder,
// TransferCycle). A copy is removed at a later cycle once its program has
// ended.
//
// An admitted program starts once, also when the service is killed at any
// moment of its start: before its version is recorded, the run folder gets
// the start's record (PendingStart); the start itself leaves its mark
// (MarkedStart); then the name is recorded as started and the record goes.
// At the next cycle a record still there is finished: its program started
// (the mark stands) and is recorded so, or it never started and its copy,
// checked again against the digest, starts now. A recorded version thus
// never stands for a program that was neither started nor is still due.
//
// The run folder is used only as the service's own: no link, owned by the
// service's user, mode 0700 (made so when the service creates it), checked
// through its handle before anything in it is written or removed, and every
// removal goes relative to that handle; one that is not so is not used, and
// nothing in or through it is touched.
#pragma once

#include "PendingStart.h"

#include <FolderHandle.h>
#include <UpdateSignature.h>

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

namespace update_service {

// Head office's key as the program read it at its start (the README's
// promise: a new key counts from the next start): the PEM file that
// UpdatePublicKey names, its 32 bytes, or why there are none.
struct UpdateKey {
    QString file;
    QByteArray bytes;
    QString why;  // as the logs say it, when bytes is empty

    static UpdateKey readFrom(const QString& file);
};

class UpdatePrograms {
public:
    // Starts a program (its path and arguments) in a folder without waiting.
    using Starter = std::function<bool(const QStringList& programAndArguments, const QString& folder, QString* error)>;

    // Without a starter, programs start as processes of their own that mark
    // their start (MarkedStart); a starter given (tests) is followed by the
    // mark.
    explicit UpdatePrograms(UpdateKey key, Starter starter = nullptr);

    // The service's own folder that admitted programs start from, and the
    // removal of the copies there that no process runs or holds open (and
    // of their marks), but for what a pending start still needs. False,
    // with why as the logs say it, when the folder is not the service's own
    // (then nothing in it was touched).
    static QString runFolder();
    static bool removeEndedCopies(QString& why);

    // A received name that is an update program (a manifest is not).
    static bool isUpdateProgram(const QString& name);
    static bool alreadyStarted(const QString& name);

    struct Outcome {
        bool started = false;
        bool startedBefore = false;  // a pending start whose program had started
        QString why;  // "" when started or when nothing was due
        QString startedAs;  // the copy that was started
        QString received;   // the received program's path
    };
    // Why the received program name in the local folder would not start
    // now, with the names the same rule received so far: "" when it is
    // admitted, no update program or started before.
    QString refusalOf(const platform::FolderHandle& localFolder, const QString& name,
                      const QStringList& receivedNames) const;
    // The received program name in the local folder, with the names the same
    // rule received (its manifest must be one of them).
    Outcome startIfDue(const platform::FolderHandle& localFolder, const QString& name,
                       const QStringList& receivedNames) const;
    // The pending starts a killed run left, finished (at each cycle, before
    // anything is received).
    QList<Outcome> finishPendingStarts() const;

private:
    bool admitted(const platform::FolderHandle& localFolder, const QString& name, const QStringList& receivedNames,
                  QByteArray& program, platform::UpdateSignature::Manifest& manifest, QString& why) const;
    Outcome startRecorded(const platform::FolderHandle& run, const PendingStart& pending) const;
    Outcome finishPending(const platform::FolderHandle& run, const QString& recordName) const;

    static void recordStarted(const platform::FolderHandle& run, const PendingStart& pending);
    static void dropPending(const platform::FolderHandle& run, const PendingStart& pending);
    static platform::FolderHandle openRunFolder(QString& why);
    static bool copyToRun(const platform::FolderHandle& run, const QString& name, const QByteArray& bytes,
                          const QByteArray& sha256, QString& copyName, QString& why);

    UpdateKey key_;
    Starter start_;
};

}  // namespace update_service
