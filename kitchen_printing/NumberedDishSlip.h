// The numbered dish slip: one dish row of a kitchen batch on a slip of its
// own, headed by its slip number and table, with the order and print times,
// the waiter, the dish's place in the batch, the dish in large type (a
// return, a rush request or a dish of nothing in the second ink), the parts
// of a set and a footer with the business date and the batch's dish count.
// The long-size kitchen stores print every dish this way.
//
// The sorted variant (PrintSortItem) is the same slip without set parts,
// always titled by the table name and in the fixed dish size.
//
// The slip writes nothing to the database: the caller stamps the dish once
// the printer accepted the slip.
#pragma once

#include "SlipRow.h"

#include <QString>
#include <QVariant>

class frmTMSlip;
namespace platform {
class AdoRecordset;
}

class NumberedDishSlip {
public:
    enum class Kind { Numbered, Sorted };

    NumberedDishSlip(frmTMSlip& form, platform::AdoRecordset& rows, const QString& slipNo, const QVariant& itemSeq,
                     const QVariant& itemCount, const QVariant& servID, Kind kind);

    // Prints the slip; false when the printer did not accept it.
    bool print();

private:
    frmTMSlip& form_;
    platform::AdoRecordset& rows_;
    QString slipNo_;
    QString itemSeq_;
    QString itemCount_;
    QString servID_;
    Kind kind_;
    QString procName_;
    SlipRow row_;
    bool redOn_ = false;

    template <typename Work>
    void step(const Work& work);

    void printHeading();
    void printDish();
    QString dishRowText() const;
    void printSetParts();
    void printFooter();
};
