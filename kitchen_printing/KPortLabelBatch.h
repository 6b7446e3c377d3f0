// What the two label batches of frmL90 (the kitchen-port batch and the 35 mm
// item-label batch) share around their documents: the bell of the label
// printer, and the marks that wait for the document.
//
// A label batch never marks a row while it draws: the marks, the set-part
// marks the slips queued (frmL90::pendingPartMarks) and the reprint records
// are written only once the printer took the document, in one transaction
// (for the kitchen-port batch the one that drew the slip numbers). A batch
// whose step failed drops its document, rolls back and leaves every row as
// it was, so the next batch prints those rows as new.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class frmL90;

namespace labelbatch {

// The marks of one batch, kept until its document was accepted.
struct PendingMarks {
    struct RowMark {
        qint64 rowNo = 0;
        QString mark;
    };
    QList<RowMark> rows;      // rows printed as new
    QStringList reprints;     // xxAPLOG messages of rows printed again
    QString reprintAction;    // "補印菜條" or "補印標籤"

    // Writes the row marks (a row another batch marked meanwhile keeps its
    // mark), the queued set-part marks and the reprint records on gCnn.
    // Throws at the first statement that fails.
    void write(frmL90& form) const;
};

// Rings the label printer: its buzzer command as a raw job "BEEP"; with the
// setting QM3\KP\chkBellKick "Y" the drawer kick instead, for a store whose
// bell hangs on the drawer port. A printer drawn to a file (PDF, record)
// has no buzzer: the activity log gets the line the drawn printers write.
// An uninstalled printer is left to the batch's printer check; a printer
// that refuses the job is logged under procName and the batch goes on.
void ringBell(const QString& printer, const QString& procName);

// After a failed step: the open document dropped unsent, the batch's own
// transaction (when it began one) rolled back, the queued set-part marks
// cleared.
void abandon(frmL90& form, bool rollBack);

}  // namespace labelbatch
