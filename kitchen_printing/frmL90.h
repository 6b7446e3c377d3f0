// frmL90: the label print form of the kitchen display ("L90列印預覽視窗"),
// never shown. Its print document vsp prints the labels and item slips on
// the label printers; its label settings, read once at load, tell the
// layouts the margin, the font and what to leave off. The labels, slips and
// raw-port streams are its members as they come.
#pragma once

#include "LabelPrintForm.h"
#include "LabelSettings.h"

#include <QList>
#include <QVariant>

struct ItemLabelArgs;
namespace platform {
class AdoRecordset;
}

class frmL90 : public LabelPrintForm, public LabelSettings {
    Q_OBJECT
public:
    // The form, loaded (and its load step run) on first use.
    static frmL90& instance();

    // The label settings (LabelSettings.h). A store parameter counts as set
    // when its row exists and its value is not empty; otherwise the default
    // applies.
    double TMXLT = 0;  // left margin, twips: QM3\TM\TMXLT, 90 when empty or out of 0..300

    // The load step: reads the settings and prepares vsp. An error ends it
    // there (box "Form_Load"); the settings not read keep their values.
    void Form_Load();

    // Item labels, drawn into the document the caller opened, one label a
    // page (ItemLabelLayouts.h). True when every label was drawn.
    bool WINP35(const ItemLabelArgs& args);      // 35 mm, one per portion
    bool WINP35_NSP(const ItemLabelArgs& args);  // 35 mm, one per row with its portions
    bool WINP40(const ItemLabelArgs& args);
    bool ZO40(const ItemLabelArgs& args);
    bool HARNP40(const ItemLabelArgs& args);     // extraText: the origin (not printed)
    bool WINP50A(const ItemLabelArgs& args);     // extraText: the origin
    bool QLMP40(const ItemLabelArgs& args);      // extraText: the line for tall labels
    bool SAVO40(const ItemLabelArgs& args);      // pvOrderPID, pvMenuRemark; no table, no price
    bool WINP35A(const ItemLabelArgs& args);
    bool WINP25D(const ItemLabelArgs& args);
    bool WIN_PELDOR_P35(const QVariant& pvCount, const QVariant& pvItemName, const QVariant& pvLine1);
    bool WIN_30S(const QVariant& pvCount, const QVariant& pvItemCode, const QVariant& pvPrice);  // the price tag

    // The item labels of one open order for one order time, one job on the
    // label printer QM3\KP\txtLabelPrinter (OrderLabelBatch.cpp). False when
    // the printer or the head is missing or a step failed (nothing is sent).
    bool printlabel(const QVariant& pvTblName, const QVariant& pvTblSeq, const QVariant& pvOrderTime,
                    const QVariant& pvLabelPrintType);

    // The item-out slip of the record set's current ORDERI row, a document
    // of its own on the printer vsp has (ItemOutSlip.cpp).
    bool KDSItemOut_P35(platform::AdoRecordset& pRST);

    // The public number of the form's last kitchen-port batch.
    long KPortSlipNo = 0;

    // Raw label-printer ports (LabelPorts.cpp). openport checks the port
    // (a mapped port, or a file inside the configured output folder),
    // opens it, emptying a file, and hands back its number; the caller
    // closes it with LabelPorts::close. The streams write to an open port.
    bool openport(QString& pvLPTport, qint16& piFNo);
    void CutLabel(qint16& piFNo);
    void OpenDrawer(const QVariant& pvControlCode);
    bool L90P35(const QVariant& pvCount, const QVariant& pvItemName, const QVariant& pvPrice,
                const QVariant& pvPriceCap, const QVariant& pvRemark, qint16& piFNo, const QVariant& pvCheckNo,
                const QVariant& pvTotalCount, const QVariant& pvPrintCount, const QVariant& pvTblName);
    bool ARGP35(const QVariant& pvCount, const QVariant& pvItemName, const QVariant& pvPrice,
                const QVariant& pvPriceCap, const QVariant& pvRemark, qint16& piFNo, const QVariant& pvCheckNo,
                const QVariant& pvTotalCount, const QVariant& pvPrintCount, const QVariant& pvTblName);

