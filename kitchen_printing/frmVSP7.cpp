// frmVSP7: the window, its load, the two print members and the page overlay
// drawn over every page of a finished document.
#include "frmVSP7.h"

#include <Clock.h>
#include <PrintDocument.h>
#include <PrintPreview.h>
#include <ReportPreviewSteps.h>
#include <VbRuntime.h>
#include <basBase.h>

#include <QPointer>
#include <QVBoxLayout>

namespace {

constexpr int kTwipsPerPixel = 15;

// The QPointer turns null by itself when the window is deleted, which is how instance and isLoaded
// learn that it was closed.
QPointer<frmVSP7>& loadedWindow()
{
    static QPointer<frmVSP7> window;
    return window;
}

}  // namespace

// Closing deletes the object, so callers should fetch the window again for each use instead of
// keeping the reference. A fresh window also starts without the fvHeader set on the old one.
frmVSP7& frmVSP7::instance()
{
    if (!loadedWindow())
        loadedWindow() = new frmVSP7;
    return *loadedWindow();
}

bool frmVSP7::isLoaded()
{
    return !loadedWindow().isNull();
}

frmVSP7::frmVSP7()
    : QWidget(nullptr, Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("frmVSP7"));
    setWindowTitle(QStringLiteral("frmVSP7"));
    setAttribute(Qt::WA_DeleteOnClose, true);  // the close box unloads the window
    setStyleSheet(QStringLiteral("#frmVSP7 { background-color: #000080; }"));
    // In pixels: 137, 119 for the position and 466 by 541 for the size.
    setGeometry(2055 / kTwipsPerPixel, 1785 / kTwipsPerPixel, 6990 / kTwipsPerPixel, 8115 / kTwipsPerPixel);
    setFixedSize(6990 / kTwipsPerPixel, 8115 / kTwipsPerPixel);

    // Both objects are children of the window and go away with it; the document comes first
    // because the preview is built on it.
    vsp = new platform::PrintDocument(this);
    vsp->setObjectName(QStringLiteral("vsp"));
    vspPreview = new platform::PrintPreview(vsp, this);
    vspPreview->setObjectName(QStringLiteral("vspPreview"));
    auto* layout = new QVBoxLayout(this);
    // 30 / 15 leaves a strip of 2 pixels under the preview.
    layout->setContentsMargins(0, 0, 0, 30 / kTwipsPerPixel);
    layout->addWidget(vspPreview);
    connect(vsp, &platform::PrintDocument::endDocument, this, &frmVSP7::vsp_EndDoc);

    Form_Load();
}

void frmVSP7::Form_Load()
{
    ReportPreviewSteps::runAsking(QStringLiteral("Form_Load"), {
        [this] { setWindowTitle(QStringLiteral("報表預覽畫面")); },
        [this] { vsp->setPreview(true); },
        [this] { vsp->setPreviewPage(1); },
    });
}

// fvHeader is read only when the pages are stamped at the document's end, so it has to be set
// before this call.
void frmVSP7::PrintTXT(QWidget* pTxtCtrl, const QVariant& pvPaperType)
{
    ReportPreviewSteps::printTextBox(*this, *vsp, pTxtCtrl, pvPaperType);
}

void frmVSP7::PrintFile(const QVariant& pvFileName, const QVariant& pvPaperType)
{
    ReportPreviewSteps::printTextFile(*this, *vsp, pvFileName, pvPaperType);
}

// Drawn after the whole document is laid out, so that every page can show
// the final page count.
void frmVSP7::vsp_EndDoc()
{
    // Errors are caught here because Qt does not support exceptions leaving a slot through the
    // signal that called it.
    try {
        ReportPreviewSteps::stampEveryPage(*vsp, [this](int page, int pages) { stampPage(page, pages); });
    } catch (...) {
        basBase::ShowError(QStringLiteral("frmVSP7_vsp_EndDoc"));
    }
}

// Runs once per page and sets font, size, weight and alignment anew, since the footer of the page
// before leaves its own values behind.
void frmVSP7::stampPage(int page, int pages)
{
    using Doc = platform::PrintDocument;
    vsp->setFontName(QStringLiteral("標楷體"));
    vsp->setFontSize(12);
    vsp->setFontBold(false);
    vsp->setCurrentY(400);
    vsp->setTextAlign(Doc::taCenterTop);
    vsp->Text(basBase::gCustName);

    // On the store name's line, at the right.
    vsp->setFontSize(8);
    vsp->setTextAlign(Doc::taRightTop);
    vsp->Text(QStringLiteral("列印時間: ") + vb::CStr(platform::Clock::now()));

    vsp->setFontSize(15);
    vsp->setFontBold(true);
    vsp->setTextAlign(Doc::taCenterBaseline);
    vsp->setCurrentY(700);
    vsp->setCurrentX(vsp->MarginLeft());
    vsp->Text(vb::CStr(fvHeader));

    vsp->setCurrentX(vsp->MarginLeft());
    // Places the footer 150 below the text area, inside the bottom margin: a page height of 16838
    // with a margin of 1440 gives 15548.
    vsp->setCurrentY(vsp->PageHeight() - vsp->MarginBottom() + 150);
    vsp->setFontBold(false);
    vsp->setFontSize(8);
    vsp->setTextAlign(Doc::taRightBaseline);
    // Page 2 of 5 reads "頁次:2/5".
    vsp->Text(QStringLiteral("頁次:%1/%2").arg(page).arg(pages));
}
