// frmNumKey2: the library's narrow touch number pad, with a decimal-point key
// in place of "00" and no "-" key. The keypad's decimal key empties the
// display; a typed "." does nothing. Its close box unloads it.
#pragma once

#include "NumberPad.h"

class frmNumKey2 : public NumberPad {
    Q_OBJECT

public:
    frmNumKey2();
    static frmNumKey2& instance() { return defaultInstance<frmNumKey2>(); }

    // True with the display text in pvInputText when "確定" closed the pad;
    // False (pvInputText untouched) for "離開", Esc, the close box and after
    // an error.
    bool ShowInput(QString& pvInputText, const QVariant& pvDefault = QVariant());
    bool ShowInput2(QString& pvInputText, const QVariant& pvHead, const QVariant& pvDefault = QVariant());
    bool EnterPWD(QString& pvInputText, const QVariant& pvDefault = QVariant());
};
