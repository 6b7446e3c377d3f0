// fdQM3: the cash drawer. The drawer kind and port are the POS front end's
// (gCDtype, gCDport): a printer the drawer hangs on gets the ESC/POS pulse as
// a raw job; the customer display's port gets its drawer byte 17; the USB
// drawer opens through its vendor plug-in; a Star printer's port gets BEL;
// any other port gets the pulse. Ports go through the port map (PortNames),
// so a test points them at a pseudo-terminal or a file.
#include "DevicePlugin.h"
#include "OkBox.h"
#include "fdQM3_money.h"

#include <AppError.h>
#include <PortDevice.h>
#include <Printers.h>
#include <RawPrintJob.h>
#include <VbRuntime.h>
#include <basBase.h>

#include <QCoreApplication>

namespace fdQM3 {

namespace {

void writeToPort(const QString& port, const QByteArray& bytes)
{
    platform::PortDevice device;
    if (device.open(port))
        device.write(bytes);
}

}  // namespace

QByteArray drawerKickBytes()
{
    return QByteArray("\x1B\x70\x30\x32\xFA", 5);
}

int usbDrawerNumber(const QString& port)
{
    if (port == u"0")
        return 0;
    const int number = int(vb::Val(port));
    return number == 0 ? 7 : number;
}

void OpenCashDrawer(const QString& kind, const QString& port)
{
    try {
        if (kind == u"WINDRV") {
            OPENCASHDRAWER_WINDRV(port);
        } else if (kind == u"CDPORT") {
            OpenDrawerCDPort(port);
        } else if (kind == u"USBCR") {
            OpenUSBdrawer(usbDrawerNumber(port));
        } else {
            // A port that cannot be opened is passed over in silence.
            writeToPort(port, kind == u"STAR" ? QByteArray("\x07", 1) : drawerKickBytes());
        }
    } catch (...) {
        basBase::ShowError(QStringLiteral("OpenCashDrawer"));
    }
}

void OPENCASHDRAWER_WINDRV(const QString& printer)
{
    try {
        if (!platform::Printers::isInstalled(printer)) {
            back_office::showOkBox(QStringLiteral("Open Printer Error:") + printer);
            return;
        }
        QString error;
        if (!platform::RawPrintJob::send(printer, drawerKickBytes(), QStringLiteral("BEEP"), &error))
            throw platform::AppError(482, error);
    } catch (...) {
        basBase::ShowError(QStringLiteral("fdQM3_OPENCASHDRAWER_WINDRV"));
    }
}

void OpenDrawerCDPort(const QString& port)
{
    try {
        platform::PortDevice device;
        if (!device.open(port))
            return;
        device.write(QByteArray("\x17", 1));
        QCoreApplication::processEvents();
    } catch (...) {
    }
}

void OpenUSBdrawer(int number)
{
    using Call = void (*)();
    using DrawerCall = void (*)(int);
    try {
        const back_office::DevicePlugin plugin(QStringLiteral("UsbDrawer"));
        if (!plugin.isLoaded())
            throw platform::AppError(53, QStringLiteral("File not found: usbcr.dll (") + plugin.errorString() + u')');
        auto entry = [&](const char* name) {
            void (*function)() = plugin.function<Call>(name);
            if (!function)
                throw platform::AppError(453, QStringLiteral("Can't find DLL entry point ") + QLatin1String(name) +
                                                  QStringLiteral(" in usbcr.dll"));
            return function;
        };
        entry("OpenUSB")();
        reinterpret_cast<DrawerCall>(entry("DrawerOpen"))(number);
        entry("CloseUSB")();
    } catch (...) {
        basBase::ShowError(QStringLiteral("fdQM3_OpenUSBdrawer"));
    }
}

}  // namespace fdQM3
