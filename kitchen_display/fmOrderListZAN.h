// fmOrderListZAN: the served-orders list ("一小時內出單列表") of the order
// screen. It lists the item rows served within the last hour; "取消劃單"
// takes the serve mark of the chosen row's order group back, so the order
// returns to the screen. The "*" key of the number block (and any key while
// an input method is active) closes it; it takes no typing.
#pragma once

#include "OrderListWindow.h"

namespace ZAN {

class fmOrderListZAN : public OrderListWindow {
    Q_OBJECT

public:
    fmOrderListZAN();
    static fmOrderListZAN& instance() { return defaultInstance<fmOrderListZAN>(); }

    // True when the list had rows and was shown (after it closed); False
    // when nothing was served within the hour, or after an error.
    bool ShowForm(const QVariant& pvLeft = QVariant());

    QPushButton* cmdUnMark = nullptr;
    void cmdUnMark_Click();
    void cmdExit_Click();

protected:
    void Form_KeyDown(int& keyCode, int shift) override;
    void Form_KeyPress(int& keyAscii) override;
};

}  // namespace ZAN
