// frmL90: the form, its load step and its label settings.
#include "frmL90.h"

#include "StoreParameter.h"

#include <PrintDocument.h>
#include <SettingsStore.h>
#include <VbRuntime.h>
#include <basADODB.h>
#include <basBase.h>

namespace {

// Upper-casing lets a stored "y" pass the exact comparisons with "Y". The unset value is returned
// as it stands, and other texts such as "1" come through too.
QString flagParameter(const QString& id, const QString& unset)
{
    QString value;
    return storeParameter(id, value) ? value.toUpper() : unset;
}

// A size in points: the number the value begins with; below 5 the default.
double pointsParameter(const QString& id, double fallback)
{
    QString value;
    if (!storeParameter(id, value))
        return fallback;
    double points = vb::Val(value);
    // A text without a leading number reads as 0 and so also gets the default; 4.5 does as well,
    // while 5 is kept. There is no upper limit.
    return points < 5 ? fallback : points;
}

// The left margin: the number the text begins with; empty gives 90, and so
// does a number outside 0..300.
double leftMargin(const QString& text)
{
    constexpr double kDefault = 90;
    double twips = vb::Val(text.isEmpty() ? QStringLiteral("90") : text);
    // Both ends are allowed: 0 and 300 stay, -1 and 301 give 90. A text that is not empty but
    // holds no number reads as 0 and stays 0.
    return twips < 0 || twips > 300 ? kDefault : twips;
}

}  // namespace

frmL90& frmL90::instance()
{
    static frmL90* form = nullptr;
    if (!form)
        form = new frmL90;
    return *form;
}

frmL90::frmL90() : LabelPrintForm(QStringLiteral("frmL90"), QStringLiteral("L90列印預覽視窗"))
{
    Form_Load();
}

void frmL90::Form_Load()
{
    try {
        // The margin and the font flag have to be read before prepareControl, which takes both.
        TMXLT = leftMargin(platform::SettingsStore::read(QStringLiteral("QM3"), QStringLiteral("TM"), QStringLiteral("TMXLT")));
        KPLabelFontSKT = flagParameter(QStringLiteral("KPLabelFontSKT"), QString());
        KPPrintMenuRemark = flagParameter(QStringLiteral("KPPrintMenuRemark"), QStringLiteral("N"));
        const bool regularScript = KPLabelFontSKT == u"Y" || KPLabelFontSKT == u"1";
        prepareControl(TMXLT, regularScript ? QStringLiteral("標楷體") : QStringLiteral("細明體"));
        PrintLabelFontSize = pointsParameter(QStringLiteral("PrintLabelFontSize"), 11);
        PrintLabelMenuRemark = flagParameter(QStringLiteral("PrintLabelMenuRemark"), QStringLiteral("N"));
        KPLabelNoPrice = flagParameter(QStringLiteral("KPLabelNoPrice"), QStringLiteral("N"));
        PrintLabelTakeOut = flagParameter(QStringLiteral("PrintLabelTakeOut"), QStringLiteral("N"));
        // The current value is its own default, so a missing parameter leaves the member
        // unchanged.
        KPSortByType = flagParameter(QStringLiteral("KPSortByType"), KPSortByType);
        QString remark;
        // Printed text rather than a flag, so it is trimmed but keeps its case.
        SlipRemark1 = storeParameter(QStringLiteral("SlipRemark1"), remark) ? remark.trimmed() : QString();
        KPLabelFontSize = pointsParameter(QStringLiteral("KPLabelFontSize"), 12);
    } catch (...) {
        basBase::ShowError(QStringLiteral("Form_Load"));
    }
}