    // Goods labels with a barcode of the item code (GoodsLabels.cpp); each
    // opens, writes and closes its own port.
    bool BL_50X55(const QVariant& pvCount, const QVariant& pvItemName, const QVariant& pvPrice,
                  const QVariant& pvItemCode, const QVariant& pvLine1, const QVariant& pvLine2,
                  const QVariant& pvLine3, const QVariant& pvProdDate, const QVariant& pvEndDate,
                  const QVariant& pvLPTport);
    bool BL_40x25(const QVariant& pvCount, const QVariant& pvItemName, const QVariant& pvPrice,
                  const QVariant& pvItemCode, const QVariant& pvPrinter);
    bool BL_35X25(const QVariant& pvCount, const QVariant& pvItemName, const QVariant& pvPrice,
                  const QVariant& pvItemCode, const QVariant& pvLPTport);

    // Row renderers of the kitchen-port batches: one label or slip of the
    // record set's current row on vsp's current page. An absent optional
    // argument is an invalid QVariant.
    bool PrintItem_WINP35(platform::AdoRecordset& pRST, const QVariant& pvPrintSNo, const QVariant& pvSplitCount,
                          const QVariant& pvCustTotal, const QVariant& pvKPName, const QVariant& pvTotalQty,
                          const QVariant& pvPrintQty, const QVariant& pvKPortType,
                          const QVariant& pvA1T1 = QVariant(), const QVariant& pvA1Amt = QVariant());
    bool PrintItem_WINL35(platform::AdoRecordset& pRST, const QVariant& pvPrintSNo, const QVariant& pvSplitCount,
                          const QVariant& pvCustTotal, const QVariant& pvKPName, const QVariant& pvTotalQty,
                          const QVariant& pvPrintQty, const QVariant& pvKPortType,
                          const QVariant& pvA1T1 = QVariant(), const QVariant& pvA1Amt = QVariant());
    bool PrintItem_P40(platform::AdoRecordset& pRST, const QVariant& pvPrintSNo, const QVariant& pvSplitCount,
                       const QVariant& pvCustTotal, const QVariant& pvKPName, const QVariant& pvTotalQty,
                       const QVariant& pvPrintQty, const QVariant& pvKPortType);
    bool PrintItem_P35(platform::AdoRecordset& pRST, const QVariant& pvPrintSNo, const QVariant& pvSplitCount,
                       const QVariant& pvCustTotal, const QVariant& pvKPName, const QVariant& pvTotalQty,
                       const QVariant& pvPrintQty, const QVariant& pvKPortType);
    bool PrintItem_SAVO40(platform::AdoRecordset& pRST, const QVariant& pvPrintSNo, const QVariant& pvSplitCount,
                          const QVariant& pvCustTotal, const QVariant& pvKPName, const QVariant& pvTotalQty,
                          const QVariant& pvPrintQty, const QVariant& pvKPortType,
                          const QVariant& pvA1T1 = QVariant(), const QVariant& pvA1Amt = QVariant());

    // The kitchen-port batch (KPortLabelBatch.cpp): a label per open row of
    // the port (a label per portion), each through the renderer that
    // pvKPortType names, under slip numbers drawn per port and business day.
    // pvKPMark is only read. False when the head is missing, the printer is
    // unusable or a step failed (the document is then dropped and nothing
    // is marked); True otherwise, also when there is nothing to print.
    bool PrintKPort(const QString& pvOrderPID, const QString& pvOrderTime, const QString& pvKPort,
                    const QString& pvPrinter, const QString& pvKPMark, const QString& pvKPortType);

    // The 35 mm item-label batch of one port (ItemLabelBatch.cpp): a label
    // per row of the order time, rows marked "0909" once the document was
    // accepted. No bell. GetA1items gathers the set parts that follow the
    // record set's row into their text and marks them (inside the batch
    // with its document, at once when called on its own).
    bool PrintP35(const QString& pvOrderPID, const QString& pvOrderTime, const QString& pvKPort,
                  const QString& pvPrinter);
    QString GetA1items(platform::AdoRecordset& pRST, const QString& pvPrintSNo);

private:
    frmL90();
};
