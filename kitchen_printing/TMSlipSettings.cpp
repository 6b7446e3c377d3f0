// The receipt-printer form's settings, read in the load order.
#include "TMSlipSettings.h"

#include "StoreParameter.h"

#include <SettingsStore.h>
#include <VbRuntime.h>
#include <basADODB.h>
#include <basBase.h>

#include <cmath>

namespace {

// Fills TMSlipSettings from two sources: store parameters shared through storeParameter, and
// per-user values kept under "QM3" in the settings store. Small helpers turn a missing or empty
// value into a default, and load() then bounds some numbers. load() works in guarded steps, and
// their order counts, since a few settings are derived from ones read earlier. Parameter switches
// are upper-cased, so "y" works there as "Y" does.
QString upperParameter(const QString& id, const QString& unset = QString())
{
    QString value;
    return storeParameter(id, value) ? value.toUpper() : unset;
}

// Leaves the case alone, because these values are remark texts and not switches.
QString rawParameter(const QString& id)
{
    QString value;
    return storeParameter(id, value) ? value : QString();
}

// The default covers only a missing or empty parameter. A value without leading digits reads as 0,
// which is why several callers check the result against a lower bound.
double numberParameter(const QString& id, double unset)
{
    QString value;
    return storeParameter(id, value) ? vb::Val(value) : unset;
}

QString userValue(const QString& key, const QString& section = QStringLiteral("KP"))
{
    return platform::SettingsStore::read(QStringLiteral("QM3"), section, key);
}

// The per-user switches are case-sensitive: only "Y" switches on.
QString userSwitch(const QString& key)
{
    return userValue(key) == u"Y" ? QStringLiteral("Y") : QStringLiteral("N");
}

// A value outside the range, whose ends are included, becomes the fallback and not the nearest
// end: 250 in a range of 100 to 200 with fallback 110 gives 110.
double clamped(double value, double low, double high, double fallback)
{
    return value < low || value > high ? fallback : value;
}

}  // namespace

