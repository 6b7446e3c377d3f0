// The kitchen order ticket of one order batch, the first output of the
// ticket drivers: the document start and header (title, the large order
// line, guests, remark, taker and time, column heads), the item rows in the
// store's sort mode, one table row per dish with its marks, notices in the
// second ink and its gathered modifiers, the page-break and separator rows,
// and the end (minimum length, totals, buzzer, document end, print log).
//
// Every step is guarded: a step that fails is logged under the driver's
// name and the ticket goes on with its next step, so a ticket that started
// always ends its document. A failing test takes the branch it guards.
#pragma once

#include "KPortTicketBatch.h"

#include <QString>

class frmTMSlip;

// Runs one guarded step of a kitchen ticket: a failure is logged under the
// driver's name and the caller goes on. True when the step ran through.
template <typename Work>
bool guardedStep(const QString& procName, const Work& work)
{
    try {
        work();
        return true;
    } catch (...) {
        void logTicketStepError(const QString& procName);
        logTicketStepError(procName);
        return false;
    }
}

namespace platform {
class PrintDocument;
}

// What the driver read of the order head and the batch's first row, beyond
// the batch that the dish-slip pass shares.
struct OrderTicketHead {
    QString tblName;
    double adults = 0;
    double children = 0;
    QString orderUserID;
    QString deptRemark;  // "RED": red title
    double ruleRightX = 3680;  // the right end of the rules (58 mm: 2700)
};

class OrderTicket {
public:
    OrderTicket(frmTMSlip& form, KPortTicketBatch& batch, const OrderTicketHead& head, const QString& procName);

    // Prints the whole ticket; the batch's sort mode and item count are left
    // for the dish-slip pass. False when the printer did not take it.
    bool print();

private:
    template <typename Work>
    bool step(const Work& work);

    // Document start and header.
    void printTitle(bool redTitle);
    void printOrderLine(const QString& guestText);
    void printTakerAndColumnHeads();
    void chooseItemRows();

    // The item rows.
    void printItemRows();
    bool printMarkerRow(const QString& itemName);
    void printSeparator();
    void printItemRow(QString itemName, const QString& remark);
    QString lineTextFor(const QString& itemName, const QString& itemType, QString& priceCap, QString& remark);
    void startRed(const QString& notice, double moveUp);
    void printModifiers();

    // The end.
    void printEnd();

    QString itemFormat() const;

    frmTMSlip& form_;
    platform::PrintDocument& vsp_;
    KPortTicketBatch& batch_;
    OrderTicketHead head_;
    QString procName_;

    QString itemFormat_;
    QString typeNo_;       // the look-up type number of the current row
    QString noFreeRemark_; // KPNoFreeRemark, read for one customer
    bool red_ = false;
    bool lastAccepted_ = false;  // the printer took the document
    int runningNumber_ = 0;
    double quantityTotal_ = 0;
};
