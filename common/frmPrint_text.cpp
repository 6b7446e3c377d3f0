// frmPrint: printing a text box through the window, and the warning about a
// default printer that is one of the store's receipt or label printers.
#include "frmPrint.h"
#include "basBase.h"
#include <frmSure.h>

#include <PrintDocument.h>
#include <Prompts.h>
#include <WidgetText.h>

void frmPrint::PrintTXT(QWidget* pTxtCtrl, const QVariant& pvPaperType)
{
    try {
        const bool landscape = pvPaperType.isValid() && pvPaperType.toString() == QStringLiteral("Landscape");
        vsp->setOrientation(landscape ? 1 : 0);
        vsp->setZoom(45);
        vsp->setMarginLeft(1200);
        vsp->setMarginRight(1200);
        vsp->setFontSize(9);
        // The page frame of the previous document leaves bold right-aligned
        // text behind; a text printout starts plain and left-aligned.
        vsp->setFontBold(false);
        vsp->setTextAlign(platform::PrintDocument::taLeftBaseline);
        vsp->StartDoc();
        vsp->Paragraph(platform::WidgetText::text(pTxtCtrl));
        vsp->EndDoc();
        show();
    } catch (...) {
        basBase::ShowError(QStringLiteral("PrintTXT"));
    }
}

void frmPrint::CheckSysPrinter()
{
    // Names the store gives its receipt, kitchen and label printers; compared
    // exactly, as printer names are.
    static const QStringList notA4 = {
        QStringLiteral("CPrinter"), QStringLiteral("P1"),  QStringLiteral("P2"),  QStringLiteral("P3"),
        QStringLiteral("P4"),       QStringLiteral("P5"),  QStringLiteral("P6"),  QStringLiteral("P7"),
        QStringLiteral("PK"),       QStringLiteral("PB"),  QStringLiteral("PL1"), QStringLiteral("PL2"),
        QStringLiteral("PL3"),      QStringLiteral("PL4"), QStringLiteral("PL5"), QStringLiteral("PL6"),
        QStringLiteral("PL7"),
    };
    try {
        const QString device = vsp->Device();
        if (!notA4.contains(device, Qt::CaseSensitive))
            return;
        frmSure::instance().ShowMsg(QStringLiteral("系統預設印表機好像設錯了") + QStringLiteral("\r\n") + device +
                                        QStringLiteral(":不是A4印表機"),
                                    QStringLiteral("訊息視窗"), QStringLiteral("N"), nullptr, QStringLiteral("確定"),
                                    QStringLiteral("取消"));
    } catch (...) {
        basBase::ShowError(QStringLiteral("CheckSysPrinter"));
    }
}
