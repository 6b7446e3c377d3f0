/*
 * Packs ShowMsg's arguments, in order, into one value for the base's showBox; an exception becomes
 * an error box and false, which callers cannot tell from a cancel.
 */
#include "frmSure.h"

#include "basBase.h"

frmSure::frmSure() : ConfirmBox(QStringLiteral("frmSure")) {}

bool frmSure::ShowMsg(const QVariant& pvMsg, const QVariant& pvTitle, const QVariant& pvReturn,
                      platform::AdoRecordset* pRST, const QVariant& pvButtonOKTitle,
                      const QVariant& pvButtonCancelTitle, bool pbShortSize)
{
    try {
        return showBox({pvMsg, pvTitle, pvReturn, pRST, pvButtonOKTitle, pvButtonCancelTitle, pbShortSize});
    } catch (...) {
        basBase::ShowError(QStringLiteral("frmSure_ShowMsg"));
        return false;
    }
}
