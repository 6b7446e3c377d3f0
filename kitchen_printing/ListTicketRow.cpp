// One item row of the 58 mm list ticket (see ListTicketRow.h).
#include "ListTicketRow.h"

#include "InkSpacer.h"
#include "ListTicket.h"
#include "OrderTicket.h"

#include <AdoRecordset.h>
#include <PrintDocument.h>
#include <VbRuntime.h>
#include <basADODB.h>
#include <fdQM3_kitchen.h>

namespace {

using basADODB::FieldTextIfAny;
using listticket::number;

// Turns the recordset's current row into one table row on the open document. A RowRenderer serves
// a single call: render reads the fields, builds up the shown name, picks the row text by quantity
// and layout, then lets gatherModifiers move the cursor. In the row text a bar separates cells and
// a semicolon ends the row. Drawing goes through step, so a failed block does not stop the later
// ones, and red_ carries the ink state between them.
const QString kCrLf = QStringLiteral("\r\n");

bool isSetPart(const QString& type)
{
    return type == u"S2" || type == u"S3" || type == u"SX";
}

// Decides both which rows stay out of the total and which rows gatherModifiers consumes, so a type
// added here changes both.
bool isModifier(const QString& type)
{
    return type == u"A1" || type == u"T1" || type == u"AN" || type == u"TN";
}

class RowRenderer {
public:
    explicit RowRenderer(const ListTicketRowContext& context) : c_(context), vsp_(context.vsp), rows_(context.rows) {}

    void render(double& totalQuantity);

private:
    template <typename Work>
    bool step(const Work& work)
    {
        return guardedStep(c_.procName, work);
    }
    void useItemCode(const QString& typeNo);
    void redNotice(const QString& notice);
    void switchInk(bool red);
    void gatherModifiers();

