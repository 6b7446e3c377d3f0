// Status-panel messages (the exports are in basVS_export.cpp).
#include "basVS.h"

#include "basBase.h"
#include "VbRuntime.h"

#include <AppError.h>
#include <Prompts.h>

#include <QApplication>
#include <QWidget>

namespace basVS {
namespace {

void setPanelProperty(QWidget* panel, const char* name, const QVariant& value)
{
    // A null panel and a control that does not declare the property raise the same error 438,
    // which DispElaMsg catches and shows.
    if (!panel || panel->metaObject()->indexOfProperty(name) < 0)
        throw platform::AppError(438, QStringLiteral("Object doesn't support this property or method"));
    panel->setProperty(name, value);
}

}  // namespace

void DispElaMsg(QWidget* panel, const QVariant& message, const QVariant& beepCount)
{
    try {
        setPanelProperty(panel, "caption", vb::CStr(message));
        setPanelProperty(panel, "floodPercent", 100);
        // Pending events are handled here so that the full panel can be painted before the beeps
        // and the wait hold up the thread.
        QApplication::processEvents();
        const int beeps = beepCount.isValid() ? vb::CInt(beepCount) : 2;
        for (int beep = 0; beep < beeps; ++beep)
            platform::Beep();
        basBase::Wait(0.2f);
        setPanelProperty(panel, "floodPercent", 0);
    } catch (...) {
        // An error in any step, the conversion of message or count included, ends the sequence and
        // is reported here.
        basBase::ShowError(QStringLiteral("DispElaMsg"));
    }
}

}  // namespace basVS
