// The forms' command button: its caption is drawn wrapped onto further lines
// when the button is narrower than it (CaptionFit), never cut off.
#pragma once

#include <QPushButton>

namespace platform {

class CaptionButton : public QPushButton {
    Q_OBJECT
public:
    explicit CaptionButton(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace platform
