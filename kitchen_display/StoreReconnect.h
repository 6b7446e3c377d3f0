// StoreReconnect: what a screen that runs all day does when its store
// session is lost. The loss is logged once, the session is opened again
// with a pause that grows while the store stays away (the screen's ticks
// ask whether a try is due), and the return is logged. The screen itself
// shows the loss in its own header or status area.
#pragma once

#include <QDateTime>
#include <QString>

namespace kitchen_display {

class StoreReconnect {
public:
    // statementSeconds: how long one statement on the reopened session may take.
    explicit StoreReconnect(int statementSeconds) : statementSeconds_(statementSeconds) {}

    bool lost() const { return lost_; }
    const QString& reason() const { return reason_; }
    // What the screen shows while the store is lost.
    QString lostText() const { return QStringLiteral("資料庫連線中斷:") + reason_; }

    // The session failed: logged the first time only; the first try comes
    // after a second.
    void lose(const QString& reason);
    // Opens the session again when the pause has passed (at once when
    // `now` is set); true when the store answers again.
    bool reconnectIfDue(bool now = false);
    // Whether the store session still answers: tells a lost session from
    // any other failure of a step that worked on the store.
    static bool sessionAnswers();
    // The screen connected by itself (its own connect button).
    void connected() { lost_ = false; }

private:
    int statementSeconds_;
    bool lost_ = false;
    QString reason_;
    QDateTime nextTry_;
    int pauseSeconds_ = 1;
};

}  // namespace kitchen_display
