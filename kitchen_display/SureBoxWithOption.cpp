/*
 * Adds an optional third button to the library's confirm box. SHOWMSG sets that button's caption
 * and visibility before showBox runs, and placeButtons picks its layout by that visibility. The
 * instance is shared, so BUTTONOPTION holds the answer only until the next SHOWMSG and has to be
 * read before then.
 */
#include "kitchen_display/SureBoxWithOption.h"

#include "DialogSupport.h"
#include "basBase.h"

#include <ElasticPanel.h>
#include <FlexGrid.h>
#include <FormControls.h>
#include <ScreenFonts.h>
#include <Twips.h>

#include <QCoreApplication>
#include <QPushButton>
#include <cmath>

namespace ZAN {

frmSure::frmSure() : ConfirmBox(QStringLiteral("frmSure"))
{
    using platform::Twips::place;
    place(cmdOK, 2190, 90, 1440, 615);
    place(cmdCancel, 4140, 90, 1380, 615);
    cmdOption = platform::FormControls::addButton(elaSure, QStringLiteral("cmdOption"), QStringLiteral("選項"), 90, 105, 960,
                                                  615, cmdOK->font(), 0x8000000F);
    cmdOption->hide();
    connect(cmdOption, &QPushButton::clicked, this, &frmSure::cmdOption_Click);
    // A virtual call made in ConfirmBox's constructor could not reach this class's override, so
    // the panels are placed here, for a box without a list.
    placePanels(platform::Twips::height(vsElastic2), false);
}

bool frmSure::SHOWMSG(const QVariant& pvMsg, const QVariant& pvTitle, const QVariant& pvReturn,
                      platform::AdoRecordset* pRST, const QVariant& pvButtonOKTitle,
                      const QVariant& pvButtonCancelTitle, bool pbShortSize, const QVariant& pvButtonOptionTitle)
{
    try {
        // Cleared first, so an option chosen in an earlier box is not taken for this one's answer.
        BUTTONOPTION = false;
        const QString option = DialogSupport::textOr(pvButtonOptionTitle, QString());
        if (!option.isEmpty())
            cmdOption->setText(option);
        cmdOption->setVisible(!option.isEmpty());
        return showBox({pvMsg, pvTitle, pvReturn, pRST, pvButtonOKTitle, pvButtonCancelTitle, pbShortSize});
    } catch (...) {
        // A failure is logged and answered as false, which callers cannot tell from "取消".
        basBase::ShowError(QStringLiteral("frmSure_ShowMsg"));
        return false;
    }
}

// With the option button: it stands at the left edge and the three buttons
// share the rest in equal gaps. Without it, the library's places.
void frmSure::placeButtons(bool acknowledgeOnly)
{
    // isHidden tells whether the button itself was hidden; isVisible would also be false while the
    // box is not yet on screen.
    if (acknowledgeOnly || cmdOption->isHidden()) {
        ConfirmBox::placeButtons(acknowledgeOnly);
        return;
    }
    using platform::Twips::height;
    using platform::Twips::place;
    using platform::Twips::width;
    const double bar = width(elaSure), okWidth = width(cmdOK), cancelWidth = width(cmdCancel),
                 optionWidth = width(cmdOption);
    // With a bar of 5890 and widths 1440, 1380 and 960, the gap is 2100 / 3 = 700: OK stands at
    // 1670 and cancel at 3810, ending 700 before the right edge.
    const double gap = std::floor(bar - okWidth - cancelWidth - optionWidth - 10) / 3;
    place(cmdOption, 10, 90, optionWidth, height(cmdOption));
    place(cmdOK, 10 + gap + optionWidth, 90, okWidth, height(cmdOK));
    place(cmdCancel, 10 + 2 * gap + optionWidth + okWidth, 90, cancelWidth, height(cmdCancel));
}

// The message panel ends 100 twips above the list (or the area's bottom).
void frmSure::placePanels(double upperHeight, bool listShown)
{
    using platform::Twips::place;
    const double listHeight = 1590;
    const double messageHeight = listShown ? upperHeight - listHeight - 100 : upperHeight - 100;
    place(ela1, 60, 60, 6060, messageHeight);
    place(elaMsg, 75, 75, 5910, messageHeight - 150);
    place(elaList, 75, upperHeight - 1755, 6015, listHeight);
    place(fgList, 75, 90, 5835, 1410);
}

void frmSure::beforeShow()
{
    // Pending events run inside the caller's SHOWMSG, so other slots and timers may fire before it
    // returns.
    QCoreApplication::processEvents();
}

void frmSure::afterShow()
{
    QCoreApplication::processEvents();
}

void frmSure::cmdOption_Click()
{
    // ok_ is set as well, so SHOWMSG answers true as for "確定"; both flags are in place before the
    // box closes.
    ok_ = true;
    BUTTONOPTION = true;
    hide();
}

}  // namespace ZAN
