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

    // The set parts that the kitchen item slips (PrintItem_P40/P35) gathered
    // under a slip number. They are not written by the slip: the batch writes
    // them with writePendingPartMarks only after its document was accepted,
    // inside its own transaction, and clears them when the document failed.
    struct PartMark {
        qint64 rowNo = 0;
        QString mark;
    };
    QList<PartMark> pendingPartMarks;
    // One bound UPDATE per part; throws at the first that fails. The list
    // is emptied after the last.
    void writePendingPartMarks();

protected:
    LabelPrintForm(const QString& name, const QString& caption);

    // The load step's settings of vsp: portrait, table border 10, the left
    // margin, the font (an empty name keeps the control's), preview off;
    // then the right, top and bottom margins 0.
    void prepareControl(double leftMarginTwips, const QString& fontName);
};
