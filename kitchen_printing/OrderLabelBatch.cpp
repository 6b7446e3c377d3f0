// The order label batch frmL90::printlabel: the item labels of one open
// order for one order time, as one print job on the store's label printer.
//
// It counts the batch's labels first (a row one per portion, a "PT" row one),
// then walks the order's rows in list order, gathers each row's set parts and
// modifiers into its note and hands the row to the layout its label type
// names, numbering the labels k of the total across the whole job. It writes
// nothing to the store: the kitchen marks belong to the kitchen-port batches.
//
// A step that fails (a count or the row list that cannot be read, a label
// that cannot be drawn, a printer that refuses the job) answers False and
// sends nothing: a job with missing labels or a wrong total would be worse
// than none, since the caller may print the order again.
#include "ItemLabelLayouts.h"
#include "PerDishSlip.h"
#include "frmL90.h"

#include <AdoRecordset.h>
#include <PrintDocument.h>
#include <SettingsStore.h>
#include <VbRuntime.h>
#include <basADODB.h>
#include <basBase.h>

#include <QCoreApplication>

namespace {

const QString kProcName = QStringLiteral("PrintLabel");

class OrderLabelBatch {
public:
    OrderLabelBatch(frmL90& form, const QVariant& tblName, const QVariant& tblSeq, const QVariant& orderTime,
                    const QVariant& labelType)
        : form_(form), vsp_(*form.vsp), tblSeq_(tblSeq), orderTime_(vb::Trim(vb::CStr(orderTime))),
          labelType_(vb::CStr(labelType)),
          orderPID_(vb::Trim(vb::CStr(tblName) + u'-' + vb::CStr(tblSeq)))
    {
    }

    bool print();

private:
    bool readPrinter();
    bool readHead();
    bool countLabels();
    bool openRows();
    // The order's own conditions, and the kitchen stations' unless they get labels.
    QString orderConditions(bool serviceType) const;
    void startJob();
    bool printRows();
    struct LabelRow {
        QString itemName, price, priceCap, itemType, remark;
        double qty = 0;
    };
    bool printRow(const LabelRow& row, const QString& parts);
    QString gatherParts();
    bool endJob();

