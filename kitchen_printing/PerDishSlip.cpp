// The per-dish kitchen slip, step by step, in the layout it was given. Each
// step that fails is logged under the layout's name and the slip goes on with
// the next, so a slip always reaches its end and its document is ended.
#include "PerDishSlip.h"

#include "frmTMSlip.h"

#include <AdoRecordset.h>
#include <Clock.h>
#include <PrintDocument.h>
#include <VbRuntime.h>
#include <basADODB.h>
#include <basBase.h>
#include <fdQM3.h>

#include <QTime>

namespace {

const QString kCrLf = QStringLiteral("\r\n");

QString fieldText(platform::AdoRecordset& rows, const QString& name)
{
    const QVariant value = rows.value(name);
    return value.isNull() ? QString() : vb::CStr(value);
}

// The first row of a MENUITEM query, or an empty set.
platform::AdoRecordset menuQuery(const QString& where, const QVariantList& values)
{
    return basADODB::gCnn.execute(QStringLiteral("SELECT * FROM MENUITEM WHERE ") + where, values);
}

}  // namespace

namespace slipText {

QString number(double value)
{
    return vb::CStr(value);
}

bool isModifierType(const QString& itemType)
{
    return itemType == u"A1" || itemType == u"T1" || itemType == u"AN" || itemType == u"TN";
}

QString itemCode(const QVariant& typeNo, const QString& itemName, bool byNameToo)
{
    platform::AdoRecordset found = menuQuery(QStringLiteral("TypeNo = ? AND ItemName = ?"), {typeNo, itemName});
    if (found.eof() && byNameToo)
        found = menuQuery(QStringLiteral("ItemName = ? AND ItemCode <> '' ORDER BY TypeNo"), {itemName});
    if (found.eof())
        return QString();
    const QVariant code = found.value(QStringLiteral("ItemCode"));
    return code.isNull() ? QString() : vb::CStr(code);
}

}  // namespace slipText

PerDishSlip::PerDishSlip(frmTMSlip& form, platform::AdoRecordset& rows, const QString& slipNo,
                         const QVariant& splitCount, const QVariant& custTotal, const QString& stationName,
                         const QString& paper58mm, const PerDishLayout& layout)
    : form_(form), layout_(layout), rows_(rows), slipNo_(slipNo), splitCount_(vb::Val(splitCount)), custTotal_(vb::CStr(custTotal)),
      station_(stationName), paper58mm_(paper58mm)
{
}

template <typename Work>
void PerDishSlip::step(const Work& work)
{
    try {
        work();
    } catch (...) {
        basBase::LogError(layout_.procName);
    }
}

bool PerDishSlip::print()
{
    platform::PrintDocument& vsp = *form_.vsp;
    readRow();
    applyNameRules();
    step([&] {
        form_.startDocument(QStringLiteral("[出單機_") + vsp.Device() + QStringLiteral("][部門_") + station_ +
                            QStringLiteral("][桌次_") + row_.OrderPID + QStringLiteral("] 菜條號: ") + slipNo_);
        vsp.setSpaceAfter(30);
        vsp.setLineSpacing(110);
    });
    if (!vsp.IsDocOpen())
        return false;  // the printer could not even start the document
    slipSteps::openHead(form_, layout_.openingAlign, layout_.topMarginFontSize, redOn_, layout_.procName);
    if (layout_.tableTitle)
        printTableTitle();
    else
        printTitle();
    printTimeLine();
    step([&] {
        if (form_.settings.chkPrintKPremark == u"Y" && !form_.OrderRemark.isEmpty()) {
            vsp.setFontSize(10);
            vsp.setCurrentY(vsp.CurrentY() + 30);
            vsp.Paragraph(QStringLiteral("   [") + form_.OrderRemark + u']');
        }
        vsp.setCurrentY(vsp.CurrentY() + 20);
    });
    if (printItemLine())
        walkModifiers();
    if (layout_.earlyInkReset && redOn_) {
        step([&] { form_.resetInk(); });
        redOn_ = false;
    }
    printFooter();
    const bool accepted = form_.finishDocument(redOn_, layout_.procName);
    if (accepted)
        form_.stampRows(consumedModifiers_, slipNo_, layout_.procName);
    return accepted;
}

