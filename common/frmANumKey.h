// frmANumKey: the library's touch keyboard: letters A to Z and the signs "%",
// "/", ".", "-" in the letter panel, a "+" key beside the display, digits and
// "00". Its methods are those of TouchKeyboard.
#pragma once

#include "TouchKeyboard.h"

class frmANumKey : public TouchKeyboard {
    Q_OBJECT

public:
    frmANumKey();
    static frmANumKey& instance() { return defaultInstance<frmANumKey>(); }
};
