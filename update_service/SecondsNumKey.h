// The update service's own number pad (Tolvix::frmNumKey), which asks for
// the seconds between transfer cycles: the library's pad with "00" and the
// decimal point, but no minus key at all (a typed "-" does nothing), the
// prompt "請輸入數字.." whatever the caption, and the window's designed
// colours.
#pragma once

#include <frmNumKey.h>

namespace Tolvix {

class frmNumKey : public ::frmNumKey {
    Q_OBJECT

public:
    frmNumKey() = default;
    static frmNumKey& instance() { return defaultInstance<frmNumKey>(); }

    // True with the display text in pvInputText when "確定" closed the pad.
    bool ShowInput2(QString& pvInputText, const QVariant& pvHead, const QVariant& pvDefault = QVariant());

protected:
    // Digits, ".", Backspace and Enter only.
    void Form_KeyPress(int& keyAscii) override;
};

}  // namespace Tolvix
