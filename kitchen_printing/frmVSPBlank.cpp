// frmVSPBlank: the load, the page reset, the printer check, text printing
// and the page footer; buttons, paging and saves are ReportPreviewWindow's.
#include "frmVSPBlank.h"

#include <Clock.h>
#include <PrintDocument.h>
#include <Printers.h>
#include <ReportPreviewSteps.h>
#include <VbRuntime.h>
#include <basBase.h>

#include <QPointer>

namespace {

QPointer<frmVSPBlank>& loadedWindow()
{
    static QPointer<frmVSPBlank> window;
    return window;
}

}  // namespace

frmVSPBlank& frmVSPBlank::instance()
{
    if (!loadedWindow())
        loadedWindow() = new frmVSPBlank;
    return *loadedWindow();
}

bool frmVSPBlank::isLoaded()
{
    return !loadedWindow().isNull();
}

frmVSPBlank::frmVSPBlank() : ReportPreviewWindow(QStringLiteral("frmVSPBlank"))
{
    setWindowTitle(QStringLiteral("frmVSPBlank"));
    setAttribute(Qt::WA_DeleteOnClose, true);  // the close box unloads the window
    Form_Load();
}

// Of the control's display settings, the zoom (80) and the page indicator
// (3) have equivalents here.
void frmVSPBlank::Form_Load()
{
    ReportPreviewSteps::runAsking(QStringLiteral("Form_Load"), {
        [this] { setWindowTitle(QStringLiteral("報表預覽畫面")); },
        [this] { FOOTER_PAGENO = 0; },
        [this] {
            vsp->setPreview(true);
            vsp->setPreviewPage(1);
        },
        [this] {
            vsp->setZoom(80);
            vsp->setNavBar(3);
        },
    });
}

void frmVSPBlank::ResetPage(const QVariant& pvFGCols)
{
    try {
        vsp->setPreview(true);
        vsp->setPreviewPage(1);
        vsp->setTableSep(QStringLiteral("|;"));
        vsp->setLineSpacing(120);
        vsp->setTableBorder(7);
        vsp->setMarginTop(1200);
        vsp->setMarginBottom(1000);
        vsp->setFontName(QStringLiteral("細明體"));
        vsp->setFontSize(10);
        vsp->setFontBold(false);
        vsp->setZoom(80);
        vsp->setNavBar(3);
        vsp->setTextAlign(platform::PrintDocument::taLeftBaseline);
        resetList(pvFGCols);
    } catch (...) {
        basBase::LogError(memberLabel(QStringLiteral("ResetPage")));
    }
}

// The same rule as every printer check of the system: the installed list
// (Printers) compared exactly.
bool frmVSPBlank::IsPrinterInstalled(const QString& pvPrinter)
{
    try {
        return platform::Printers::isInstalled(pvPrinter);
    } catch (...) {
        basBase::ShowError(QStringLiteral("IsPrinterInstalled"));
        return false;
    }
}

void frmVSPBlank::cmdSetupPage_Click()
{
    try {
        vsp->PrintDialog(1);
    } catch (...) {
        basBase::ShowErrorAsk(QStringLiteral("cmdSetupPage_Click"));
    }
}

void frmVSPBlank::PrintTXT(QWidget* pTxtCtrl, const QVariant& pvPaperType)
{
    ReportPreviewSteps::printTextBox(*this, *vsp, pTxtCtrl, pvPaperType);
}

void frmVSPBlank::PrintFile(const QVariant& pvFileName, const QVariant& pvPaperType)
{
    ReportPreviewSteps::printTextFile(*this, *vsp, pvFileName, pvPaperType);
}

void frmVSPBlank::vsp_EndDoc()
{
    if (FOOTER_PAGENO == 0)
        return;
    try {
        ReportPreviewSteps::stampEveryPage(*vsp, [this](int page, int pages) { stampFooter(page, pages); });
    } catch (...) {
        basBase::LogError(memberLabel(QStringLiteral("vsp_EndDoc")));
    }
}

// Just below the bottom margin, in the document's own face: the print time
// at the left, the page number at the right of the same line.
void frmVSPBlank::stampFooter(int page, int pages)
{
    using Doc = platform::PrintDocument;
    vsp->setCurrentX(vsp->MarginLeft());
    vsp->setCurrentY(vsp->PageHeight() - vsp->MarginBottom() + 150);
    vsp->setFontBold(true);
    vsp->setFontSize(8);
    vsp->setTextAlign(Doc::taLeftBaseline);
    vsp->Text(QStringLiteral("列印時間: ") + vb::CStr(platform::Clock::now()));
    vsp->setTextAlign(Doc::taRightBaseline);
    vsp->Text(QStringLiteral("頁次:%1/%2").arg(page).arg(pages));
}
