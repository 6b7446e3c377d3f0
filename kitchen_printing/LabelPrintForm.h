// What the two kitchen print forms (frmL90, fmZANPrint) share: a window that
// is never shown, its print document vsp, the status bar elaSBar with its
// message line elaMsg, the first part of the load step that prepares vsp,
// and the printer check. The forms' own load steps and members build on it.
#pragma once

#include <QList>
#include <QString>
#include <QWidget>

namespace platform {
class ElasticPanel;
class PrintDocument;
class PrintPreview;
}  // namespace platform

class LabelPrintForm : public QWidget {
    Q_OBJECT
public:
    // True when a printer of exactly this name is installed: same characters,
    // same case, blanks included, the whole name. An error in the check is
    // reported under "IsPrinterInstalled" and answers False.
    bool IsPrinterInstalled(const QString& pvPrinter);

    platform::PrintDocument* vsp = nullptr;
    platform::PrintPreview* vspPreview = nullptr;  // the control's face on the form
    platform::ElasticPanel* elaSBar = nullptr;
    platform::ElasticPanel* elaMsg = nullptr;

    // A row's mark: ORDERI.KSMark := mark.
    struct RowMark {
        qint64 rowNo = 0;
        QString mark;
    };
    // The mark of a set part that an item slip (PrintItem_P40/P35,
    // GetA1items) gathered under its slip number. Each slip's marks are that
    // slip's own: while a batch draws its document (PartMarksOfBatch) they
    // go into the batch's list, which the batch writes once the printer took
    // its document and drops with it when the document failed; a slip drawn
    // on its own marks the part at once (one bound UPDATE; throws when it
    // fails). No mark waits on the form for a later batch.
    void markSetPart(const RowMark& part);
    // While one lives, the set-part marks of the form's slips go into marks.
    class PartMarksOfBatch {
    public:
        PartMarksOfBatch(LabelPrintForm& form, QList<RowMark>& marks);
        ~PartMarksOfBatch();
        PartMarksOfBatch(const PartMarksOfBatch&) = delete;
        PartMarksOfBatch& operator=(const PartMarksOfBatch&) = delete;

    private:
        LabelPrintForm& form_;
        QList<RowMark>* outer_;
    };

protected:
    LabelPrintForm(const QString& name, const QString& caption);

    // The load step's settings of vsp: portrait, table border 10, the left
    // margin, the font (an empty name keeps the control's), preview off;
    // then the right, top and bottom margins 0.
    void prepareControl(double leftMarginTwips, const QString& fontName);

private:
    QList<RowMark>* batchPartMarks_ = nullptr;  // the drawing batch's list, if any
};
