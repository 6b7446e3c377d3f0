/*
 * Sets up EntryPad as a number dialog and handles the hardware keyboard beside the touch keys.
 * Form_KeyDown takes the control keys and Form_KeyPress the characters; both call EntryPad's
 * handlers or change the display directly. The options in keys_ decide whether the decimal key
 * clears the display and whether a sign and a point can be typed.
 */
#include "NumberPad.h"

#include "DialogSupport.h"
#include "basBase.h"

#include <ElasticPanel.h>
#include <ScreenFonts.h>
#include <Twips.h>
#include <VbKeys.h>
#include <WidgetColor.h>

#include <QLineEdit>
#include <QPushButton>

using namespace platform::VbKeys;

NumberPad::NumberPad(const QString& formName, const Keys& keys)
    : EntryPad(formName, keys.keyTen, QStringLiteral("數字輸入視窗")), keys_(keys)
{
    setWindowTitle(QStringLiteral("數字輸入視窗"));
    // The display takes no typing itself; characters reach it through Form_KeyPress, which admits
    // only those it knows.
    txtDisp->setReadOnly(true);
    txtDisp->setFocusPolicy(Qt::NoFocus);
}

// The narrow pad: a grey window with the title bar's buttons; three columns of
// keys with "0", key 10 and "清除" in the bottom row, back, "離開" and a tall
// "確定" on the right.
void NumberPad::placeNarrowLayout(double displayPoints)
{
    using platform::Twips::place;
    setCaptionButtons(true, true, true);
    setClientSizeTwips(4680, 6015);
    platform::WidgetColor::setBackColor(this, DialogSupport::colour(0x00C0C0C0));
    place(txtDisp, 120, 180, 4395, 765);
    txtDisp->setFont(platform::ScreenFonts::font(QStringLiteral("Times New Roman"), displayPoints, true));
    placeDigitBlock({90, 1260, 2430}, {1170, 2220, 3270, 4320}, cmdDel);
    place(cmdBack, 3570, 1170, 1000, 1000);
    place(cmdExit, 3570, 2220, 1000, 1000);
    // Spans the two lower key rows: it starts at 3270 with the third row and ends at 5325, about
    // level with the bottom row's 4320 + 1000 = 5320.
    place(cmdEnter, 3540, 3270, 1035, 2055);
    place(elaSBar, 0, 5370, 4680, 645);
    // Relative to elaSBar, its parent, not to the window.
    place(elaMsg, 300, 120, 4035, 420);
}

void NumberPad::afterKey(bool digitKey)
{
    if (digitKey)
        cmdEnter->setFocus();
}

// The window sees every key first.
void NumberPad::Form_KeyDown(int& keyCode, int)
{
    try {
        switch (keyCode) {
        case vbKeyEscape: cmdExit_Click(); break;
        case vbKeyDelete: txtDisp->clear(); break;
        case vbKeyDecimal:
            if (keys_.decimalKeyClears)
                txtDisp->clear();
            break;
        case vbKeyReturn: cmdEnter_Click(); break;
        default: break;
        }
    } catch (...) {
        basBase::ShowError(trapName("Form_KeyDown"));
    }
}

void NumberPad::Form_KeyPress(int& keyAscii)
{
    try {
        if (keyAscii == vbKeyBack) {
            cmdBack_Click();
        } else if (keyAscii == vbKeyReturn) {
            keyAscii = 0;
            cmdEnter_Click();
        } else if (keyAscii >= '0' && keyAscii <= '9') {
            // Unlike a touched digit key, a typed digit does not call afterKey, so the focus stays
            // where it is.
            appendToDisplay(QString(QChar(keyAscii)));
        } else if (keys_.typesSignAndPoint && keyAscii == '-') {
            appendToDisplay(QStringLiteral("-"));
        } else if (keys_.typesSignAndPoint && (keyAscii == '.' || keyAscii == 'n')) {
            appendToDisplay(QStringLiteral("."));
        }
    } catch (...) {
        basBase::ShowError(trapName("Form_KeyPress"));
    }
}
