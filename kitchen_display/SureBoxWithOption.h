// The kitchen display's own confirm box (ZAN::frmSure): the library's box
// with a third, optional button at the left of the bar. SHOWMSG takes the
// library's arguments and the option button's caption (empty: no option
// button, the bar as the library's). True when OK or the option button
// closed the box; BUTTONOPTION then tells which. The message panel gives way
// to the list instead of lying under it.
#pragma once

#include "ConfirmBox.h"

class QPushButton;

namespace ZAN {

class frmSure : public ConfirmBox {
    Q_OBJECT

public:
    frmSure();
    static frmSure& instance() { return defaultInstance<frmSure>(); }

    bool SHOWMSG(const QVariant& pvMsg, const QVariant& pvTitle = QVariant(), const QVariant& pvReturn = QVariant(),
                 platform::AdoRecordset* pRST = nullptr, const QVariant& pvButtonOKTitle = QVariant(),
                 const QVariant& pvButtonCancelTitle = QVariant(), bool pbShortSize = false,
                 const QVariant& pvButtonOptionTitle = QVariant());

    bool BUTTONOPTION = false;  // True when the option button closed the box

    QPushButton* cmdOption = nullptr;  // in the bar; caption "選項" unless given
    void cmdOption_Click();

protected:
    void placeButtons(bool acknowledgeOnly) override;
    void placePanels(double upperHeight, bool listShown) override;
    void beforeShow() override;
    void afterShow() override;
};

}  // namespace ZAN
