// fdQM3: raw receipt-printer jobs held by a handle. EscP_Open checks the
// printer and hands out a handle; text (as code page 950) and bytes collect
// in the job; EscP_Close delivers them as one raw job "Esc Print Job"
// through the raw-job writer (a CUPS raw queue, or the device or file the
// settings map the printer to), so a job reaches the printer whole or not at
// all. Window thread only, as the callers are.
#include "fdQM3_money.h"

#include <AppError.h>
#include <Cp950.h>
#include <Printers.h>
#include <RawPrintJob.h>
#include <basBase.h>

#include <map>

namespace fdQM3 {

namespace {

struct RawJob {
    QString printer;
    QByteArray bytes;
    bool pageOpen = true;
    bool documentOpen = true;
};

std::map<int, RawJob>& jobs()
{
    static std::map<int, RawJob> open;
    return open;
}

RawJob& job(int handle)
{
    auto found = jobs().find(handle);
    if (found == jobs().end())
        throw platform::AppError(5, QStringLiteral("Invalid printer handle ") + QString::number(handle));
    return found->second;
}

// One step of the close: a failure goes to the error log and the next step
// runs.
template <class Step>
void closeStep(const QString& what, Step&& step)
{
    try {
        if (!step())
            throw platform::AppError(5, what);
    } catch (...) {
        basBase::LogError(QStringLiteral("EscP_Close"));
    }
}

}  // namespace

bool EscP_Open(const QString& printerName, int& handle)
{
    try {
        if (!platform::Printers::isInstalled(printerName))
            return false;
        static int lastHandle = 0;
        const int opened = ++lastHandle;
        jobs()[opened] = RawJob{printerName, {}, true, true};
        handle = opened;
        return true;
    } catch (...) {
        basBase::ShowError(QStringLiteral("fdQM3_EscP_Open"));
        return false;
    }
}

void EscP_Text(int handle, const QString& text)
{
    try {
        job(handle).bytes += platform::Cp950::encode(text);
    } catch (...) {
        basBase::ShowError(QStringLiteral("EscP_Text"));
    }
}

void EscP_Bytes(int handle, const QByteArray& bytes)
{
    try {
        job(handle).bytes += bytes;
    } catch (...) {
        basBase::ShowError(QStringLiteral("EscP_Bytes"));
    }
}

void EscP_Close(int handle)
{
    auto found = jobs().find(handle);
    RawJob* open = found == jobs().end() ? nullptr : &found->second;
    closeStep(QStringLiteral("EndPagePrinter"), [&] {
        if (!open || !open->pageOpen)
            return false;
        open->pageOpen = false;
        return true;
    });
    closeStep(QStringLiteral("EndDocPrinter"), [&] {
        if (!open || !open->documentOpen)
            return false;
        open->documentOpen = false;
        QString error;
        if (!platform::RawPrintJob::send(open->printer, open->bytes, QStringLiteral("Esc Print Job"), &error))
            throw platform::AppError(482, error);
        return true;
    });
    closeStep(QStringLiteral("ClosePrinter"), [&] {
        if (!open)
            return false;
        jobs().erase(found);
        return true;
    });
}

}  // namespace fdQM3
