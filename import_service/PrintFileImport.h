// The import of one print file (fmMain.DoKPFile): the file read into its
// order, a running number drawn until the order key is free among the open
// orders (fmMain.getZANNo), the ORDERH row and one ORDERI row per item, then
// the cleaned text beside the file and the marked-item ticket; the folder
// scan then files the file into the LOG folder (FolderScan). Right before the
// commit the order's line goes into LOG/.orders with the name the file will
// have in LOG (PrintFileOrders); a file dropped again to bring back an order
// the store lost is that order again, with its date, time and name
// (DroppedAgain), and prints none of its marked-item tickets again.
//
// The number, the head and the items are written in one transaction on the
// store connection gCnn: a file is imported whole or not at all, and a
// failure leaves nothing in the database. Before the commit the caller gets
// the new head's RNo (the folder scan marks its claimed file with it), so
// that after a crash the scan can tell a committed order from one that was
// not. The order's marked-item ticket is made due in the same transaction
// (DueTickets), with the row numbers of the items it prints, so that a crash
// after the commit cannot lose it and no change of the order's table or time
// can lose it either.
#pragma once

#include "DroppedAgain.h"
#include "DueTickets.h"
#include "MarkedItemTicket.h"
#include "PrintFile.h"
#include "RecordWriter.h"
#include "fdORDERH.h"
#include "ServiceLog.h"

#include <AdoTypes.h>
#include <PrintFileOrders.h>

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>

namespace import_service {

class PrintFileImport {
public:
    struct Settings {
        QString storeNo;        // ZAN.INI StoreNo: StoreID of every row
        QString ticketPrinter;  // ZAN.INI OFPrinter: "" prints no ticket
        QStringList beverageNames;
        MarkedItemTicket* ticket = nullptr;
        QString storeKey;  // the store's own key, for LOG/.orders
    };

    explicit PrintFileImport(const ServiceLog& log) : dueTickets(log), log_(log) {}

    // No print file comes near this size; a larger file is no order.
    static constexpr qint64 kMostFileBytes = 1024 * 1024;

    // Imports folder/fileName (the program folder and the upper-case name)
    // for the POS id ("POS1" .. "POS4"). True when the order was written;
    // False when nothing was written (an empty or unreadable file, a failed
    // number, a failed statement), the file then still in the folder.
    // beforeCommit, when given, runs after the rows are written and before
    // the commit; an error it throws undoes the import.
    bool DoKPFile(const QString& folder, const QString& fileName, const QString& posID, const Settings& settings,
                  const std::function<void(long headRowNumber)>& beforeCommit = {});

    // How the last DoKPFile ended: what the folder scan does with the file.
    // Nothing was written unless it was imported.
    enum class Outcome {
        Imported,     // the order was committed
        BadContent,   // the file can never be an order (empty, not text, too large)
        StoreAway,    // the store failed the import for its own sake (busy, locked, gone, refused by its guard)
        StoreFull,    // the store's disk is full
        StoreFailed,  // the store refused what the file made it write
        Failed,       // the file could not be read or marked
    };
    Outcome lastOutcome() const { return outcome_; }
    // The words of the last failure (the store's for StoreFull).
    const QString& failure() const { return failure_; }

    // Draws the next number of the code and key from the store's numbering
    // procedure getNoNext on gCnn. False after an error (in the error log).
    static bool getZANNo(const QVariant& pvNoCode, const QVariant& pvNoBy, long& pvNoNext);

    // Asked after a statement on the store failed, with the errors it
    // failed with (taken before the rollback, which clears them): true when
    // the store itself is at fault (gone, busy, locked, refused), which its
    // link reports; the file then waits for the store and no box is shown.
    std::function<bool(const QList<platform::AdoError>& errors)> storeAtFault;

    // The line in LOG/.orders of the order the last DoKPFile committed, as
    // its file is to be filed: its name in LOG ("" where no line was
    // written, the file then gets one as it is filed) and its ticket.
    const PrintFileOrders::Entry& recorded() const { return recorded_; }

    // The file read by the last DoKPFile, for the window's order grids.
    const PrintFile& lastFile() const { return last_; }
    // Told the file at the end of every DoKPFile (the grids fgOrderH, fgOrder).
    std::function<void(const PrintFile&)> orderRead;

    // The marked-item tickets owed: each imported order's ticket is made due
    // in its transaction and printed from here after the commit.
    DueTickets dueTickets;

private:
    bool importFile(const QString& folder, const QString& fileName, const QString& posID, const Settings& settings,
                    const std::function<void(long)>& beforeCommit);
    bool acceptable(const QByteArray& bytes, const QString& fileName) const;
    bool acceptableOrder(const QDateTime& written, const QString& fileName);
    void sayPartOfTwo(PrintFile::Part part, const QString& fileName) const;
    QString orderTimeOf(const QDateTime& importedAt, const QDateTime& written, const QString& fileName);
    long keptTicketNumber() const;
    void recordOrder(const QString& folder, const QString& fileName, qint64 headRowNumber, const QString& orderTime,
                     const Settings& settings);
    bool storeFailedTheImport(const QList<platform::AdoError>& errors);
    void writeOrder(const QString& folder, const QString& fileName, const QString& posID, const Settings& settings,
                    const QString& orderTime, const std::function<void(long)>& beforeCommit, WriterFailure& failure);
    void buildRows(const QString& posID, const Settings& settings, const QString& orderTime, long number,
                   fdORDERH::ORDERH_Rec& order, QList<RowInsert>& rows, QList<qsizetype>& marked) const;
    void finishImported(const QString& folder, const QString& fileName, const Settings& settings);

    const ServiceLog& log_;
    PrintFile last_;
    DroppedAgain::Found again_;        // of the file being imported
    bool ticketsWithheld_ = false;     // its order brought back, its marked items not printed again
    QString keyMovedFrom_;             // its order brought back under another key than its tickets print
    PrintFileOrders::Entry recorded_;  // its order's line in LOG/.orders (filed "": none written)
    Outcome outcome_ = Outcome::Failed;
    QString failure_;
};

}  // namespace import_service
