// Raw jobs to device and file paths (POSIX writes); the jobs to CUPS queues
// are in RawPrintJob_queue.cpp.
#include "RawPrintJob.h"
#include "PortDevice.h"
#include "PortNames.h"
#include "Printers.h"

namespace platform::RawPrintJob {
namespace {

bool fail(QString* error, const QString& reason)
{
    if (error)
        *error = reason;
    return false;
}

}  // namespace

bool send(const QString& printerName, const QByteArray& bytes, const QString& jobName, QString* error)
{
    if (printerName.isEmpty())
        return fail(error, QStringLiteral("no printer named"));
    Printers::PrinterConfig config = Printers::config(printerName);
    if (!config.device.isEmpty())
        return writeToPath(config.device, bytes, error);
    if (!Printers::isInstalled(printerName))
        return fail(error, QStringLiteral("printer not installed: ") + printerName);
    return sendToQueue(printerName, bytes, jobName, error);
}

bool writeToPath(const QString& path, const QByteArray& bytes, QString* error)
{
    // Every device or file path is opened by the port layer, under its rule
    // of what may stand in for a port; its error names the device.
    PortDevice port;
    if (!port.open(path) || !port.write(bytes) || !port.close()) {
        const QString named = PortNames::isPortName(path) ? path + QStringLiteral(": ") : QString();
        return fail(error, named + port.errorString());
    }
    return true;
}

}  // namespace platform::RawPrintJob
