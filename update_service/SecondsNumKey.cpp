/*
 * Narrows the library's number pad to unsigned input: the opening call gives the inherited dialog
 * a fixed message and a caption with a fallback, and the key filter passes on only accepted keys.
 */
#include "update_service/SecondsNumKey.h"

#include <DialogSupport.h>
#include <VbKeys.h>

namespace Tolvix {

bool frmNumKey::ShowInput2(QString& pvInputText, const QVariant& pvHead, const QVariant& pvDefault)
{
    return ask("ShowInput2", [&] {
        const QString head = DialogSupport::textOf(pvHead);
        return Prompt{head.isEmpty() ? QStringLiteral("數字輸入視窗") : head, QStringLiteral("請輸入數字.."), false};
    }, pvInputText, pvDefault);
}

void frmNumKey::Form_KeyPress(int& keyAscii)
{
    using namespace platform::VbKeys;
    const bool handled = (keyAscii >= '0' && keyAscii <= '9') || keyAscii == '.' || keyAscii == vbKeyBack ||
                         keyAscii == vbKeyReturn;
    if (!handled) {
        // Zeroed through the reference, so the caller too sees the key as dropped.
        keyAscii = 0;
        return;
    }
    ::frmNumKey::Form_KeyPress(keyAscii);
}

}  // namespace Tolvix