void PerDishSlip::readRow()
{
    slipSteps::readRow(rows_, row_, layout_.procName);
}

void PerDishSlip::applyNameRules()
{
    const QString custApp = fdQM3::gCustApp;
    // A name that already carries its size needs no small or regular caption.
    if (row_.ItemName.endsWith(u')') && (row_.PriceCap == u"例" || row_.PriceCap == u"小"))
        row_.PriceCap.clear();
    if (form_.settings.KPPrintMenuRemark == u"Y") {
        step([&] {
            QString menuRemark;
            const bool appended = layout_.menuRemarkAppended;
            if (row_.ItemType == u"S2" || row_.ItemType == u"SX" || row_.ItemType == u"S3") {
                const QString range = appended              ? QString()
                                      : custApp == u"TALBEK" ? QStringLiteral(" AND TypeNo >= 5000 AND TypeNo <= 5100")
                                                           : QStringLiteral(" AND TypeNo < 900");
                platform::AdoRecordset found =
                    menuQuery(QStringLiteral("ItemName = ?") + range + QStringLiteral(" ORDER BY TypeNo"),
                              {row_.ItemName});
                if (!found.eof())
                    menuRemark = fieldText(found, QStringLiteral("Remark"));
            } else {
                platform::AdoRecordset found =
                    menuQuery(QStringLiteral("TypeNo = ? AND ItemName = ?"), {row_.TypeNo, row_.ItemName});
                if (!found.eof()) {
                    const QString remark = fieldText(found, QStringLiteral("Remark"));
                    if (appended || (!remark.isEmpty() && !vb::IsNumeric(remark)))
                        menuRemark = remark;
                }
            }
            if (appended)
                menuRemark_ = menuRemark;
            else if (!menuRemark.isEmpty()) {
                if (custApp == u"TALBEK" && menuRemark.contains(u'@'))
                    menuRemark = menuRemark.left(menuRemark.indexOf(u'@'));
                row_.ItemName = menuRemark;
            }
        });
    }
    if (fdQM3::gKPPrintItemCode == u"Y") {
        step([&] {
            const QString code = slipText::itemCode(row_.TypeNo, row_.ItemName, layout_.itemCodeByNameToo);
            if (!code.isEmpty())
                row_.ItemName = code;
        });
    }
}

void PerDishSlip::printTitle()
{
    platform::PrintDocument& vsp = *form_.vsp;
    const TMSlipSettings& settings = form_.settings;
    const QString custApp = fdQM3::gCustApp;
    tableText_ = slipSteps::tableText(form_, row_);
    step([&] {
        if (custApp == u"HARVO") {
            vsp.setFontBold(true);
            vsp.setFontSize(settings.KPItemFontSize);
            vsp.Paragraph(QStringLiteral("桌號: ") + row_.OrderPID);
            vsp.setCurrentX(0);
            tableText_.clear();
            form_.TableCaption.clear();
        } else if (custApp == u"MBOLA") {
            const int dash = row_.OrderPID.indexOf(u'-');
            tableText_ = QStringLiteral("桌號:") + row_.TblName + QStringLiteral(" 單號:") +
                         (dash < 0 ? row_.OrderPID : row_.OrderPID.mid(dash + 1));
            form_.TableCaption.clear();
        }
    });
    step([&] {
        vsp.setFontBold(false);
        vsp.setFontSize(16);
        QString title;
        if (station_ == u"菜口" && layout_.passTitle) {
            title = u' ' + row_.OrderPID;
            vsp.setFontBold(true);
            vsp.setFontSize(18);
        } else if (splitCount_ > 0) {
            title = station_ + u' ' + slipNo_ + u'-' + slipText::number(splitCount_) + QStringLiteral("  ") + tableText_;
        } else {
            title = station_ + u' ' + slipNo_ + u' ' + form_.TableCaption + u' ' + tableText_;
        }
        vsp.Text(title);
        vsp.setFontBold(false);
        vsp.setTextAlign(platform::PrintDocument::taLeftBaseline);
        vsp.setCurrentX(0);
        vsp.setCurrentY(vsp.CurrentY() + 420);
    });
    slipSteps::redForReturn(form_, row_.Qty, redOn_, layout_.procName);
}

