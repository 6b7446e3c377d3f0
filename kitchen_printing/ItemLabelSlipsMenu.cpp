// The customer's 40 mm item slip at fixed positions: store, time, order key
// and the slip's number in the batch; the item (or the short name that the
// menu item's remark gives it) with its caption; the row's remark; and up
// to seven note lines from the menu item's remark ("name@note1/note2/...").
#include "KitchenLabelRowsData.h"
#include "LabelPorts.h"
#include "StoreParameter.h"
#include "frmL90.h"

#include <AdoRecordset.h>
#include <AppError.h>
#include <Clock.h>
#include <PrintDocument.h>
#include <VbRuntime.h>
#include <basADODB.h>
#include <basBase.h>
#include <fdQM3_kitchen.h>

namespace {

using namespace labeltext;

// One left-aligned column, shared by the name, the remark and the notes so that their left edges
// and wrapping width agree.
const QString kColumn = QStringLiteral("<2230;");

// The menu item's remark: set meals' parts (S2, SX, S3) by name within the
// customer's menu range, the lowest type first; any other item by its own
// type and name.
QString menuRemark(const LabelItemRow& row)
{
    platform::AdoRecordset found;
    const QString name = row.itemName.trimmed();
    if (row.itemType == u"S2" || row.itemType == u"SX" || row.itemType == u"S3") {
        // Only this fixed text is joined into the statement; the item name stays a bound value, so
        // a quote in it cannot break the query.
        const QString range = fdQM3::gCustApp == u"TALBEK" ? QStringLiteral(" AND TypeNo >= 5000 AND TypeNo <= 5100")
                                                          : QStringLiteral(" AND TypeNo < 900");
        found = basADODB::gCnn.execute(
            QStringLiteral("SELECT * FROM MENUITEM WHERE ItemName = ?") + range + QStringLiteral(" ORDER BY TypeNo"),
            {name});
    } else {
        // Val would turn text without leading digits into 0 and search for the wrong type, so such
        // a row raises an error instead, which PrintItem_SAVO40 logs and answers with false.
        if (!vb::IsNumeric(row.typeNo))
            throw platform::AppError(3075, QStringLiteral("Syntax error in query expression 'TypeNo = %1'").arg(row.typeNo));
        found = basADODB::gCnn.execute(QStringLiteral("SELECT * FROM MENUITEM WHERE TypeNo = ? AND ItemName = ?"),
                                       {vb::Val(row.typeNo), name});
    }
    // A missing menu item and an empty remark give the same empty result, and the slip then keeps
    // the row's own name and prints no notes.
    return found.eof() ? QString() : text(found.value(QStringLiteral("Remark")));
}

// Reads the row, the parameter and the menu before the first draw, so a failed lookup leaves
// nothing of this slip on the page. Errors pass through to PrintItem_SAVO40. The caller must have
// opened the document and placed the record set on the row.
bool printCustomerSlip(frmL90& form, platform::AdoRecordset& rows, const QVariant& totalQty, const QVariant& printQty)
{
    platform::PrintDocument& vsp = *form.vsp;
    const LabelItemRow row = LabelItemRow::read(rows, true);
    QString remark1;
    form.SlipRemark1 = storeParameter(QStringLiteral("SlipRemark1"), remark1) ? remark1.trimmed() : QString();
    const QString caption = row.priceCap.isEmpty() ? QString() : u'[' + row.priceCap + u']';

    const bool withMenu = form.KPPrintMenuRemark == u"Y";
    // The seven entries exist even without a menu remark, so notes[0] can be tested freely; pieces
    // after the seventh are dropped.
    QStringList notes(7);
    if (withMenu) {
        const QString remark = menuRemark(row);
        if (!remark.isEmpty()) {
            const QStringList pieces = remark.split(u'/');
            for (int k = 0; k < 7 && k < pieces.size(); ++k)
                notes[k] = pieces[k];
        }
    }
    QString name = row.itemName;
    if (withMenu && !notes[0].isEmpty()) {
        // "Tea@hot/no ice" gives the name "Tea" and the notes "hot" and "no ice". In "Tea/hot" the
        // whole first piece is the name, and it is cleared below so that it does not print again
        // as a note.
        const qsizetype at = notes[0].indexOf(u'@');
        if (at >= 0) {
            name = notes[0].left(at);
            notes[0] = notes[0].mid(at + 1);
        } else {
            name = notes[0];
            notes[0].clear();
        }
    }
    // Added only now, so the caption also follows a name taken from the menu.
    name += caption;

    // With "Y" the slip keeps the font that the document already has.
    if (form.KPLabelFontSKT != u"Y")
        vsp.setFontName(QStringLiteral("新細明體"));
    vsp.setTextAlign(6);
    vsp.setCurrentY(10);
    vsp.setCurrentX(20);
    LabelPorts::yield();

    vsp.setFontSize(6);
    vsp.Text(fdQM3::gStoreID);
    vsp.setFontBold(true);
    vsp.setCurrentX(1580);
    vsp.Text(platform::Clock::now().toString(QStringLiteral("MM/dd HH:mm")));
    vsp.setCurrentY(130);
    vsp.setCurrentX(30);
    vsp.setFontBold(true);
    vsp.setFontSize(12);
    vsp.Text(u'[' + row.orderPID + u']');
    vsp.setCurrentY(150);
    vsp.setCurrentX(1700);
    vsp.setFontSize(9);
    // The batch passes its running label count, so the third label of five shows "3/5".
    vsp.Text(plain(number(printQty)) + u'/' + text(totalQty));
    vsp.setCurrentY(430);
    vsp.setCurrentX(30);
    vsp.setFontSize(10);
    vsp.setFontBold(true);
    vsp.AddTable(kColumn, QString(), name);
    vsp.setFontSize(6);
    vsp.setTableBorder(0);
    // No position is set here, so the remark follows the name table however many lines that takes.
    if (!row.remark.isEmpty())
        vsp.AddTable(kColumn, QString(), row.remark + u';');
    // The notes start at a fixed height, whatever was drawn above them.
    vsp.setCurrentY(1050);
    vsp.setCurrentX(10);
    vsp.setFontSize(5);
    vsp.setFontBold(true);
    vsp.setTextAlign(6);
    for (const QString& note : notes)
        if (!note.isEmpty())
            vsp.AddTable(kColumn, QString(), note + u';');
    return true;
}

}  // namespace

// The unnamed parameters are ignored; they keep the argument list the same as that of the WINL35
// and WINP35 renderers.
bool frmL90::PrintItem_SAVO40(platform::AdoRecordset& pRST, const QVariant&, const QVariant&, const QVariant&,
                              const QVariant&, const QVariant& pvTotalQty, const QVariant& pvPrintQty,
                              const QVariant&, const QVariant&, const QVariant&)
{
    try {
        return printCustomerSlip(*this, pRST, pvTotalQty, pvPrintQty);
    } catch (...) {
        // No exception leaves here. In the port batch the false becomes an error that drops the
        // whole document and rolls back its slip numbers.
        basBase::LogError(QStringLiteral("PrintItem_SAVO40"));
        return false;
    }
}
