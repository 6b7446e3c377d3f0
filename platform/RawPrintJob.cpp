// Raw jobs to device and file paths (POSIX writes) and to CUPS raw queues.
#include "RawPrintJob.h"
#include "PortNames.h"
#include "Printers.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <cups/cups.h>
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
    const QByteArray nativePath = QFile::encodeName(PortNames::devicePath(path));
    int fd = ::open(nativePath.constData(), O_WRONLY | O_CREAT | O_APPEND | O_NOCTTY | O_CLOEXEC, 0644);
    if (fd < 0)
        return fail(error, path + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno)));
    qsizetype written = 0;
    while (written < bytes.size()) {
        ssize_t count = ::write(fd, bytes.constData() + written, size_t(bytes.size() - written));
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0) {
            QString reason = QString::fromLocal8Bit(std::strerror(errno));
            ::close(fd);
            return fail(error, path + QStringLiteral(": ") + reason);
        }
        written += count;
    }
    if (::close(fd) != 0)
        return fail(error, path + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno)));
    return true;
}

bool sendToQueue(const QString& queue, const QByteArray& bytes, const QString& jobName, QString* error)
{
    QByteArray name = queue.toUtf8();
    QByteArray title = jobName.toUtf8();
    cups_option_t* options = nullptr;
    int optionCount = cupsAddOption("raw", "true", 0, &options);
    int job = cupsCreateJob(CUPS_HTTP_DEFAULT, name.constData(), title.constData(), optionCount, options);
    cupsFreeOptions(optionCount, options);
    if (job <= 0)
        return fail(error, QString::fromUtf8(cupsLastErrorString()));
    if (cupsStartDocument(CUPS_HTTP_DEFAULT, name.constData(), job, title.constData(), CUPS_FORMAT_RAW, 1) !=
        HTTP_STATUS_CONTINUE) {
        QString reason = QString::fromUtf8(cupsLastErrorString());
        cupsCancelJob(name.constData(), job);
        return fail(error, reason);
    }
    if (cupsWriteRequestData(CUPS_HTTP_DEFAULT, bytes.constData(), size_t(bytes.size())) != HTTP_STATUS_CONTINUE) {
        QString reason = QString::fromUtf8(cupsLastErrorString());
        cupsFinishDocument(CUPS_HTTP_DEFAULT, name.constData());
        cupsCancelJob(name.constData(), job);
        return fail(error, reason);
    }
    if (cupsFinishDocument(CUPS_HTTP_DEFAULT, name.constData()) != IPP_STATUS_OK)
        return fail(error, QString::fromUtf8(cupsLastErrorString()));
    return true;
}

}  // namespace platform::RawPrintJob
