// frmPrint: the window, its load and preview set-up, the page frame drawn
// when a document ends, and the paging and printing buttons.
#include "frmPrint.h"
#include "VbRuntime.h"
#include "basBase.h"

#include <Clock.h>
#include <ElasticPanel.h>
#include <FlexGrid.h>
#include <Paths.h>
#include <PrintDocument.h>
#include <PrintPreview.h>
#include <Prompts.h>

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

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

QPushButton* makeButton(QWidget* parent, const char* name, const QString& caption, int widthTwips)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setFixedWidth(widthTwips / kTwipsPerPixel);
    button->setStyleSheet(QStringLiteral("background-color: #C0C0C0;"));
    return button;
}

QPushButton* makePictureButton(QWidget* parent, const char* name, QStyle::StandardPixmap picture,
                               const QString& tip)
{
    auto* button = new QPushButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setIcon(parent->style()->standardIcon(picture));
    button->setToolTip(tip);
    button->setFixedWidth(660 / kTwipsPerPixel);
    return button;
}

}  // namespace

frmPrint& frmPrint::instance()
{
    static frmPrint* window = nullptr;
    if (!window)
        window = new frmPrint;
    return *window;
}

frmPrint::frmPrint() : QWidget(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("frmPrint"));
    setAttribute(Qt::WA_DeleteOnClose, false);
    buildControls();
    Form_Load();
}

void frmPrint::buildControls()
{
    setWindowState(Qt::WindowMaximized);
    setAutoFillBackground(true);
    QPalette background = palette();
    background.setColor(QPalette::Window, QColor(0, 0, 0x80));
    setPalette(background);

    vsp = new platform::PrintDocument(this);
    vsp->setObjectName(QStringLiteral("vsp"));

    vsFrame = new platform::ElasticPanel(this);
    vsFrame->setObjectName(QStringLiteral("vsFrame"));
    vsFrame->setFixedHeight(600 / kTwipsPerPixel);
    auto* bar = new QHBoxLayout(vsFrame);
    bar->setContentsMargins(6, 4, 6, 4);
    cmdSetupPrinter = makeButton(vsFrame, "cmdSetupPrinter", QStringLiteral("指定印表機"), 1530);
    cmdFirst = makePictureButton(vsFrame, "cmdFirst", QStyle::SP_MediaSkipBackward, QStringLiteral("第一頁"));
    cmdPrevious = makePictureButton(vsFrame, "cmdPrevious", QStyle::SP_MediaSeekBackward, QStringLiteral("上一頁"));
    cmdNext = makePictureButton(vsFrame, "cmdNext", QStyle::SP_MediaSeekForward, QStringLiteral("下一頁"));
    cmdLast = makePictureButton(vsFrame, "cmdLast", QStyle::SP_MediaSkipForward, QStringLiteral("最後一頁"));
    cmdSaveXLS = makeButton(vsFrame, "cmdSaveXLS", QStringLiteral("存檔XLS"), 975);
    cmdSaveDoc = makeButton(vsFrame, "cmdSaveDoc", QStringLiteral("存檔CSV"), 1035);
    cmdPrintPage = makeButton(vsFrame, "cmdPrintPage", QStringLiteral("列印本頁"), 1305);
    cmdPrint = makeButton(vsFrame, "cmdPrint", QStringLiteral("&P 列印"), 990);
    cmdExit = makeButton(vsFrame, "cmdExit", QStringLiteral("離開"), 1260);
    cmdExit->setShortcut(Qt::Key_Escape);
    cmdSaveXLS->hide();
    cmdSaveDoc->hide();
    for (QPushButton* button : {cmdSetupPrinter, cmdFirst, cmdPrevious, cmdNext, cmdLast, cmdSaveXLS, cmdSaveDoc,
                                cmdPrintPage, cmdPrint})
        bar->addWidget(button);
    bar->addStretch();
    bar->addWidget(cmdExit);

    elaMin = new platform::ElasticPanel(this);
    elaMin->setObjectName(QStringLiteral("elaMin"));
    auto* pane = new QVBoxLayout(elaMin);
    pane->setContentsMargins(0, 0, 0, 0);
    vspPreview = new platform::PrintPreview(vsp, elaMin);
    pane->addWidget(vspPreview);
    fgList = new platform::FlexGrid(elaMin);  // never shown: the list copy of the report's table
    fgList->setObjectName(QStringLiteral("fgList"));
    fgList->hide();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(vsFrame);
    layout->addWidget(elaMin, 1);

    connect(vsp, &platform::PrintDocument::endDocument, this, &frmPrint::vsp_EndDoc);
    connect(cmdFirst, &QPushButton::clicked, this, &frmPrint::cmdFirst_Click);
    connect(cmdPrevious, &QPushButton::clicked, this, &frmPrint::cmdPrevious_Click);
    connect(cmdNext, &QPushButton::clicked, this, &frmPrint::cmdNext_Click);
    connect(cmdLast, &QPushButton::clicked, this, &frmPrint::cmdLast_Click);
    connect(cmdPrint, &QPushButton::clicked, this, &frmPrint::cmdPrint_Click);
    connect(cmdPrintPage, &QPushButton::clicked, this, &frmPrint::cmdPrintPage_Click);
    connect(cmdSetupPrinter, &QPushButton::clicked, this, &frmPrint::cmdSetupPrinter_Click);
    connect(cmdExit, &QPushButton::clicked, this, &frmPrint::cmdExit_Click);
    connect(cmdSaveDoc, &QPushButton::clicked, this, &frmPrint::cmdSaveDoc_Click);
    connect(cmdSaveXLS, &QPushButton::clicked, this, &frmPrint::cmdSaveXLS_Click);
    connect(vsFrame, &platform::ElasticPanel::Click, this, &frmPrint::vsFrame_Click);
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
        for (int page = 1; page <= vsp->PageCount(); ++page)
            drawPageFrame(page);
    } catch (...) {
        vsp->EndOverlay();
        basBase::ShowError(QStringLiteral("frmPrint_vsp_EndDoc"));
    }
}

