// What the number pads and the touch keyboard share: the display line
// txtDisp, the digit keys cmdNum0 .. cmdNum9 and key 10, back, "清除", "離開"
// and "確定" (the default button), and the status bar elaSBar with the
// prompt elaMsg. A public method of a pad sets its prompt (caption, status
// text, password character), then the pad starts with the default text,
// stands at the bottom right of the screen, shows modally and gives back the
// display text when "確定" closed it; "離開" gives nothing back.
#pragma once

#include <Form.h>

#include <QString>
#include <QVariant>
#include <functional>
#include <optional>
#include <vector>

class QLineEdit;
class QPushButton;
namespace platform {
class ElasticPanel;
}

class EntryPad : public platform::Form {
    Q_OBJECT

public:
    QLineEdit* txtDisp = nullptr;
    std::vector<QPushButton*> cmdNum;  // cmdNum0 .. cmdNum10
    QPushButton* cmdBack = nullptr;    // a picture, no caption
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
    // keyTen: the caption and text of cmdNum(10); loadStatus: the status
    // text the pad shows after it loads.
    EntryPad(const QString& formName, const QString& keyTen, const QString& loadStatus);

    // What a public method sets before the pad shows; a caption left out
    // stays as the last call left it.
    struct Prompt {
        std::optional<QString> caption;
        QString status;
        bool password = false;  // "*" for each character
    };
    // One public method: the prompt is made inside the method's trap (a
    // Null argument is reported under the method's name), then the pad runs.
    // True with the display text in text when "確定" closed it.
    bool ask(const char* routine, const std::function<Prompt()>& prompt, QString& text, const QVariant& pvDefault);

    // Places the digit block: rows 7 8 9 / 4 5 6 / 1 2 3 / 0, key 10 and
    // the given key.
    void placeDigitBlock(const double (&lefts)[3], const double (&tops)[4], QWidget* lastKey);
    void appendToDisplay(const QString& text);
    QString trapName(const char* routine) const;
    // After a key changed the display (digitKey: a digit or key 10).
    virtual void afterKey(bool digitKey) = 0;

private:
    QString keyTen_;
    bool ok_ = false;
};
