// Key codes as the original's KeyDown handlers see them (13 Enter, 38 Up,
// 40 Down, 106 the keypad's "*" ...), taken from a Qt key event, so that the
// handlers of our controls and forms test the same numbers.
#pragma once

#include <Qt>

class QKeyEvent;

namespace platform::VbKeys {

enum KeyCode {
    vbKeyBack = 8, vbKeyTab = 9, vbKeyReturn = 13, vbKeyShift = 16, vbKeyControl = 17, vbKeyMenu = 18,
    vbKeyEscape = 27, vbKeySpace = 32, vbKeyPageUp = 33, vbKeyPageDown = 34, vbKeyEnd = 35, vbKeyHome = 36,
    vbKeyLeft = 37, vbKeyUp = 38, vbKeyRight = 39, vbKeyDown = 40, vbKeyInsert = 45, vbKeyDelete = 46,
    vbKey0 = 48, vbKeyA = 65, vbKeyNumpad0 = 96, vbKeyMultiply = 106, vbKeyAdd = 107, vbKeySubtract = 109,
    vbKeyDecimal = 110, vbKeyDivide = 111, vbKeyF1 = 112,
};
enum ShiftMask { vbShiftMask = 1, vbCtrlMask = 2, vbAltMask = 4 };

// The key code of the event's key; 0 for a key the original had no code for.
int keyCode(const QKeyEvent* event);
// The Shift, Ctrl and Alt state as the original's shift argument.
int shiftState(Qt::KeyboardModifiers modifiers);

}  // namespace platform::VbKeys
