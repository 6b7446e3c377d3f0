// The receipt-printer form's settings: what the form reads once when it
// loads, from the store parameters (xxPARAM) and from the per-user settings
// store (QM3, section KP; TMXLT in section TM). The slips, the ticket drivers
// and the pass lists test these values; a change in the store takes effect at
// the next program start. Every comparison with "Y" is exact.
#pragma once

#include <QString>

struct TMSlipSettings {
    // Store parameters.
    QString KPScanWait20m, PrintKListTotal, PrintKListAddLine, KPFontBold, KPUseKO, PrintOrderAddNo;
    QString KPItemNoSeqIN = QStringLiteral("N"), KP_V1IZ = QStringLiteral("N"), KPPrintMenuRemark = QStringLiteral("N");
    QString PrintKListENG = QStringLiteral("N"), VESNOSlipRemark, KListRemark, KPESC_CUT;
    QString KPPrintESC = QStringLiteral("N"), KPPriceCapTail = QStringLiteral("N"), LogMode = QStringLiteral("N");
    QString KPSlipA1Line = QStringLiteral("N"), KPReturnNoSlip = QStringLiteral("N"), KPNoTakeOut = QStringLiteral("N");
    QString TakeOutNoSlip = QStringLiteral("N"), KPTakeOutSplit = QStringLiteral("N"), KPListFontBold = QStringLiteral("N");
    QString KPAddTblName, KPNoNo, KPSortByType, KPAlertQty, KPLongSize = QStringLiteral("N");
    QString PrintCheckSkip = QStringLiteral("N"), KPItemRed2 = QStringLiteral("N"), KPChangeItemRed = QStringLiteral("N");
    QString KPTakeOutRED = QStringLiteral("N"), KPCustStyle, KPFire, KPBELL_ALL;
    double PrintKListFontSizeHR = 11, KPListFontSizeH = 17, KPListFontSize = 12, KPItemFontSize = 18;
    double KPSlipMinLen = 0, KPListMinLen = 0;
    // The most pick-up slips one call prints (KListBraskMax; 50 when missing
    // or below 1): a larger count prints this many and logs the rest.
    double KListBraskMax = 50;

    // Per-user switches ("Y" only when the stored text is exactly "Y").
    QString chkNoSeqNo = QStringLiteral("N"), chkPrintKPortCust = QStringLiteral("N"),
            chkKPortItemTime = QStringLiteral("N"), chkPrintKPItemRED = QStringLiteral("N"),
            chkKListNoAmt = QStringLiteral("N");
    QString chkPrintKPremark;  // as stored
    double KPortLP = 110, TMXLT = 90;
    double lblKPortTopMargin = 0, lblSlipTopMargin = 0, lblTopMarginKP2 = 0;

    // The ticket form mode: "ORDER", "KPAlertQty" or empty.
    QString KPortFORM;

    // Reads every setting in the load order (some defaults depend on an
    // earlier value). A step that fails is reported under "Form_Load" and
    // the load goes on; an unreachable store gives every parameter its
    // default.
    void load(const QString& custApp);
};
