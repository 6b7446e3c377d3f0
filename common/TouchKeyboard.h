// The touch keyboard that frmANumKey and the kitchen display's own keyboard
// are built on: an editable display line (a hardware keyboard, or a card
// reader that types like one, writes straight into it), a panel of capital
// letter and sign keys, and the digit block with "00", back, "清除", "離開"
// and "確定" (EntryPad). The keyboards differ only in their layout and sign
// keys.
//
// Nothing typed is checked. ShowInput2 takes the start and end sentinels off
// a magnetic card's second track (";...?").
#pragma once

#include "EntryPad.h"

class TouchKeyboard : public EntryPad {
    Q_OBJECT

public:
    // True with the text in pvInputText when "確定" closed the keyboard;
    // False (pvInputText untouched) for "離開" and after an error.
    bool ShowInput(QString& pvInputText, const QVariant& pvDefault = QVariant());
    // As ShowInput, with the prompt pvHeader as caption and status text; the
    // text goes back through the card-track rule.
    bool ShowInput2(QString& pvInputText, const QVariant& pvHeader, const QVariant& pvDefault = QVariant());
    // As ShowInput, "*" shown for each character; the plain text goes back.
    bool EnterPWD(QString& pvInputText, const QVariant& pvDefault = QVariant());
    // As ShowInput2, "*" shown for each character: a password asked under
    // the caller's own prompt.
    bool EnterPWD2(QString& pvInputText, const QVariant& pvHeader, const QVariant& pvDefault = QVariant());

    // The card-track rule: a text longer than 2 characters that begins with
    // ";" and ends with "?" loses both; any other text stays as it is.
    static QString WithoutTrackSentinels(const QString& text);

    // The letter and sign keys cmdAlpha1 .. (gaps are null) and their panel.
    std::vector<QPushButton*> cmdAlpha;
    platform::ElasticPanel* vsElastic1 = nullptr;

    void cmdAlpha_Click(int index);

protected:
    explicit TouchKeyboard(const QString& formName);

    // Where the keyboards place their controls (twips). The letter keys 1 to
    // 30 stand in six columns and five rows of the letter panel; the digit
    // block has three columns 1170 apart and four rows 1050 apart, back and
    // "離開" to its right, "確定" under them.
    struct Layout {
        double width;  // of the window; every keyboard is 6015 high
        double displayLeft, displayTop;
        double panelLeft, panelTop, panelWidth;
        double letterLefts[6];
        double letterWidth, letterHeight;
        double digitLeft, digitTop;
        double rightLeft;
        double messageLeft, messageWidth;
    };
    void placeKeys(const Layout& layout);
    static constexpr double kLetterTops[5] = {105, 900, 1725, 2535, 3360};
    // A letter or sign key; the panel's keys lie in vsElastic1.
    QPushButton* addAlphaKey(QWidget* parent, int index, const QString& caption, double left, double top, double width,
                             double height, double points);

    // After every key the caret goes to the end and the focus to the display,
    // so that typing on a hardware keyboard goes on at the end.
    void afterKey(bool digitKey) override;
    void Form_KeyPress(int& keyAscii) override;
    void showEvent(QShowEvent* event) override;

private:
    bool askUnderHeader(const char* routine, bool password, QString& pvInputText, const QVariant& pvHeader,
                        const QVariant& pvDefault);
};
