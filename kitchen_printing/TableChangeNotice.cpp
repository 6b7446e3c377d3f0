// The table-change notice: tells the kitchen that a party moved from one
// table to another. Old table in large bold letters, the new table, a free
// note and the time; then the buzzer, unless the bell is switched off for
// this user or the notice goes to the cashier's printer. It reads and writes
// nothing in the store.
#include "TableChangeNotice.h"
#include "frmTMSlip.h"

#include <Clock.h>
#include <PrintDocument.h>
#include <SettingsStore.h>
#include <VbRuntime.h>

#include <QCoreApplication>

QVariant frmTMSlip::PrintChgNote(const QVariant& pvPrinter, const QVariant& pvTblName, const QVariant& pvNewTblName,
                                 const QVariant& pvChgNote)
{
    const QString printer = vb::CStr(pvPrinter);
    return runDocumentJob(QStringLiteral("PrintChgNote"), false, [&] {
        platform::PrintDocument& vsp = *this->vsp;
        vsp.setDevice(printer);
        // The notice keeps the document name the control has (the program's).
        startDocument(vsp.DocName());
        vsp.setSpaceAfter(50);
        vsp.setLineSpacing(110);
        vsp.setTextAlign(platform::PrintDocument::taLeftBaseline);
        vsp.setCurrentX(500);
        vsp.setCurrentY(300);
        vsp.setFontSize(14);
        vsp.Text(QStringLiteral("    <換桌通知>\r\n"));
        vsp.setCurrentY(vsp.CurrentY() + 50);
        vsp.setFontBold(true);
        vsp.setFontSize(18);
        vsp.Text(u' ' + vb::CStr(pvTblName) + QStringLiteral(".\r\n"));
        vsp.setCurrentX(500);
        vsp.setCurrentY(vsp.CurrentY() + 100);
        vsp.Text(QStringLiteral("     轉到: ") + vb::CStr(pvNewTblName) + QStringLiteral("\r\n"));
        vsp.setFontSize(12);
        vsp.Paragraph(vb::CStr(pvChgNote));
        vsp.setFontSize(10);
        vsp.setFontBold(false);
        vsp.Paragraph(u'[' + vb::Format(platform::Clock::now(), QStringLiteral("YYYY/MM/DD hh:mm")) + u']');
        const QString noBell =
            platform::SettingsStore::read(QStringLiteral("QM3"), QStringLiteral("KP"), QStringLiteral("chkNoBell"));
        if (noBell != u"Y" && printer != kCashierPrinter) {
            vsp.setFontName(QStringLiteral("control"));
            vsp.Text(QStringLiteral("C"));
            QCoreApplication::processEvents();
        }
        vsp.EndDoc();
    });
}
