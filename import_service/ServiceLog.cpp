// The service's log rows to the window and the activity log.
#include "ServiceLog.h"

#include <OkBox.h>
#include <Prompts.h>
#include <basBase.h>

namespace import_service {

void ServiceLog::grid(const QString& type, const QString& text) const
{
    // Calling an empty std::function throws std::bad_function_call, so a row without a connected
    // grid is dropped here.
    if (toGrid)
        toGrid(type, text);
}

void ServiceLog::gridAndFile(const QString& type, const QString& text) const
{
    grid(type, text);
    // Outside the toGrid check, so the text is logged even when grid() dropped the row.
    basBase::WriteLog(text);
}

void ServiceLog::message(const QString& text) const
{
    if (toMessagePanel)
        toMessagePanel(text);
}

void runUnattended()
{
    // The handler captures nothing, so it depends on no ServiceLog staying alive.
    platform::setUnattendedPrompts([](const QString& text) { basBase::WriteLog(text); });
}

void showServiceBox(const QString& text, const QString& title, const QString& okCaption)
{
    back_office::showOkBox(text, title, okCaption);
}

}  // namespace import_service
