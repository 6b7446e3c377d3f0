// The printer check and the port counters of the kitchen tickets (see KitchenPort.h).
#include "KitchenPort.h"

#include "frmTMSlip.h"

#include <basADODB.h>
#include <basBase.h>
#include <fdQM3_kitchen.h>

namespace kitchenPort {

// The empty name is tested first, so the form is asked only about a real name.
bool printerReady(frmTMSlip& form, const QString& printer)
{
    if (printer.isEmpty()) {
        basBase::WriteLog(QStringLiteral("廚房印表機設定錯誤(pvPrinter), 無法列印:") + printer);
        return false;
    }
    if (!form.IsPrinterInstalled(printer)) {
        basBase::WriteLog(QStringLiteral("廚房印表機尚未安裝(pvPrinter), 無法列印:") + printer);
        return false;
    }
    return true;
}

bool Counter::draw(long& number) const
{
    QString numberText;
    return basADODB::getXXNo(code, noBy, number, numberText);
}

// On the day key 20240315 the port "K01" gives shortCode and "20240315"; the port "KIT12" with the
// suffix "KP" gives "IT12" and "240315KP".
Counter portCounter(const QString& port, const QString& shortCode, const QString& longSuffix)
{
    const QString& dayKey = fdQM3::gOPDateKey;
    if (port.size() <= 4)
        return {shortCode, dayKey};
    return {port.right(4), dayKey.right(6) + longSuffix};
}

bool drawTicketNumber(const QString& port, const QString& shortCode, const QString& longSuffix, long& number)
{
    // A draw that throws ends like one that answers false, so callers have one failure to handle
    // and no exception from the draw reaches them.
    bool drawn = false;
    try {
        drawn = portCounter(port, shortCode, longSuffix).draw(number);
    } catch (...) {
        drawn = false;
    }
    if (!drawn)
        basBase::WriteLog(QStringLiteral("編號程序錯誤-KPort:") + port + QStringLiteral("/NoBy:") + fdQM3::gOPDateKey);
    return drawn;
}

}  // namespace kitchenPort
