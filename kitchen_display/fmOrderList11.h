// fmOrderList11: the pre-order list ("檢視點單") of the order screen. It
// lists the open rows whose pick-up time is still ahead; "取消預點" gives
// the chosen row's order group the current minute as its pick-up time, so
// the order shows up on the screen now.
#pragma once

#include "OrderListWindow.h"

namespace ZAN {

class fmOrderList11 : public OrderListWindow {
    Q_OBJECT

public:
    fmOrderList11();
    static fmOrderList11& instance() { return defaultInstance<fmOrderList11>(); }

    // True when the list had rows and was shown (after it closed); False
    // when there is no pre-order, or after an error.
    QVariant ShowForm(const QVariant& pvLeft = QVariant());

    QPushButton* cmdUnSetTime = nullptr;
    void cmdUnSetTime_Click();
    void cmdExit_Click();
};

}  // namespace ZAN
