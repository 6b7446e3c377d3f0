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
// frmPrint_text.cpp (PrintTXT, CheckSysPrinter); the button bar, the list grid
// and its saves are the shared ReportPreviewWindow's.
#pragma once

#include "ReportPreviewWindow.h"

#include <QImage>
#include <QVariant>

class frmPrint : public ReportPreviewWindow {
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

    QVariant fvProgID;  // program number, printed after "程式編號:"
    QImage imgLogo;

protected:
    void closeEvent(QCloseEvent* event) override;
    void vsp_EndDoc() override;
    QString defaultFileName() const override;

private:
    frmPrint();
    void Form_Load();
    void previewSetUp(bool forReset);
    void drawPageFrame(int page);
};
