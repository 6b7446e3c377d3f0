// The installed printers, in place of the print control's device list: the
// CUPS queues (PrintScheduler: asked with a deadline; none while the
// scheduler does not answer), plus printers that the settings map to a
// device or a file path, which are installed whatever the scheduler does.
// Printer names compare exactly (case-sensitive, untrimmed), as the original
// platform's printer names do.
//
// Settings, in the settings store's file, group "Printers/<printer name>"
// (names kept exactly as written):
//   Device   a device or file path: the printer is then installed even
//            without a CUPS queue, and its jobs are raw bytes to that path
//   Backend  how documents reach it: "painter" (drawn, and sent to a CUPS
//            queue as a PDF job; the default without Device), "escpos"
//            (ESC/POS text mode, a raw job; the default with Device), "pdf"
//            (a PDF file written to Device), "record" (the document's record
//            as text, to Device)
//   Paper    "<width>x<height>" in millimetres; default: the queue's own
//            paper, 80x297 for a printer on a device, A4 otherwise
//   CharTwips  ESC/POS: width of one character column in twips (default 90)
//   Buzzer   ESC/POS: the buzzer command as hex bytes (default "1B420302")
// and "Printers/Default", the name of the default printer (else CUPS's).
#pragma once

#include <QByteArray>
#include <QSizeF>
#include <QString>
#include <QStringList>

namespace platform::Printers {

enum class Backend { Painter, EscPos, Pdf, Record };

struct PrinterConfig {
    QString name;
    QString device;     // "" for a CUPS queue
    Backend backend = Backend::Painter;
    QSizeF paperMm;     // portrait width x height
    double charTwips = 90;
    QByteArray buzzer;
};

// The installed printers in list order: CUPS queues, then the configured
// ones that are not queues. A test's list replaces both.
QStringList installed();
// Exact comparison; a printer on a device or file never asks the scheduler.
bool isInstalled(const QString& name);
// "Printers/Default" of the settings, else the scheduler's; "" when there is
// none.
QString defaultPrinter();

PrinterConfig config(const QString& name);

// Writes a printer's settings (used by set-up and tests).
bool configure(const QString& name, const QString& device, const QString& backend,
               const QString& paper = QString());
bool setDefaultPrinter(const QString& name);

// Tests: the installed list and default printer, in place of CUPS and the
// settings; clearTestPrinters gives them back.
void setTestPrinters(const QStringList& names, const QString& defaultName = QString());
void clearTestPrinters();

}  // namespace platform::Printers
