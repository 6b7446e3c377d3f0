// Holds back the touches, clicks and keys meant for one window while a step
// of it runs and lets window events through (a refill's flash): what
// disabling the window did, without drawing every control of it twice. A
// touch on what the step redraws (a panel whose order may be another one
// afterwards) goes. A click on one of the controls given (buttons whose
// meaning the step does not change, such as 日結轉) is not lost: it reaches
// its control once the step has ended, as if it came then. The window's
// boxes and other windows are not held back.
#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

#include <memory>
#include <vector>

class QEvent;
class QWidget;

namespace platform {

class InputBlock : public QObject {
public:
    explicit InputBlock(QWidget* window, const QList<QWidget*>& clickedAfterwards = {});
    ~InputBlock() override;
    InputBlock(const InputBlock&) = delete;
    InputBlock& operator=(const InputBlock&) = delete;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct HeldBack {
        QPointer<QObject> target;
        std::unique_ptr<QEvent> event;
    };
    QPointer<QWidget> window_;
    QList<QWidget*> clickedAfterwards_;
    std::vector<HeldBack> heldBack_;
};

}  // namespace platform