    // Held by reference, so the context must outlive the renderer.
    const ListTicketRowContext& c_;
    platform::PrintDocument& vsp_;
    platform::AdoRecordset& rows_;
    // itemName_ stays as read for the look-up and the suffix tests, while displayName_ collects
    // the marks.
    QString itemName_, displayName_;
    bool red_ = false;
};

// The menu's item code in place of the name, when the store prints codes. A
// row without a type number has nothing to look up.
void RowRenderer::useItemCode(const QString& typeNo)
{
    if (fdQM3::gKPPrintItemCode != u"Y" || typeNo.trimmed().isEmpty())
        return;
    // If the query fails or finds no code, displayName_ simply keeps the item name.
    step([&] {
        platform::AdoRecordset menu = basADODB::gCnn.execute(
            QStringLiteral("SELECT * FROM MENUITEM WHERE TypeNo = ? AND ItemName = ?"), {vb::Val(typeNo), itemName_});
        if (menu.eof())
            return;
        const QString code = FieldTextIfAny(menu, QStringLiteral("ItemCode"));
        if (!code.isEmpty())
            displayName_ = code;
    });
}

// Leaves the red ink and the device font set; callers put the row font back themselves, and the
// row below then prints in red.
void RowRenderer::redNotice(const QString& notice)
{
    step([&] {
        vsp_.setTextColor(255);
        vsp_.setFontName(QStringLiteral("8 cpi (RED)"));
        vsp_.setFontSize(12);
        vsp_.Text(notice + kCrLf);
    });
    // Set outside the step, so the ink is switched back even when the notice failed halfway.
    red_ = true;
}

// The printer switches ink on a blank line written in the ink's device font;
// the rows go on in the row font just below it.
void RowRenderer::switchInk(bool red)
{
    step([&] {
        vsp_.setTextColor(red ? 255 : 0);
        vsp_.setFontName(red ? QStringLiteral("8 cpi (RED)") : QStringLiteral("8 cpi"));
        vsp_.setFontSize(12);
        inkSpacerLine(vsp_, QString(10, u' ') + kCrLf, 250);
        vsp_.setFontName(QStringLiteral("Arial"));
        vsp_.setFontSize(fdQM3::gKPFontSize);
    });
    red_ = red;
}

void RowRenderer::render(double& totalQuantity)
{
    itemName_ = FieldTextIfAny(rows_, QStringLiteral("ItemName"));
    displayName_ = itemName_;
    const QString itemType = FieldTextIfAny(rows_, QStringLiteral("ItemType"));
    // Val yields 0 for text without a leading number, so an empty quantity is handled as zero.
    const double quantity = vb::Val(FieldTextIfAny(rows_, QStringLiteral("Qty")));
    const double amount = vb::Val(FieldTextIfAny(rows_, QStringLiteral("Amt")));
    const double price = vb::Val(FieldTextIfAny(rows_, QStringLiteral("Price")));
    QString priceCap = FieldTextIfAny(rows_, QStringLiteral("PriceCap"));
    const QString remark = FieldTextIfAny(rows_, QStringLiteral("Remark"));
    const QString typeNo = c_.groupedByName ? QStringLiteral("0") : FieldTextIfAny(rows_, QStringLiteral("TypeNo"));
    const QString& layout = c_.layout;
    red_ = false;

    // A size already in the name needs no portion note.
    if (itemName_.endsWith(u')') && (priceCap == u"例" || priceCap == u"小"))
        priceCap.clear();
    // Must run before the marks are added, because a code replaces displayName_ outright.
    useItemCode(typeNo);
    if (isSetPart(itemType))
        displayName_ = QStringLiteral(" -") + displayName_;
    else if (isModifier(itemType))
        displayName_ = QStringLiteral(" -(") + displayName_ + u')';
    if (!isModifier(itemType))
        totalQuantity += quantity;

    if (!priceCap.isEmpty()) {
        // For the name Soup and the cap 例 this gives 例*Soup under KPAlertQty and Soup-例 otherwise.
        displayName_ = layout == u"KPAlertQty" ? priceCap + u'*' + displayName_ : displayName_ + u'-' + priceCap;
        if (priceCap == u"時價")
            displayName_ += u'(' + number(price) + u')';
        if (priceCap == u"[換]" && c_.changedItemRed) {
            redNotice(QStringLiteral("  ..<<換菜>>.. "));
            step([&] {
                vsp_.setFontName(QStringLiteral("Arial"));
                vsp_.setFontSize(fdQM3::gKPFontSize);
            });
        }
    }
    if (amount == 0 && price != 0)
        displayName_ += QStringLiteral("[招]");

    QString rowText;
    if (quantity > 0) {
        // Tests the raw name, since a code or an added mark would hide the suffix.
        if (itemName_.endsWith(QStringLiteral("!R")))
            switchInk(true);
        rowText = displayName_ + (remark.isEmpty() ? QString() : QStringLiteral(" -[") + remark + u']') + u'|' +
                  number(quantity);
    } else {
        // Zero quantities come here as well as returns; a rush row gets this notice and then has
        // its text replaced below.
        redNotice(QStringLiteral("  ..<<通知>>.. "));
        // Quantity -2 of Soup without a cap gives "Soup 退2份|退"; with the cap 例 it gives "Soup-例
        // 退2例|退".
        rowText = displayName_ + (remark.isEmpty() ? QString() : u'<' + remark + u'>') + QStringLiteral(" 退") +
                  number(-quantity) + (priceCap.isEmpty() ? QStringLiteral("份") : priceCap) + QStringLiteral("|退");
        step([&] {
            vsp_.setFontName(QStringLiteral("Arial"));
            vsp_.setFontSize(fdQM3::gKPFontSize);
        });
    }
    const bool rush = quantity == 0 && amount == 0;
    if (rush)
        rowText = displayName_ + u' ' + number(quantity) + QStringLiteral("份|快");

    // ORDER adds the amount as a third cell after name and quantity, so rowFormat has to match the
    // layout.
    if (layout == u"ORDER") {
        rowText += u'|' + number(amount) + u';';
    } else if (layout == u"KPAlertQty") {
        // This layout drops the text built above and puts the quantity first: 2 of Soup with the
        // remark hot gives "2|Soup <hot>;".
        if (quantity > 0)
            rowText = number(quantity) + (priceCap == u"SET" ? QStringLiteral(" *") : QString()) + u'|' + displayName_ +
                      (remark.isEmpty() ? QString() : QStringLiteral(" <") + remark + u'>') + u';';
        else
            rowText = QStringLiteral("退!|") + displayName_ + (remark.isEmpty() ? QString() : u'<' + remark + u'>') +
                      QStringLiteral(" 退") + number(-quantity) + QStringLiteral("份;");
        // Uses the raw name, so a rush row here shows neither the item code nor the marks.
        if (rush)
            rowText = QStringLiteral("快!|") + itemName_ + u' ' + number(quantity) + QStringLiteral("份;");
    } else {
        rowText += u';';
    }
    step([&] { vsp_.AddTable(c_.rowFormat, QString(), rowText); });
    // Back to black before the modifiers, which therefore print in normal ink and the row font.
    if (red_)
        switchInk(false);
    // Kept last because it moves the cursor off the row whose fields are used above.
    step([&] { gatherModifiers(); });
}

// The modifier rows that follow the item print on one line under it and are
// consumed: the cursor stops on the last of them.
void RowRenderer::gatherModifiers()
{
    // The lone dash doubles as the sign that nothing was gathered. Modifiers Egg with quantity 2
    // and remark soft, then Chili with quantity 1, give "-Egg*2-soft Chili ".
    QString line = QStringLiteral("-");
    for (;;) {
        rows_.moveNext();
        if (rows_.eof()) {
            // Steps back from the end, so the cursor rests on a real row even when the item was
            // the last one.
            rows_.moveLast();
            break;
        }
        if (!isModifier(FieldTextIfAny(rows_, QStringLiteral("ItemType")))) {
            // Gives back the row that is not a modifier, so it is not taken for consumed.
            rows_.movePrevious();
            break;
        }
        const double quantity = vb::Val(FieldTextIfAny(rows_, QStringLiteral("Qty")));
        const QString remark = FieldTextIfAny(rows_, QStringLiteral("Remark"));
        line += FieldTextIfAny(rows_, QStringLiteral("ItemName"));
        if (quantity > 1)
            line += u'*' + number(quantity);
        if (!remark.isEmpty())
            line += u'-' + remark;
        line += u' ';
    }
    // The leading bar leaves the first column empty, which indents the line under the item.
    if (line != u"-")
        vsp_.AddTable(QStringLiteral("<200|<3100|350"), QString(), u'|' + line + QStringLiteral("|;"));
}

}  // namespace

void renderListTicketRow(const ListTicketRowContext& context, double& totalQuantity)
{
    RowRenderer(context).render(totalQuantity);
}
