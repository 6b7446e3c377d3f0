// ReportPreviewWindow: what the report preview windows ("報表預覽畫面") share:
// the library's frmPrint and the kitchen display's plain-paper preview
// frmVSPBlank. A button bar (printer choice, four page buttons, the two save
// buttons, print the page shown, print all, leave) above the preview of the
// print document vsp, and the hidden list grid fgList that keeps a copy of
// the report's table for the CSV and workbook saves.
//
// The windows differ in their load, their page set-up, what they draw over
// the pages when a document ends (vsp_EndDoc), the default name of a save,
// and what their close box does; the rest is here, once.
// Error labels: paging and print buttons report under their bare names; the
// list and save members under the window's name joined by "_".
#pragma once

#include <QVariant>
#include <QWidget>

#include <functional>

class QPushButton;

namespace platform {
class ElasticPanel;
class FlexGrid;
class PrintDocument;
class PrintPreview;
}  // namespace platform

class ReportPreviewWindow : public QWidget {
    Q_OBJECT
public:
    // The print button's action: the whole document on the current printer.
    void cmdPrint_Click();

    // Adds one table line (cells split at the first character of the
    // document's TableSep, one ending second character cut off) as a new last
    // row of the list grid.
    QVariant AddFGLine(const QVariant& pvLine);
    // Saves the list grid as comma text to <pvPath>/<name>.CSV, the name being
    // pvFileName or, when missing, fvHeader. A folder that does not exist or
    // an empty name saves nothing; a name holding a path separator is refused
    // with an error.
    QVariant SaveCSV(const QVariant& pvPath, const QVariant& pvFileName = QVariant());
    // Writes the grid as a new workbook (ListExport::writeWorkbook); a file
    // that cannot be written is told in the confirm box ("無法開啟輸出檔:").
    QVariant Save2XLS(platform::FlexGrid* pFG, const QVariant& psFileName);
    // Appends every grid row to the sheet REPORT of psFileName, a copy of
    // the store's sample workbook (ListExport::fillSample), keeping the rest
    // of it. A file that is no readable workbook is told in the confirm box
    // ("無法開啟輸出檔:"); a workbook without a sheet REPORT, or one that
    // cannot be written, is an error under the window's "_Save2SampleXLS".
    QVariant Save2SampleXLS(platform::FlexGrid* pFG, const QVariant& psFileName);

    QVariant fvHeader;  // report header; the default name of a save

    // Controls, reached by name as the report modules reach them.
    platform::PrintDocument* vsp = nullptr;
    platform::FlexGrid* fgList = nullptr;
    platform::ElasticPanel* vsFrame = nullptr;
    platform::ElasticPanel* elaMin = nullptr;
    platform::PrintPreview* vspPreview = nullptr;
    QPushButton* cmdSetupPrinter = nullptr;
    QPushButton* cmdFirst = nullptr;
    QPushButton* cmdPrevious = nullptr;
    QPushButton* cmdNext = nullptr;
    QPushButton* cmdLast = nullptr;
    QPushButton* cmdSaveXLS = nullptr;
    QPushButton* cmdSaveDoc = nullptr;
    QPushButton* cmdPrintPage = nullptr;
    QPushButton* cmdPrint = nullptr;
    QPushButton* cmdExit = nullptr;

protected:
    explicit ReportPreviewWindow(const QString& formName);

    // Drawn over the finished document's pages when it ends.
    virtual void vsp_EndDoc() = 0;
    // The name the save dialogs propose.
    virtual QString defaultFileName() const;

    // The list grid part of a page reset: the document's separators, the
    // column count (100 without one, and no save buttons), no rows.
    void resetList(const QVariant& columns);
    // The error label of a member: the window's name, "_", the member's name.
    QString memberLabel(const QString& member) const;

private:
    void buildControls();
    void vsFrame_Click();
    void cmdFirst_Click();
    void cmdPrevious_Click();
    void cmdNext_Click();
    void cmdLast_Click();
    void cmdPrintPage_Click();
    void cmdSetupPrinter_Click();
    void cmdExit_Click();
    void cmdSaveDoc_Click();
    void cmdSaveXLS_Click();
    QString askSavePath(const QStringList& filters);
    void saveWorkbook(const QString& member, const QVariant& psFileName,
                      const std::function<bool(const QString&)>& write);
};
