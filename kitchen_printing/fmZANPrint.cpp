// fmZANPrint: the form, its load step and the kitchen item slip.
#include "fmZANPrint.h"

#include <Clock.h>
#include <PrintDocument.h>
#include <VbRuntime.h>
#include <basBase.h>

#include <cmath>

namespace {

const QString kCrLf = QStringLiteral("\r\n");

}  // namespace

// The form is created once and never deleted. The pointer test has no lock, so calls must come
// from one thread.
fmZANPrint& fmZANPrint::instance()
{
    static fmZANPrint* form = nullptr;
    if (!form)
        form = new fmZANPrint;
    return *form;
}

fmZANPrint::fmZANPrint() : LabelPrintForm(QStringLiteral("fmZANPrint"), QStringLiteral("ZAN列印預覽視窗"))
{
    Form_Load();
}

// An error is shown and goes no further, so the constructor still completes and instance() keeps
// the form without loading it again. If prepareControl throws, labelFontSize stays 0.
void fmZANPrint::Form_Load()
{
    try {
        prepareControl(kLeftMarginTwips, QStringLiteral("細明體"));
        labelFontSize = 12;
    } catch (...) {
        basBase::ShowError(QStringLiteral("Form_Load"));
    }
}

bool fmZANPrint::PrintZANItem(const QString& pvPrinter, const QString& pvOrderPID, const QString& pvOrderTime,
                              const QString& pvItemName, const QString& pvQty, const QString& pvRemark)
{
    // Reads the leading number only: "2份" gives 2, and a text without a number gives 0, which
    // prints as an ordinary row with quantity 0.
    const double quantity = vb::Val(pvQty);
    vsp->setPreview(false);
    if (!IsPrinterInstalled(pvPrinter))
        return false;
    // Each step that fails is recorded and the slip goes on; only a slip
    // that never reached its printer answers False.
    bool sent = true;
    // Gives each stage its own catch. Only the first and last stages pass sends as true: if
    // AddTable fails, the slip goes out without its item row and the answer is still True, while a
    // failed StartDoc or EndDoc gives False.
    auto step = [&sent](const auto& work, bool sends = false) {
        try {
            work();
        } catch (...) {
            basBase::LogError(QStringLiteral("PrintZANItem"));
            if (sends)
                sent = false;
        }
    };
    step([&] {
        vsp->setDevice(pvPrinter);
        vsp->setDocName(QStringLiteral(".出菜條號: ") + pvOrderTime);
        vsp->StartDoc();
    }, true);
    step([&] {
        vsp->setLineSpacing(110);
        vsp->setTextAlign(platform::PrintDocument::taLeftTop);
        vsp->setFontBold(true);
        vsp->setFontSize(16);
        vsp->setCurrentX(300);
        vsp->Text(QStringLiteral("  [") + pvOrderPID + u']' + kCrLf);
    });
    step([&] {
        vsp->setFontBold(false);
        vsp->setFontSize(10);
        vsp->setTextAlign(platform::PrintDocument::taLeftBaseline);
        vsp->Text(QStringLiteral(" 點單時間:") + pvOrderTime.left(5) + QStringLiteral("    ") + QStringLiteral("印單時間:") +
                  vb::Format(platform::Clock::now(), QStringLiteral("hh:mm:ss")) + kCrLf);
        vsp->setCurrentY(vsp->CurrentY() + 100);
        vsp->setCurrentY(vsp->CurrentY() + 50);
    });
    step([&] {
        vsp->setFontName(QStringLiteral("Arial"));
        vsp->setFontBold(true);
        vsp->setFontSize(18);
        vsp->setTextAlign(platform::PrintDocument::taLeftBaseline);
        vsp->setTableBorder(3);
        vsp->setLineSpacing(110);
        const QString count = vb::CStr(std::fabs(quantity));
        // A return of -2 prints the name cell as "[退]", the name and "2份", with "[退]" again in the
        // quantity column; the sign is dropped because the mark replaces it, and the remark is
        // left out. A quantity of 2 prints the name, the remark indented on a second line, and 2
        // on the right. Without a remark the second line is still there, but blank.
        const QString row = quantity < 0
                                ? QStringLiteral("[退]") + pvItemName + u' ' + count + QStringLiteral("份|[退];")
                                : pvItemName + kCrLf + QStringLiteral("  ") +
                                      (pvRemark.isEmpty() ? QString() : u' ' + pvRemark) + u'|' + vb::CStr(quantity) +
                                      u';';
        vsp->AddTable(QStringLiteral("<2800|^850;"), QString(), row);
    });
    step([&] {
        vsp->setCurrentY(vsp->CurrentY() + 50);
        vsp->setFontSize(12);
    });
    // Runs even when earlier steps failed, so that a started document is closed.
    step([&] { vsp->EndDoc(); }, true);
    return sent;
}
