// frmPrint: the library's report preview window ("報表預覽畫面"). A report
// module prepares it with ResetPage, sets fvHeader and fvProgID, writes the
// report into the print document vsp (passing each table line also to
// AddFGLine, so that the list grid can be saved), ends the document and shows
// the window modally. When the document ends, the window draws a page frame
// on every page: customer name, report header, print time, program number,
// page number and logo. The user pages through the preview, prints all or
// the shown page, prints on a printer of their choice, saves the list, or
// leaves (the window only hides and keeps its document).
//
// One window per program, created on first use (instance()).
// Definitions: frmPrint_window.cpp (load, set-up, buttons, page frame),
// frmPrint_text.cpp (PrintTXT, CheckSysPrinter), frmPrint_list.cpp (the list
// grid and its CSV and workbook exports).
#pragma once

#include <QImage>
#include <QVariant>
#include <QWidget>

class QPushButton;

namespace platform {
class ElasticPanel;
class FlexGrid;
class PrintDocument;
class PrintPreview;
}  // namespace platform

class frmPrint : public QWidget {
    Q_OBJECT
public:
    // The window, loaded (and its load run) on first use.
    static frmPrint& instance();

    // Prepares the window for a new report; pvFGCols is the number of columns
    // of the report's table (missing: no save buttons).
    void ResetPage(const QVariant& pvFGCols = QVariant());
    // Prints the whole text of a text box through the window and shows it
    // without waiting; pvPaperType "Landscape" prints landscape.
    void PrintTXT(QWidget* pTxtCtrl, const QVariant& pvPaperType = QVariant());
    // Warns when the current printer bears the name of one of the store's
    // printers that are not A4 printers.
    void CheckSysPrinter();
    // The print button's action: the whole document on the current printer.
    void cmdPrint_Click();

    // Adds one table line (cells split at the first character of TableSep,
    // its second character ending the line) as a row of the list grid.
    QVariant AddFGLine(const QVariant& pvLine);
    // Saves the list grid as comma text to <pvPath>/<name>.CSV, the name being
    // pvFileName or, when missing, fvHeader. A folder that does not exist or an
    // empty name saves nothing.
    QVariant SaveCSV(const QVariant& pvPath, const QVariant& pvFileName = QVariant());
    // Writes the grid as a new workbook (.xlsx): sheet REPORT, a first row of
    // the column names F0, F1 ..., then every grid row as texts, each cell
    // trimmed of its outer blanks. An existing file is replaced only when the
    // new one is complete.
    QVariant Save2XLS(platform::FlexGrid* pFG, const QVariant& psFileName);

    QVariant fvHeader;  // report header, on every page; default export file name
    QVariant fvProgID;  // program number, printed after "程式編號:"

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
    QImage imgLogo;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    frmPrint();
    void buildControls();
    void Form_Load();
    void previewSetUp(bool forReset);
    void vsp_EndDoc();
    void drawPageFrame(int page);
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
    void resetList(const QVariant& columns);
    QString defaultFileName() const;
    QString askSavePath(const QStringList& filters);
};
