// The red dish slip: one dish row of a kitchen batch on a slip of its own,
// all in the second ink of a two-colour receipt printer. The title carries
// the department, the slip number, the portion of a split row and the table;
// the dish may print under its menu item code, and the modifier rows that
// follow the dish are listed on one line beside it. Take-out dishes, dishes
// marked "!" and the dishes of a red table area print this way.
//
// The listed modifier rows are stamped with the slip number once the printer
// accepted the slip; a reprint number ("補...") stamps nothing, and neither
// does the dish row itself, which the caller stamps.
#pragma once

#include "PerDishSlip.h"

#include <QList>
#include <QString>
#include <QVariant>

class frmTMSlip;
namespace platform {
class AdoRecordset;
}

class RedDishSlip {
public:
    RedDishSlip(frmTMSlip& form, platform::AdoRecordset& rows, const QString& slipNo, const QVariant& splitCount,
                const QVariant& custTotal, const QString& departmentName);

    // Prints the slip; false when the printer did not accept it.
    bool print();

private:
    frmTMSlip& form_;
    platform::AdoRecordset& rows_;
    QString slipNo_;
    double splitCount_;
    QString custTotal_;
    QString department_;
    SlipRow row_;
    QString title_;
    QList<qint64> listedModifiers_;

    template <typename Work>
    void step(const Work& work);

    QString tableText() const;
    QString dishText() const;
    void printHeading();
    void printDish();
    QString listModifiers();
    void printFooter();
};