void PerDishSlip::switchToRed(bool blankParagraph)
{
    platform::PrintDocument& vsp = *form_.vsp;
    vsp.setTextColor(255);
    vsp.setFontName(QStringLiteral("8 cpi (RED)"));
    vsp.setFontSize(8);
    if (blankParagraph)
        vsp.Paragraph(QStringLiteral("  "));
    vsp.Text(QStringLiteral(" \r\n"));
    vsp.setCurrentY(vsp.CurrentY() - 200);
    redOn_ = true;
}

// The table name alone, always in red; a slip with something to cook turns
// black again under it, a return or rush stays red to the footer.
void PerDishSlip::printTableTitle()
{
    platform::PrintDocument& vsp = *form_.vsp;
    step([&] {
        if (!redOn_) {
            switchToRed(false);
            vsp.setFontName(QStringLiteral("Arial"));
        }
    });
    step([&] {
        vsp.setFontSize(20);
        vsp.setFontBold(true);
        vsp.Paragraph(row_.TblName);
    });
    step([&] {
        if (row_.Qty > 0) {
            form_.resetInk();
            redOn_ = false;
        }
    });
    step([&] {
        vsp.setFontBold(false);
        vsp.setTextAlign(platform::PrintDocument::taLeftBaseline);
        vsp.setCurrentX(0);
        vsp.setCurrentY(vsp.CurrentY() + 420);
    });
}

void PerDishSlip::printTimeLine()
{
    platform::PrintDocument& vsp = *form_.vsp;
    const QString custApp = fdQM3::gCustApp;
    step([&] {
        if (custApp == u"MBOLA") {
            vsp.setFontSize(12);
            vsp.Paragraph(QStringLiteral("點餐時間: ") + row_.OrderTime);
            if (row_.RefKPType != u"K3") {
                const QTime ordered = QTime::fromString(row_.OrderTime, QStringLiteral("HH:mm:ss"));
                const QTime served = ordered.isValid() ? ordered.addSecs(15 * 60) : QTime(0, 15);
                vsp.Paragraph(QStringLiteral("出餐時間: ") + served.toString(QStringLiteral("HH:mm:ss")));
            }
        } else if (custApp == u"HARVO" && layout_.hasHarvoForms) {
            vsp.setFontSize(16);
            vsp.Text(QStringLiteral("點單: ") + row_.OrderTime + kCrLf);
            vsp.Text(QStringLiteral("客數: ") + custTotal_ + kCrLf);
        } else {
            is58mm_ = layout_.has58mm && paper58mm_ == u"Y";
            if (is58mm_) {
                vsp.setFontSize(14);
                vsp.Text(QStringLiteral("點單: ") + row_.OrderTime + kCrLf);
                vsp.Text(QStringLiteral("客數: ") + custTotal_ + kCrLf);
            } else if (form_.settings.chkKPortItemTime == u"Y") {
                vsp.setFontSize(14);
                QString line = QStringLiteral("點單: ") + row_.OrderTime.left(5);
                if (vb::Val(custTotal_) > 0)
                    line += QStringLiteral("           客數: ") + custTotal_;
                vsp.Text(line + kCrLf);
            } else {
                vsp.setFontSize(layout_.timeFontSize);
                vsp.Text(basBase::PadRightB(QStringLiteral(" 點單: ") + row_.OrderUserID, 20) + layout_.printedLabel + vb::Format(platform::Clock::now(), QStringLiteral("hh:mm:ss")) +
                         kCrLf);
            }
        }
    });
}