void frmPrint::drawPageFrame(int page)
{
    using Doc = platform::PrintDocument;
    const QString custName = basBase::gCustName;
    vsp->StartOverlay(page);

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
    vsp->EndOverlay();
}

// ---------------------------------------------------------------------------
// Buttons and the button bar.
// A paging or print button that fails asks through ShowErrorAsk; its click
// has no step left after the failing one, so both answers end it. The print
// button is enabled again and the pointer restored on every way out.
// ---------------------------------------------------------------------------

void frmPrint::closeEvent(QCloseEvent* event)
{
    // The window lives until the program ends; closing it only hides it.
    event->ignore();
    hide();
}

void frmPrint::vsFrame_Click()
{
    try {
        vsp->setNavBar(vsp->NavBar() != 0 ? 0 : 3);
    } catch (...) {
    }
}

void frmPrint::cmdFirst_Click()
{
    try {
        vsp->setPreviewPage(1);
    } catch (...) {
        basBase::ShowErrorAsk(QStringLiteral("cmdFirst_Click"));
    }
}

void frmPrint::cmdPrevious_Click()
{
    try {
        if (vsp->PreviewPage() > 1)
            vsp->setPreviewPage(vsp->PreviewPage() - 1);
    } catch (...) {
        basBase::ShowErrorAsk(QStringLiteral("cmdPrevious_Click"));
    }
}

void frmPrint::cmdNext_Click()
{
    try {
        if (vsp->PreviewPage() != vsp->PageCount())
            vsp->setPreviewPage(vsp->PreviewPage() + 1);
    } catch (...) {
        basBase::ShowErrorAsk(QStringLiteral("cmdNext_Click"));
    }
}

void frmPrint::cmdLast_Click()
{
    try {
        vsp->setPreviewPage(vsp->PageCount());
    } catch (...) {
        basBase::ShowErrorAsk(QStringLiteral("cmdLast_Click"));
    }
}

void frmPrint::cmdPrint_Click()
{
    cmdPrint->setEnabled(false);
    setCursor(Qt::WaitCursor);
    try {
        vsp->PrintDoc();
    } catch (...) {
        basBase::ShowErrorAsk(QStringLiteral("cmdPrint_Click"));
    }
    cmdPrint->setEnabled(true);
    unsetCursor();
}

void frmPrint::cmdPrintPage_Click()
{
    try {
        vsp->PrintDoc(false, vsp->PreviewPage(), vsp->PreviewPage());
    } catch (...) {
        basBase::ShowError(QStringLiteral("cmdPrintPage_Click"));
    }
}

void frmPrint::cmdSetupPrinter_Click()
{
    try {
        if (vsp->PageCount() == 0)
            return;
        if (vsp->PrintDialog(2))
            vsp->PrintDoc();
    } catch (...) {
        basBase::ShowError(QStringLiteral("cmdSetupPrinter_Click"));
    }
}

void frmPrint::cmdExit_Click()
{
    hide();
}
