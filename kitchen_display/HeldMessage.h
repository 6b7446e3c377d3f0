// HeldMessage: a message the kitchen must read, on a panel that the screen
// writes again every second (the order screen's header, which the poll
// empties; the control screen's status line, which shows the clock). Once
// shown it stays for kReadingTime, or until the next touch or key on the
// panel's window, whatever the screen writes to the panel meanwhile through
// setCaption. Anything written to the panel directly (a red reason, an
// item's totals) ends the hold: it is newer news.
#pragma once

#include <QObject>
#include <QString>

#include <chrono>

namespace platform {
class ElasticPanel;
}

namespace kitchen_display {

class HeldMessage : public QObject {
public:
    static constexpr std::chrono::seconds kReadingTime{5};

    // Belongs to the panel (deleted with it).
    explicit HeldMessage(platform::ElasticPanel* panel);

    // Puts the message on the panel and holds it there; with flash as a
    // status message (the panel filled, two beeps).
    void show(const QString& text, bool flash);
    // What the screen writes to the panel: shown unless a message is held.
    void setCaption(const QString& text);
    bool holding() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void release();

    platform::ElasticPanel* panel_;
    QString text_;
    std::chrono::steady_clock::time_point until_{};
    bool watching_ = false;
};

}  // namespace kitchen_display
