// Holds back the touches, clicks and keys meant for one window while a step
// of it runs and lets window events through (a refill's flash): what
// disabling the window did, without drawing every control of it twice. The
// window's boxes and other windows are not held back.
#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

namespace platform {

class InputBlock : public QObject {
public:
    explicit InputBlock(QWidget* window);
    ~InputBlock() override;
    InputBlock(const InputBlock&) = delete;
    InputBlock& operator=(const InputBlock&) = delete;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> window_;
};

}  // namespace platform
