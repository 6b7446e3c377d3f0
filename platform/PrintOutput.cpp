// Back-end choice per printer.
#include "PrintOutput.h"
#include "Cp950.h"
#include "EscPosBackend.h"
#include "PainterBackend.h"
#include "Printers.h"
#include "RawPrintJob.h"
#include "RecordingBackend.h"

namespace platform::PrintOutput {

// Checks that the printer is installed, reads its settings once, and hands the record to one back
// end with the page range passed through. Raw jobs are decided before the switch, so raw bytes in
// the record override a PDF or record setting. The result and the error text of a delivery come
// from the back end called; only the check for an installed printer fills in error here, and error
// may be null there.
bool send(const PrintRecord& record, const QString& printerName, int fromPage, int toPage, QString* error)
{
    if (!Printers::isInstalled(printerName)) {
        if (error)
            *error = QStringLiteral("printer not installed: ") + printerName;
        return false;
    }
    const Printers::PrinterConfig config = Printers::config(printerName);
    if (record.hasPassThrough() || config.backend == Printers::Backend::EscPos) {
        EscPosBackend::Options options;
        options.charTwips = config.charTwips;
        options.buzzer = config.buzzer;
        return RawPrintJob::send(printerName, EscPosBackend::render(record, options, fromPage, toPage),
                                 record.docName, error);
    }
    switch (config.backend) {
    case Printers::Backend::Pdf:
        return PainterBackend::writePdf(record, config.device, fromPage, toPage, error);
    case Printers::Backend::Record: {
        // The lines are joined with CR LF and the last one is ended too, before the whole text is
        // encoded as code page 950.
        QString text = RecordingBackend::render(record, fromPage, toPage).join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
        return RawPrintJob::writeToPath(config.device, Cp950::encode(text), error);
    }
    default:
        return PainterBackend::printToQueue(record, printerName, fromPage, toPage, error);
    }
}

}  // namespace platform::PrintOutput