bool PerDishSlip::printItemLine()
{
    platform::PrintDocument& vsp = *form_.vsp;
    const TMSlipSettings& settings = form_.settings;
    bool rush = false;
    step([&] {
        // With a remark row the remark stands as stored in the return and rush
        // cells and under the item otherwise.
        const QString tail = layout_.remarkRow        ? row_.Remark
                             : row_.Remark.isEmpty() ? QString()
                                                      : QStringLiteral(" <") + row_.Remark + u'>';
        const QString orderTail = layout_.remarkRow ? QString() : tail;
        const QString itemFormat = is58mm_ ? QStringLiteral("<2000|^700;") : QStringLiteral("<2750|^900;");
        const QString quantityFirst = is58mm_ ? QStringLiteral("<700|^2000;") : QStringLiteral("^900|<2750;");
        QString cap;
        const QString name = slipSteps::dishText(form_, row_, menuRemark_, cap);
        const double q = row_.Qty;
        const bool alertQty = settings.KPAlertQty == u"Y";
        const QString quantity = splitCount_ > 0 ? QStringLiteral("1") : slipText::number(q);
        if (q < 0) {
            const QString cell = QStringLiteral("[退]") + name + u' ' + tail + u' ' + slipText::number(q) + cap;
            if (fdQM3::gCustApp == u"HARVO" && layout_.hasHarvoForms)
                vsp.AddTable(QStringLiteral("<3600;"), QString(), cell + u';');
            else
                vsp.AddTable(itemFormat, QString(), cell + QStringLiteral("|[退];"));
        } else if (q == 0) {
            rush = true;
            vsp.AddTable(itemFormat, QString(), QStringLiteral("[快]") + name + tail + QStringLiteral("|快上;"));
        } else if (alertQty) {
            vsp.AddTable(quantityFirst, QString(), quantity + cap + u'|' + name + orderTail + u';');
        } else {
            vsp.AddTable(itemFormat, QString(), name + orderTail + u'|' + quantity + cap + u';');
        }
    });
    if (layout_.remarkRow && row_.Qty > 0 && !row_.Remark.isEmpty()) {
        step([&] {
            if (!redOn_) {
                switchToRed(true);
                vsp.setFontSize(settings.KPItemFontSize);
            }
            vsp.AddTable(QStringLiteral("^300|<3300;"), QString(), u'|' + row_.Remark + u';');
        });
    }
    return !rush;
}

void PerDishSlip::walkModifiers()
{
    if (slipText::isModifierType(row_.ItemType))
        return;  // a modifier printed on its own slip consumes nothing
    const TMSlipSettings& settings = form_.settings;
    QString list;
    qint64 lastRowRead = row_.RNo;
    for (;;) {
        if (!slipSteps::nextModifierRow(rows_, layout_.procName))
            break;
        step([&] {
            const qint64 rowNumber = static_cast<qint64>(vb::Val(fieldText(rows_, QStringLiteral("RNo"))));
            const double quantity = vb::Val(fieldText(rows_, QStringLiteral("Qty")));
            QString name = fieldText(rows_, QStringLiteral("ItemName"));
            if (fdQM3::gKPPrintItemCode == u"Y" && layout_.modifierItemCodes) {
                const QString code = slipText::itemCode(row_.TypeNo, name);
                if (!code.isEmpty())
                    name = code;
            }
            const QString remark = fieldText(rows_, QStringLiteral("Remark"));
            const QString remarkText = remark.isEmpty() ? QString() : u'-' + remark;
            const QString times = quantity <= 1 ? QString()
                                  : layout_.sameQuantityUnmarked && quantity == row_.Qty
                                      ? QStringLiteral(" ")
                                      : u'*' + slipText::number(quantity);
            if (settings.KPSlipA1Line == u"Y") {
                if (!list.isEmpty())
                    list += kCrLf;
                list += name + times + u' ' + remarkText;
            } else {
                list += u'/' + name + times + remarkText;
            }
            consumedModifiers_.append(rowNumber);
            lastRowRead = rowNumber;
        });
    }
    if (layout_.cursorReturn)
        returnCursor(lastRowRead);
    if (list.isEmpty())
        return;
    step([&] {
        platform::PrintDocument& vsp = *form_.vsp;
        if (layout_.redModifierLine) {
            // Already red after a return or a remark row: the line keeps that font.
            if (!redOn_) {
                switchToRed(true);
                vsp.setFontSize(settings.KPItemFontSize);
            }
        } else {
            vsp.setFontBold(true);
            vsp.setFontSize(settings.KPItemFontSize);
        }
        vsp.AddTable(is58mm_ ? QStringLiteral("150|2550;") : layout_.modifierFormat, QString(), u'|' + list + u';');
    });
}

