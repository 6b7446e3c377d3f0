// The per-dish kitchen slip in its standard layout: one order item row on a
// slip of its own, with its modifier rows listed under it. The slip reads the
// row, lays out title, time line, remark, item line, modifier line and footer
// on the receipt-printer form's document, and hands the common end (red
// reset, bell, end, log) to the form. Its modifier rows are stamped with the
// slip number once the printer accepted the document.
#pragma once

#include "PerDishLayout.h"
#include "SlipRow.h"

#include <QList>
#include <QString>
#include <QVariant>

class frmTMSlip;
namespace platform {
class AdoRecordset;
}


class PerDishSlip {
public:
    PerDishSlip(frmTMSlip& form, platform::AdoRecordset& rows, const QString& slipNo, const QVariant& splitCount,
                const QVariant& custTotal, const QString& stationName, const QString& paper58mm,
                const PerDishLayout& layout = standardPerDishLayout());

    // Prints the slip; false when the printer did not accept it.
    bool print();

private:
    frmTMSlip& form_;
    const PerDishLayout* layout_;  // the VESNO slip may take the row over
    platform::AdoRecordset& rows_;
    QString slipNo_;
    double splitCount_;
    QString custTotal_;
    QString station_;
    QString paper58mm_;

    SlipRow row_;
    QString menuRemark_;  // for the layouts that append it to the name
    QString tableText_;
    bool is58mm_ = false;
    bool redOn_ = false;
    QList<qint64> consumedModifiers_;

    template <typename Work>
    void step(const Work& work);

    void readRow();
    void applyNameRules();
    void printOpening();
    void printTitle();
    void printTableTitle();
    void printTableNameHead();
    void printRedSwitch();
    void switchToRed(bool blankParagraph);
    void returnCursor(qint64 lastRowRead);
    void printTimeLine();
    bool printItemLine();  // false: a rush line, which ends the item part
    void walkModifiers();
    void printModifierLine(const QString& list);
    void printFooter();
};

// One per-dish slip as a job of the form: refused (false, a line in the
// program log) while another job runs; otherwise the slip's own answer.
bool printPerDishSlipJob(frmTMSlip& form, const QString& operation, const PerDishLayout& layout,
                         platform::AdoRecordset& rows, const QString& slipNo, const QVariant& splitCount,
                         const QVariant& custTotal, const QString& stationName, const QString& paper58mm = QString());

// Quoted helpers that the slip layouts share.
namespace slipText {
// A number as the slips print it: 2, 0.5, -1.
QString number(double value);
// The menu item's code for the name (first in the item's category, then,
// when byNameToo, any category with a code); empty when none is found.
QString itemCode(const QVariant& typeNo, const QString& itemName, bool byNameToo = true);
bool isModifierType(const QString& itemType);
// A dish as the slips and labels name it: the price caption behind "-", a
// market price ("時價") with its price, "[招待]" for a free dish.
QString dishName(const QString& itemName, const QString& priceCap, double price, const QString& delMark, double amt);
}  // namespace slipText

// The steps that the per-dish slip and the served-later slip share. A failing
// part is logged under procName and the rest goes on.
namespace slipSteps {
// A dish slip's document: "[出單機_<printer>][部門_<station>][桌次_<order>] 菜條號: <number>".
QString dishSlipName(const frmTMSlip& form, const QString& station, const QString& orderPID, const QString& slipNo);
// Starts the slip's document in the known state, with the spacing of the
// slip's tables from the first line on, so that no earlier job's spacing
// moves the heading.
void startDishSlip(frmTMSlip& form, const QString& docName);
// One step of the walk over a dish's modifier rows: true with the cursor on
// the next modifier row; false at the end of them, the cursor back on the
// last row that belongs to the slip (never past the end).
bool nextModifierRow(platform::AdoRecordset& rows, const QString& procName);
// One modifier added to the slip's modifier list: a line of its own
// (oneLineEach, after linePrefix) or "/name" run on; a quantity above 1 is
// marked "*n", or left a blank where sameQuantityBlank says the dish's own
// quantity needs no mark.
void addModifier(QString& list, bool oneLineEach, const QString& linePrefix, const QString& name, double quantity,
                 const QString& remark, bool sameQuantityBlank = false);
// The slip's head: the "<RED>" mark in the second ink when every slip is to
// be red (redOn becomes true), else black from the top margin.
void openHead(frmTMSlip& form, int align, double fontSize, bool& redOn, const QString& procName);
// The table text of the title: the table name or the order key, by the
// store's numbering settings (takeAwayRule: KPItemNoSeqIN shows a take-away
// row's order key and the others' table name).
QString tableText(const frmTMSlip& form, const SlipRow& row, bool takeAwayRule = true);
// The second ink from here on, on a blank line (and a blank paragraph first
// when asked); the font is left at the red device font.
void switchToRed(frmTMSlip& form, bool blankParagraph);
// A return or rush line prints in the second ink from the title on.
void redForReturn(frmTMSlip& form, double qty, bool& redOn, const QString& procName);
// The dish table's font and spacing, and the dish cell's text: the name
// with its price caption (or the caption for the quantity cell, priceCapCell,
// when the store puts it there), the price when asked, the menu remark and
// the complimentary mark.
QString dishText(frmTMSlip& form, const SlipRow& row, const QString& menuRemark, QString& priceCapCell);
// The footer's parts: plain Arial, no higher than the slip's least length
// (minimumLength); the line " (business date)  " and who; the table name
// again when the store asks for it (true when it asks).
void footerStart(frmTMSlip& form, bool minimumLength, const QString& procName);
void footerLine(frmTMSlip& form, const QString& who, const QString& procName);
bool tableFooter(frmTMSlip& form, const QString& tblName, const QString& procName);
// The whole footer: all three parts.
void printFooter(frmTMSlip& form, const QString& who, const QString& tblName, const QString& procName);
}  // namespace slipSteps
