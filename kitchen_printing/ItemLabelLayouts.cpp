// The label loop that every item label of frmL90 runs, and the small pieces
// the labels are drawn from.
#include "ItemLabelLayouts.h"

#include "frmL90.h"

#include <AppError.h>
#include <Clock.h>
#include <Cp950.h>
#include <PrintDocument.h>
#include <VbRuntime.h>
#include <basADODB.h>
#include <basBase.h>

#include <QCoreApplication>

QString labelClock(const QString& pattern)
{
    return vb::Format(platform::Clock::now(), pattern);
}

// The word goes first because its removal can expose the slash: "外帶/少冰" becomes "/少冰", then "少冰".
// Only one slash is dropped, so "//少冰" keeps one.
QString cleanLabelNote(const QString& note)
{
    QString cleaned = note;
    cleaned.remove(QStringLiteral("外帶"));
    if (cleaned.startsWith(u'/'))
        cleaned.remove(0, 1);
    return cleaned;
}

QString padRightWholeChars(const QString& text, int bytes)
{
    // With bytes = 5 and "中文字", the first two characters use 4 bytes and the third would make 6,
    // so the loop stops and one blank fills the field. Stopping at that character keeps used from
    // passing bytes, so the blank count can't be negative.
    QString field;
    int used = 0;
    for (const QChar character : text) {
        const int width = platform::Cp950::byteWidth(QStringView(&character, 1));
        if (used + width > bytes)
            break;
        field += character;
        used += width;
    }
    return field + QString(bytes - used, u' ');
}

// Does nothing unless a document is open. An error from EndDoc is swallowed so that the form's own
// preview setting is put back either way.
void dropLabelDocument(platform::PrintDocument& vsp)
{
    if (!vsp.IsDocOpen())
        return;
    const bool preview = vsp.Preview();
    try {
        vsp.setPreview(true);  // held, never sent
        vsp.EndDoc();
    } catch (...) {
    }
    vsp.setPreview(preview);
}

// The run keeps references to the form, the printer and the arguments, so all three must outlive
// it.
ItemLabelRun::ItemLabelRun(frmL90& form, const ItemLabelArgs& args) : form(form), vsp(*form.vsp), args(args) {}

ItemLabelRun::ItemLabelRun(LabelSettings& settings, platform::PrintDocument& vsp, const ItemLabelArgs& args)
    : form(settings), vsp(vsp), args(args)
{
}

QString ItemLabelRun::text(const QVariant& value) const
{
    return vb::CStr(value);
}

QString ItemLabelRun::countText() const
{
    return vb::CStr(labelNumber) + u'/' + text(args.pvTotalCount);
}

QString ItemLabelRun::countLine() const
{
    const QString checkNo = text(args.pvCheckNo);
    return checkNo.isEmpty() ? countText() : checkNo + u'-' + countText();
}

QString ItemLabelRun::tableText() const
{
    return u'[' + text(args.pvTblName) + u']';
}

QString ItemLabelRun::checkNoText(const QString& pattern) const
{
    return vb::Format(args.pvCheckNo, pattern);
}

void ItemLabelRun::at(double x, double y)
{
    vsp.setCurrentY(y);
    vsp.setCurrentX(x);
}

void ItemLabelRun::print(double size, const QString& line)
{
    vsp.setFontSize(size);
    vsp.Text(line);
}

void ItemLabelRun::printLine(double size, const QString& line)
{
    print(size, line + QStringLiteral("\r\n"));
}

void ItemLabelRun::rule(double length)
{
    const double x = vsp.CurrentX();
    const double y = vsp.CurrentY();
    vsp.DrawLine(x, y, x + length, y);
}

void ItemLabelRun::oneRowTable(const QString& format, const QString& row)
{
    vsp.setTextAlign(platform::PrintDocument::taLeftBaseline);
    vsp.setTableBorder(0);
    vsp.AddTable(format, QString(), row);
}

namespace {

// The footer text is the store parameter as it stands now: a change reaches
// the next label row without reloading the form.
void refreshSlipRemark(LabelSettings& form)
{
    QString remark;
    // A parameter that can't be read empties the footer instead of leaving the previous text.
    form.SlipRemark1 = basADODB::getParamValue(QStringLiteral("SlipRemark1"), remark) ? remark.trimmed() : QString();
}

// With three labels already in the batch, the first label of a call is number 4:
// AfterFirstOfDocument breaks the page, while AfterFirstOfCall doesn't because i is 1.
bool startsNewPage(const ItemLabelLayout& layout, double printCount, int i, double labelNumber)
{
    switch (layout.newPage) {
    case ItemLabelLayout::NewPage::AfterFirstOfDocument:
        return labelNumber > 1;
    case ItemLabelLayout::NewPage::AfterFirstOfCall:
        return i > 1;
    case ItemLabelLayout::NewPage::SingleLabel:
        return printCount != 0;
    }
    return false;
}

}  // namespace

// The name and note texts are ready before prepare runs, so a layout's prepare step can build on
// them. An error anywhere, including a failed conversion of an argument, ends the loop and returns
// false.
bool ItemLabelRun::run(const ItemLabelLayout& layout)
{
    try {
        if (layout.refreshesSlipRemark)
            refreshSlipRemark(form);
        marker = QStringLiteral(".00");
        nameText = text(args.pvItemName);
        if (!text(args.pvPriceCap).isEmpty())
            nameText += u'-' + text(args.pvPriceCap);
        cleanedNote = cleanLabelNote(text(args.pvItemNote));
        marker = QStringLiteral(".01");
        if (!layout.fontName.isEmpty())
            vsp.setFontName(layout.fontName);
        if (layout.prepare)
            layout.prepare(*this);
        const bool single = layout.newPage == ItemLabelLayout::NewPage::SingleLabel;
        // A single-label layout ignores pvCount. For the others a count of zero or less draws
        // nothing and still returns true.
        const int labels = single ? 1 : vb::CInt(args.pvCount);
        // The labels that take no place in a batch (WIN_PELDOR_P35, WIN_30S)
        // have no print count; a count that is not a number is an error.
        const double printCount =
            layout.newPage == ItemLabelLayout::NewPage::AfterFirstOfCall ? 0 : vb::CDbl(args.pvPrintCount);
        for (int i = 1; i <= labels; ++i) {
            marker = QStringLiteral(".10");
            // Numbering continues across calls: after 3 printed labels, a call for 2 draws 4 and
            // 5. AfterFirstOfCall layouts start at 1 on every call.
            labelNumber = printCount + i;
            if (layout.alignsFirst)
                vsp.setTextAlign(platform::PrintDocument::taLeftBaseline);
            if (startsNewPage(layout, printCount, i, labelNumber))
                vsp.NewPage();
            marker = QStringLiteral(".11");
            // Pending events are handled here, between the page break and the drawing, so their
            // handlers can run while the document is open.
            QCoreApplication::processEvents();
            layout.drawLabel(*this);
        }
        return true;
    } catch (...) {
        basBase::ShowError(layout.reportsStep ? layout.errorName + marker : layout.errorName);
        return false;
    }
}