void TMSlipSettings::load(const QString& custApp)
{
    // When a read throws, the settings after it in the same step keep the values they had, and the
    // next step still runs.
    auto step = [](const auto& work) {
        try {
            work();
        } catch (...) {
            basBase::ShowError(QStringLiteral("Form_Load"));
        }
    };
    step([&] {
        KPScanWait20m = upperParameter(QStringLiteral("KPScanWait20m"));
        PrintKListTotal = upperParameter(QStringLiteral("PrintKListTotal"));
        PrintKListAddLine = upperParameter(QStringLiteral("PrintKListAddLine"));
        const double headingSize = numberParameter(QStringLiteral("PrintKListFontSizeHR"), 11);
        // A heading size below 1, such as the 0 of an unreadable number, goes back to 11.
        PrintKListFontSizeHR = headingSize < 1 ? 11 : headingSize;
        KPFontBold = upperParameter(QStringLiteral("KPFontBold"));
        KPUseKO = upperParameter(QStringLiteral("KPUseKO"));
        PrintOrderAddNo = upperParameter(QStringLiteral("PrintOrderAddNo"));
        KPItemNoSeqIN = upperParameter(QStringLiteral("KPItemNoSeqIN"), QStringLiteral("N"));
        KP_V1IZ = upperParameter(QStringLiteral("KP_V1IZ"), QStringLiteral("N"));
        // Must follow the read above, as it overrides whatever the parameter says for this
        // customer program.
        if (custApp == u"KP_NUVA")
            KP_V1IZ = QStringLiteral("Y");
        KPPrintMenuRemark = upperParameter(QStringLiteral("KPPrintMenuRemark"), QStringLiteral("N"));
        PrintKListENG = upperParameter(QStringLiteral("PrintKListENG"), QStringLiteral("N")).trimmed();
        VESNOSlipRemark = rawParameter(QStringLiteral("VESNOSlipRemark"));
        KListRemark = rawParameter(QStringLiteral("KListRemark"));
        KPESC_CUT = upperParameter(QStringLiteral("KPESC_CUT"));
    });
    step([&] {
        chkNoSeqNo = userSwitch(QStringLiteral("chkNoSeqNo"));
        chkPrintKPortCust = userSwitch(QStringLiteral("chkPrintKPortCust"));
        chkKPortItemTime = userSwitch(QStringLiteral("chkKPortItemTime"));
        chkPrintKPItemRED = userSwitch(QStringLiteral("chkPrintKPItemRED"));
        chkKListNoAmt = userSwitch(QStringLiteral("chkKListNoAmt"));
    });
    step([&] {
        KPPrintESC = upperParameter(QStringLiteral("KPPrintESC"), QStringLiteral("N"));
        KPPriceCapTail = upperParameter(QStringLiteral("KPPriceCapTail"), QStringLiteral("N"));
        LogMode = upperParameter(QStringLiteral("LogMode"), QStringLiteral("N"));
        KPSlipA1Line = upperParameter(QStringLiteral("KPSlipA1Line"), QStringLiteral("N"));
        KPReturnNoSlip = upperParameter(QStringLiteral("KPReturnNoSlip"), QStringLiteral("N"));
        KPNoTakeOut = upperParameter(QStringLiteral("KPNoTakeOut"), QStringLiteral("N"));
        TakeOutNoSlip = upperParameter(QStringLiteral("TakeOutNoSlip"), QStringLiteral("N"));
        KPTakeOutSplit = upperParameter(QStringLiteral("KPTakeOutSplit"), QStringLiteral("N"));
        KPListFontBold = upperParameter(QStringLiteral("KPListFontBold"), QStringLiteral("N"));
        KPListFontSizeH = numberParameter(QStringLiteral("KPListFontSizeH"), 17);
        // The default depends on chkKListNoAmt, 13 when amounts are left off and 12 otherwise, so
        // the user switches must be read before this step.
        KPListFontSize = numberParameter(QStringLiteral("KPListFontSize"), chkKListNoAmt == u"Y" ? 13 : 12);
        const double itemSize = numberParameter(QStringLiteral("KPItemFontSize"), 18);
        KPItemFontSize = itemSize < 9 ? 18 : itemSize;
    });
    step([&] {
        // Taken as stored, without folding to "Y" or "N" as userSwitch does; the slip compares it
        // with "Y" exactly.
        chkPrintKPremark = userValue(QStringLiteral("chkPrintKPremark"));
        const QString lineSpacing = userValue(QStringLiteral("KPortLP"));
        // No special case for an empty value is needed: it reads as 0, which is below 100 and so
        // becomes 110.
        KPortLP = clamped(vb::Val(lineSpacing), 100, 200, 110);
        const QString offset = userValue(QStringLiteral("TMXLT"), QStringLiteral("TM"));
        // Here 0 is a valid offset, so an empty value has to be replaced by 90 before the
        // conversion; otherwise it would pass the range check as 0.
        TMXLT = clamped(vb::Val(offset.isEmpty() ? QStringLiteral("90") : offset), 0, 300, 90);
    });
    step([&] {
        KPortFORM = userValue(QStringLiteral("KPortFORM")) == u"Y" ? QStringLiteral("ORDER") : QString();
        KPAddTblName = upperParameter(QStringLiteral("KPAddTblName"));
        KPNoNo = upperParameter(QStringLiteral("KPNoNo"));
        KPSortByType = upperParameter(QStringLiteral("KPSortByType"));
        KPAlertQty = upperParameter(QStringLiteral("KPAlertQty"));
        // Overrides the "ORDER" form chosen above, so KPAlertQty wins when both are on and this
        // has to stay after that line.
        if (KPAlertQty == u"Y")
            KPortFORM = QStringLiteral("KPAlertQty");
        KPLongSize = upperParameter(QStringLiteral("KPLongSize"), QStringLiteral("N"));
        KPSlipMinLen = numberParameter(QStringLiteral("KPSlipMinLen"), 0);
        KPListMinLen = numberParameter(QStringLiteral("KPListMinLen"), 0);
        PrintCheckSkip = upperParameter(QStringLiteral("PrintCheckSkip"), QStringLiteral("N"));
    });
    step([&] {
        KPItemRed2 = upperParameter(QStringLiteral("KPItemRed2"), QStringLiteral("N"));
        KPChangeItemRed = upperParameter(QStringLiteral("KPChangeItemRed"), QStringLiteral("N"));
        KPTakeOutRED = upperParameter(QStringLiteral("KPTakeOutRED"), QStringLiteral("N"));
        // These three margins have no bounds check; an empty value gives 0.
        lblKPortTopMargin = vb::Val(userValue(QStringLiteral("lblKPortTopMargin")));
        lblSlipTopMargin = vb::Val(userValue(QStringLiteral("lblSlipTopMargin")));
        lblTopMarginKP2 = vb::Val(userValue(QStringLiteral("lblTopMarginKP2")));
        KPCustStyle = upperParameter(QStringLiteral("KPCustStyle"));
        KPFire = upperParameter(QStringLiteral("KPFire"));
        // Makes "N" the same as an unset parameter, so other values stay distinct from off by
        // being non-empty.
        if (KPFire == u"N")
            KPFire.clear();
        KPBELL_ALL = upperParameter(QStringLiteral("KPBELL_ALL"));
        // Rounded down before the check, so 12.7 gives 12, while 0.5 becomes 0 and falls back to
        // 50. The bound is therefore a whole number of at least 1.
        const double slipBound = std::floor(numberParameter(QStringLiteral("KListBraskMax"), 50));
        KListBraskMax = slipBound < 1 ? 50 : slipBound;
    });
}