// Back over the modifiers just read, to the printed row. Rows that are not in
// ascending row order cannot carry the walk past the start of the set.
void PerDishSlip::returnCursor(qint64 lastRowRead)
{
    while (lastRowRead > row_.RNo) {
        bool stop = true;  // a failed move ends the walk back too
        step([&] {
            rows_.movePrevious();
            stop = false;
            if (rows_.bof()) {
                rows_.moveFirst();
                stop = true;
            } else if (!rows_.eof()) {
                lastRowRead = static_cast<qint64>(vb::Val(fieldText(rows_, QStringLiteral("RNo"))));
            }
        });
        if (stop)
            break;
    }
}

void PerDishSlip::printFooter()
{
    const QString who = form_.settings.chkKPortItemTime == u"Y" ? QStringLiteral("[人員: ") + row_.OrderUserID
                                                                : QStringLiteral("[客數: ") + custTotal_;
    slipSteps::printFooter(form_, who + u']', row_.TblName, layout_.procName);
}

namespace slipSteps {

void readRow(platform::AdoRecordset& rows, SlipRow& row, const QString& procName)
{
    auto step = [&](const auto& work) {
        try {
            work();
        } catch (...) {
            basBase::LogError(procName);
        }
    };
    auto text = [&](const QString& name, QString& into) { step([&] { into = fieldText(rows, name); }); };
    auto number = [&](const QString& name, double& into) { step([&] { into = vb::Val(fieldText(rows, name)); }); };
    text(QStringLiteral("OrderPID"), row.OrderPID);
    text(QStringLiteral("TblName"), row.TblName);
    text(QStringLiteral("OrderTime"), row.OrderTime);
    text(QStringLiteral("ItemName"), row.ItemName);
    text(QStringLiteral("ItemType"), row.ItemType);
    number(QStringLiteral("Qty"), row.Qty);
    text(QStringLiteral("PriceCap"), row.PriceCap);
    text(QStringLiteral("Remark"), row.Remark);
    number(QStringLiteral("Amt"), row.Amt);
    step([&] { row.TypeNo = rows.value(QStringLiteral("TypeNo")); });
    text(QStringLiteral("DelMark"), row.DelMark);
    number(QStringLiteral("Price"), row.Price);
    text(QStringLiteral("RefKPType"), row.RefKPType);
    text(QStringLiteral("OrderUserID"), row.OrderUserID);
    step([&] { row.RNo = static_cast<qint64>(vb::Val(fieldText(rows, QStringLiteral("RNo")))); });
}

bool nextModifierRow(platform::AdoRecordset& rows, const QString& procName)
{
    try {
        if (rows.eof())
            return false;
        rows.moveNext();
        if (rows.eof()) {
            rows.moveLast();
            return false;
        }
        if (!slipText::isModifierType(fieldText(rows, QStringLiteral("ItemType")))) {
            rows.movePrevious();
            return false;
        }
        return true;
    } catch (...) {
        basBase::LogError(procName);
        return false;
    }
}

void openHead(frmTMSlip& form, int align, double fontSize, bool& redOn, const QString& procName)
{
    platform::PrintDocument& vsp = *form.vsp;
    try {
        const auto alignment = static_cast<platform::PrintDocument::TextAlignment>(align);
        if (form.settings.chkPrintKPItemRED == u"Y") {
            vsp.setTextAlign(alignment);
            vsp.setTextColor(255);
            redOn = true;
            vsp.setFontBold(false);
            vsp.setFontName(QStringLiteral("8 cpi (RED)"));
            vsp.setFontSize(7);
            vsp.Paragraph(QStringLiteral("<RED>"));
            vsp.setFontName(QStringLiteral("Arial"));
            vsp.setFontSize(16);
            vsp.setCurrentX(0);
        } else {
            vsp.setFontName(QStringLiteral("Arial"));
            vsp.setTextAlign(alignment);
            vsp.setFontBold(false);
            vsp.setFontSize(fontSize);
            vsp.setCurrentX(0);
            vsp.setCurrentY(form.settings.lblSlipTopMargin);
        }
    } catch (...) {
        basBase::LogError(procName);
    }
}

QString tableText(const frmTMSlip& form, const SlipRow& row)
{
    const TMSlipSettings& settings = form.settings;
    if (fdQM3::gHideTimeMark == u"Y" || fdQM3::gHideTimeMark == u"P" || settings.chkNoSeqNo == u"Y")
        return row.TblName;
    if (settings.KPItemNoSeqIN == u"Y")
        return row.TblName.left(2) == u"外帶" ? row.OrderPID : row.TblName;
    return row.OrderPID;
}

void redForReturn(frmTMSlip& form, double qty, bool& redOn, const QString& procName)
{
    if (qty > 0 || redOn)
        return;
    platform::PrintDocument& vsp = *form.vsp;
    try {
        vsp.setFontName(QStringLiteral("8 cpi (RED)"));
        vsp.setTextColor(255);
        vsp.setFontSize(8);
        vsp.Text(QStringLiteral(" \r\n"));
        vsp.setCurrentY(vsp.CurrentY() - 200);
        vsp.setFontName(QStringLiteral("Arial"));
        redOn = true;
    } catch (...) {
        basBase::LogError(procName);
    }
}

QString dishText(frmTMSlip& form, const SlipRow& row, const QString& menuRemark, QString& priceCapCell)
{
    platform::PrintDocument& vsp = *form.vsp;
    const TMSlipSettings& settings = form.settings;
    vsp.setFontBold(true);
    vsp.setFontSize(settings.KPItemFontSize);
    vsp.setTextAlign(platform::PrintDocument::taLeftBaseline);
    vsp.setTableBorder(3);
    vsp.setSpaceAfter(30);
    vsp.setLineSpacing(110);
    QString name = row.ItemName;
    priceCapCell.clear();
    if (settings.KPPriceCapTail == u"Y")
        priceCapCell = row.PriceCap;
    else if (!row.PriceCap.isEmpty())
        name += u'-' + row.PriceCap;
    if (fdQM3::gKPPrintPrice == u"Y" || row.PriceCap == u"時價")
        name += u'(' + slipText::number(row.Price) + u')';
    name += menuRemark;
    if (row.DelMark.toUpper() == u"F" && row.Amt == 0)
        name += QStringLiteral("[招待]");
    return name;
}

void printFooter(frmTMSlip& form, const QString& who, const QString& tblName, const QString& procName)
{
    platform::PrintDocument& vsp = *form.vsp;
    const TMSlipSettings& settings = form.settings;
    auto step = [&](const auto& work) {
        try {
            work();
        } catch (...) {
            basBase::LogError(procName);
        }
    };
    step([&] {
        vsp.setFontName(QStringLiteral("Arial"));
        vsp.setFontBold(false);
        if (vsp.CurrentY() <= settings.KPSlipMinLen)
            vsp.setCurrentY(settings.KPSlipMinLen);
    });
    step([&] {
        vsp.setFontSize(10);
        vsp.Text(QStringLiteral(" (") + fdQM3::gOPDATE + QStringLiteral(")  ") + who);
    });
    if (settings.KPAddTblName != u"Y")
        return;
    step([&] {
        vsp.setFontSize(settings.KPItemFontSize + 2);
        vsp.setFontBold(true);
        vsp.Paragraph(QString());
        vsp.setCurrentY(vsp.CurrentY() + 300);
        vsp.Paragraph(QStringLiteral("   桌: ") + tblName);
    });
}

}  // namespace slipSteps
