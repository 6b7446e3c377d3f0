// The kitchen display's own touch keyboard (ZAN::frmANumKey): the library's
// keyboard widened by a seventh column of letter-panel keys, "\" (31) and ","
// (32), and without the "+" key. Its methods are those of TouchKeyboard.
#pragma once

#include "TouchKeyboard.h"

namespace ZAN {

class frmANumKey : public TouchKeyboard {
    Q_OBJECT

public:
    frmANumKey();
    static frmANumKey& instance() { return defaultInstance<frmANumKey>(); }
};

}  // namespace ZAN
