// The 40 mm item labels that print menu remarks: QLMP40 looks the item's
// remark up in the menu once per call; SAVO40 prints the store, the order key
// and up to seven remark lines its caller passes, one of which may name the
// item instead.
#include "ItemLabelLayouts.h"
#include "frmL90.h"

#include <AdoRecordset.h>
#include <PrintDocument.h>
#include <VbRuntime.h>
#include <basADODB.h>
#include <basBase.h>
#include <fdQM3_kitchen.h>

namespace {

// These values index label.callTexts, so their order must match the list that prepareQlmp40
// assigns: 0 the extra line, 1 the menu remark, 2 the note. A change on one side only makes
// drawQlmp40 print the wrong text.
enum QlmpText { ExtraLine, MenuRemark, NoteText };

// The trimmed name goes in as a bound parameter, so a quote inside an item name cannot break the
// statement. No matching row gives an empty text; with several matches the first row's remark is
// used, and the query sets no order among them.
QString menuRemarkOf(const QString& itemName)
{
    platform::AdoRecordset rows = basADODB::gCnn.execute(
        QStringLiteral("Select remark from MenuItem Where itemname = ?"), {vb::Trim(itemName)});
    return rows.eof() ? QString() : vb::CStr(rows.value(QStringLiteral("Remark")));
}

void prepareQlmp40(ItemLabelRun& label)
{
    const QString priceCap = label.text(label.args.pvPriceCap);
    QString note = label.text(label.args.pvItemNote);
    // The price cap is put in front of the note: cap "A" and note "hot" give "[A]hot". A cap
    // without a note still gives "[A]", so the note table is then printed for an item that has no
    // note.
    if (!priceCap.isEmpty())
        note = u'[' + priceCap + u']' + note;
    // The query runs only when the setting is "Y". Otherwise an empty text holds the slot, which
    // keeps NoteText at index 2.
    const bool menuRemark = label.form.PrintLabelMenuRemark == u"Y";
    label.callTexts = {label.text(label.args.extraText),
                       menuRemark ? menuRemarkOf(label.text(label.args.pvItemName)) : QString(), note};
}

void drawQlmp40(ItemLabelRun& label)
{
    platform::PrintDocument& vsp = label.vsp;
    const LabelSettings& form = label.form;
    label.at(0, 30);
    vsp.setFontBold(true);
    label.print(7, basBase::gCustName);
    const QString countLine = label.countLine();
    const int length = countLine.size();
    // A longer count line starts further left and in smaller type so that it stays on the label: 7
    // characters start at 1150 in 13 points, 8 or 9 at 1050 in 11, and 10 or more at 1000 in 10.
    // Only X is set, which leaves it on the store name's line.
    vsp.setCurrentX(length < 8 ? 1150 : length <= 9 ? 1050 : 1000);
    label.print(length < 8 ? 13 : length <= 9 ? 11 : 10, countLine);
    vsp.setFontSize(8);
    label.at(500, 160);
    vsp.setFontBold(!form.KPLabelFontSKT.isEmpty());
    label.print(8, u'[' + label.text(label.args.pvTblName).left(2) + u']');
    label.at(0, 350);
    const QString itemName = label.text(label.args.pvItemName);
    // Long names shrink: 11 characters or more print in 9 points, 9 or 10 characters in 10 points,
    // and shorter ones in the size from the settings.
    label.print(itemName.size() > 10 ? 9 : itemName.size() >= 9 ? 10 : form.PrintLabelFontSize, itemName);
    vsp.setCurrentY(650);
    vsp.setFontSize(10);
    vsp.setTextAlign(platform::PrintDocument::taLeftBaseline);
    vsp.setTableBorder(0);
    // The closing semicolon ends the table row. With neither a note nor a price cap no table is
    // drawn.
    if (!label.callTexts[NoteText].isEmpty())
        label.oneRowTable(QStringLiteral("<2050;"), label.callTexts[NoteText] + u';');
    label.at(1750, 900);
    label.print(10, u'$' + label.text(label.args.pvPrice));
    const QString footer = form.SlipRemark1.isEmpty() ? label.text(label.args.pvTblName) : form.SlipRemark1;
    vsp.setTextAlign(platform::PrintDocument::taLeftBaseline);
    // The remark takes the place at 1150, which pushes the footer and the clock down to 1350. The
    // early return means that the extra line is not printed on labels of this kind.
    if (form.PrintLabelMenuRemark == u"Y") {
        label.at(0, 1150);
        label.print(7, label.callTexts[MenuRemark]);
        label.at(0, 1350);
        label.print(7, footer);
        label.at(1300, 1350);
        label.print(7, labelClock(QStringLiteral("MM/DD hh:mm")));
        return;
    }
    label.at(0, 1180);
    label.print(9, footer);
    label.at(1300, 1200);
    label.print(7, labelClock(QStringLiteral("MM/DD hh:mm")));
    // The extra line stands at 1420, so it is printed only on a page higher than 1500; on a page
    // of exactly 1500 it is left out.
    if (!label.callTexts[ExtraLine].isEmpty() && vsp.PageHeight() > 1500) {
        label.at(0, 1420);
        label.print(9, label.callTexts[ExtraLine]);
    }
}

// SAVO40's texts of the call: [0] the printed name, [1..7] the remark lines.
void prepareSavo40(ItemLabelRun& label)
{
    const QString priceCap = label.text(label.args.pvPriceCap);
    const QString caption = priceCap.isEmpty() ? QString() : u'[' + priceCap + u']';
    // The marker names the step being worked on, and kSavo40Layout turns on reportsStep for it.
    // Set it before the work it stands for, or the step reported will be an earlier one.
    label.marker = QStringLiteral(".02");
    // All seven slots exist from the start, so callTexts has eight entries whatever the remark
    // holds and drawSavo40 can index 1 to 7 without checking the size.
    QStringList segments(7);
    label.marker = QStringLiteral(".11");
    const QString menuRemark = label.text(label.args.pvMenuRemark);
    if (!menuRemark.isEmpty()) {
        const QStringList pieces = menuRemark.split(u'/');
        // Pieces keep their position: "a//b" fills slots 0 and 2 and leaves slot 1 empty. Pieces
        // after the seventh are dropped.
        for (int i = 0; i < 7 && i < pieces.size(); ++i)
            segments[i] = pieces[i];
    }
    label.marker = QStringLiteral(".19");
    QString name = label.text(label.args.pvItemName);
    // The first piece can replace the item name. "Tea@no ice" prints the name "Tea" and leaves "no
    // ice" as the first remark line; without "@" the whole piece becomes the name, and its slot is
    // emptied so that it is not printed twice.
    if (label.form.KPPrintMenuRemark == u"Y" && !segments[0].isEmpty()) {
        const qsizetype at = segments[0].indexOf(u'@');
        name = at < 0 ? segments[0] : segments[0].left(at);
        segments[0] = at < 0 ? QString() : segments[0].mid(at + 1);
    }
    label.marker = QStringLiteral(".20");
    if (label.form.KPLabelFontSKT != u"Y")
        label.vsp.setFontName(QStringLiteral("新細明體"));
    label.marker = QStringLiteral(".30");
    // The caption is added after the name has been chosen, so the price cap also shows behind a
    // name taken from the remark.
    label.callTexts = QStringList{name + caption} + segments;
}

void drawSavo40(ItemLabelRun& label)
{
    platform::PrintDocument& vsp = label.vsp;
    label.marker = QStringLiteral(".31");
    label.at(20, 10);
    label.print(6, fdQM3::gStoreID);
    vsp.setFontBold(true);
    vsp.setCurrentX(1580);
    label.print(6, labelClock(QStringLiteral("MM/DD hh:mm")));
    label.marker = QStringLiteral(".32");
    QString order = label.text(label.args.pvOrderPID);
    // The check number is added only when there is one: order "A12" with check "3" prints as
    // "[A12-3]", without it as "[A12]".
    if (!label.text(label.args.pvCheckNo).isEmpty())
        order += u'-' + label.text(label.args.pvCheckNo);
    label.marker = QStringLiteral(".35");
    label.at(30, 130);
    label.print(12, u'[' + order + u']');
    label.at(1700, 150);
    label.print(9, label.countText());
    label.at(30, 430);
    vsp.setFontSize(10);
    vsp.AddTable(QStringLiteral("<2230;"), QString(), label.callTexts[0]);
    label.marker = QStringLiteral(".37");
    vsp.setFontSize(6);
    vsp.setTableBorder(0);
    label.marker = QStringLiteral(".37A");
    if (!label.text(label.args.pvItemNote).isEmpty())
        vsp.AddTable(QStringLiteral("<2230;"), QString(), label.text(label.args.pvItemNote) + u';');
    label.marker = QStringLiteral(".39");
    // The remark lines start at a fixed height, whatever the name and the note took up above them.
    label.at(10, 1050);
    vsp.setFontSize(5);
    vsp.setTextAlign(platform::PrintDocument::taLeftBaseline);
    for (int segment = 1; segment <= 7; ++segment) {
        // Each remark line is a table of its own, set below the one before. Empty slots add no
        // row, so the remaining lines close up.
        if (!label.callTexts[segment].isEmpty())
            vsp.AddTable(QStringLiteral("<2230;"), QString(), label.callTexts[segment] + u';');
    }
    label.marker = QStringLiteral(".39Z");
}

// The two functions of a layout belong together: the drawing reads callTexts in the order its own
// prepare function filled it, so they cannot be exchanged between layouts.
const ItemLabelLayout kQlmp40Layout{.errorName = QStringLiteral("frmL90_QLMP40"), .alignsFirst = true,
                                    .prepare = prepareQlmp40, .drawLabel = drawQlmp40};
const ItemLabelLayout kSavo40Layout{.errorName = QStringLiteral("frmL90_SAVO40:"), .reportsStep = true,
                                    .alignsFirst = true, .prepare = prepareSavo40, .drawLabel = drawSavo40};

}  // namespace

bool frmL90::QLMP40(const ItemLabelArgs& args)
{
    return ItemLabelRun(*this, args).run(kQlmp40Layout);
}

bool frmL90::SAVO40(const ItemLabelArgs& args)
{
    return ItemLabelRun(*this, args).run(kSavo40Layout);
}
