// fdVIPPointI.ProcVIPPoint: a member's points and spending for an amount.
#include "SqlValues.h"
#include "fdQM3.h"
#include "fdVIPPointI.h"

#include <AppError.h>
#include <Clock.h>
#include <VbRuntime.h>
#include <basADODB.h>
#include <basBase.h>

#include <cmath>

namespace fdVIPPointI {

bool ProcVIPPoint(const QVariant& reference, const QVariant& amount, const QVariant& custNo, const QVariant& check)
{
    // The reference is only tested for being non-blank; it is not stored with the credit.
    if (vb::Trim(vb::CStr(reference)).isEmpty())
        return false;
    const double spent = vb::Val(amount);
    if (spent == 0)
        return false;
    const QString customer = vb::Trim(vb::CStr(custNo));
    if (customer.isEmpty())
        return false;
    if (vb::Val(check) <= 0)
        return false;
    try {
        // Dividing doubles by zero would give infinity instead of an exception, so the missing
        // rate is thrown by hand to reach the error box below.
        if (fdQM3::gVIPPointRate == 0)
            throw platform::AppError(11, QStringLiteral("Division by zero"));
        // With a rate of 100, an amount of 250 earns floor(2.5) = 2 points, while TotalAmt still
        // grows by the full 250.
        const double points = std::floor(spent / fdQM3::gVIPPointRate);
        // Both totals are raised inside one statement, without reading them first, so two credits
        // for the same member add up.
        basADODB::gCnn.execute(QStringLiteral("Update Cust set TPoint = TPoint + ? , TotalAmt = TotalAmt + ? , "
                                              "UpdDate = ? Where CustNo = ?"),
                               {back_office::numberValue(points), back_office::numberValue(spent),
                                platform::Clock::now(), customer});
        return true;
    } catch (...) {
        basBase::ShowError(QStringLiteral("fdVCardLog_ProcVIPPoint"));
        return false;
    }
}

}  // namespace fdVIPPointI
