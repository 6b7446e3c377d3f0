// frmTMSlip: the receipt-printer form of the kitchen display
// ("TM印表機預覽視窗"), never shown while it prints. Its print document vsp
// carries every kitchen receipt of the program to the 80 mm and 58 mm
// receipt printers; its settings, read once at load, steer the layouts.
//
// One form, one owner: the state the jobs hand on to each other (the bell
// flag NoBell, the order remark, the table caption) lives here, and a job
// guard lets one job at a time use vsp. A job asked for while another runs
// (a timer firing inside a print step's event pump) is refused and prints
// nothing; the timer's next tick asks again.
//
// Printer conventions of every job: a document starts from a known state
// (black ink, "Arial", the form's margins), so one slip's red never reaches
// the next; "8 cpi (RED)" is the second ink and "C" in the font "control" the
// buzzer (the ESC/POS back end turns both into printer commands). Rows are
// stamped only after their document was accepted by the printer, except the
// KDS slip's, which are claimed under its number before it prints and given
// back when the printer refuses it (KdsSlipStore.h); a reprint (a slip
// number beginning with "補") stamps nothing.
#pragma once

#include "GuestCheckValues.h"
#include "LabelPrintForm.h"
#include "KPortTicketBatch.h"
#include "PrintRecords.h"
#include "TMSlipSettings.h"

#include <QVariant>
#include <functional>

namespace platform {
class AdoRecordset;
}

class frmTMSlip : public LabelPrintForm {
    Q_OBJECT
public:
    // The form, loaded (and its load step run) on first use.
    static frmTMSlip& instance();

    // The load step: the settings, the table caption and vsp's defaults.
    void Form_Load();

    // One per-dish kitchen slip for the ORDERI row under pRST's cursor, on
    // the printer the caller chose as vsp's device. The item's modifier rows
    // (A1, T1, AN, TN) that follow it are listed and consumed: the cursor
    // ends on the last row used. False when the slip did not reach its
    // printer (nothing is stamped then) or another job was running.
    bool PrintKPortShortSize(platform::AdoRecordset& pRST, const QString& pvPrintSNo, const QVariant& pvSplitCount,
                             const QVariant& pvCustTotal, const QString& pvKPName, const QString& pv58mm = QString());

    // The numbered dish slip of the long-size stores for the row under
    // pRST's cursor: slip number and table, times, waiter, the dish's place
    // pvItemSeq of pvItemCount, the parts of a set head (the cursor ends on
    // the last part, past the end when they run to it). Stamps nothing. False
    // when the printer did not accept it or another job was running.
    bool PrintKPortItem(platform::AdoRecordset& pRST, const QString& pvPrintSNo, const QVariant& pvItemSeq,
                        const QVariant& pvItemCount, const QVariant& pvServID);
    // The same slip titled by the table name, without set parts; the cursor
    // stays.
    bool PrintSortItem(platform::AdoRecordset& pRST, const QString& pvPrintSNo, const QVariant& pvItemSeq,
                       const QVariant& pvItemCount, const QVariant& pvServID);
    // The red dish slip for the row under pRST's cursor, in the second ink:
    // pvSplitCount above 0 is that portion of a row printed one portion per
    // slip. The modifier rows that follow a whole dish are listed and, once
    // the printer accepted the slip, stamped (a reprint stamps nothing); the
    // cursor ends on the last one. False when the printer did not accept it
    // or another job was running.
    bool PrintKPortRed(platform::AdoRecordset& pRST, const QString& pvPrintSNo, const QVariant& pvSplitCount,
                       const QVariant& pvCustTotal, const QString& pvKPName);
    // The per-dish slip in one store layout each (the layout choice of
    // PrintKPortShortSize picks them), and the slip of a VESNO store's VESNO
    // station. Each runs as a job of its own; the cursor ends as the layout
    // leaves it (the 2018 and V1IZ layouts: back on the printed row).
    bool PrintKPortItem_2018(platform::AdoRecordset& pRST, const QString& pvPrintSNo, const QVariant& pvSplitCount,
                             const QVariant& pvCustTotal, const QString& pvKPName);
    bool PrintKPortItem_V1IZ(platform::AdoRecordset& pRST, const QString& pvPrintSNo, const QVariant& pvSplitCount,
                             const QVariant& pvCustTotal, const QString& pvKPName);
    bool PrintKPortItem_DRALT(platform::AdoRecordset& pRST, const QString& pvPrintSNo, const QVariant& pvSplitCount,
                              const QVariant& pvCustTotal, const QString& pvKPName);
    bool PrintKPortItem_JX(platform::AdoRecordset& pRST, const QString& pvPrintSNo, const QVariant& pvSplitCount,
                           const QVariant& pvCustTotal, const QString& pvKPName);
    bool PrintKPortVESNOSlip(platform::AdoRecordset& pRST, const QString& pvPrintSNo, const QVariant& pvSplitCount,
                             const QVariant& pvCustTotal, const QString& pvKPName);

