// The scan of one POS terminal's print-file folder (fmMain.DoTheJob). A print
// file is untrusted input from another program, so the scan is careful about
// what it takes and every file ends in a known place with a log line:
//
//   POS folder   POSxxx.PRT       written by the POS terminal
//                POSxxx.tmp       claimed by the scan (renamed, never replaced)
//                POSxxx.tmp.<n>   its order written, head RNo n, commit under way
//   program      POSXXX.PRT       the work copy that the import reads
//   LOG/         POSXXX.PRT       imported
//   ERROR/       POSXXX_<time>.PRT  not imported (empty, unreadable, failed),
//                                 kept under a name of its own
//
// A file is claimed only when its size and modification time stayed the same
// over the scan's half-second wait: the POS terminal may still be writing it,
// and on Linux a rename succeeds while the writer holds the file open.
// Claimed files that a crash left behind are taken up by the next scan:
// ".tmp" files are imported, and a ".tmp.<n>" file is imported only when the
// head row n with its name is not in the database (else its order was
// committed and the file is only put away), so no order is lost or written
// twice.
#pragma once

#include "PrintFileImport.h"
#include "ServiceLog.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <functional>

namespace import_service {

// One row of the work list (the grid fgPRT).
struct PrintFileWork {
    enum Kind { New, Claimed, Committing };
    Kind kind = New;
    QString upperName;   // POSXXX.PRT
    QString path;        // where the file is now
    QString claimPath;   // its claimed name
    long headRowNumber = 0;  // Committing: the head that was being committed
    qint64 size = -1;
    QDateTime modified;
};

class FolderScan {
public:
    FolderScan(const ServiceLog& log, PrintFileImport& import) : log_(log), import_(import) {}

    // Scans the folder of the POS id ("POS1" .. "POS4"): lists its print
    // files, waits, claims, copies into the program folder and imports each
    // one that stayed unchanged. Returns the number of files that ended in LOG
    // or ERROR.
    int DoTheJob(const QString& folderSetting, const QString& posID, const PrintFileImport::Settings& settings);

    // The half-second wait between listing and claiming (a blocking sleep by
    // default; a test stands in for the POS terminal here).
    std::function<void()> settleWait;
    // Shows the work list (fgPRT).
    std::function<void(const QList<PrintFileWork>&)> showWorkList;

    // Forget which POSMSG values were written, so the next scan writes each
    // one again (at every service start).
    void resetLinkStates() { linkStates_.clear(); }

    static QString errorFolder();

private:
    void setLinkState(const QString& posID, const QString& value);
    QList<PrintFileWork> listFolder(const QString& folder) const;
    bool unchanged(const PrintFileWork& work);
    bool process(PrintFileWork& work, const QString& posID, const PrintFileImport::Settings& settings);
    bool claim(PrintFileWork& work);
    bool committedBefore(const PrintFileWork& work, bool& known);
    void putAwayCommitted(const PrintFileWork& work);
    bool importClaimed(PrintFileWork& work, const QString& posID, const PrintFileImport::Settings& settings);
    QString setAside(const QString& source, const QString& upperName);
    void reportOnce(const QString& key, const QString& text);

    const ServiceLog& log_;
    PrintFileImport& import_;
    QHash<QString, QString> linkStates_;  // POS id -> ZAN\POSMSG value last written
    QSet<QString> reported_;              // files whose wait was already logged
};

}  // namespace import_service