    frmL90& form_;
    platform::PrintDocument& vsp_;
    QVariant tblSeq_;
    QString orderTime_;
    QString labelType_;
    QString orderPID_;
    QString printer_;
    bool kitchenRows_ = false;
    bool takeOut_ = false;
    QString checkNo_;
    QString tableName_;
    double total_ = 0;
    double printed_ = 0;
    platform::AdoRecordset rows_;
};

bool OrderLabelBatch::print()
{
    kitchenRows_ = platform::SettingsStore::read(QStringLiteral("QM3"), QStringLiteral("LP"), QStringLiteral("chkLP_K")) == u"Y";
    if (!readPrinter() || !readHead() || !countLabels() || !openRows())
        return false;
    if (rows_.eof())
        return true;  // nothing of that order time: no job
    startJob();
    if (!vsp_.IsDocOpen())
        return false;
    bool drawn = false;
    try {
        drawn = printRows();
    } catch (...) {
        basBase::LogError(kProcName);
    }
    if (!drawn) {
        dropLabelDocument(vsp_);
        return false;
    }
    return endJob();
}

bool OrderLabelBatch::readPrinter()
{
    printer_ = platform::SettingsStore::read(QStringLiteral("QM3"), QStringLiteral("KP"), QStringLiteral("txtLabelPrinter"));
    if (printer_.isEmpty()) {
        basBase::WriteLog(QStringLiteral("標籤印表機設錯, 無法列印:") + printer_);
        return false;
    }
    if (!form_.IsPrinterInstalled(printer_)) {
        basBase::WriteLog(QStringLiteral("標籤印表機未安裝, 無法列印:") + printer_);
        return false;
    }
    return true;
}

bool OrderLabelBatch::readHead()
{
    bool found = false;
    try {
        platform::AdoRecordset head = basADODB::gCnn.execute(
            QStringLiteral(" SELECT * From ORDERH Where OPDate Is Null   AND OrderPID = ?"), {orderPID_});
        if (!head.eof()) {
            found = true;
            takeOut_ = vb::Val(head.value(QStringLiteral("AreaNo"))) >= 90 || vb::Val(head.value(QStringLiteral("TblNo"))) == 0;
            checkNo_ = basADODB::FieldText(head, QStringLiteral("CheckNo")).mid(7, 3);
            tableName_ = basADODB::FieldText(head, QStringLiteral("TblName"));
        }
    } catch (...) {
        basBase::LogError(kProcName);
    }
    if (!found)
        basBase::WriteLog(QStringLiteral("無法讀取點單主檔:") + orderPID_);
    return found;
}

QString OrderLabelBatch::orderConditions(bool serviceType) const
{
    QString sql = QStringLiteral(" WHERE OrderPID = ?   AND OPDate Is Null   AND OrderTime = ?");
    if (serviceType && !takeOut_)
        sql += QStringLiteral("   AND ServType in ( '外帶', '外賣', '外送') ");
    if (!kitchenRows_)
        sql += QStringLiteral("   AND not ( RefKPType like 'K%' ) ");
    return sql + QStringLiteral("   AND Qty > 0 ");
}

// Every row but a "PT" one counts its portions; a "PT" row counts one label,
// whatever its service type.
bool OrderLabelBatch::countLabels()
{
    try {
        const QVariantList keys{orderPID_, orderTime_};
        platform::AdoRecordset portions = basADODB::gCnn.execute(
            QStringLiteral(" SELECT Sum(Qty) as SumQty  From ORDERI") + orderConditions(true) +
                QStringLiteral("   AND ItemType <> 'A1'    AND ItemType <> 'T1'    AND ItemType <> 'PT' "),
            keys);
        if (!portions.eof())
            total_ = vb::Val(portions.value(QStringLiteral("SumQty")));
        platform::AdoRecordset singles = basADODB::gCnn.execute(
            QStringLiteral(" SELECT Count(ItemName) as SumQty  From ORDERI") + orderConditions(false) +
                QStringLiteral("   AND ItemType = 'PT' "),
            keys);
        if (!singles.eof())
            total_ += vb::Val(singles.value(QStringLiteral("SumQty")));
        return true;
    } catch (...) {
        basBase::LogError(kProcName);
        return false;
    }
}

bool OrderLabelBatch::openRows()
{
    try {
        rows_ = basADODB::gCnn.execute(QStringLiteral(" SELECT * From ORDERI") + orderConditions(true) +
                                           QStringLiteral("   ORDER BY ListNO"),
                                       {orderPID_, orderTime_});
        return true;
    } catch (...) {
        basBase::LogError(kProcName);
        return false;
    }
}

void OrderLabelBatch::startJob()
{
    try {
        const QString kpType = basADODB::FieldText(rows_, QStringLiteral("RefKPType"));
        QString station;
        if (!basADODB::getCodeDscp(QStringLiteral("KPTYPE"), kpType, station))
            station = kpType;
        vsp_.setDevice(printer_);
        vsp_.setPreview(false);
        vsp_.setDocName(u'.' + station + QStringLiteral("標籤: "));
        vsp_.setMarginBottom(0);
        vsp_.setMarginTop(0);
        vsp_.setMarginLeft(0);
        vsp_.setMarginRight(0);
        vsp_.setFontName(QStringLiteral("細明體"));
        vsp_.setFontBold(false);
        vsp_.StartDoc();
        if (checkNo_.isEmpty())
            checkNo_ = vb::Format(tblSeq_, QStringLiteral("000"));
    } catch (...) {
        basBase::LogError(kProcName);
    }
}

bool OrderLabelBatch::printRows()
{
    while (!rows_.eof()) {
        LabelRow row;
        row.itemName = basADODB::FieldText(rows_, QStringLiteral("ItemName"));
        row.price = slipText::number(vb::Val(rows_.value(QStringLiteral("Price"))));
        row.priceCap = basADODB::FieldText(rows_, QStringLiteral("PriceCap"));
        row.itemType = basADODB::FieldText(rows_, QStringLiteral("ItemType"));
        row.qty = vb::Val(rows_.value(QStringLiteral("Qty")));
        row.remark = basADODB::FieldText(rows_, QStringLiteral("Remark"));
        rows_.moveNext();
        if (row.itemName == u"---" || row.itemName == u"------")
            continue;  // a separator; what follows it stands on its own
        const QString parts = gatherParts();
        if (!printRow(row, parts))
            return false;
    }
    return true;
}

// The set parts and modifiers right after a row, each "name-remark*qty ".
QString OrderLabelBatch::gatherParts()
{
    QString parts;
    while (!rows_.eof() && slipText::isModifierType(basADODB::FieldText(rows_, QStringLiteral("ItemType")))) {
        QString part = basADODB::FieldText(rows_, QStringLiteral("ItemName"));
        const QString remark = basADODB::FieldText(rows_, QStringLiteral("Remark"));
        if (!remark.isEmpty())
            part += u'-' + remark;
        const double qty = vb::Val(rows_.value(QStringLiteral("Qty")));
        if (qty > 1)
            part += u'*' + slipText::number(qty);
        parts += part + u' ';
        rows_.moveNext();
    }
    return parts;
}

bool OrderLabelBatch::printRow(const LabelRow& row, const QString& parts)
{
    QString note = row.remark;
    if (note.isEmpty())
        note = parts;
    else if (!parts.isEmpty())
        note += u'/' + parts;
    ItemLabelArgs args;
    args.pvCount = row.qty;
    args.pvItemName = row.itemName;
    args.pvPrice = row.price;
    args.pvPriceCap = row.priceCap;
    args.pvItemNote = note;
    args.pvCheckNo = checkNo_;
    args.pvTotalCount = total_;
    args.pvPrintCount = printed_;
    args.pvTblName = tableName_;
    bool drawn = true;
    if (labelType_ == u"WINP35" && row.itemType == u"PT") {
        drawn = form_.WINP35_NSP(args);
        printed_ += 1;
    } else if (labelType_ == u"WINP35" || labelType_ == u"WINP40" || labelType_ == u"QLMP40") {
        drawn = labelType_ == u"WINP35" ? form_.WINP35(args)
                : labelType_ == u"WINP40" ? form_.WINP40(args)
                                          : form_.QLMP40(args);
        printed_ += row.qty;
    }
    return drawn;
}

// The job counts only when the printer took it.
bool OrderLabelBatch::endJob()
{
    try {
        vsp_.EndDoc();
        return true;
    } catch (...) {
        basBase::LogError(kProcName);
        return false;
    }
}

}  // namespace

bool frmL90::printlabel(const QVariant& pvTblName, const QVariant& pvTblSeq, const QVariant& pvOrderTime,
                        const QVariant& pvLabelPrintType)
{
    QCoreApplication::processEvents();
    return OrderLabelBatch(*this, pvTblName, pvTblSeq, pvOrderTime, pvLabelPrintType).print();
}