    // The KDS dish slip: one dish of one KDS port summed over the open,
    // unprinted rows from pvBeginRNo to pvEndRNo, numbered per port and
    // business day; pvKSMark receives the slip number when one printed. The
    // rows are claimed under the number before the slip prints, and no
    // transaction is open while it prints (KdsSlipStore.h).
    QVariant PrintKDSitem(const QVariant& pvItemName, const QVariant& pvBeginRNo, const QVariant& pvEndRNo,
                          const QVariant& pvKPort, const QVariant& pvPrinter, const QVariant& pvPrintList,
                          const QVariant& pvPrintItem, QVariant& pvKSMark);
    // What each refresh of a control screen does before its KDS slips: the
    // print records this program could not write are written, and every
    // slip left unprinted past its claim (its program ended, or lost the
    // store, between claim and record) is printed again as it was first
    // drawn (number, rows, time, business day) on its printer, when this
    // station has it. Answers how many printed.
    int finishKdsSlips();

    // The kitchen ticket of one order batch as direct ESC/POS output.
    bool ESCKPort(const QVariant& pvOrderPID, const QVariant& pvOrderTime, const QVariant& pvKPort,
                  const QVariant& pvPrinter, const QVariant& pvPrintList, const QVariant& pvPrintItem,
                  const QVariant& pvPreview);

    // The kitchen ticket drivers (80 mm and 58 mm paper): the order ticket
    // and the dish slips of one order batch (the open ORDERI rows of
    // pvOrderPID, pvOrderTime and pvKPort) on the printer pvPrinter.
    // False only when nothing could be printed: no printer name, a printer
    // that is not installed, no open order head, or another job running.
    // KPortSlipNo holds the ticket's number afterwards.
    bool PrintKPort(const QVariant& pvOrderPID, const QVariant& pvOrderTime, const QVariant& pvKPort,
                    const QVariant& pvPrinter, const QVariant& pvPrintList, const QVariant& pvPrintItem,
                    const QVariant& pvPreview, const QVariant& pvNoSort = QVariant());
    bool PrintKPort58(const QVariant& pvOrderPID, const QVariant& pvOrderTime, const QVariant& pvKPort,
                      const QVariant& pvPrinter, const QVariant& pvPrintList, const QVariant& pvPrintItem,
                      const QVariant& pvPreview, const QVariant& pvNoSort = QVariant());
    // ESC/POS output: psText and a line feed as CP950 bytes, unchanged, into
    // vsp's open document (its raw channel; EscPosText.cpp).
    void EscTextLF(const QString& psText);
    // One ESC/POS dish slip for the ORDERI row under pRST's cursor, on vsp's
    // device, as a document of its own; the cursor does not move. False when
    // the printer did not take it or another job was running.
    bool ESCKPortItem(platform::AdoRecordset& pRST, const QVariant& pvPrintSNo, const QVariant& pvSplitCount,
                      const QVariant& pvCustTotal, const QVariant& pvKPName);
    // The served-later dish slip (後上菜條) of the ORDERI row under pRST's
    // cursor; its modifier rows are listed, consumed and stamped pvMarkOK
    // once the printer took the slip.
    bool PrintItem_Wait20m(const QVariant& pvPrinter, platform::AdoRecordset& pRST, const QVariant& pvKPName,
                           const QVariant& pvMarkOK);

