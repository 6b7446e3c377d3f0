// One transfer cycle of the update service against one FTP server, in this
// order:
//  1. the upload candidates: every file of each upload rule's local folder
//     whose name matches the rule's pattern with "*" appended, that is not
//     empty and that no program holds open for writing; then a pause of 3
//     seconds;
//     a rule whose folder holds the service's own files (the program
//     folder, its LOG and run folders, the key's and the settings store's
//     folders: ProtectedFiles) is refused whole; a link, a file that has
//     another name too (a hard link) or anything else that is no regular
//     file is not taken and is logged, and so is a name that cannot travel
//     as it is (code page 950 lacks one of its characters, or it holds a
//     control character), that a server of the other system reads as
//     another (a backslash, a trailing space or dot, a device's name), that
//     is an upload's temporary name or too long for its own, that another
//     file of the cycle bound for the same server folder differs from only
//     in case, or whose bytes are no name of the system's encoding: it is
//     never logged in for. Each such file, and each that waits for its
//     writer, is said once while it stays so (UploadRefusals);
//  2. each candidate whose size is still the one listed is uploaded (in
//     active mode, one connection per file, marked before it begins:
//     UploadMarks) and then moved into the backup
//     folder's subfolder of this cycle, <BackupDir>/<YYYYMMDD-HHmmss>, or
//     deleted when there is no backup folder. A file that changed size, whose
//     upload failed (the server holding less of it than was sent among
//     them), that changed or was opened for writing while it travelled, or
//     that cannot be filed away after its upload keeps its place and its
//     row says why; the
//     other files and rules go on. A marked file of an earlier run whose
//     delivery the server answered (recorded in the mark at once) is filed
//     away without being sent again, and a rename an earlier run asked is
//     asked about before the file goes again (its copy gone after the
//     server took it up, or renamed now: filed away likewise); what the
//     server holds under the name alone proves nothing; a mark stays while
//     its folder is away or its rule not run. An upload rule whose local
//     folder is not there is said, red, once while it stays so;
//  3. the starts of update programs that a killed run left pending are
//     finished, and the copies of update programs that have ended are
//     removed; then the
//     built-in receive rule (remote UPDATE, "UPD*.exe", into the program
//     folder), then each receive rule: the matching files are fetched into
//     its local folder; a listed name that is no plain file name, or whose
//     bytes do not decode whole, is not asked for and is logged once a
//     cycle, a name listed again is fetched once, one that may not arrive there
//     (ProtectedFiles: the program folder takes only updates, and protected
//     files keep their names) is not asked for and is logged, and one that
//     cannot be fetched (or passes the size limit, or is not the size the
//     server announced) gets its row and a log line while the rule goes on
//     with the next names. A listing the server refuses (other than an
//     empty folder's "No files found") or that is cut is the rule's failure:
//     a red line and a row with the server's answer. Every arrival is
//     logged, then a received update program ("UPD..." by name) is
//     started once, with the single argument "/SILENT", and only when its
//     signed manifest admits it (UpdatePrograms); the built-in rule fetches
//     the manifests first and checks each program as it arrives, and one
//     that will not start leaves the program folder before the next is
//     fetched (a refusal is said once while head office keeps offering it);
//  4. the cycle's file list, when it has rows, goes to
//     LOG/LOG_<YYYYMMDD-HHmmss>.csv (comma text with its heading row), a
//     cell that a spreadsheet would take for a formula written as text, the
//     names' control characters spelt out as the log spells them, and
//     only while its disk keeps the logs' margin free; lists older than 31
//     days, and the oldest past 10,000, are removed.
//
// Each local folder is the folder that was checked: a rule's folder (and the
// backup folder) is opened once, not through a link at its last part, and
// everything the cycle creates, renames, files away or deletes there goes
// relative to that handle; a folder whose path leads elsewhere later (a link
// or another folder put in its place) is refused for the rest of the cycle
// with a log line. What a killed run left half made there (a download's
// partial file, a copy into the backup folder) is removed at the cycle's
// start, and only that: each was recorded as it was made (TemporaryFiles).
//
// A cycle is bounded: every transfer by what really moves (FtpClient), the
// uploads by half the cycle's deadline (so that the receive rules and the
// update programs run whatever the uploads cost), the whole cycle by its
// deadline (deadlineMs), after which what is left waits
// for the next cycle; and while a file moves the window's events still run
// (pumpEvents, a few times a second), so that the window answers and the
// program's end stops the transfer within about a second.
//
// What the cycle logs is bounded too, and in the order things happened: a
// name from a server or a folder is shown short, its control characters
// spelt out (basFTP::ShownName), and of each kind of refused or failed
// name of a rule, upload or receive, only the first few have a line of their
// own, the rest one line that counts them. Every loop over names lets the
// window's events run a few times a second (stayAnswering), so that no
// folder or listing, however large, keeps the window or the program's end
// waiting.
//
// The cycle is a plain class: the window hands it the settings and rules of
// its controls and wires its reports to the log grid, the file-list grid and
// the event pump; tests drive it with a fixed clock and a pause of their own.
#pragma once

#include "ProtectedFiles.h"
#include "SaidOnce.h"
#include "TransferRules.h"
#include "UpdatePrograms.h"
#include <UploadMarks.h>
#include "UploadRefusals.h"

