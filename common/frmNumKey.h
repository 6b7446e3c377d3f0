// frmNumKey: the library's full touch number pad: digits, "00", a decimal
// point and, when ShowInput asks for it, a "-" key. ShowInput2 with the
// guest-count prompt "輸入客數" turns the window dark blue; EnterPWD shows "*"
// for each character and tints the display while it is up.
#pragma once

#include "NumberPad.h"

class frmNumKey : public NumberPad {
    Q_OBJECT

public:
    frmNumKey();
    static frmNumKey& instance() { return defaultInstance<frmNumKey>(); }

    // True with the display text in pvInputText when "確定" closed the pad;
    // False (pvInputText untouched) for "離開", Esc and after an error.
    bool ShowInput(QString& pvInputText, const QVariant& pvDefault = QVariant(), bool pbShowNeg = false);
    bool ShowInput2(QString& pvInputText, const QVariant& pvHead, const QVariant& pvDefault = QVariant());
    bool EnterPWD(QString& pvInputText, const QVariant& pvDefault = QVariant());

    QPushButton* cmdDot = nullptr;
    QPushButton* cmdNeg = nullptr;  // in the status bar

    void cmdDot_Click();
    void cmdNeg_Click();
};
