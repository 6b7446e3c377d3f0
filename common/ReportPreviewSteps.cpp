// ReportPreviewSteps: the load steps, the text printing and the page
// overlays that the report preview windows share.
#include "ReportPreviewSteps.h"
#include "VbRuntime.h"
#include "basBase.h"

#include <AppError.h>
#include <PrintDocument.h>
#include <Prompts.h>
#include <WidgetText.h>

#include <QWidget>

namespace ReportPreviewSteps {
namespace {

// The overlay of the previous document leaves its alignment (right) and
// weight behind; a text report starts plain and left-aligned, as the first
// document of a fresh window does.
void setPaperAndFont(platform::PrintDocument& vsp, const QVariant& pvPaperType)
{
    const bool landscape = pvPaperType.isValid() && pvPaperType.toString() == QStringLiteral("Landscape");
    vsp.setOrientation(landscape ? 1 : 0);
    vsp.setFontName(QStringLiteral("標楷體"));
    vsp.setFontSize(10);
    vsp.setFontBold(false);
    vsp.setTextAlign(platform::PrintDocument::taLeftTop);
}

}  // namespace

void runAsking(const QString& label, std::initializer_list<std::function<void()>> steps)
{
    for (const std::function<void()>& step : steps) {
        try {
            step();
        } catch (...) {
            if (basBase::ShowErrorAsk(label) != platform::vbYes)
                return;
        }
    }
}

void printTextBox(QWidget& window, platform::PrintDocument& vsp, QWidget* pTxtCtrl, const QVariant& pvPaperType)
{
    try {
        if (!pTxtCtrl)
            throw platform::AppError(91, QStringLiteral("Object variable or With block variable not set"));
        setPaperAndFont(vsp, pvPaperType);
        vsp.StartDoc();
        vsp.Text(platform::WidgetText::text(pTxtCtrl));  // ending the document runs the window's overlay
        vsp.EndDoc();
        window.show();
    } catch (...) {
        basBase::ShowError(QStringLiteral("PrintTXT"));
    }
}

void printTextFile(QWidget& window, platform::PrintDocument& vsp, const QVariant& pvFileName,
                   const QVariant& pvPaperType)
{
    try {
        setPaperAndFont(vsp, pvPaperType);
        vsp.PrintFile(vb::CStr(pvFileName));
        window.show();
    } catch (...) {
        basBase::ShowError(QStringLiteral("PrintFile"));
    }
}

void stampEveryPage(platform::PrintDocument& vsp, const std::function<void(int page, int pages)>& stamp)
{
    const int pages = vsp.PageCount();
    for (int page = 1; page <= pages; ++page) {
        vsp.StartOverlay(page);
        try {
            stamp(page, pages);
        } catch (...) {
            vsp.EndOverlay();
            throw;
        }
        vsp.EndOverlay();
    }
}

}  // namespace ReportPreviewSteps