#include <FolderHandle.h>
#include <basFTP.h>

#include <QDateTime>
#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>

namespace update_service {

// What the cycle reads from the window when it begins.
struct CycleSettings {
    QString host;
    QString user;
    QString password;
    QString backupDir;
    bool execDaily = false;
    bool passiveMode = false;
    UpdateKey updateKey;  // head office's key as read at the program's start
    qint64 receiveLimitBytes = 100LL * 1024 * 1024;  // a larger received file is stopped and removed
};

// How long a cycle may transfer; what is left then waits for the next cycle.
constexpr qint64 kCycleDeadlineMs = 60LL * 60 * 1000;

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
    // Lets the window handle what waits (its buttons, its timers): between
    // the cycle's steps, and a few times a second while a file moves.
    std::function<void()> pumpEvents;
    // True once the program is ending (its exit ran inside the event pump):
    // the cycle stops at its next pause point, a transfer within a second.
    std::function<bool()> ending;
    // The program's real waits (3 s before the uploads, 1 s after each
    // receive rule): a blocking sleep; tests move their fixed clock instead.
    std::function<void(int milliseconds)> pause;
    // Starts an admitted update program (UpdatePrograms; empty: a process
    // of its own that marks its start, MarkedStart).
    UpdatePrograms::Starter startProgram;
    // The cycle's deadline, from its start (tests set a shorter one).
    qint64 deadlineMs = kCycleDeadlineMs;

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
    struct Abandoned {};  // the program's end stops the cycle where it stands
    void logGrid(const QString& text, bool red = false);
    void logGridAndFile(const QString& text, bool red = false);
    void logFirstOfMany(const QStringList& lines, bool red = true);
    void pumpAndNotify();
    void stayAnswering();
    void stopIfEnding();
    bool keepGoing();
    bool pastDeadline();
    void beginPhase(qint64 endMs, const QString& lateLine);
    void prepareBackupFolder(const QString& backupDir);
    const platform::FolderHandle* cycleBackupFolder();
    void uploadAll(const CycleSettings& settings);
    UploadMarks::Upload uploadOf(const FileListRow& row) const;
    void uploadOne(FileListRow& row, const CycleSettings& settings);
    void deliveredEarlier(FileListRow& row, bool answerRecorded);
    bool fileAway(FileListRow& row, const platform::FolderHandle& folder, const struct stat& sent);
    // The files (upload folder, name) of each name as a server of the other
    // system knows it, its remote folder and name without regard to case.
    using ServerNames = QHash<QString, QSet<QPair<QString, QString>>>;
    // A file of an upload folder passed over for the kind's reason; false.
    bool refuseFile(UploadRefusals::Kind kind, const QString& source, const QString& name);
    bool goesAsItIs(const QString& source, const QString& name);
    bool takeForUpload(const platform::FolderHandle& folder, const QString& source, const QString& name,
                       const struct stat& entry, qint64& size);
    void refuseCaseTwins(const ServerNames& bound);
    void logNewRefusals();
    void receive(const TransferRule& rule, bool isUpdateRule, const CycleSettings& settings, UpdatePrograms& updates);
    void startUpdates(QList<FileListRow>& rows, const platform::FolderHandle& folder, const QStringList& received,
                      UpdatePrograms& updates, bool isUpdateRule, const QHash<QString, QString>& refusedOnArrival);
    static void removeRefusedProgram(const platform::FolderHandle& folder, const QString& name);
    void finishPendingUpdates(const UpdatePrograms& updates);
    void reportUpdate(const UpdatePrograms::Outcome& update, FileListRow* row);
    void reportNotFetched(const TransferRule& rule, bool isUpdateRule, const platform::FolderHandle& folder,
                          const basFTP::GetDirReport& report);
    void reportSkipped(const TransferRule& rule, const QStringList& names, const QString& why);
    void writeCycleLog();
    void removeOldCycleLists();
    QString stamp() const;
    static QString localFolderOf(const QString& folder);

    QDateTime startTime_;
    QList<FileListRow> fileList_;
    QSet<QString> skippedThisCycle_;  // remote folder and name, reported this cycle
    ProtectedFiles protectedFiles_;
    std::map<QString, platform::FolderHandle> uploadFolders_;  // by the rows' source text
    QSet<QString> listedFolders_;  // of those, the ones whose files this cycle looked at
    QHash<QString, QString> folderPlaces_;  // where each of those lies on its file system (MountPlace)
    platform::FolderHandle backupRoot_;   // BackupDir; not open: uploaded files stay where they are
    platform::FolderHandle backupCycle_;  // its subfolder of this cycle, once a file went there
    bool deleteAfterUpload_ = false;      // no backup folder is set or could be made
    UploadMarks uploadMarks_;
    UploadRefusals refusals_;  // kept from cycle to cycle: each is said once
    SaidOnce missingUploadFolders_;  // upload rules' local folders that are not there
    SaidOnce refusedUpdates_;  // received update programs not started, by path and why
    QElapsedTimer cycleClock_;
    QElapsedTimer sincePump_;
    qint64 phaseEndMs_ = kCycleDeadlineMs;  // the uploads' share of the deadline, then the whole
    QString phaseLateLine_;
    bool phaseLateSaid_ = false;
    bool deadlinePassed_ = false;  // a phase ran late; the day is then not done
};

}  // namespace update_service