    // The last stage of the kitchen ticket drivers: the dish slips of the
    // batch. Always true: no slip failure fails the ticket.
    bool printPerDishSlipPass(KPortTicketBatch& batch);

    // The guest check of one check number on the named printer, or only
    // into the form's preview (pvPreview True). False when the printer is
    // not installed, the check or its items are missing, or it failed.
    QVariant PrintCheck(const QVariant& pvCPrinter, const QVariant& pvCheckNo, const QVariant& pvPreview);

    // The table-change notice: old table, new table, a note and the time,
    // then the buzzer unless chkNoBell is "Y" or the printer is "CPrinter".
    QVariant PrintChgNote(const QVariant& pvPrinter, const QVariant& pvTblName, const QVariant& pvNewTblName,
                          const QVariant& pvChgNote);

    // Test tickets: a sample kitchen ticket with the device fonts, the same
    // for drivers without them (red by text colour), and three label-size
    // test pages. pvQty (101 when not given) is the item quantity and the
    // ticket's test number.
    QVariant TestPrint(const QVariant& pvKPortDevice, const QVariant& pvQty = QVariant());
    QVariant TestPrintWin7(const QVariant& pvKPortDevice, const QVariant& pvQty = QVariant());
    QVariant Test_L90P35(const QVariant& pvKPortDevice);
    // The list tickets of one order batch for one kitchen port, for a print
    // service outside the program: on 58 mm paper, and the numbered item
    // list. Numbered per port and business day (KPortSlipNo, TicketTitle
    // afterwards); a batch already marked for the kitchen prints as a
    // reprint under its mark. True when the ticket reached the printer, and
    // when there was rightly nothing to print; False when it could not be
    // printed (the reason is in the activity or error log).
    bool PrintList58(const QVariant& pvOrderPID, const QVariant& pvOrderTime, const QVariant& pvKPort,
                     const QVariant& pvPrinter, const QVariant& pvPrintList, const QVariant& pvPrintItem,
                     const QVariant& pvPreview);
    bool PrintListItem(const QVariant& pvOrderPID, const QVariant& pvOrderTime, const QVariant& pvKPort,
                       const QVariant& pvPrinter, const QVariant& pvPrintList, const QVariant& pvPrintItem,
                       const QVariant& pvPreview);
    // One pick-up slip with the table text for every whole unit of the
    // batch's kitchen quantity, each a print job of its own, at most
    // settings.KListBraskMax per call. False after any error.
    bool PrintKListBrask(const QVariant& pvOrderPID, const QVariant& pvOrderTime, const QVariant& pvKPortPrinter);
    // The pass list (菜口單) of one order batch (pvOrderTime "": the whole
    // open order) on the pass printer (omitted: QM3\KP\OPrinter2). The
    // store's layout is chosen by its customer code and PrintKListENG. The
    // form is unloaded afterwards, so the next call reads the settings afresh.
    bool Print_KList(const QVariant& pvOrderPID, const QVariant& pvOrderTime,
                     const QVariant& pvKPortPrinter = QVariant());
    // The pass list with English captions; it leaves chkKListNoAmt "Y" and
    // the form loaded.
    bool Print_KListENG(const QVariant& pvOrderPID, const QVariant& pvOrderTime,
                        const QVariant& pvKPortPrinter = QVariant());
    // The pass list in the JX layout (or English captions); the form stays loaded.
    bool Print_KList_JX(const QVariant& pvOrderPID, const QVariant& pvOrderTime,
                        const QVariant& pvKPortPrinter = QVariant());
    // The secondary pass list: the rows of one station type (RefKPType
    // beginning with pvListKPType) on a second pass printer, numbered by the
    // day's "KL2" counter. The form is unloaded afterwards.
    bool Print_KList2(const QVariant& pvOrderPID, const QVariant& pvOrderTime, const QVariant& pvKPortPrinter,
                      const QVariant& pvListKPType);

