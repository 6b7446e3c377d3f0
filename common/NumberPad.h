// The touch number pad that frmNumKey, frmNumKey2 and the kitchen display's
// own number pad are built on: a locked display line, digit keys 0 to 9, key
// 10 ("00" or "."), back, "清除", "離開" and "確定", and a status bar with the
// prompt. A public method of the pad prepares it, places it at the bottom
// right of the screen, shows it modally and gives back the display text when
// "確定" closed it. The pads differ in their layout, in what key 10 and the
// typed keys do, and in what each method sets; the pad classes say which.
//
// The pad does not check what is typed: the display text goes back as it is.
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

class NumberPad : public platform::Form {
    Q_OBJECT

public:
    // Controls, by their designed names (cmdNum0 .. cmdNum10).
    QLineEdit* txtDisp = nullptr;
    std::vector<QPushButton*> cmdNum;
    QPushButton* cmdBack = nullptr;
    QPushButton* cmdDel = nullptr;
    QPushButton* cmdExit = nullptr;
    QPushButton* cmdEnter = nullptr;
    platform::ElasticPanel* elaSBar = nullptr;
    platform::ElasticPanel* elaMsg = nullptr;

    void cmdNum_Click(int index);
    void cmdBack_Click();
    void cmdDel_Click();
    void cmdExit_Click();
    void cmdEnter_Click();

protected:
    // What the keys of a pad do beyond the digits.
    struct Keys {
        QString keyTen;            // what cmdNum(10) appends: "00" or "."
        bool decimalKeyClears;     // the numeric keypad's decimal key empties the display
        bool typesSignAndPoint;    // typed "-" appends "-", typed "." and "n" append "."
    };
    NumberPad(const QString& formName, const Keys& keys);

    // The steps every public method shares after setting captions: the
    // display text from pvDefault, the OK flag cleared, placement at the
    // bottom right, the modal show; True with the display text on OK.
    bool showPad(QString& pvInputText, const QVariant& pvDefault);
    // Every method sets whether the display shows "*" for each character.
    void setPasswordCharacter(bool on);
    void setStatusText(const QString& text);
    // The layout of the narrow pads (frmNumKey2 and the kitchen display's).
    void placeNarrowLayout(double displayPoints);
    void appendToDisplay(const QString& text);
    QString trapName(const char* routine) const;

    void Form_KeyDown(int& keyCode, int shift) override;
    void Form_KeyPress(int& keyAscii) override;

private:
    void Form_Load();

    Keys keys_;
    bool ok_ = false;
};
