// Status-panel messages.
#include "basVS.h"

#include "basBase.h"
#include "VbRuntime.h"

#include <AppError.h>
#include <Prompts.h>

#include <QApplication>
#include <QWidget>
#include <cmath>

namespace basVS {
namespace {

// Checks for a declared property first, because setProperty with an unknown name would quietly add
// a dynamic property instead of failing.
void setPanelProperty(QWidget* panel, const char* name, const QVariant& value)
{
    if (!panel || panel->metaObject()->indexOfProperty(name) < 0)
        throw platform::AppError(438, QStringLiteral("Object doesn't support this property or method"));
    panel->setProperty(name, value);
}

// The count as a 16-bit whole number, rounded half to even as the original's
// conversion does.
int beepCountOf(const QVariant& count)
{
    if (count.isNull())
        throw platform::AppError(94, QStringLiteral("Invalid use of Null"));
    double number = 0;
    if (count.typeId() == QMetaType::Bool) {
        // True counts as -1, so it gives no beeps, just as False does.
        number = count.toBool() ? -1 : 0;
    } else {
        bool ok = false;
        number = count.typeId() == QMetaType::QString ? count.toString().trimmed().toDouble(&ok) : count.toDouble(&ok);
        if (!ok)
            throw platform::AppError(13, QStringLiteral("Type mismatch"));
    }
    // Halves go to the even neighbour under the default rounding mode: 2.5 gives 2, 3.5 gives 4.
    // Rounding comes before the range test, so 32767.4 passes and 32767.5 overflows.
    number = std::nearbyint(number);
    if (number < -32768 || number > 32767)
        throw platform::AppError(6, QStringLiteral("Overflow"));
    return int(number);
}

}  // namespace

void DispElaMsg(QWidget* panel, const QVariant& message, const QVariant& beepCount)
{
    try {
        setPanelProperty(panel, "caption", vb::CStr(message));
        setPanelProperty(panel, "floodPercent", 100);
        // Lets the panel repaint now; the beeps and the wait would otherwise hold back the new
        // caption and fill.
        QApplication::processEvents();
        // Only an omitted count, an invalid QVariant, means 2; a given Null reaches beepCountOf
        // and raises error 94.
        const int beeps = beepCount.isValid() ? beepCountOf(beepCount) : 2;
        for (int beep = 0; beep < beeps; ++beep)
            platform::Beep();
        basBase::Wait(0.2f);
        setPanelProperty(panel, "floodPercent", 0);
    } catch (...) {
        basBase::ShowError(QStringLiteral("DispElaMsg"));
    }
}

}  // namespace basVS
