// Raw jobs to device and file paths (POSIX writes); the jobs to CUPS queues
// are in RawPrintJob_queue.cpp.
#include "RawPrintJob.h"
#include "DeadlineWrite.h"
#include "PortDevice.h"
#include "PortNames.h"
#include "Printers.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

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
    // A port name is opened by the port layer, under its rules for what may
    // stand in for a port.
    if (PortNames::isPortName(path)) {
        PortDevice port;
        if (!port.open(path, false, true) || !port.write(bytes))
            return fail(error, path + QStringLiteral(": ") + port.errorString());
        return true;
    }
    const QByteArray nativePath = QFile::encodeName(PortNames::devicePath(path));
    int fd = ::open(nativePath.constData(), O_WRONLY | O_CREAT | O_APPEND | O_NOCTTY | O_CLOEXEC | O_NONBLOCK, 0644);
    if (fd < 0)
        return fail(error, path + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno)));
    QString reason;
    if (!DeadlineWrite::writeAll(fd, bytes, &reason)) {
        ::close(fd);
        return fail(error, path + QStringLiteral(": ") + reason);
    }
    if (::close(fd) != 0)
        return fail(error, path + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno)));
    return true;
}

}  // namespace platform::RawPrintJob
