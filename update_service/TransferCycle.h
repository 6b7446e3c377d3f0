// One transfer cycle of the update service against one FTP server, in this
// order:
//  1. the upload candidates: every file of each upload rule's local folder
//     whose name matches the rule's pattern with "*" appended, that is not
//     empty; then a pause of 3 seconds;
//     a link or anything else that is no regular file is not taken and is
//     logged;
//  2. each candidate whose size is still the one listed is uploaded (in
//     active mode, one connection per file) and then moved into the backup
//     folder's subfolder of this cycle, <BackupDir>/<YYYYMMDD-HHmmss>, or
//     deleted when there is no backup folder. A file that changed size, whose
//     upload failed, or that cannot be filed away after its upload keeps its
//     place and its row says why; the other files and rules go on;
//  3. the copies of update programs that have ended are removed; then the
//     built-in receive rule (remote UPDATE, "UPD*.exe", into the program
//     folder), then each receive rule: the matching files are fetched into
//     its local folder; a listed name that is no plain file name is not
//     asked for and is logged once a cycle, one that would replace a
//     protected file (ProtectedFiles) is not asked for and is logged, and one
//     that cannot be fetched (or passes the size limit) gets its row and a
//     log line while the rule goes on with the next names. A received update
//     program ("UPD..." by name) is started once, with the single argument
//     "/SILENT", and only when its signed manifest admits it (UpdatePrograms);
//  4. the cycle's file list, when it has rows, goes to
//     LOG/LOG_<YYYYMMDD-HHmmss>.csv (comma text with its heading row).
//
// The cycle is a plain class: the window hands it the settings and rules of
// its controls and wires its reports to the log grid, the file-list grid and
// the event pump; tests drive it with a fixed clock and a pause of their own.
#pragma once

#include "ProtectedFiles.h"
#include "TransferRules.h"
#include "UpdatePrograms.h"

#include <basFTP.h>

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>

namespace update_service {

// What the cycle reads from the window when it begins.
struct CycleSettings {
    QString host;
    QString user;
    QString password;
    QString backupDir;
    bool execDaily = false;
    bool passiveMode = false;
    QString updatePublicKey;
    qint64 receiveLimitBytes = 100LL * 1024 * 1024;  // a larger received file is stopped and removed
};

// One row of the cycle's file list.
struct FileListRow {
    QString type;    // "上傳" or "接收"
    QString source;
    QString target;
    QString name;
    QString size;
    QString result;
    QStringList cells() const { return {type, source, target, name, size, result}; }
};

extern const QStringList kFileListHeadings;  // 類型|來源|目標|檔案名稱|檔案大小|傳送結果
extern const QString kCycleLogType;          // "資料傳送"

class TransferCycle {
public:
    // A row of the window's log grid (type, text, red).
    std::function<void(const QString& type, const QString& text, bool red)> toLogGrid;
    // The cycle's work begins at this moment (its start time).
    std::function<void(const QDateTime& startTime)> started;
    // The file list changed (the window mirrors it in its grid).
    std::function<void(const QList<FileListRow>& rows)> fileListChanged;
    // Lets the window handle what waits (its buttons, its timers).
    std::function<void()> pumpEvents;
    // True once the program is ending (its exit ran inside the event pump):
    // the cycle stops at its next pause point.
    std::function<bool()> ending;
    // The program's real waits (3 s before the uploads, 1 s after each
    // receive rule): a blocking sleep; tests move their fixed clock instead.
    std::function<void(int milliseconds)> pause;
    // Starts an admitted update program (UpdatePrograms; empty: detached).
    UpdatePrograms::Starter startProgram;

    TransferCycle();

    enum class Ending {
        MissingServer,  // no host or no login: nothing was done
        DoneToday,      // daily mode and today's cycle has run
        Finished,
        Abandoned,      // the program ended during the cycle
    };
    // One whole cycle. The start time is known from the moment the work
    // begins (startTime()).
    Ending run(const CycleSettings& settings, const QList<TransferRule>& rules);

    QDateTime startTime() const { return startTime_; }
    const QList<FileListRow>& fileList() const { return fileList_; }
    // The cycle's CSV file (LOG/LOG_<stamp>.csv), "" before a cycle began.
    QString cycleLogPath() const;

    // The upload candidates of the rules (fills the file list).
    void listUploadCandidates(const QList<TransferRule>& rules);

    // The built-in receive rule.
    static TransferRule updateRule();

private:
    void logGrid(const QString& text, bool red = false);
    void logGridAndFile(const QString& text, bool red = false);
    void pumpAndNotify();
    QString prepareBackupFolder(const QString& backupDir);
    void uploadAll(const CycleSettings& settings, const QString& backupDir);
    void uploadOne(FileListRow& row, const CycleSettings& settings, const QString& backupDir);
    void fileAway(FileListRow& row, const QString& path, const QString& backupDir);
    bool takeForUpload(const QString& source, const QString& name, qint64& size);
    void receive(const TransferRule& rule, const CycleSettings& settings, UpdatePrograms& updates);
    void reportNotFetched(const TransferRule& rule, const basFTP::GetDirReport& report);
    void reportSkipped(const TransferRule& rule, const QStringList& names);
    void writeCycleLog();
    QString stamp() const;

    QDateTime startTime_;
    QList<FileListRow> fileList_;
    QSet<QString> skippedThisCycle_;  // remote folder and name, reported this cycle
    ProtectedFiles protectedFiles_;
};

}  // namespace update_service
