// The touch keyboard that frmANumKey and the kitchen display's own keyboard
// are built on: an editable display line (a hardware keyboard, or a card
// reader that types like one, writes straight into it), a panel of capital
// letter and sign keys, a digit block with "00", back, "清除", "離開" and
// "確定". A public method prepares it, places it at the bottom right of the
// screen, shows it modally and gives back the text when "確定" or Enter
// closed it. The keyboards differ only in their layout and sign keys.
//
// Nothing typed is checked. ShowInput2 takes the start and end sentinels off
// a magnetic card's second track (";...?").
#pragma once

#include <Form.h>

#include <QString>
#include <QVariant>
#include <vector>

class QLineEdit;
class QPushButton;
namespace platform {
class ElasticPanel;
}

class TouchKeyboard : public platform::Form {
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

    // The card-track rule: a text longer than 2 characters that begins with
    // ";" and ends with "?" loses both; any other text stays as it is.
    static QString WithoutTrackSentinels(const QString& text);

    // Controls by their designed names: cmdAlpha1 .. (gaps are null), the
    // digit keys cmdNum0 .. cmdNum10 ("00").
    QLineEdit* txtDisp = nullptr;
    std::vector<QPushButton*> cmdAlpha;
    platform::ElasticPanel* vsElastic1 = nullptr;
    std::vector<QPushButton*> cmdNum;
    QPushButton* cmdBack = nullptr;
    QPushButton* cmdDel = nullptr;
    QPushButton* cmdExit = nullptr;
    QPushButton* cmdEnter = nullptr;
    platform::ElasticPanel* elaSBar = nullptr;
    platform::ElasticPanel* elaMsg = nullptr;

    void cmdAlpha_Click(int index);
    void cmdNum_Click(int index);
    void cmdBack_Click();
    void cmdDel_Click();
    void cmdExit_Click();
    void cmdEnter_Click();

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
    void Form_KeyPress(int& keyAscii) override;
    void showEvent(QShowEvent* event) override;

private:
    void Form_Load();
    void Form_Activate();
    bool showKeyboard(QString& text, const QVariant& pvDefault);
    void caretToEndAndFocus();
    void append(const QString& text);
    QString trapName(const char* routine) const;

    bool ok_ = false;
};
