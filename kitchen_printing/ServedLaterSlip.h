// The served-later dish slip (後上菜條): a dish the guest asked to have after
// the meal ("餐後上"), printed on its own when it is to go out, its remark
// reading "請出餐". Laid out like the per-dish slip, with the table, the order
// remark, the dish and its modifiers, the business date and the order taker.
// The modifier rows it lists are stamped with the caller's mark once the
// printer took the slip.
#pragma once

#include "PerDishSlip.h"

#include <QList>
#include <QString>

class frmTMSlip;
namespace platform {
class AdoRecordset;
}

class ServedLaterSlip {
public:
    ServedLaterSlip(frmTMSlip& form, platform::AdoRecordset& rows, const QString& stationName, const QString& markOK);

    // Prints the slip on vsp's device; false when the printer did not take it.
    bool print();

private:
    frmTMSlip& form_;
    platform::AdoRecordset& rows_;
    QString station_;
    QString markOK_;

    SlipRow row_;
    QString menuRemark_;
    bool redOn_ = false;
    QList<qint64> consumedModifiers_;

    template <typename Work>
    void step(const Work& work);

    void readRow();
    void readMenuRemark();
    void printHead();
    void printDish();
    void printModifiers();
    void printFooter();
};
