/*
 * Shows a message with a single OK button on the shared frmSure form, or in a separate
 * platform::MsgBox when that form cannot be used.
 */
#include "OkBox.h"

#include <Prompts.h>
#include <frmSure.h>

namespace back_office {

void showOkBox(const QString& text, const QString& title, const QString& okCaption)
{
    // okCaption has no effect on this path.
    if (platform::unattended() || frmSure::instance().isVisible()) {
        platform::MsgBox(text, platform::vbOKOnly, title.isEmpty() ? QStringLiteral("訊息視窗") : title);
        return;
    }
    frmSure::instance().ShowMsg(text, title, QStringLiteral("N"), nullptr,
                                okCaption.isEmpty() ? QVariant() : QVariant(okCaption));
}

}  // namespace back_office
