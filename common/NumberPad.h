// The touch number pad that frmNumKey, frmNumKey2 and the kitchen display's
// own number pad are built on: a locked display line, digit keys, key 10
// ("00" or "."), back, "清除", "離開" and "確定", and a status bar with the
// prompt (EntryPad). The pads differ in their layout, in what key 10 and the
// typed keys do, and in what each method sets; the pad classes say which.
//
// The pad does not check what is typed: the display text goes back as it is.
#pragma once

#include "EntryPad.h"

class NumberPad : public EntryPad {
    Q_OBJECT

protected:
    // What the keys of a pad do beyond the digits.
    struct Keys {
        QString keyTen;            // what cmdNum(10) appends: "00" or "."
        bool decimalKeyClears;     // the numeric keypad's decimal key empties the display
        bool typesSignAndPoint;    // typed "-" appends "-", typed "." and "n" append "."
    };
    NumberPad(const QString& formName, const Keys& keys);

    // The layout of the narrow pads (frmNumKey2 and the kitchen display's).
    void placeNarrowLayout(double displayPoints);

    // A digit moves the focus to "確定".
    void afterKey(bool digitKey) override;
    void Form_KeyDown(int& keyCode, int shift) override;
    void Form_KeyPress(int& keyAscii) override;

private:
    Keys keys_;
};
