// Test tickets of the receipt-printer form, to try a kitchen printer's
// driver: a sample kitchen ticket in the device fonts (second ink, buzzer), the
// same ticket for drivers without those fonts (red by text colour alone), and
// three small pages for a label-size printer (name, margins, font sizes).
// They print sample values only; nothing in the store is read or written.
#include "TestTickets.h"
#include "frmTMSlip.h"

#include <Clock.h>
#include <Paths.h>
#include <PrintDocument.h>
#include <Prompts.h>
#include <VbRuntime.h>

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// Only an invalid QVariant, an argument left out, takes the default; a quantity of 0 or an empty
// text is used as given. With no quantity the title ends in 0101, padded to four digits, while the
// item row shows 101.
QVariant quantityOf(const QVariant& pvQty)
{
    return pvQty.isValid() ? pvQty : QVariant(testTicket::kDefaultQuantity);
}

}  // namespace

// Draws one whole ticket from device choice to EndDoc and catches nothing itself, so it has to run
// inside runDocumentJob, as both callers do. The win7 flag changes the spacing, the staff line and
// the item table; the heading, the buzzer line and the closing line are common to both tickets.
void frmTMSlip::printTestTicket(const QVariant& pvKPortDevice, const QVariant& pvQty, bool win7)
{
    platform::PrintDocument& vsp = *this->vsp;
    const QVariant qty = quantityOf(pvQty);
    // Read before the document starts and cut to five characters below, so 18:05:42 prints as
    // 18:05. The print time beside it is read from the clock again and keeps its seconds.
    const QString orderTime = vb::Format(platform::Clock::now(), QStringLiteral("hh:mm:ss"));
    vsp.setDevice(vb::CStr(pvKPortDevice));
    startDocument(QStringLiteral(".測試單號: ") + vb::Format(qty, QStringLiteral("0000")));
    vsp.setTextAlign(platform::PrintDocument::taLeftTop);
    vsp.setFontSize(17);
    vsp.setCurrentX(300);
    vsp.Text(QStringLiteral("測試出單機: ") + vb::CStr(pvKPortDevice) + kCrLf);
    // The other ticket sets the same spacing only just before its item table, so its heading lines
    // print with whatever spacing the control already has.
    if (win7) {
        vsp.setSpaceAfter(50);
        vsp.setLineSpacing(110);
    }
    vsp.setFontBold(false);
    vsp.setFontSize(10);
    vsp.setTextAlign(platform::PrintDocument::taLeftBaseline);
    vsp.Text(QStringLiteral(" 點單時間:") + orderTime.left(5) + QStringLiteral("      印單時間:") +
             vb::Format(platform::Clock::now(), QStringLiteral("hh:mm:ss")) + kCrLf);
    vsp.setFontSize(10);
    // In the device font "control" the letter C rings the buzzer instead of printing. Arial has to
    // come back straight after it, or the staff line would be set in the control font too.
    vsp.setFontName(QStringLiteral("control"));
    vsp.Text(QStringLiteral("C") + kCrLf);
    vsp.setFontName(QStringLiteral("Arial"));
    vsp.setFontSize(10);
    if (win7) {
        // 255 is pure red, as the low byte of the colour holds the red part. It stays on through
        // the staff line and the item table until it is set back to 0.
        vsp.setTextColor(255);
        vsp.Paragraph(QStringLiteral(" 服務員代號: ") + testTicket::kSampleStaff);
    } else {
        // Goes back up 100 twips because the buzzer line ended with a line break and so moved the
        // position down.
        vsp.setCurrentY(vsp.CurrentY() - 100);
        vsp.Text(QStringLiteral(" 服務員代號: ") + testTicket::kSampleStaff + kCrLf);
    }
    vsp.setFontBold(true);
    vsp.setFontSize(18);
    vsp.setTextAlign(platform::PrintDocument::taLeftBaseline);
    vsp.setTableBorder(3);
    // A left-aligned column of 2800 twips and a right-aligned one of 900, together about 65 mm. In
    // the row text "|" parts the cells and ";" ends the row, so neither may occur inside a cell's
    // own text.
    const QString format = QStringLiteral("<2800|>900;");
    if (win7) {
        vsp.AddTable(format, QString(), QStringLiteral("一二三四五_品項-口味備註(WIN7)|") + vb::CStr(qty) + u';');
        vsp.setFontBold(false);
        vsp.setTextColor(0);
        vsp.setFontSize(8);
    } else {
        vsp.setFontName(QStringLiteral("Arial"));
        vsp.setSpaceAfter(50);
        vsp.setLineSpacing(110);
        vsp.AddTable(format, QString(), QStringLiteral("一二三四五六七八九_品項-價別|") + vb::CStr(qty) + u';');
        // The remark is a table of its own because it needs another font than the item row. Here
        // the red comes from choosing the device font by name, with the text colour set as well;
        // its quantity cell stays empty.
        vsp.setFontName(QStringLiteral("8 cpi (RED)"));
        vsp.setTextColor(255);
        vsp.setFontSize(10);
        vsp.AddTable(format, QString(), QStringLiteral("口味/備註|;"));
        vsp.setFontName(QStringLiteral("8 cpi"));
        vsp.setTextColor(0);
        vsp.setFontSize(8);
        vsp.Text(QStringLiteral(".") + kCrLf);
        vsp.setCurrentY(vsp.CurrentY() - 100);
        vsp.setFontName(QStringLiteral("Arial"));
        vsp.setFontBold(false);
        vsp.setFontSize(8);
    }
    vsp.Text(QStringLiteral("              [服務員: UserID]"));
    vsp.EndDoc();
    // Takes the ticket's title off the control again. PrintChgNote starts its document under
    // whatever name the control holds, so a title left here would show up on a later notice.
    vsp.setDocName(platform::Paths::programName());
}

