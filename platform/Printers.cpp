// The installed-printer list and the per-printer settings.
#include "Printers.h"
#include "PrintScheduler.h"
#include "SettingsStore.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <optional>

namespace platform::Printers {
namespace {

// Merges the printers of the settings file with the scheduler's queues and reads or writes each
// printer's settings. A printer has its own group below this one, and a non-empty Device there
// makes it installed without the scheduler. The settings file is opened anew on each call, so a
// change made by configure is seen by the next question. The test list, when set, replaces the
// installed names and the default, but config still reads the file.
const QString kGroup = QStringLiteral("Printers");

struct TestList {
    QStringList names;
    QString defaultName;
};
// Unset means the real printers are used; a list that is set but empty means that no printer is
// installed.
std::optional<TestList> testList;

QString groupOf(const QString& name)
{
    return kGroup + u'/' + name;
}

// QSettings keeps key case on Linux, so printer names stay exact here.
QStringList configuredPrinters()
{
    QSettings settings(SettingsStore::filePath(), QSettings::IniFormat);
    settings.beginGroup(kGroup);
    QStringList result;
    // A group without a Device is not a printer of its own, but config still applies its other
    // values to a queue of that name.
    for (const QString& name : settings.childGroups())
        if (!settings.value(name + QStringLiteral("/Device")).toString().isEmpty())
            result.append(name);
    return result;
}

bool isConfigured(const QString& name)
{
    return configuredPrinters().contains(name, Qt::CaseSensitive);
}

// Case and outer blanks do not matter. Missing or unknown text falls back by connection: ESC/POS
// for a printer with a device, the painter for a queue.
Backend backendOf(const QString& text, bool onDevice)
{
    QString value = text.trimmed().toLower();
    if (value == u"escpos") return Backend::EscPos;
    if (value == u"pdf") return Backend::Pdf;
    if (value == u"record") return Backend::Record;
    if (value == u"painter") return Backend::Painter;
    return onDevice ? Backend::EscPos : Backend::Painter;
}

QSizeF paperOf(const QString& text)
{
    // "80x297" gives 80 by 297 millimetres. Anything but two positive numbers gives an empty size,
    // which sends config on to its fallbacks.
    QStringList parts = text.toLower().split(u'x');
    if (parts.size() != 2)
        return {};
    bool wideOk = false, highOk = false;
    double width = parts[0].trimmed().toDouble(&wideOk), height = parts[1].trimmed().toDouble(&highOk);
    return wideOk && highOk && width > 0 && height > 0 ? QSizeF(width, height) : QSizeF();
}

}  // namespace

QStringList installed()
{
    if (testList)
        return testList->names;
    QStringList result = PrintScheduler::queues();
    // Queues come first in the scheduler's order; a name found in both places is listed once.
    for (const QString& name : configuredPrinters())
        if (!result.contains(name))
            result.append(name);
    return result;
}

// A printer on a device or file is installed whatever the scheduler does;
// only a queue's name asks it.
bool isInstalled(const QString& name)
{
    if (testList)
        return testList->names.contains(name, Qt::CaseSensitive);
    return isConfigured(name) || PrintScheduler::queues().contains(name, Qt::CaseSensitive);
}

QString defaultPrinter()
{
    if (testList)
        return testList->defaultName;
    QSettings settings(SettingsStore::filePath(), QSettings::IniFormat);
    QString configured = settings.value(kGroup + QStringLiteral("/Default")).toString();
    // A configured default wins and spares a question to the scheduler.
    if (!configured.isEmpty())
        return configured;
    return PrintScheduler::defaultQueue();
}

PrinterConfig config(const QString& name)
{
    QSettings settings(SettingsStore::filePath(), QSettings::IniFormat);
    settings.beginGroup(groupOf(name));
    PrinterConfig result;
    result.name = name;
    result.device = settings.value(QStringLiteral("Device")).toString();
    result.backend = backendOf(settings.value(QStringLiteral("Backend")).toString(), !result.device.isEmpty());
    result.paperMm = paperOf(settings.value(QStringLiteral("Paper")).toString());
    // Only a queue without a usable Paper setting is looked up, so a printer on a device never
    // waits for the scheduler here.
    if (result.paperMm.isEmpty() && result.device.isEmpty())
        result.paperMm = PrintScheduler::queuePaper(name);
    // The last resort is A4 for queues, PDF and record output, and 80 mm wide paper for other
    // printers on a device.
    if (result.paperMm.isEmpty())
        result.paperMm = result.device.isEmpty() || result.backend == Backend::Pdf || result.backend == Backend::Record
                             ? QSizeF(210, 297)
                             : QSizeF(80, 297);
    double charTwips = settings.value(QStringLiteral("CharTwips")).toDouble();
    // A missing, unreadable, zero or negative value becomes 90.
    result.charTwips = charTwips > 0 ? charTwips : 90;
    QString buzzer = settings.value(QStringLiteral("Buzzer")).toString();
    // The setting is hexadecimal text, two digits for each byte; the default decodes to four
    // bytes.
    result.buzzer = QByteArray::fromHex(buzzer.isEmpty() ? QByteArrayLiteral("1B420302") : buzzer.toLatin1());
    return result;
}

// Device and Backend are overwritten even with empty text, and an empty Device takes the printer
// off the configured list.
bool configure(const QString& name, const QString& device, const QString& backend, const QString& paper)
{
    QString path = SettingsStore::filePath();
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSettings settings(path, QSettings::IniFormat);
    settings.beginGroup(groupOf(name));
    settings.setValue(QStringLiteral("Device"), device);
    settings.setValue(QStringLiteral("Backend"), backend);
    // Empty paper leaves a size stored earlier in place.
    if (!paper.isEmpty())
        settings.setValue(QStringLiteral("Paper"), paper);
    settings.endGroup();
    // Writes the file now, so that the status below reports a failed write to the caller.
    settings.sync();
    return settings.status() == QSettings::NoError;
}

bool setDefaultPrinter(const QString& name)
{
    QString path = SettingsStore::filePath();
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSettings settings(path, QSettings::IniFormat);
    // Default is a key directly in the group, not a group of its own, so configuredPrinters does
    // not take it for a printer.
    settings.setValue(kGroup + QStringLiteral("/Default"), name);
    settings.sync();
    return settings.status() == QSettings::NoError;
}

// Stays in force for the whole process until clearTestPrinters is called.
void setTestPrinters(const QStringList& names, const QString& defaultName)
{
    testList = TestList{names, defaultName};
}

void clearTestPrinters()
{
    testList.reset();
}

}  // namespace platform::Printers
