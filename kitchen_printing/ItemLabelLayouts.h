// The item labels of frmL90: every layout draws a number of identical labels
// of one order item into the document its caller opened on vsp, one label
// per page. They all run one label loop (ItemLabelRun::run) and differ only by
// their row of ItemLabelLayout: where the loop starts a new page, whether it
// reads the store's footer text SlipRemark1 afresh, the font face set once
// per call, and the function that draws one label.
//
// A layout never selects the printer, starts, ends or previews the document;
// its caller does (the order label batch, OrderLabelBatch.cpp). A layout that
// fails shows its error under its own name (with the step it reached, where
// the layout keeps step markers) and answers False; the labels drawn before
// stay in the document for the caller to send or drop.
#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

class frmL90;
struct LabelSettings;
namespace platform {
class PrintDocument;
}

// What a caller hands a layout, as the order label batch fills it. The
// layouts with fewer or other arguments use the fields their members name.
struct ItemLabelArgs {
    QVariant pvCount;       // labels to draw (a 16-bit whole number)
    QVariant pvItemName;
    QVariant pvPrice;
    QVariant pvPriceCap;
    QVariant pvItemNote;    // the row's remark and its set parts
    QVariant pvCheckNo;
    QVariant pvTotalCount;  // labels of the whole batch
    QVariant pvPrintCount;  // labels the batch drew before this call
    QVariant pvTblName;
    QVariant extraText;     // HARNP40/WINP50A origin, QLMP40 extra line, WIN_PELDOR_P35 body, WIN_30S item code
    QVariant pvOrderPID;    // SAVO40
    QVariant pvMenuRemark;  // SAVO40
};

class ItemLabelRun;

// One layout's departures from the label loop.
struct ItemLabelLayout {
    enum class NewPage {
        AfterFirstOfDocument,  // before label k = pvPrintCount + i when k > 1
        AfterFirstOfCall,      // before every label of the call but its first
        SingleLabel,           // one label per call, a new page when pvPrintCount is not 0
    };
    QString errorName = {};      // "frmL90_WINP40"
    bool reportsStep = false;    // the step marker reached follows the name in the error entry
    NewPage newPage = NewPage::AfterFirstOfDocument;
    bool refreshesSlipRemark = true;  // reads SlipRemark1 again before the labels
    bool alignsFirst = false;         // text alignment 6 before the new page
    QString fontName = {};            // set once per call; "" keeps the control's face
    void (*prepare)(ItemLabelRun&) = nullptr;  // per-call work before the first label
    void (*drawLabel)(ItemLabelRun&) = nullptr;
};

// One call of a layout: its arguments, the texts it computes once, the label
// being drawn and the step marker reached.
class ItemLabelRun {
public:
    ItemLabelRun(frmL90& form, const ItemLabelArgs& args);
    // A label of a form that has no label settings of its own (fmZANPrint),
    // drawn after the values it passes.
    ItemLabelRun(LabelSettings& settings, platform::PrintDocument& vsp, const ItemLabelArgs& args);

    // The label loop. True when every label was drawn; False after an error,
    // shown under the layout's name and marker.
    bool run(const ItemLabelLayout& layout);

    LabelSettings& form;  // the settings the label is drawn after
    platform::PrintDocument& vsp;
    const ItemLabelArgs& args;

    QString nameText;      // item name, "-" and the price caption when there is one
    QString cleanedNote;   // the note without any "外帶" and without one leading "/"
    double labelNumber = 0;  // k = pvPrintCount + i
    QString marker;        // the step reached, for the error entry
    QStringList callTexts; // what a layout's prepare step computes for its labels

    // Helpers of the label elements.
    QString text(const QVariant& value) const;  // Null and Empty give ""
    QString countText() const;                  // "k/N"
    QString countLine() const;                  // check number, "-" and the count, or the count alone
    QString tableText() const;                  // "[" table "]"
    QString checkNoText(const QString& pattern) const;  // the check number formatted as a number
    void at(double x, double y);
    void print(double size, const QString& line);  // Text at the current position
    void printLine(double size, const QString& line);  // Text with CR LF
    void rule(double length);  // a rule from the current position to the right
    void oneRowTable(const QString& format, const QString& row);  // alignment 6, border 0
};

// The older item-slip form's generations of WINP35 and of the price tag
// WIN_30S: the same labels with that form's departures, reported under
// "fmZANPrint_WINP35" and "fmZANPrint_WIN_30S".
bool runOlderWinp35(ItemLabelRun& label);
bool runOlderPriceTag(ItemLabelRun& label);

// The store's current time in the label's patterns.
QString labelClock(const QString& pattern);
// The note as the labels print it: every "外帶" removed, then one leading "/".
QString cleanLabelNote(const QString& note);
// Left-aligned in a field of `bytes` code-page-950 bytes, blanks behind; a
// longer text is cut before the character that would pass the width, so no
// Chinese character is cut in two (a blank fills its half).
QString padRightWholeChars(const QString& text, int bytes);
// Ends a document that a failed step left open without sending it: a label
// job is sent whole or not at all.
void dropLabelDocument(platform::PrintDocument& vsp);
