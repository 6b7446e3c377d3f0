// The kitchen display's own number pad (ZAN::frmNumKey): the narrow pad with
// "00" in place of the decimal point and a large display; no decimal point
// and no minus key. The keypad's decimal key and Delete clear the display; a
// typed "." or "-" does nothing. No method changes its colours.
#pragma once

#include "NumberPad.h"

namespace ZAN {

class frmNumKey : public NumberPad {
    Q_OBJECT

public:
    frmNumKey();
    static frmNumKey& instance() { return defaultInstance<frmNumKey>(); }

    // True with the display text in pvInputText when "確定" closed the pad;
    // False (pvInputText untouched) for "離開", Esc, the close box and after
    // an error.
    bool ShowInput(QString& pvInputText, const QVariant& pvDefault = QVariant());
    bool ShowInput2(QString& pvInputText, const QVariant& pvHead, const QVariant& pvDefault = QVariant());
    bool EnterPWD(QString& pvInputText, const QVariant& pvDefault = QVariant());
};

}  // namespace ZAN
