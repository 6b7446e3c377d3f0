// The shared window of the kitchen print forms and their printer check.
#include "LabelPrintForm.h"

#include <ElasticPanel.h>
#include <PainterBackend.h>
#include <PrintDocument.h>
#include <PrintPreview.h>
#include <Printers.h>
#include <basBase.h>

namespace {

// Window measures in twips, at 15 twips to the pixel.
constexpr int kTwipsPerPixel = 15;
int px(int twips)
{
    return twips / kTwipsPerPixel;
}

}  // namespace

LabelPrintForm::LabelPrintForm(const QString& name, const QString& caption)
    : QWidget(nullptr, Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(name);
    setWindowTitle(caption);
    setStyleSheet(QStringLiteral("#%1 { background-color: #000080; }").arg(name));
    setGeometry(px(4395), px(480), px(6690), px(8490));
    setFixedSize(px(6690), px(8490));

    // A drawn printer has no buzzer: its "C" in "control" goes to the activity log.
    platform::PainterBackend::setBuzzerLog([](const QString& line) { basBase::WriteLog(line); });
    vsp = new platform::PrintDocument(this);
    vsp->setObjectName(QStringLiteral("vsp"));
    vspPreview = new platform::PrintPreview(vsp, this);
    vspPreview->setObjectName(QStringLiteral("vspPreview"));
    vspPreview->setGeometry(0, 0, px(6690), px(8025));

    elaSBar = new platform::ElasticPanel(this);
    elaSBar->setObjectName(QStringLiteral("elaSBar"));
    elaSBar->setGeometry(0, px(8010), px(6690), px(480));
    elaMsg = new platform::ElasticPanel(elaSBar);
    elaMsg->setObjectName(QStringLiteral("elaMsg"));
    elaMsg->setGeometry(px(540), px(75), px(5655), px(345));
}

void LabelPrintForm::prepareControl(double leftMarginTwips, const QString& fontName)
{
    vsp->setOrientation(0);
    vsp->setTableBorder(10);
    vsp->setMarginLeft(leftMarginTwips);
    if (!fontName.isEmpty())
        vsp->setFontName(fontName);
    vsp->setPreview(false);
    vsp->setMarginRight(0);
    vsp->setMarginTop(0);
    vsp->setMarginBottom(0);
}

// The control's device list asked once (Printers, exact names), not once
// per printer on it: a queue's name asks the print scheduler, a printer on a
// device or file does not.
bool LabelPrintForm::IsPrinterInstalled(const QString& pvPrinter)
{
    try {
        return platform::Printers::isInstalled(pvPrinter);
    } catch (...) {
        basBase::ShowError(QStringLiteral("IsPrinterInstalled"));
        return false;
    }
}