    // Loading: Unload marks the form unloaded, and the next job that asks
    // for it loaded runs the load step again.
    void Unload() { loaded_ = false; }
    void ensureLoaded();

    TMSlipSettings settings;
    QString KPortFORM;    // the ticket form mode (see TMSlipSettings)
    QString KPortSlipNo;  // the ticket drivers' slip number; empty at load

    // Fixed measures, twips.
    static constexpr double TopOffsetY = 100;
    static constexpr double RuleRightX = 3680;
    double CheckTailY = 8000;

    QString TableCaption;  // "桌號" for one store; cleared by some layouts
    QString OrderRemark;   // the current order's remark, set by the ticket drivers
    QString TicketTitle;   // the title of the ticket being printed, set by the ticket drivers; the ESC/POS slips' number text
    bool NoBell = false;   // true: the next slip stays silent

    // The job guard: begin answers false while another job runs. A job
    // starts from loaded settings: after a job that unloaded the form, begin
    // runs the load step again.
    bool beginJob();
    void endJob();
    bool jobRunning() const { return jobRunning_; }

    // One job under the guard: refused while another job runs (false, and
    // "<who>: 另一張單列印中, 稍後再印" with ": <subject>" when given in the
    // activity log); otherwise work's answer. The guard is let go also when
    // work throws; the error goes on to the caller.
    bool runGuardedJob(const QString& who, const std::function<bool()>& work);
    bool runGuardedJob(const QString& who, const QString& subject, const std::function<bool()>& work);
    // Ends a document that a failed step left open, so that vsp is free for
    // the next job; true when one was open. Errors are logged under procName.
    bool endOpenDocument(const QString& procName);

    // The common end of a slip: black ink again when the slip went red, the
    // bell unless NoBell, the document ended (false when the printer did not
    // accept it), the print log line, the document name back to the
    // program's name. Failures are logged under procName.
    bool finishDocument(bool redOn, const QString& procName);
    // Back to black ink after the second ink, on its own blank line.
    void resetInk();
    // Starts a document in the known state with the given name.
    void startDocument(const QString& docName);
    // The print log: one line per document in LOG/<printer>.log when
    // LogMode is "Y".
    void writePrintLog(const QString& docName);
    // KSMark := slip number for the rows, one statement each; failures are
    // logged under procName and the other rows are still stamped.
    void stampRows(const QList<qint64>& rowNumbers, const QString& slipNo, const QString& procName);

    // A whole document job under the job guard: false when another job runs
    // or the work raised an error, which is shown (showError) or only logged
    // under procName; a document the error left open is ended, so that vsp
    // is free for the next job.
    bool runDocumentJob(const QString& procName, bool showError, const std::function<void()>& work);

    GuestCheckValues checkValues;  // the last guest check's working values
    // The records of KDS slips and delayed tickets that printed while the
    // store did not take their record; written again by the next rounds.
    PrintRecords printRecords;

private:
    frmTMSlip();
    bool runGuardedJobLogging(const QString& busyLine, const std::function<bool()>& work);
    // The ESC/POS records without a line feed of their own (EscPosText.cpp).
    void EscText(const QString& psText);
    // ESCKPortItem's slip, for callers that already hold the job guard.
    bool printEscDishSlip(platform::AdoRecordset& pRST, const QString& pvPrintSNo, const QString& pvKPName);
    bool jobRunning_ = false;

    void Check_Head();
    void Check_Tail();
    void printTestTicket(const QVariant& pvKPortDevice, const QVariant& pvQty, bool win7);
    bool loaded_ = true;
};

// The print log's file name for a printer: the name with every character
// that a file name cannot carry replaced by "_", then ".log".
QString printLogFileName(const QString& printerName);
