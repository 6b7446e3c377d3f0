// What the label batches share around their documents: the bell of the
// label printer, the marks that wait for the document, and the kitchen-port
// batch itself, which both label forms run (frmL90::PrintKPort and the older
// fmZANPrint::PrintKPort) with the rules where their generations part.
//
// A label batch never marks a row while it draws: the marks, the set-part
// marks its own slips gathered (LabelPrintForm::PartMarksOfBatch) and the
// reprint records are written only once the printer took the document, in
// one transaction (for the kitchen-port batch the one that drew the slip
// numbers). A batch whose step failed drops its document with its marks,
// rolls back and leaves every row as it was, so the next batch prints those
// rows as new.
#pragma once

#include "LabelPrintForm.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

namespace platform {
class AdoRecordset;
}

namespace labelbatch {

// The marks of one batch, kept until its document was accepted.
struct PendingMarks {
    using RowMark = LabelPrintForm::RowMark;
    QList<RowMark> rows;      // rows printed as new
    QList<RowMark> parts;     // the set parts its slips gathered
    QStringList reprints;     // xxAPLOG messages of rows printed again
    QString reprintAction;    // "補印菜條" or "補印標籤"

    // Writes the row marks (a row another batch marked meanwhile keeps its
    // mark), the set-part marks and the reprint records on gCnn. Throws at
    // the first statement that fails.
    void write() const;
};

// Rings the store's bell: the drawer pulse (1B 70 30 32 FA) as a raw job
// "BEEP" to the label printer, whose drawer port drives the kitchen's bell.
// A printer drawn to a file (PDF, record) takes no raw bytes: the activity
// log gets the line the drawn printers write.
// An uninstalled printer is left to the batch's printer check; a printer
// that refuses the job is logged under procName and the batch goes on.
void ringBell(const QString& printer, const QString& procName);

// After a failed step: the open document dropped unsent, the batch's own
// transaction (when it began one) rolled back.
void abandon(LabelPrintForm& form, bool rollBack);

// One slip of a kitchen-port batch as the batch hands it to the form's slip
// drawer; the record set stands on the row being printed.
struct KPortSlip {
    QString slipNo;        // "0000" form, or "補" and the row's old mark
    long portion = 0;      // 0 for a single slip, else 1, 2, ... up to the quantity
    QVariant custTotal;    // of the order head
    QString kPort;         // the port code
    double totalQty = 0;   // the batch total
    long printQty = 0;     // the slip's number in the batch, from 1
    QString kPortType;
    QString setMealText;   // only where the batch gathers the set meal
    double setMealAmount = 0;
};

// Draws one slip on the current page; False when it could not.
using KPortSlipDrawer = std::function<bool(platform::AdoRecordset& rows, const KPortSlip& slip)>;

// Where the two generations of the kitchen-port batch part.
struct KPortBatchRules {
    // The form's PrintLabelTakeOut is "Y": an ordinary table below area 90
    // labels only its take-out rows.
    bool takeOutOnlyForTables = false;
    // Rows of quantity 0 (rush calls) and below (returns) get slips too; the
    // batch total still counts only rows above 0.
    bool slipsForEveryQuantity = false;
    // True: the batch folds the set-meal rows after a row into that row's
    // slips and goes on after them. False: the slip itself lists and marks
    // them, and the batch goes on after the row the slip left the record
    // set on.
    bool batchGathersSetMeals = true;
    // The layout of the port's label type; empty when the type has none
    // (the page stays empty). A slip that answers False fails the batch.
    KPortSlipDrawer drawSlip;
};

struct KPortCall {
    QString orderPID, orderTime, kPort, printer, kpMark, kPortType;
};

// The kitchen-port batch of one order time and port on form's vsp: the bell,
// the batch number in kPortSlipNo, a slip number per row, the slips, and the
// marks once the printer took the document. False when the head or the
// printer is missing or a step failed (the document dropped, no row marked);
// errors are logged under "PrintKPort".
bool printKPortBatch(LabelPrintForm& form, long& kPortSlipNo, const KPortBatchRules& rules, const KPortCall& call);

}  // namespace labelbatch
