/*
 * Turns a Qt key event into the key code and shift mask that the KeyDown handlers test. keyCode
 * tries the keypad table first when the event carries the keypad modifier, then the runs of
 * digits, letters and function keys, then the single named keys, and signCode last. In both helper
 * tables 0 means "no code here", so a miss in the keypad table lets the search go on. No state is
 * kept between calls.
 */
#include "VbKeys.h"

#include <QKeyEvent>

namespace platform::VbKeys {
namespace {

// A miss matters here: Left on the keypad with Num Lock off is not in this table, so keyCode goes
// on and finds the ordinary arrow code 37.
int keypadCode(int key)
{
    // Keypad 5 gives 96 + 5 = 101, while the 5 of the main block gives 53.
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return vbKeyNumpad0 + (key - Qt::Key_0);
    switch (key) {
    case Qt::Key_Asterisk: return vbKeyMultiply;
    case Qt::Key_Plus: return vbKeyAdd;
    case Qt::Key_Minus: return vbKeySubtract;
    // Some keyboard layouts put a comma on the keypad's decimal key.
    case Qt::Key_Period: case Qt::Key_Comma: return vbKeyDecimal;
    case Qt::Key_Slash: return vbKeyDivide;
    case Qt::Key_Enter: case Qt::Key_Return: return vbKeyReturn;
    default: return 0;
    }
}

// Keys of the main block that carry signs: the code of the key itself, as on
// a US keyboard (Shift+8 is the key 8).
int signCode(int key)
{
    // Both signs of one key share its code, so ";" and ":" each give 186 and only the shift mask
    // tells them apart.
    switch (key) {
    case Qt::Key_ParenRight: return 48;
    case Qt::Key_Exclam: return 49;
    case Qt::Key_At: return 50;
    case Qt::Key_NumberSign: return 51;
    case Qt::Key_Dollar: return 52;
    case Qt::Key_Percent: return 53;
    case Qt::Key_AsciiCircum: return 54;
    case Qt::Key_Ampersand: return 55;
    case Qt::Key_Asterisk: return 56;
    case Qt::Key_ParenLeft: return 57;
    case Qt::Key_Semicolon: case Qt::Key_Colon: return 186;
    case Qt::Key_Equal: case Qt::Key_Plus: return 187;
    case Qt::Key_Comma: case Qt::Key_Less: return 188;
    case Qt::Key_Minus: case Qt::Key_Underscore: return 189;
    case Qt::Key_Period: case Qt::Key_Greater: return 190;
    case Qt::Key_Slash: case Qt::Key_Question: return 191;
    case Qt::Key_QuoteLeft: case Qt::Key_AsciiTilde: return 192;
    case Qt::Key_BracketLeft: case Qt::Key_BraceLeft: return 219;
    case Qt::Key_Backslash: case Qt::Key_Bar: return 220;
    case Qt::Key_BracketRight: case Qt::Key_BraceRight: return 221;
    case Qt::Key_Apostrophe: case Qt::Key_QuoteDbl: return 222;
    default: return 0;
    }
}

}  // namespace

int keyCode(const QKeyEvent* event)
{
    const int key = event->key();
    // This must come before the main tables: "*" is 106 from the keypad but 56 from signCode, and
    // digits would otherwise be taken as the main block's.
    if (event->modifiers() & Qt::KeypadModifier)
        if (int code = keypadCode(key))
            return code;
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return vbKey0 + (key - Qt::Key_0);
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return vbKeyA + (key - Qt::Key_A);
    // Qt numbers the function keys in a row, so F5 gives 112 + 4 = 116.
    if (key >= Qt::Key_F1 && key <= Qt::Key_F16)
        return vbKeyF1 + (key - Qt::Key_F1);
    switch (key) {
    case Qt::Key_Backspace: return vbKeyBack;
    // Qt reports Shift+Tab as Backtab; the handler sees Tab, with Shift in the mask.
    case Qt::Key_Tab: case Qt::Key_Backtab: return vbKeyTab;
    case Qt::Key_Return: case Qt::Key_Enter: return vbKeyReturn;
    case Qt::Key_Shift: return vbKeyShift;
    case Qt::Key_Control: return vbKeyControl;
    case Qt::Key_Alt: return vbKeyMenu;
    case Qt::Key_Pause: return 19;
    case Qt::Key_CapsLock: return 20;
    case Qt::Key_Escape: return vbKeyEscape;
    case Qt::Key_Space: return vbKeySpace;
    case Qt::Key_PageUp: return vbKeyPageUp;
    case Qt::Key_PageDown: return vbKeyPageDown;
    case Qt::Key_End: return vbKeyEnd;
    case Qt::Key_Home: return vbKeyHome;
    case Qt::Key_Left: return vbKeyLeft;
    case Qt::Key_Up: return vbKeyUp;
    case Qt::Key_Right: return vbKeyRight;
    case Qt::Key_Down: return vbKeyDown;
    case Qt::Key_Print: return 44;
    case Qt::Key_Insert: return vbKeyInsert;
    case Qt::Key_Delete: return vbKeyDelete;
    case Qt::Key_Help: return 47;
    case Qt::Key_NumLock: return 144;
    default: return signCode(key);
    }
}

int shiftState(Qt::KeyboardModifiers modifiers)
{
    // The masks add up, so Ctrl+Shift gives 3; other modifiers, such as the keypad's, are dropped.
    return ((modifiers & Qt::ShiftModifier) ? vbShiftMask : 0) | ((modifiers & Qt::ControlModifier) ? vbCtrlMask : 0)
           | ((modifiers & Qt::AltModifier) ? vbAltMask : 0);
}

}  // namespace platform::VbKeys