QVariant frmTMSlip::TestPrint(const QVariant& pvKPortDevice, const QVariant& pvQty)
{
    return runDocumentJob(QStringLiteral("TestPrint"), true, [&] { printTestTicket(pvKPortDevice, pvQty, false); });
}

QVariant frmTMSlip::TestPrintWin7(const QVariant& pvKPortDevice, const QVariant& pvQty)
{
    return runDocumentJob(QStringLiteral("TestPrintWin7"), true, [&] { printTestTicket(pvKPortDevice, pvQty, true); });
}

QVariant frmTMSlip::Test_L90P35(const QVariant& pvKPortDevice)
{
    const QString printer = vb::CStr(pvKPortDevice);
    // Checked before any job begins: a missing printer gives a message box and False, and no
    // document is started.
    if (!IsPrinterInstalled(printer)) {
        platform::MsgBox(printer + QStringLiteral("未安裝"), platform::vbOKOnly);
        return false;
    }
    return runDocumentJob(QStringLiteral("Test_L90P35"), true, [&] {
        platform::PrintDocument& vsp = *this->vsp;
        vsp.setDevice(printer);
        startDocument(QStringLiteral(".出菜條號: 9999"));
        vsp.setTextAlign(platform::PrintDocument::taLeftBaseline);
        vsp.setFontName(QStringLiteral("細明體"));
        vsp.setFontBold(false);
        const QString& table = testTicket::kSampleTable;
        // Sets the size anew for each line, so a line can be moved or added without depending on
        // the one before it.
        auto line = [&](double size, const QString& text) {
            vsp.setFontSize(size);
            vsp.Text(text + kCrLf);
        };
        line(8, QStringLiteral("0001桌號:") + table);
        line(10, QStringLiteral("印表機名: ") + printer);
        line(11, QStringLiteral("印單時間: ") + vb::Format(platform::Clock::now(), QStringLiteral("hh:mm")));
        line(11, QStringLiteral("一二三四五六七八九十12345678"));
        vsp.NewPage();
        line(8, QStringLiteral("0002:") + table);
        // The margins are read back from the control after the device was chosen and the document
        // started, so the page shows the values in force during this job.
        line(8, QStringLiteral("MarginTop:") + vb::CStr(vsp.MarginTop()));
        line(8, QStringLiteral("MarginBottom:") + vb::CStr(vsp.MarginBottom()));
        line(8, QStringLiteral("MarginLeft:") + vb::CStr(vsp.MarginLeft()));
        line(8, QStringLiteral("MarginRight:") + vb::CStr(vsp.MarginRight()));
        vsp.NewPage();
        line(10, QStringLiteral("0003:") + table);
        line(11, QStringLiteral("Font(11): 一二三四五"));
        line(12, QStringLiteral("Font(12): 六七八九十"));
        vsp.EndDoc();
        vsp.setDocName(platform::Paths::programName());
    });
}
