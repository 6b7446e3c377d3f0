// frmVSPBlank: the kitchen display's report preview for lists on plain paper
// ("報表預覽畫面"). A caller resets the page (ResetPage, with the list's column
// count when the list may be saved), lays the report out on vsp, hands every
// table line also to AddFGLine, sets FOOTER_PAGENO for page footers, ends the
// document and shows the window; the user pages, prints all or the page
// shown, picks a printer, or saves the list as CSV or workbook (the shared
// ReportPreviewWindow). It also prints a text box or a text file as the text
// report preview does, and answers whether a printer is installed, the check
// the kitchen control and dish-out screens make for "CPrinter".
//
// One window, loaded on first use (the printer check loads it without
// showing it). The exit button and Esc hide it with its document; the close
// box unloads it, and the next use loads a fresh one.
#pragma once

#include <ReportPreviewWindow.h>

#include <cstdint>

class frmVSPBlank : public ReportPreviewWindow {
    Q_OBJECT
public:
    static frmVSPBlank& instance();
    static bool isLoaded();

    // True when a printer of exactly this name (case and whole name) is
    // installed. Selects nothing. Errors: "IsPrinterInstalled", False.
    bool IsPrinterInstalled(const QString& pvPrinter);
    // Prepares vsp for a list report ("|;" separators, "細明體" 10, top and
    // bottom margins 1200 and 1000) and empties the list grid: pvFGCols
    // columns and the save buttons shown, or 100 columns and no save buttons.
    void ResetPage(const QVariant& pvFGCols = QVariant());
    // As the text report preview's: "標楷體" 10, portrait unless "Landscape".
    void PrintTXT(QWidget* pTxtCtrl, const QVariant& pvPaperType = QVariant());
    void PrintFile(const QVariant& pvFileName, const QVariant& pvPaperType = QVariant());

    // The page set-up dialog of vsp's printer (paper, orientation, margins);
    // bound to no button of the window. Errors: "cmdSetupPage_Click", asked.
    void cmdSetupPage_Click();

    // Non-zero: every page of the next documents gets the footer (print time
    // at the left, "頁次:" page "/" pages at the right). 0 when loaded.
    std::int16_t FOOTER_PAGENO = 0;

protected:
    void vsp_EndDoc() override;

private:
    frmVSPBlank();
    void Form_Load();
    void stampFooter(int page, int pages);
};
