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
// frmPrint_text.cpp (PrintTXT, CheckSysPrinter).
#pragma once

#include <QImage>
#include <QVariant>
#include <QWidget>

class QFrame;
class QPushButton;

namespace platform {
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

    QVariant fvHeader;  // report header, on every page; default export file name
    QVariant fvProgID;  // program number, printed after "程式編號:"

    // Controls, reached by name as the report modules reach them.
    platform::PrintDocument* vsp = nullptr;
    QFrame* vsFrame = nullptr;
    QFrame* elaMin = nullptr;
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
    bool eventFilter(QObject* watched, QEvent* event) override;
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
};
