// frmPrint: the window, its load and preview set-up, the page frame drawn
// when a document ends, its close box and the default name of a save.
#include "frmPrint.h"
#include "ReportPreviewSteps.h"
#include "VbRuntime.h"
#include "basBase.h"

#include <Clock.h>
#include <Paths.h>
#include <PrintDocument.h>
#include <PrintPreview.h>

#include <QCloseEvent>
#include <QPainter>

namespace {

constexpr int kTwipsPerPixel = 15;

// The picture shown when the store has no logo file: a plate with a pair of
// chopsticks, drawn once.
QImage builtInLogo()
{
    QImage logo(40, 40, QImage::Format_ARGB32);
    logo.fill(Qt::transparent);
    QPainter painter(&logo);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0x80, 0, 0), 2));
    painter.drawEllipse(QRectF(3, 9, 28, 28));
    painter.drawEllipse(QRectF(10, 16, 14, 14));
    painter.setPen(QPen(QColor(0x80, 0x40, 0), 2));
    painter.drawLine(QPointF(31, 3), QPointF(36, 37));
    painter.drawLine(QPointF(35, 2), QPointF(39, 37));
    return logo;
}

}  // namespace

frmPrint& frmPrint::instance()
{
    static frmPrint* window = nullptr;
    if (!window)
        window = new frmPrint;
    return *window;
}

frmPrint::frmPrint() : ReportPreviewWindow(QStringLiteral("frmPrint"))
{
    setAttribute(Qt::WA_DeleteOnClose, false);
    Form_Load();
}

void frmPrint::Form_Load()
{
    try {
        setWindowTitle(QStringLiteral("報表預覽畫面"));
        imgLogo = builtInLogo();
        if (basBase::FileExist(basBase::gLogoFile)) {
            QImage fromFile(platform::Paths::resolveNoCase(basBase::gLogoFile));
            if (!fromFile.isNull())  // a picture that cannot be read keeps the built-in one
                imgLogo = fromFile;
        }
        previewSetUp(false);
    } catch (...) {
        basBase::ShowError(QStringLiteral("frmPrint_Form_Load"));
    }
}

// The preview set-up of the load and of every ResetPage. Of the control's
// further display settings, the line spacing (120) and the table border (7,
// every line of a table) have equivalents here; the navigation display (3)
// is the page indicator of the preview.
void frmPrint::previewSetUp(bool forReset)
{
    vsp->setPreview(true);
    vsp->setPreviewPage(1);
    vsp->setTableSep(QStringLiteral("#;"));
    vsp->setMarginTop(1200);
    vsp->setMarginBottom(1000);
    vsp->setFontName(QStringLiteral("標楷體"));
    vsp->setFontSize(10);
    if (forReset)
        vsp->setFontBold(false);
    vsp->setZoom(80);
    if (forReset)
        vsp->setTextAlign(platform::PrintDocument::taLeftBaseline);
    vsp->setLineSpacing(120);
    vsp->setTableBorder(7);
    vsp->setNavBar(3);
}

void frmPrint::ResetPage(const QVariant& pvFGCols)
{
    try {
        previewSetUp(true);
        resetList(pvFGCols);
    } catch (...) {
        basBase::LogError(QStringLiteral("frmPrint_ResetPage"));
    }
}

// ---------------------------------------------------------------------------
// Page frame, drawn over every page when a document ends.
// ---------------------------------------------------------------------------

void frmPrint::vsp_EndDoc()
{
    try {
        ReportPreviewSteps::stampEveryPage(*vsp, [this](int page, int) { drawPageFrame(page); });
    } catch (...) {
        basBase::ShowError(QStringLiteral("frmPrint_vsp_EndDoc"));
    }
}

void frmPrint::drawPageFrame(int page)
{
    using Doc = platform::PrintDocument;
    const QString custName = basBase::gCustName;

    vsp->setFontName(QStringLiteral("標楷體"));
    vsp->setFontSize(12);
    vsp->setFontBold(false);
    vsp->setCurrentY(400);
    vsp->setTextAlign(Doc::taCenterTop);
    vsp->Paragraph(custName);

    vsp->setFontSize(15);
    vsp->setFontBold(true);
    vsp->setTextAlign(Doc::taCenterTop);
    vsp->setCurrentY(700);
    vsp->setCurrentX(vsp->MarginLeft());
    vsp->Paragraph(vb::CStr(fvHeader));

    vsp->setCurrentY(vsp->MarginTop() - 300);
    vsp->setFontSize(8);
    vsp->setTextAlign(Doc::taRightTop);
    vsp->Paragraph(QStringLiteral("列印時間: ") + vb::CStr(platform::Clock::now()));

    vsp->setCurrentX(vsp->MarginLeft());
    vsp->setCurrentY(vsp->PageHeight() - vsp->MarginBottom() + 150);
    vsp->setFontBold(true);
    vsp->setFontSize(8);
    vsp->setTextAlign(Doc::taLeftBaseline);
    vsp->Paragraph(QStringLiteral("程式編號:") + vb::CStr(fvProgID));
    vsp->setTextAlign(Doc::taCenterBaseline);
    vsp->Paragraph(custName);
    vsp->setTextAlign(Doc::taRightBaseline);
    vsp->Paragraph(QStringLiteral("頁次:%1/%2").arg(page).arg(vsp->PageCount()));

    vsp->setX1(800);
    vsp->setY1(500);
    vsp->setX2(800 + imgLogo.width() * kTwipsPerPixel);
    vsp->setY2(500 + imgLogo.height() * kTwipsPerPixel);
    vsp->setPicture(imgLogo);
}

void frmPrint::closeEvent(QCloseEvent* event)
{
    // The window lives until the program ends; closing it only hides it.
    event->ignore();
    hide();
}

QString frmPrint::defaultFileName() const
{
    const QString header = vb::CStr(fvHeader);
    return header.isEmpty() ? platform::Paths::programName() + QStringLiteral("報表輸出") : header;
}
