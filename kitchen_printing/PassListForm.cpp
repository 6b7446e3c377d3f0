// The pass-list entry points of the receipt-printer form: the printer
// check, the hand-over to the store's layout, the job guard and the form's
// load and unload around the sheet.
#include "PassList.h"
#include "frmTMSlip.h"

#include <Prompts.h>
#include <SettingsStore.h>
#include <VbRuntime.h>
#include <basBase.h>
#include <fdQM3_kitchen.h>

#include <QCoreApplication>

namespace {

QString text(const QVariant& value)
{
    return value.isNull() || !value.isValid() ? QString() : vb::CStr(value);
}

// A pass-list job on the form: another job running refuses it.
bool runPassListJob(frmTMSlip& form, const QString& orderPID, const std::function<bool()>& work)
{
    return form.runGuardedJob(QStringLiteral("菜口單"), orderPID, [&] {
        QCoreApplication::processEvents();
        return work();
    });
}

bool printerInstalled(frmTMSlip& form, const QString& printer,
                      const QString& notInstalled = QStringLiteral("沒有安裝印表機:"))
{
    if (form.IsPrinterInstalled(printer))
        return true;
    platform::MsgBox(notInstalled + printer, platform::vbExclamation);
    return false;
}

// An omitted printer is the pass printer of the settings; one passed empty
// stays empty and is not installed.
QString passPrinter(const QVariant& pvKPortPrinter)
{
    return pvKPortPrinter.isValid()
               ? text(pvKPortPrinter)
               : platform::SettingsStore::read(QStringLiteral("QM3"), QStringLiteral("KP"), QStringLiteral("OPrinter2"));
}

}  // namespace

bool frmTMSlip::Print_KList(const QVariant& pvOrderPID, const QVariant& pvOrderTime, const QVariant& pvKPortPrinter)
{
    const QString orderPID = text(pvOrderPID);
    return runPassListJob(*this, orderPID, [&] {
        const QString printer = passPrinter(pvKPortPrinter);
        bool result = false;
        if (printerInstalled(*this, printer)) {
            const PassListLayout* layout = &standardPassList();
            if (settings.PrintKListENG == u"Y")
                layout = &passListEnglish();
            else if (fdQM3::gCustApp == u"KORVA")
                layout = &passList2018();
            result = printPassList(*this, *layout, orderPID, text(pvOrderTime), printer);
        }
        Unload();
        return result;
    });
}

bool frmTMSlip::Print_KListENG(const QVariant& pvOrderPID, const QVariant& pvOrderTime,
                               const QVariant& pvKPortPrinter)
{
    const QString orderPID = text(pvOrderPID);
    return runPassListJob(*this, orderPID, [&] {
        const QString printer = text(pvKPortPrinter);
        return printerInstalled(*this, printer) &&
               printPassList(*this, passListEnglish(), orderPID, text(pvOrderTime), printer);
    });
}

// The JX sheet is asked for by name; it leaves the form loaded.
bool frmTMSlip::Print_KList_JX(const QVariant& pvOrderPID, const QVariant& pvOrderTime,
                               const QVariant& pvKPortPrinter)
{
    const QString orderPID = text(pvOrderPID);
    return runPassListJob(*this, orderPID, [&] {
        const QString printer = passPrinter(pvKPortPrinter);
        const PassListLayout& layout = settings.PrintKListENG == u"Y" ? passListEnglish() : passListJX();
        return printerInstalled(*this, printer) && printPassList(*this, layout, orderPID, text(pvOrderTime), printer);
    });
}

bool frmTMSlip::Print_KList2(const QVariant& pvOrderPID, const QVariant& pvOrderTime,
                             const QVariant& pvKPortPrinter, const QVariant& pvListKPType)
{
    const QString orderPID = text(pvOrderPID);
    return runPassListJob(*this, orderPID, [&] {
        const QString printer = text(pvKPortPrinter);
        const bool result = printerInstalled(*this, printer, QStringLiteral("沒有安裝副菜口印表機:")) &&
                            printPassList(*this, secondaryPassList(), orderPID, text(pvOrderTime), printer,
                                          text(pvListKPType));
        Unload();
        return result;
    });
}
